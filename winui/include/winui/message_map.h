// Message maps as data: each class keeps a static const table of
// {message, id, notification, handler} chained to its base class's table.
#pragma once

#include <windows.h>

namespace winui {

class CCmdTarget;

// The stored form of a handler: a captureless function that unpacks the
// message's parameters and calls the member named in the map.
using MessageHandler = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct MessageEntry {
  UINT message;
  UINT id;                 // WM_COMMAND only: the command or control ID
  UINT code;               // WM_COMMAND only: the notification (0 for commands, BN_CLICKED)
  MessageHandler handler;  // nullptr ends the table
};

struct MessageMap {
  const MessageMap* (*base)();  // nullptr at the root
  const MessageEntry* entries;
};

// The root of every map.
class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;

  // Runs the first entry for the message in this object's map or its bases'
  // maps and keeps its result; false when no entry matches.
  bool RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 protected:
  static const MessageMap* GetThisMessageMap();
  virtual const MessageMap* GetMessageMap() const;
};

}  // namespace winui

// clang-format off
#define DECLARE_MESSAGE_MAP()                                  \
 protected:                                                    \
  static const ::winui::MessageMap* GetThisMessageMap();       \
  const ::winui::MessageMap* GetMessageMap() const override;

// The handlers are written inside a member function of theClass, so they may
// name its protected members; a qualified name (CDialog::OnOK) calls exactly
// that function, an unqualified one dispatches virtually.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                           \
  const ::winui::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const ::winui::MessageMap* theClass::GetThisMessageMap() {                             \
    using ThisClass [[maybe_unused]] = theClass;                                         \
    using TheBaseClass = baseClass;                                                      \
    static const ::winui::MessageEntry entries[] = {

#define END_MESSAGE_MAP()                                                      \
  {0, 0, 0, nullptr}};                                                         \
  static const ::winui::MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                                 \
  }

#define ON_CONTROL(notification, id, memberFn)                                  \
  {WM_COMMAND, static_cast<UINT>(id), static_cast<UINT>(notification),         \
   [](::winui::CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {                \
     static_cast<ThisClass*>(target)->memberFn();                               \
     return 0;                                                                 \
   }},

#define ON_COMMAND(id, memberFn) ON_CONTROL(0, id, memberFn)
#define ON_BN_CLICKED(id, memberFn) ON_CONTROL(BN_CLICKED, id, memberFn)
#define ON_LBN_DBLCLK(id, memberFn) ON_CONTROL(LBN_DBLCLK, id, memberFn)

#define ON_WM_SYSCOMMAND()                                                       \
  {WM_SYSCOMMAND, 0, 0,                                                          \
   [](::winui::CCmdTarget* target, WPARAM wParam, LPARAM lParam) -> LRESULT {    \
     static_cast<ThisClass*>(target)->OnSysCommand(static_cast<UINT>(wParam), lParam); \
     return 0;                                                                   \
   }},

#define ON_WM_PAINT()                                           \
  {WM_PAINT, 0, 0,                                              \
   [](::winui::CCmdTarget* target, WPARAM, LPARAM) -> LRESULT { \
     static_cast<ThisClass*>(target)->OnPaint();                \
     return 0;                                                  \
   }},

#define ON_WM_QUERYDRAGICON()                                                          \
  {WM_QUERYDRAGICON, 0, 0,                                                             \
   [](::winui::CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {                        \
     return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(target)->OnQueryDragIcon()); \
   }},
// clang-format on
