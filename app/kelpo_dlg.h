// The main dialog: the phrase list, the engine's settings, the dive output.
//
// Keys: Enter adds the input box's text to the list (on a focused button it
// clicks the button, in the output box it breaks the line); Esc and the
// close box end the dialog; F1 asks for the help file.
#pragma once

#include <windows.h>

#include "kelpo/settings.h"
#include "resource.h"
#include "winui/controls.h"
#include "winui/dialog.h"

class CKelpoDlg : public winui::CDialog {
 public:
  enum { IDD = IDD_KELPO_DIALOG };

  explicit CKelpoDlg(winui::CWnd* pParent = nullptr);
  ~CKelpoDlg() override;  // after its window, which shows the small icon

 protected:
  void DoDataExchange(winui::CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;  // adds a phrase
  void OnCancel() override;

  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnStartDive();
  void OnDblclkPhrases();
  void OnClear();
  void OnHelpMe();

  DECLARE_MESSAGE_MAP()

 private:
  winui::CListBox m_phrases;
  winui::CEdit m_phraseInput;
  winui::CEdit m_settings[kelpo::kSettingCount];  // in the order of kelpo::kSettingRules
  winui::CEdit m_output;
  HICON m_hIcon;       // shared by the system: never destroyed
  HICON m_hSmallIcon;  // the dialog's own
};
