// Links as the page made them in each link version, today's too, each
// written by the page of its version, and the history each holds: such
// links must keep opening to the same dive.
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

// The settings by name. A start that repeats the list before it leaves it
// out (the first start's, then the third's); the texts as pasted: full-width
// digits (refused), a phrase beyond the basic plane.
const thirdVersion = {
  fragment:
    '3.rZDLSsNAFIZfpczGTcHJvZHSF0mySGxoQsViM2JBBKeoGxGVLnRlBBeKFBXvi8y8zCx0d3wETwbUdiG4cBbnwv_Pd2bOJilSxvLVXkGWArKRd1' +
    'lGmiRL817GsEiGadyPeymJmqRg8ZDVtsDwLNtxvZZPmwFxKfoMG4OFroAofq3GE8Uv3-9fFL9QvNTtuRofKL4HVYnON3mluFT8RPEdbEFyEK8gKh' +
    'A3IB5IhJzfZ8yKBoqNFh2hYtYeXz8BxBPIQxCPICcgd0HcoZSzhQJTO-kkg5VuezHpYDdPM_GuR2dYP6JP63fYWnQwUD1o0Mdy9NczzzO-eFAdQ3' +
    'X0zfyn_dmmb_uuZ_oOMi29P6o_rEdM1XhfcVHfFc8gz0DcYh2HLMH0UZ5uYwrJ2vqApd2QNMKwkcTLfQRHW5-s-eR4',
  starts: [
    { time: 1734567890, width: '60', height: '14', breakage: '3', phrases: list },
    { time: 1734567890, width: '60', height: '14', breakage: '3', phrases: list },
    { time: 1734567891, width: ' 80x', height: '20', breakage: '9', phrases: ['ｵﾏｴﾓﾅｰ', "it's", '<b>bold</b>', ''] },
    { time: 1734567892, width: '70', height: '20', breakage: '9', phrases: ['ｵﾏｴﾓﾅｰ', "it's", '<b>bold</b>', ''] },
    { time: 1734567900, width: '40', height: '25', breakage: '0', phrases: ['ok', 'x'.repeat(41)] },
    { time: 1734567901, width: '40', height: '１０', breakage: '0', phrases: list },
    {
      time: 4294967295,
      width: '30',
      height: '10',
      breakage: '',
      phrases: ['ぬるぽ', 'ｶﾞｯ', 'a\tb', '😀', '"quoted" \\ back'],
    },
  ],
};

export const OLD_LINKS = [firstVersion, secondVersion, thirdVersion];
