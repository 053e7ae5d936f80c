// kelpo-dive's command lines, each run by the native program and by the npm
// package's command, which must agree on standard output's bytes, standard
// error and the exit status. args are strings (UTF-8) or Buffers (bytes as
// they are); files are written into the folder the case runs in. npx hands
// its command the arguments as Node read them, with bytes that are not UTF-8
// turned into U+FFFD: bytesArguments cases run the installed command itself,
// as a shell finds it after a global install. folders are made after the
// files; links (name: target) after both. deletedFolder cases run in a
// folder removed after the shell entered it (npx itself cannot start there,
// so they run the installed command too).
const sjis = Buffer.from([0x83, 0x6b, 0x83, 0x7b]); // ヌボ in Shift-JIS
const bom = '\ufeff';

export const diveCases = [
  // Arguments, settings, --count, --seed.
  { name: 'the default phrases', args: ['--seed', '1000'], status: 0 },
  { name: 'phrases as arguments', args: ['--seed', '7', 'ぬるぽ', 'ab', ''], status: 0 },
  {
    name: 'settings as typed',
    args: ['--width=30', '--height', '10', '--breakage', '9', '--seed', '2', 'x'],
    status: 0,
  },
  { name: 'settings that read leniently', args: ['--width', '+45', '--height= 12x', '--seed', '3', 'a'], status: 0 },
  {
    name: 'count carries the session',
    args: ['--seed=4294967297', '--count', '3', '--width', '30', '--height=10'],
    status: 0,
  },
  { name: 'negative seed', args: ['--seed', '-1', 'q'], status: 0 },
  { name: 'options end at --', args: ['--encoding=cp932', '--seed', '4', '--', '-x', '--width'], status: 0 },
  {
    name: 'characters the Windows table lacks',
    args: ['--seed', '5', '--breakage', '0', '¢£¥¬', 'x—‖‾−〜'],
    status: 0,
  },
  { name: 'characters with no Shift-JIS form', args: ['--seed', '5', 'café', '\u{1F600}!'], status: 0 },
  // A phrase that loses characters to ? is named on standard error, with them.
  {
    name: 'lost characters, each named once',
    args: ['--seed', '5', 'x', 'e\u0301\u{1F363}\u2764\ufe0f\u{1F363}\u202eab'],
    status: 0,
  },
  {
    name: 'lost characters of a file, its lines across reads',
    args: ['--seed', '4', '--width', '100', '--phrases', 'lost.txt'],
    files: {
      'lost.txt': Array.from({ length: 256 }, (_, i) =>
        String.fromCodePoint(...Array.from({ length: 100 }, (_, j) => 0x1f600 + ((i + j) % 40))),
      ).join('\n'),
    },
    status: 0,
  },
  {
    name: 'lost characters on standard input, a yen and a typed ? kept',
    args: ['--seed', '9', '--phrases', '-'],
    stdin: 'ok\r\n\u{1F363}!\n¥?\ncafé',
    status: 0,
  },
  {
    name: 'lost characters of arguments under cp932',
    args: ['--encoding', 'cp932', '--seed', '2', '\u{1F363}'],
    status: 0,
  },
  {
    name: 'nothing lost of a Shift-JIS file',
    args: ['--seed', '3', '--encoding', 'cp932', '--phrases', '-'],
    stdin: Buffer.from([0xa0, 0xfd, 0x85, 0x40, 0x3f, 0x0a]),
    status: 0,
  },
  { name: 'lost characters of a refused run', args: ['--width', '30', '\u{1F363}', 'x'.repeat(31)], status: 1 },
  // Files and standard input, in both encodings.
  {
    name: 'a UTF-8 file',
    args: ['--seed', '3', '--phrases', 'list.txt'],
    files: { 'list.txt': 'one\r\ntwo\n\nthree' },
    status: 0,
  },
  {
    name: 'a UTF-8 file with a byte-order mark',
    args: ['--seed', '6', '--phrases', 'bom.txt'],
    files: { 'bom.txt': `${bom}ヌボ\nab\n` },
    status: 0,
  },
  {
    name: 'a Shift-JIS file',
    args: ['--seed', '3', '--encoding', 'cp932', '--phrases', 'sjis.txt'],
    files: { 'sjis.txt': Buffer.concat([sjis, Buffer.from('\r\nab\n')]) },
    status: 0,
  },
  {
    name: 'the nine characters from a file',
    args: ['--seed', '8', '--encoding', 'utf-8', '--phrases', 'nine.txt'],
    files: { 'nine.txt': '¢£¥¬\n—‖‾−〜\n' },
    status: 0,
  },
  {
    name: 'a file in a folder above',
    args: ['--seed', '3', '--phrases', '../up.txt'],
    files: { '../up.txt': 'up\n' },
    status: 0,
  },
  { name: 'standard input', args: ['--seed', '9', '--phrases', '-'], stdin: 'a\r\nb\n', status: 0 },
  {
    name: 'Shift-JIS on standard input and out',
    args: ['--encoding', 'CP932', '--seed', '9', '--phrases', '-'],
    stdin: Buffer.concat([sjis, Buffer.from('\nab\n')]),
    status: 0,
  },
  ...['sjis', 'Shift_JIS', 'shift-jis', 'Windows-31J', 'MS932', 'utf8', 'UTF8'].map((encoding) => ({
    name: `the encoding named ${encoding}`,
    args: ['--seed', '6', '--encoding', encoding, '--phrases', '-'],
    stdin: /utf/i.test(encoding) ? 'ヌボ\nab\n' : Buffer.concat([sjis, Buffer.from('\nab\n')]),
    status: 0,
  })),
  {
    name: 'the most lines a dive takes, one as wide as the canvas',
    args: ['--seed', '8', '--phrases', '-'],
    stdin: Array.from({ length: 256 }, (_, i) => (i === 100 ? 'w'.repeat(60) : `p${i}`)).join('\r\n'),
    status: 0,
  },
  { name: 'UTF-8 out, its name in capitals', args: ['--encoding', 'UTF-8', '--seed', '6', 'ヌボ'], status: 0 },
  // kelpo's warnings.
  { name: 'width out of range', args: ['--width', '9999'], status: 1 },
  { name: 'width that is no number', args: ['--width', 'abc'], status: 1 },
  { name: 'width that reads as another', args: ['--width= 101x', '--phrases', '/dev/null'], status: 1 },
  { name: 'height out of range', args: ['--height', '31'], status: 1 },
  { name: 'breakage out of range', args: ['--breakage=4294967306'], status: 1 },
  { name: 'no phrases in a file', args: ['--phrases', 'empty.txt'], files: { 'empty.txt': '' }, status: 1 },
  { name: 'no phrases on standard input', args: ['--phrases', '-'], status: 1 },
  { name: 'a phrase wider than the canvas', args: ['--width', '30', 'ok', 'x'.repeat(31)], status: 1 },
  {
    name: 'a Shift-JIS line wider than the canvas',
    args: ['--width=30', '--encoding', 'cp932', '--phrases', 'wide.txt'],
    files: { 'wide.txt': Buffer.concat([Buffer.from('a\n'), Buffer.alloc(32, 0x41)]) },
    status: 1,
  },
  { name: 'too many phrases', args: ['--phrases', '-'], stdin: 'p\n'.repeat(257), status: 1 },
  { name: 'too many lines on a stream', args: ['--phrases', '-'], stdin: '\n'.repeat(300), status: 1 },
  {
    name: 'the count decided before the lengths and the lines after',
    args: ['--width=30', '--phrases', '-'],
    stdin: Buffer.concat([Buffer.from('y'.repeat(31) + '\n'.repeat(256)), Buffer.from([0xff, 0])]),
    status: 1,
  },
  {
    name: 'a setting out of range before any line is read',
    args: ['--height', '9', '--phrases', '-'],
    stdin: Buffer.from([0, 0xff]),
    status: 1,
  },
  { name: 'a later run refused', args: ['--count', '3', '--width', '30', 'x'.repeat(30)], status: 0 },
  // Bad usage and input that cannot be read.
  { name: 'help', args: ['--help'], status: 0 },
  { name: 'help, short', args: ['-h', '--bogus'], status: 0 },
  { name: 'version', args: ['--version'], status: 0 },
  { name: 'an unknown option', args: ['--bogus'], status: 2 },
  { name: 'an unknown short option', args: ['-x'], status: 2 },
  { name: 'an option without its value', args: ['--width'], status: 2 },
  { name: 'a flag with a value', args: ['--help=yes'], status: 2 },
  { name: 'a seed that is no integer', args: ['--seed', '1.5'], status: 2 },
  { name: 'a seed in Shift-JIS', bytesArguments: true, args: ['--seed', sjis], status: 2 },
  { name: 'a count with control characters', args: ['--count', '1\n2\t'], status: 2 },
  { name: 'a count of 0', args: ['--count', '0'], status: 2 },
  { name: 'a count too large', args: ['--count=4294967296'], status: 2 },
  { name: 'an unknown encoding', args: ['--encoding', 'latin1'], status: 2 },
  { name: 'phrases both ways', args: ['a', '--phrases', 'list.txt'], files: { 'list.txt': 'b\n' }, status: 2 },
  { name: 'a missing file', args: ['--phrases', 'missing.txt'], status: 2 },
  { name: 'a missing folder', args: ['--phrases', '/nonexistent/kelpo'], status: 2 },
  {
    name: 'a NUL byte in a line before the answer is known',
    args: ['--width', '30', '--phrases', '-'],
    stdin: Buffer.concat([
      Buffer.from('y'.repeat(40) + '\n'.repeat(199)),
      Buffer.from([0]),
      Buffer.from('\n'.repeat(300)),
    ]),
    status: 2,
  },
  {
    name: 'a missing file whatever the settings',
    args: ['--width', '1', '--phrases', '/nonexistent/kelpo'],
    status: 2,
  },
  {
    name: 'a folder whatever the settings',
    args: ['--width', '1', '--phrases', 'folder'],
    folders: ['folder'],
    status: 2,
  },
  {
    name: 'a UTF-16 file',
    args: ['--phrases', 'utf16.txt'],
    files: { 'utf16.txt': Buffer.from('\xff\xfeo\0k\0\r\0\n\0', 'latin1') },
    status: 2,
  },
  {
    name: 'UTF-16 on standard input for cp932',
    args: ['--encoding', 'cp932', '--phrases', '-'],
    stdin: Buffer.from('\xfe\xff\0a\0\n', 'latin1'),
    status: 2,
  },
  ...['shiftjis', 'utf-16', 'sjis ', 'cp-932'].map((encoding) => ({
    name: `no encoding named '${encoding}'`,
    args: ['--encoding', encoding, 'ab'],
    status: 2,
  })),
  { name: 'a folder', args: ['--phrases', 'folder'], folders: ['folder'], status: 2 },
  // Paths as the system resolves them: ".." leaves the folder a link leads
  // to, not the link's own folder, and a missing folder is missing.
  ...[
    ['a link, then ..', 'lnk/../x', 0],
    ['a link, then .. out of the folder', 'lnk/../../../up.txt', 0],
    ['a link whose target climbs out of a link', 'via', 0],
    ['a missing folder, then ..', 'nothere/../x', 2],
    ['a file as a folder, then ..', 'x/../x', 2],
    ['a link, then .., to a folder', 'lnk/..', 2],
    ['a link to itself', 'loop', 2],
    ['a link to nothing', 'gone', 2],
    ['a name too long', `${'n'.repeat(300)}/../x`, 2],
    ['no name at all', '', 2],
    ['a path too long, every name short', `${'./'.repeat(2100)}x`, 2],
  ].map(([name, path, status]) => ({
    name: `${name}: ${path}`,
    args: ['--seed', '3', '--width', '30', '--phrases', path],
    files: { x: 'here\n', 'real/x': 'in real\n', '../up.txt': 'up\n' },
    folders: ['real/sub'],
    links: { lnk: 'real/sub', via: 'lnk/../x', loop: 'loop', gone: 'nothere/x' },
    status,
  })),
  { name: 'a NUL byte in a file', args: ['--phrases', 'nul.txt'], files: { 'nul.txt': 'a\0b\n' }, status: 2 },
  {
    name: 'Shift-JIS in a UTF-8 file',
    args: ['--phrases', 'sjis.txt'],
    files: { 'sjis.txt': Buffer.concat([Buffer.from('ok\n'), sjis]) },
    status: 2,
  },
  {
    name: 'no UTF-8 on standard input',
    args: ['--phrases', '-'],
    stdin: Buffer.from('a\n\n\xff\n', 'latin1'),
    status: 2,
  },
  { name: 'a phrase argument not UTF-8', bytesArguments: true, args: ['ok', sjis], status: 2 },
  {
    name: 'a phrase argument not UTF-8 under cp932',
    bytesArguments: true,
    args: ['--encoding', 'cp932', sjis],
    status: 2,
  },
  { name: 'a setting not UTF-8', bytesArguments: true, args: ['--height', Buffer.from('1\xc0', 'latin1')], status: 2 },
  // Standard input closed: read, read after a refusal, never read.
  { name: 'standard input closed', args: ['--phrases', '-'], closedStdin: true, status: 2 },
  {
    name: 'standard input closed, a setting refused first',
    args: ['--height', '9', '--phrases', '-'],
    closedStdin: true,
    status: 1,
  },
  { name: 'standard input closed, not read', args: ['--seed', '2', 'a'], closedStdin: true, status: 0 },
  ...['/dev/stdin', '/dev/fd/0', '/proc/self/fd/0'].map((path) => ({
    name: `standard input closed, read as ${path}`,
    args: ['--phrases', path],
    closedStdin: true,
    status: 2,
  })),
  // Started in a folder deleted since: a name in it names nothing.
  { name: 'a deleted folder', deletedFolder: true, bytesArguments: true, args: ['--seed', '6', 'x'], status: 0 },
  {
    name: 'a deleted folder, a relative list',
    deletedFolder: true,
    bytesArguments: true,
    args: ['--phrases', 'list.txt'],
    status: 2,
  },
  // Standard output that cannot be written.
  { name: 'a full disk', args: ['--seed', '1'], stdout: '/dev/full', status: 3 },
  { name: 'help to a full disk', args: ['--help'], stdout: '/dev/full', status: 3 },
  // Ended by SIGPIPE, quietly, as bash reports it.
  { name: 'a reader that stops', args: ['--seed', '1', '--count', '100000'], stdout: 'closed pipe', status: 141 },
];
