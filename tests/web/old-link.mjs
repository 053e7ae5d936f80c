// Links as the page made them in earlier link versions, each written by the
// page of its version, and the history each holds: such links must keep
// opening to the same dive.
const list = ['なんで買ったんだろう？', '羨ましい', 'ﾁｸｼｮｳ'];

const firstVersion = {
  fragment:
    '1.jY-9akJBEIVfJZwmzYC7ev25IL7IZZtLGjFgkRS2c4k2QVJYpIuBFAkiKjF_hbMvM0XSzSvIWhlCwOkO5_B9TOGp8O1G1' +
    'my1O7kjtBwIPgOhASqgvNBqpvz88_qp_KQ8P8RHrabKE9vNQfiOL8pR-V75BgSLbPJlsjNZmWwRwv-G48oTzjpuBEI9LfKkN3m3eGf' +
    'yZnFmcWyyAaF_fX4FQrfslcPLi26t7IFwrMmdI2QJUm-C4BJpOABhdOr9pvk_NOWlVrfKkv6VD4sPJmuEEPY',
  starts: [
    { time: 1734567890, width: '60', height: '14', breakage: '3', phrases: list },
    { time: 1734567890, width: '60', height: '14', breakage: '3', phrases: list },
    { time: 1734567891, width: ' 80x', height: '20', breakage: '9', phrases: ['ｵﾏｴﾓﾅｰ', "it's", '<b>bold</b>', ''] },
    // Refused: the second phrase is longer than the width.
    { time: 1734567900, width: '40', height: '25', breakage: '0', phrases: ['ok', 'x'.repeat(41)] },
    { time: 1734567901, width: '40', height: '25', breakage: '0', phrases: ['ぬるぽ', 'ｶﾞｯ'] },
  ],
};

// With its check; the settings by position, as in the first.
const secondVersion = {
  fragment:
    '2.jZC_SgRBDIdfRX6NTcDZ3dndGzjuRdYtXGxE4QqvuDaL2ohYXGHnCRaKiIr_i8u8TArt8goya3ONYIpASPi-JE2T1YUvq3oUHKFyIGQehALU' +
    'QPlO-4Xyzffzh_K18nIor7Q_Uz6x1RKEr3irHJUvlI9AsMgmnyYrkweTF7Qt_WlYb2WEjZGbg5CniZD0Jm8Wz01eLS4sHps8gbA32zwEYdxNuunB' +
    '7nirm4CwrgnOEXyC5CUILpGm-yDM_xsDzefBh6rOQ0kohqVT-v3KvfanypLOlXeLlyaPIOxszzq0bfsDOQ-nIg',
  starts: [
    { time: 1734567890, width: '60', height: '14', breakage: '3', phrases: list },
    { time: 1734567890, width: '60', height: '14', breakage: '3', phrases: list },
    { time: 1734567891, width: ' 80x', height: '20', breakage: '9', phrases: ['ｵﾏｴﾓﾅｰ', "it's", '<b>bold</b>', ''] },
    { time: 1734567900, width: '40', height: '25', breakage: '0', phrases: ['ok', 'x'.repeat(41)] },
    { time: 4294967295, width: '30', height: '10', breakage: '', phrases: ['ぬるぽ', 'ｶﾞｯ', 'a\tb'] },
  ],
};

export const OLD_LINKS = [firstVersion, secondVersion];
