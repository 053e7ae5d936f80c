// The form as the page stored it in each version, today's too, each written
// by the page of its version, and the list and settings it holds (the
// settings by name; any other at its initial value): a returning visitor's
// form must open as it was.
export const OLD_FORMS = [
  {
    version: 1,
    text: '{"version":1,"settings":[" 80x","20",""],"phrases":["ｵﾏｴﾓﾅｰ","it\'s","<b>bold</b>","","a\\tb"]}',
    settings: { width: ' 80x', height: '20', breakage: '' },
    phrases: ['ｵﾏｴﾓﾅｰ', "it's", '<b>bold</b>', '', 'a\tb'],
  },
  {
    version: 2,
    text:
      '{"version":2,"settings":{"width":" 80x","height":"２０","breakage":""},' +
      '"phrases":["ｵﾏｴﾓﾅｰ","it\'s","<b>bold</b>","","a\\tb","😀","\\"quoted\\" \\\\ back"]}',
    settings: { width: ' 80x', height: '２０', breakage: '' },
    phrases: ['ｵﾏｴﾓﾅｰ', "it's", '<b>bold</b>', '', 'a\tb', '😀', '"quoted" \\ back'],
  },
];
