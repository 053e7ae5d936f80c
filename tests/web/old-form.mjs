// The form as the page stored it in each version, today's too, each written
// by the page of its version, and the list and settings it holds (the
// settings by name; any other at its initial value; of the list in use,
// where there are several): a returning visitor's form must open as it was.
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
  // Several lists, each with its settings; the list in use, its names (`lists`).
  {
    version: 3,
    text:
      '{"version":3,"current":"cf8b9bad9bba","lists":[{"id":"1","name":"リスト 1",' +
      '"settings":{"width":" 80x","height":"２０","breakage":""},' +
      '"phrases":["ｵﾏｴﾓﾅｰ","it\'s","<b>bold</b>","","a\\tb","😀","\\"quoted\\" \\\\ back"]},' +
      '{"id":"cf8b9bad9bba","name":"<i>雑談</i> 😀","settings":{"width":"31","height":"","breakage":"９"},' +
      '"phrases":["","ぬるぽ"]},' +
      '{"id":"c857270fc7ce","name":"リスト 3","settings":{"width":"60","height":"14","breakage":"3"},"phrases":[]}]}',
    settings: { width: '31', height: '', breakage: '９' },
    phrases: ['', 'ぬるぽ'],
    lists: ['リスト 1', '<i>雑談</i> 😀', 'リスト 3'],
  },
];
