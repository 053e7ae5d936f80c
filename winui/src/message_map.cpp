/*
 * Dispatches a message by searching the object's map, then its chain of base maps, and calling the
 * first matching handler.
 */
#include "winui/message_map.h"

namespace winui {

const MessageMap* CCmdTarget::GetThisMessageMap() {
  // The null handler ends RouteMessage's scan, so real entries must precede it.
  static const MessageEntry entries[] = {{0, 0, 0, nullptr}};
  static const MessageMap map = {nullptr, entries};
  return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

bool CCmdTarget::RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const MessageEntry* entry = map->entries; entry->handler; ++entry) {
      if (entry->message != message) continue;
      // Other messages ignore id and code, since their wParam has different meanings.
      if (message == WM_COMMAND && (entry->id != id || entry->code != code)) continue;
      result = entry->handler(this, wParam, lParam);
      return true;
    }
  }
  // No match leaves result unwritten.
  return false;
}

}  // namespace winui
