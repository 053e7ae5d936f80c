#include "kelpo_dlg.h"

#include <string>
#include <string_view>
#include <vector>

#include "about_dlg.h"
#include "kelpo/default_phrases.h"
#include "kelpo/dialog_texts.h"
#include "kelpo/dive.h"
#include "kelpo/messages.h"
#include "setting_boxes.h"
#include "wide_text.h"
#include "winui/app.h"
#include "winui/paint_dc.h"

namespace {

constexpr wchar_t kHelpText[] = L"" KELPO_TEXT_HELP_MESSAGE;

void WarnCp932(std::string_view message) {
  winui::AfxMessageBox(WideFromCp932(message).c_str(), MB_ICONWARNING);
}

}  // namespace

BEGIN_MESSAGE_MAP(CKelpoDlg, winui::CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_START, OnStartDive)
// The base's OnOK ends the dialog; the override would add a phrase.
ON_BN_CLICKED(IDC_RETREAT, CDialog::OnOK)
ON_LBN_DBLCLK(IDC_PHRASES, OnDblclkPhrases)
ON_BN_CLICKED(IDC_CLEAR, OnClear)
ON_BN_CLICKED(IDC_HELPME, OnHelpMe)
END_MESSAGE_MAP()

CKelpoDlg::CKelpoDlg(winui::CWnd* pParent)
    : CDialog(IDD, pParent),
      m_hIcon(::LoadIconW(winui::AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      // The resource's image for the small size: given the big one alone,
      // the system would make a scaled copy of it. Not shared: the shared
      // copy of an image is the first size it was loaded at, whatever size
      // is asked for later (the big icon, where both take the same image).
      m_hSmallIcon(static_cast<HICON>(
          ::LoadImageW(winui::AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                       ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0))) {}

CKelpoDlg::~CKelpoDlg() {
  if (m_hSmallIcon) ::DestroyIcon(m_hSmallIcon);
}

void CKelpoDlg::DoDataExchange(winui::CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PHRASES, m_phrases);
  DDX_Control(pDX, IDC_PHRASE_INPUT, m_phraseInput);
  for (int i = 0; i < kelpo::kSettingCount; ++i) {
    DDX_Control(pDX, SettingBoxId(kelpo::kSettingRules[i].name), m_settings[i]);
  }
  DDX_Control(pDX, IDC_OUTPUT, m_output);
}

BOOL CKelpoDlg::OnInitDialog() {
  if (!CDialog::OnInitDialog()) return FALSE;  // a control is missing: the dialog has ended

  if (HMENU systemMenu = ::GetSystemMenu(m_hWnd, FALSE)) {
    wchar_t about[256];
    if (::LoadStringW(winui::AfxGetInstanceHandle(), IDS_ABOUTBOX, about, 256) > 0) {
      ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
      ::AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, about);
    }
  }

  // The small one first: a big icon alone also has a small copy made of it.
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));

  // The run state now holds each setting's initial value.
  kelpo::ResetDiveState();
  for (int i = 0; i < kelpo::kSettingCount; ++i) {
    m_settings[i].SetText(std::to_wstring(kelpo::kSettingRules[i].initial).c_str());
  }

  m_phraseInput.SetFocus();

  // Each goes in at the top, so the last one first. With its redrawing off
  // the list sets its scroll bar once, not at every item.
  m_phrases.SetRedraw(false);
  for (std::size_t i = kelpo::kDefaultPhraseCount; i-- > 0;) {
    m_phrases.InsertString(0, WideFromCp932(kelpo::kDefaultPhrases[i]).c_str());
  }
  m_phrases.SetRedraw(true);
  return FALSE;  // the focus is set
}

void CKelpoDlg::OnOK() {
  const std::wstring phrase = WindowText(m_phraseInput);
  // The item is the text as the dive takes it, read back: what code page 932
  // lacks shows as "?" from the start, as in a list of code page 932 text,
  // whatever the system's ANSI code page.
  m_phrases.InsertString(0, WideFromCp932(Cp932FromWide(phrase)).c_str());
  // The text stays, selected, so that typing replaces it.
  m_phraseInput.SetSel(0, -1);
  m_phraseInput.ScrollCaret();
  if (m_phrases.GetCount() > kelpo::kPhraseWarningCount)
    WarnCp932(kelpo::messages::kTooManyPhrases);
}

void CKelpoDlg::OnCancel() { CDialog::OnCancel(); }

void CKelpoDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  // The system keeps the low four bits of a command for itself.
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
  } else {
    CDialog::OnSysCommand(nID, lParam);
  }
}

void CKelpoDlg::OnPaint() {
  if (!::IsIconic(m_hWnd)) {
    CDialog::OnPaint();
    return;
  }
  winui::CPaintDC dc(this);
  ::SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  ::DrawIcon(dc.m_hDC, x, y, m_hIcon);
}

HCURSOR CKelpoDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CKelpoDlg::OnStartDive() {
  std::vector<std::string> phrases;
  const int count = m_phrases.GetCount();
  for (int i = 0; i < count; ++i) phrases.push_back(Cp932FromWide(ItemText(m_phrases, i)));

  std::string settings[kelpo::kSettingCount];
  kelpo::SettingTexts texts;
  for (int i = 0; i < kelpo::kSettingCount; ++i) {
    settings[i] = Cp932FromWide(WindowText(m_settings[i]));
    texts[i] = settings[i];
  }
  const kelpo::DiveResult result = kelpo::RunDiveOnTexts(texts, phrases);
  if (!result.producedText) {
    WarnCp932(result.text);  // the output box keeps its text
    return;
  }
  m_output.SetText(WideFromCp932(result.text).c_str());
}

void CKelpoDlg::OnDblclkPhrases() {
  const int index = m_phrases.GetCurSel();
  // With no selection (LB_ERR) the text is empty and nothing is deleted.
  m_phraseInput.SetText(ItemText(m_phrases, index).c_str());
  if (index != LB_ERR) m_phrases.DeleteString(index);
  m_phraseInput.SetSel(0, -1);
  m_phraseInput.ScrollCaret();
  m_phraseInput.SetFocus();
}

void CKelpoDlg::OnClear() {
  m_phraseInput.SetText(L"");
  m_output.SetText(L"");
  m_phrases.ResetContent();
}

void CKelpoDlg::OnHelpMe() { winui::AfxMessageBox(kHelpText, MB_ICONWARNING); }
