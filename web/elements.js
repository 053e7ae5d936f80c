// The page's elements by their part. The number boxes are made at start-up,
// one for each rule of the engine's settings table (form.js).
const $ = (id) => document.getElementById(id);

export const ui = {
  input: $('phrase-input'), list: $('phrases'), output: $('output'), outputMore: $('output-more'),
  settingsBox: $('settings'), settings: [],
  start: $('start'), clear: $('clear'), help: $('help'), defaults: $('defaults'),
  copy: $('copy'), saveSjis: $('save-sjis'), saveUtf8: $('save-utf8'), status: $('status'),
  savePng: $('save-png'), shareSheet: $('share-sheet'),
  share: $('share'), link: $('dive-link'), copyLink: $('copy-link'), linkRefused: $('link-refused'),
  commandBox: $('command-box'), command: $('command'), commandNote: $('command-note'),
  warning: $('warning'), warningText: $('warning-text'), warningOk: $('warning-ok'),
  noticeStorage: $('notice-storage'), noticeLink: $('notice-link'), takeLinkForm: $('take-link-form'),
  noticeOwn: $('notice-own'), bringOwnBack: $('bring-own-back'),
};
