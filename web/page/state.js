// The page's state, in one place: the engine and its tables, the list box,
// the history of starts and the dive on show, the form as stored.
export const state = {
  engine: null,
  rules: [], // the engine's settings table, in the order the run checks them
  texts: null, // the dialog's words by name
  defaults: null, // {settings: [initial values], phrases: [...]}
  phrases: [], // the list in use, top first
  lists: [], // every list, {id, name, settings, phrases}; the one in use as last left (lists.js)
  listId: '', // the list in use
  selected: -1,
  starts: [], // every start since the page opened (or since the link it opened)
  shown: 0, // how many of them lead up to the dive on show
  dive: null, // {text, bytes, time} of the dive on show
  linkSerial: 0,
  stored: null, // the form's text as this tab last read or wrote it
  storing: true, // false while unreadable stored data could not be kept aside
  aside: null, // {text, done}: that data, to be kept aside once there is room
  unsaved: null, // why the form on show is not stored ('full', 'off'), while it is not
  linked: null, // the last start of the link opened, while its form is on offer
  own: null, // the visitor's own form, when storage could not keep it
};
