#include "resources.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "kelpo/settings.h"
#include "pe.h"
#include "resource.h"
#include "ui.h"
#include "xml.h"

namespace {

constexpr uint16_t kJapanese = 0x411;
constexpr uint32_t kNoId = 0xFFFFFFFF;  // -1, the ID of statics nobody addresses
constexpr uint16_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83;
// Resource types.
constexpr uint16_t kIconImage = 3, kDialog = 5, kStrings = 6, kIconGroup = 14, kVersion = 16,
                   kManifest = 24;
// Strings are stored sixteen to a block, block n holding IDs 16 (n - 1) to 16 n - 1.
constexpr uint16_t kAboutStringBlock = IDS_ABOUTBOX / 16 + 1;

const std::string kMainDialog = "dialog " + std::to_string(IDD_KELPO_DIALOG);
const std::string kAboutDialog = "dialog " + std::to_string(IDD_ABOUTBOX);
const std::string kIcon = "icon " + std::to_string(IDR_MAINFRAME);

std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

std::string OrdName(const pe::NameOrId& n) {
  return n.isId ? std::to_string(n.id) : ui::Quoted(W(n.name));
}

pe::Bytes ReadFileBytes(const std::wstring& path) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) ui::Fail("cannot open " + ui::Utf8(path));
  pe::Bytes data;
  unsigned char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) data.insert(data.end(), buf, buf + n);
  fclose(f);
  return data;
}

const pe::Resource& Find(const pe::Image& image, uint16_t type, uint16_t name) {
  for (const auto& r : image.resources)
    if (r.type == type && r.name == name) return r;
  ui::Fail("no resource of type " + std::to_string(type) + " named " + std::to_string(name));
}

// The dialog manager takes a class by number or by its name alike.
bool IsClass(const pe::NameOrId& cls, uint16_t ordinal) {
  if (cls.isId) return cls.id == ordinal;
  static const wchar_t* names[] = {L"button", L"edit", L"static", L"listbox"};
  std::wstring name = W(cls.name);
  std::transform(name.begin(), name.end(), name.begin(), ::towlower);
  return ordinal >= kButton && ordinal <= kListBox && name == names[ordinal - kButton];
}

// What the program's code and the dialog manager rely on, control by control
// in template order (which is also the tab order): class, ID, text and every
// style bit. Where each control sits is the template's own business.
struct Expected {
  uint16_t windowClass;
  uint32_t id;
  const wchar_t* text;  // nullptr: checked apart
  uint32_t style;
};

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

void CheckStyle(uint32_t got, uint32_t want, const std::string& what) {
  ui::Check(got == want, what + ": " + Hex(got) + ", expected " + Hex(want));
}

void CheckItems(const pe::Dialog& d, const std::vector<Expected>& want, const std::string& what) {
  ui::CheckEq((long long)d.items.size(), (long long)want.size(), what + ": number of controls");
  for (size_t i = 0; i < want.size(); ++i) {
    const pe::DialogItem& got = d.items[i];
    const Expected& e = want[i];
    std::string at = what + ": control " + std::to_string(i);
    ui::Check(
        IsClass(got.windowClass, e.windowClass),
        at + ": class " + OrdName(got.windowClass) + ", expected " + std::to_string(e.windowClass));
    ui::CheckEq(got.id, e.id, at + ": ID");
    if (e.text) {
      ui::Check(!got.text.isId, at + ": text is a string");
      ui::CheckEq(W(got.text.name), e.text, at + ": text");
    }
    CheckStyle(got.style, e.style, at + ": style");
    ui::CheckEq(got.exStyle, 0, at + ": extended style");
    ui::CheckEq(got.helpId, 0, at + ": help ID");
    // Wherever it sits, it can be seen whole.
    ui::Check(got.x >= 0 && got.y >= 0 && got.cx > 0 && got.cy > 0 && got.x + got.cx <= d.cx &&
                  got.y + got.cy <= d.cy,
              at + ": rectangle " + std::to_string(got.x) + "," + std::to_string(got.y) + "," +
                  std::to_string(got.cx) + "," + std::to_string(got.cy) + " inside the dialog");
  }
}

void CheckFont(const pe::Dialog& d, const std::string& what) {
  ui::Check(d.hasFont, what + ": has a font");
  ui::CheckEq(d.pointSize, 9, what + ": font size");
  ui::CheckEq(W(d.face), L"ＭＳ Ｐゴシック", what + ": font face");
}

// Both templates are centred by the dialog layer, which it does for (0, 0).
void CheckFrame(const pe::Dialog& d, const std::string& what) {
  ui::Check(d.x == 0 && d.y == 0, what + ": at 0, 0");
  ui::Check(!d.menu.isId && d.menu.name.empty(), what + ": no menu");
  ui::Check(!d.windowClass.isId && d.windowClass.name.empty(), what + ": the default class");
  CheckFont(d, what);
}

// A number box's label: its name and the range the engine accepts.
std::wstring RangeLabel(const wchar_t* name, int setting, const wchar_t* open,
                        const wchar_t* close) {
  const kelpo::SettingRule& r = kelpo::kSettingRules[setting];
  return name + (open + std::to_wstring(r.minimum) + L"-" + std::to_wstring(r.maximum) + close);
}

void MainDialog(const pe::Image& image) {
  pe::Dialog d = pe::ReadDialog(Find(image, kDialog, IDD_KELPO_DIALOG).data);
  ui::Check(d.extended, kMainDialog + " is a DIALOGEX template");
  CheckStyle(d.style, 0x90C800C0, kMainDialog + ": style");
  CheckStyle(d.exStyle, WS_EX_APPWINDOW, kMainDialog + ": extended style");
  ui::CheckEq(d.helpId, 0, kMainDialog + ": help ID");
  CheckFrame(d, kMainDialog);
  ui::CheckEq(W(d.caption), L"KTR", kMainDialog + ": caption");
  ui::CheckEq(d.weight, 0, kMainDialog + ": font weight");
  ui::CheckEq(d.italic, 0, kMainDialog + ": font italic");
  ui::CheckEq(d.charset, 1, kMainDialog + ": font character set");

  const uint32_t base = WS_CHILD | WS_VISIBLE;
  const uint32_t label = base | WS_GROUP | SS_LEFT | SS_CENTERIMAGE;
  const uint32_t number = base | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL;
  const uint32_t button = base | WS_TABSTOP | BS_PUSHBUTTON;
  const std::wstring width = RangeLabel(L"横サイズ", kelpo::kWidthSetting, L"（", L"）");
  const std::wstring height = RangeLabel(L"縦サイズ", kelpo::kHeightSetting, L"（", L"）");
  const std::wstring breakage = RangeLabel(L"ヌボの壊れ具合", kelpo::kBreakageSetting, L"(", L")");
  CheckItems(d,
             {
                 {kStatic, kNoId, nullptr, base | WS_GROUP | SS_LEFT},
                 {kButton, IDC_START, L"ダイブ開始", button},
                 {kEdit, IDC_OUTPUT, L"",
                  base | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOHSCROLL |
                      ES_WANTRETURN},
                 {kEdit, IDC_WIDTH, L"", number},
                 {kEdit, IDC_HEIGHT, L"", number},
                 {kEdit, IDC_BREAKAGE, L"", number},
                 {kStatic, kNoId, width.c_str(), label},
                 {kStatic, kNoId, height.c_str(), label},
                 {kStatic, kNoId, breakage.c_str(), label},
                 {kStatic, kNoId, L"ケルポ　テキスト出力　（気に入ったらコピペ）", label},
                 {kListBox, IDC_PHRASES, L"",
                  base | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT |
                      LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL},
                 {kEdit, IDC_PHRASE_INPUT, L"", base | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
                 {kStatic, kNoId, L"ヌボのつぶやき　テキスト入力", label},
                 {kButton, IDC_RETREAT, L"ひっこむ", button},
                 {kButton, IDC_CLEAR, L"クリア", button},
                 {kButton, IDC_HELPME, L"たすけて", button},
                 {kStatic, kNoId, nullptr, base | SS_ICON},
             },
             kMainDialog);

  // The title label: three lines joined by line feeds.
  const pe::NameOrId& title = d.items[0].text;
  ui::Check(!title.isId, kMainDialog + ": the title label has a text");
  std::wstring t = W(title.name);
  ui::Check(std::count(t.begin(), t.end(), L'\n') == 2 && t.find(L'\r') == std::wstring::npos &&
                t.front() != L'\n' && t.back() != L'\n' && t.find(L"\n\n") == std::wstring::npos,
            kMainDialog + ": the title label is three lines joined by LF: " + ui::Quoted(t));
  ui::Check(d.items.back().text == IDR_MAINFRAME,
            kMainDialog + ": the last control shows " + kIcon);
}

// The build's version, a.b.c.d, as four numbers.
std::vector<unsigned> BuildVersion() {
  unsigned v[4] = {};
  ui::Check(std::sscanf(KELPO_VERSION, "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]) == 4,
            std::string("the build's version has four parts: ") + KELPO_VERSION);
  return {v[0], v[1], v[2], v[3]};
}

// The About box's copyright line, which the version block repeats.
std::wstring AboutCopyright(const pe::Image& image) {
  pe::Dialog d = pe::ReadDialog(Find(image, kDialog, IDD_ABOUTBOX).data);
  ui::Check(d.items.size() > 2 && !d.items[2].text.isId, kAboutDialog + ": a copyright line");
  return W(d.items[2].text.name);
}

void AboutDialog(const pe::Image& image) {
  pe::Dialog d = pe::ReadDialog(Find(image, kDialog, IDD_ABOUTBOX).data);
  ui::Check(!d.extended, kAboutDialog + " is a classic DIALOG template");
  CheckStyle(d.style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
             kAboutDialog + ": style");
  CheckStyle(d.exStyle, 0, kAboutDialog + ": extended style");
  CheckFrame(d, kAboutDialog);
  ui::CheckEq(W(d.caption), L"kelpoのﾊﾞｰｼﾞｮﾝ情報", kAboutDialog + ": caption");
  const uint32_t base = WS_CHILD | WS_VISIBLE;
  const uint32_t idMinus1 = kNoId;  // a DIALOG's 16-bit -1, widened
  const std::vector<unsigned> v = BuildVersion();
  const std::wstring version =
      L"kelpo Version " + std::to_wstring(v[0]) + L"." + std::to_wstring(v[1]);
  CheckItems(d,
             {
                 {kStatic, idMinus1, nullptr, base | SS_ICON},
                 {kStatic, idMinus1, version.c_str(), base | WS_GROUP | SS_LEFT | SS_NOPREFIX},
                 {kStatic, idMinus1, nullptr, base | WS_GROUP | SS_LEFT},
                 {kButton, IDOK, L"OK", base | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
             },
             kAboutDialog);
  ui::Check(d.items[0].text == IDR_MAINFRAME, kAboutDialog + ": the icon control shows " + kIcon);
  // The holder is LICENSE's, as in the Debian package and the zip's read-me.
  wchar_t copyright[256] = L"";
  MultiByteToWideChar(CP_UTF8, 0, KELPO_COPYRIGHT, -1, copyright, 256);
  ui::Check(!d.items[2].text.isId, kAboutDialog + ": the copyright line has a text");
  ui::CheckEq(W(d.items[2].text.name), L"Copyright (C) " + std::wstring(copyright),
              kAboutDialog + ": the copyright line");
}

void Strings(const pe::Image& image) {
  std::vector<std::u16string> block =
      pe::ReadStringBlock(Find(image, kStrings, kAboutStringBlock).data);
  for (int i = 0; i < 16; ++i) {
    int id = (kAboutStringBlock - 1) * 16 + i;
    if (id == IDS_ABOUTBOX)
      ui::CheckEq(W(block[i]), L"kelpo のﾊﾞｰｼﾞｮﾝ情報(&A)...", "string " + std::to_string(id));
    else
      ui::Check(block[i].empty(), "string " + std::to_string(id) + " is absent");
  }
}

void Version(const pe::Image& image) {
  pe::VersionNode root = pe::ReadVersion(Find(image, kVersion, 1).data);
  ui::CheckEq(W(root.key), L"VS_VERSION_INFO", "version block: root key");
  ui::Check(root.value.size() == 52, "version block: a fixed part of 52 bytes");
  auto field = [&](int i) {
    const uint8_t* p = &root.value[4 * i];
    return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
  };
  ui::CheckEq(field(0), 0xFEEF04BD, "version block: signature");
  // The build's version, a.b.c.d, is the fixed part's a << 16 | b, c << 16 | d
  // and the strings' "a, b, c, d".
  const std::vector<unsigned> v = BuildVersion();
  const uint32_t high = v[0] << 16 | v[1], low = v[2] << 16 | v[3];
  const std::wstring versionText = std::to_wstring(v[0]) + L", " + std::to_wstring(v[1]) + L", " +
                                   std::to_wstring(v[2]) + L", " + std::to_wstring(v[3]);
  ui::Check(field(2) == high && field(3) == low, "version block: file version " + Hex(field(2)) +
                                                     " " + Hex(field(3)) + ", expected " +
                                                     KELPO_VERSION);
  ui::Check(field(4) == high && field(5) == low, "version block: product version " + Hex(field(4)) +
                                                     " " + Hex(field(5)) + ", expected " +
                                                     KELPO_VERSION);
  ui::CheckEq(field(6), 0x3F, "version block: flags mask");
  ui::CheckEq(field(7), 0, "version block: flags");
  ui::CheckEq(field(8), 4, "version block: file OS");
  ui::CheckEq(field(9), 1, "version block: file type");
  ui::CheckEq(field(10), 0, "version block: file subtype");
  ui::Check(field(11) == 0 && field(12) == 0, "version block: no file date");

  const pe::VersionNode* sfi = root.Child(u"StringFileInfo");
  ui::Check(sfi && sfi->children.size() == 1, "version block: one string table");
  const pe::VersionNode& table = sfi->children[0];
  ui::CheckEq(W(table.key), L"041104B0", "version block: string table key");
  const std::vector<std::pair<std::wstring, std::wstring>> want = {
      {L"CompanyName", L""},
      {L"FileDescription", L"kelpo MFC ｱﾌﾟﾘｹｰｼｮﾝ"},
      {L"FileVersion", versionText},
      {L"InternalName", L"kelpo"},
      {L"LegalCopyright", AboutCopyright(image)},
      {L"LegalTrademarks", L""},
      {L"OriginalFilename", L"kelpo.EXE"},
      {L"ProductName", L"kelpo ｱﾌﾟﾘｹｰｼｮﾝ"},
      {L"ProductVersion", versionText},
  };
  std::vector<std::wstring> keys, wantKeys;
  for (const auto& c : table.children) keys.push_back(W(c.key));
  for (const auto& [k, v] : want) wantKeys.push_back(k);
  ui::CheckEq(keys, wantKeys, "version block: entries in order");
  for (size_t i = 0; i < want.size(); ++i) {
    ui::CheckEq(W(table.children[i].text), want[i].second,
                "version block: " + ui::Utf8(want[i].first));
  }

  const pe::VersionNode* vfi = root.Child(u"VarFileInfo");
  ui::Check(vfi != nullptr, "version block: VarFileInfo");
  const pe::VersionNode* tr = vfi->Child(u"Translation");
  ui::Check(tr && tr->value.size() == 4, "version block: one translation pair");
  uint16_t lang = uint16_t(tr->value[0] | tr->value[1] << 8);
  uint16_t cp = uint16_t(tr->value[2] | tr->value[3] << 8);
  ui::Check(lang == kJapanese && cp == 1200, "version block: translation 0x411, 1200");
}

// The standard 16-colour palette, 0xRRGGBB.
const uint32_t kStandardPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

void Icon(const pe::Image& image) {
  std::vector<pe::IconEntry> entries =
      pe::ReadIconGroup(Find(image, kIconGroup, IDR_MAINFRAME).data);
  ui::CheckEq((long long)entries.size(), 2, kIcon + ": number of images");
  std::set<int> sizes;
  for (const auto& e : entries) {
    std::string what = kIcon + ": image " + std::to_string(e.iconId);
    pe::IconImage img = pe::ReadIconImage(Find(image, kIconImage, e.iconId).data);
    ui::Check(img.width == e.width && img.height == e.height && img.width == img.height,
              what + ": square, as the group says");
    sizes.insert(img.width);
    ui::CheckEq(img.bitCount, 4, what + ": bits per pixel");
    ui::CheckEq(img.planes, 1, what + ": planes");
    ui::CheckEq(img.compression, 0, what + ": uncompressed");
    ui::Check(img.palette.size() == 16 &&
                  std::equal(img.palette.begin(), img.palette.end(), kStandardPalette),
              what + ": the standard 16-colour palette");
    ui::Check(e.colourCount == 16 && e.bitCount == 4,
              what + ": the group entry says 16 colours, 4 bits");
    // Black outlines, white and red letters, the rest transparent.
    std::set<uint32_t> colours;
    int transparent = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        if (img.opaque[y][x])
          colours.insert(img.palette[img.pixels[y][x]]);
        else
          ++transparent;
      }
    ui::Check(colours == std::set<uint32_t>{0x000000, 0xFFFFFF, 0xFF0000},
              what + ": the opaque pixels are black, white and red");
    ui::Check(transparent > 0, what + ": has transparent pixels");
    ui::Check(!img.opaque[0][img.width - 1] && !img.opaque[img.height - 1][0],
              what + ": the top right and bottom left corners are transparent");
  }
  ui::Check(sizes == std::set<int>{16, 32}, kIcon + ": a 32x32 and a 16x16 image");
}

void Inventory(const pe::Image& image) {
  std::set<uint16_t> iconImages;
  for (const auto& e : pe::ReadIconGroup(Find(image, kIconGroup, IDR_MAINFRAME).data))
    iconImages.insert(e.iconId);
  for (const auto& r : image.resources) {
    std::string what = "resource type " + OrdName(r.type) + " name " + OrdName(r.name);
    char lang[16];
    std::snprintf(lang, sizeof lang, "0x%X", r.language);
    ui::Check(r.language == kJapanese, what + ": language " + lang + ", expected 0x411");
    bool known =
        (r.type == kDialog && (r.name == IDD_ABOUTBOX || r.name == IDD_KELPO_DIALOG)) ||
        (r.type == kStrings && r.name == kAboutStringBlock) ||
        (r.type == kIconGroup && r.name == IDR_MAINFRAME) || (r.type == kVersion && r.name == 1) ||
        (r.type == kIconImage && r.name.isId && iconImages.count(r.name.id)) || r.type == kManifest;
    ui::Check(known, what + " is not one of the program's resources");
  }
}

// The manifest: well-formed (Windows refuses to start a program whose
// manifest is not), the common controls of version 6, per-monitor v2
// awareness of the display's scale with the older modes behind it, and the
// Windows versions the program runs on.
const char kAsmV1[] = "urn:schemas-microsoft-com:asm.v1";
const char kAsmV3[] = "urn:schemas-microsoft-com:asm.v3";
const char kCompatibility[] = "urn:schemas-microsoft-com:compatibility.v1";
const char kSettings2005[] = "http://schemas.microsoft.com/SMI/2005/WindowsSettings";
const char kSettings2016[] = "http://schemas.microsoft.com/SMI/2016/WindowsSettings";

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), ::tolower);
  return s;
}

// For messages and comparisons of the manifest's ASCII words.
std::wstring Ascii(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string Trimmed(const std::string& s) {
  size_t first = s.find_first_not_of(" \t\r\n"), last = s.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

// The one child of that namespace and name.
const xml::Element& Only(const xml::Element& parent, const char* ns, const char* name) {
  std::vector<const xml::Element*> found = parent.All(ns, name);
  ui::Check(found.size() == 1, "manifest: <" + parent.name + "> has one <" + name + "> of " + ns +
                                   ", not " + std::to_string(found.size()));
  return *found[0];
}

void Manifest(const pe::Image& image) {
  int count = 0;
  for (const auto& r : image.resources) count += r.type == kManifest;
  ui::CheckEq(count, 1, "manifest resources");
  const pe::Bytes& data = Find(image, kManifest, 1).data;
  xml::Element root;
  try {
    root = xml::Parse(std::string(data.begin(), data.end()));
  } catch (const xml::Error& e) {
    ui::Fail(std::string("manifest: not well-formed XML: ") + e.what());
  }
  ui::Check(root.ns == kAsmV1 && root.name == "assembly", "manifest: the root is an assembly");
  const std::string* version = root.Attribute("manifestVersion");
  ui::Check(version && *version == "1.0", "manifest: manifestVersion 1.0");

  // Windows 10 and 11, 8.1, 8 and 7.
  const std::set<std::string> wantOs = {
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
      "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"};
  std::set<std::string> os;
  const xml::Element& compatibility = Only(root, kCompatibility, "compatibility");
  for (const xml::Element* osEntry :
       Only(compatibility, kCompatibility, "application").All(kCompatibility, "supportedOS")) {
    const std::string* id = osEntry->Attribute("Id");
    ui::Check(id != nullptr, "manifest: a supportedOS entry has an Id");
    ui::Check(os.insert(Lower(*id)).second, "manifest: supportedOS " + *id + " twice");
  }
  ui::Check(os == wantOs, "manifest: supportedOS entries for Windows 7, 8, 8.1, 10 and 11");

  // The common controls of version 6, for this processor.
  const xml::Element& identity =
      Only(Only(Only(root, kAsmV1, "dependency"), kAsmV1, "dependentAssembly"), kAsmV1,
           "assemblyIdentity");
  const std::vector<std::pair<std::string, std::string>> wantIdentity = {
      {"type", "win32"},
      {"name", "Microsoft.Windows.Common-Controls"},
      {"version", "6.0.0.0"},
      {"processorArchitecture", "amd64"},
      {"publicKeyToken", "6595b64144ccf1df"},
      {"language", "*"}};
  for (const auto& [attr, value] : wantIdentity) {
    const std::string* got = identity.Attribute(attr);
    ui::Check(got && *got == value, "manifest: the common controls' " + attr + " is " + value +
                                        ", not " + (got ? *got : "absent"));
  }

  const xml::Element& settings = Only(Only(root, kAsmV3, "application"), kAsmV3, "windowsSettings");
  // Windows before 10 1607 read only dpiAware: per monitor on 8.1, the
  // system's scale before it.
  ui::CheckEq(Ascii(Lower(Trimmed(Only(settings, kSettings2005, "dpiAware").text))), L"true/pm",
              "manifest: dpiAware");
  // Later ones take the first mode of the list that they know.
  std::vector<std::wstring> modes;
  std::string list = Only(settings, kSettings2016, "dpiAwareness").text;
  for (size_t at = 0; at <= list.size();) {
    size_t comma = std::min(list.find(',', at), list.size());
    modes.push_back(Ascii(Lower(Trimmed(list.substr(at, comma - at)))));
    at = comma + 1;
  }
  ui::CheckEq(modes, {L"permonitorv2", L"permonitor"}, "manifest: dpiAwareness");
}

// The manifest's reader finds the faults that would make Windows refuse it.
void XmlReader(const pe::Image&) {
  const char* const good =
      "<?xml version=\"1.0\"?><a xmlns=\"urn:x\" xmlns:p=\"urn:y\">"
      "<!-- c --><p:b k='1'>&lt;t&#x41;&#66;</p:b><c/></a>";
  xml::Element root = xml::Parse(good);
  ui::Check(root.ns == "urn:x" && root.name == "a" && root.children.size() == 2 &&
                root.children[0].ns == "urn:y" && root.children[0].name == "b" &&
                root.children[0].text == "<tAB" && *root.children[0].Attribute("k") == "1" &&
                root.children[1].ns == "urn:x",
            "the reader reads a well-formed document with its namespaces");
  struct Bad {
    const char *fault, *text;
  };
  const Bad bad[] = {
      {"an unclosed element", "<a><b></a>"},  {"a closing tag of another element", "<a></b>"},
      {"an unquoted attribute", "<a k=1/>"},  {"an attribute twice", "<a k='1' k='2'/>"},
      {"an unknown entity", "<a>&nbsp;</a>"}, {"a bare ampersand", "<a>x & y</a>"},
      {"text after the root", "<a/>x"},       {"two roots", "<a/><b/>"},
      {"an undeclared prefix", "<p:a/>"},     {"\"--\" in a comment", "<a><!-- x -- y --></a>"},
      {"no root", "<?xml version=\"1.0\"?>"}, {"'<' in an attribute", "<a k='<'/>"},
  };
  for (const Bad& b : bad) {
    bool refused = false;
    try {
      xml::Parse(b.text);
    } catch (const xml::Error&) {
      refused = true;
    }
    ui::Check(refused, std::string("the reader refuses ") + b.fault + ": " + b.text);
  }
}

void Imports(const pe::Image& image) {
  static const char* system[] = {"kernel32.dll", "user32.dll",   "gdi32.dll",    "msvcrt.dll",
                                 "advapi32.dll", "shell32.dll",  "comctl32.dll", "ole32.dll",
                                 "oleaut32.dll", "comdlg32.dll", "ucrtbase.dll", "ntdll.dll"};
  ui::Check(!image.imports.empty(), "the program imports from some DLL");
  for (const auto& dll : image.imports) {
    std::string lower = dll;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    bool ok = lower.rfind("api-ms-win-", 0) == 0 ||
              std::find(std::begin(system), std::end(system), lower) != std::end(system);
    ui::Check(ok, "the program imports " + dll + ", which is not a system DLL");
  }
}

}  // namespace

pe::Dialog ReadProgramDialog(const std::wstring& exe, uint16_t id) {
  try {
    return pe::ReadDialog(Find(pe::ReadImage(ReadFileBytes(exe)), kDialog, id).data);
  } catch (const pe::Error& e) {
    ui::Fail(std::string("the program's file is malformed: ") + e.what());
  }
}

void ResourcesGroup(Suite& suite) {
  pe::Image image;
  suite.Run("the program is a PE image", [&] { image = pe::ReadImage(ReadFileBytes(suite.exe)); });
  if (suite.failed) return;
  auto run = [&](const std::string& name, void (*checkImage)(const pe::Image&)) {
    suite.Run(name, [&] {
      try {
        checkImage(image);
      } catch (const pe::Error& e) {
        ui::Fail(std::string("malformed: ") + e.what());
      }
    });
  };
  run("resources: all Japanese, none unexpected", Inventory);
  run("main dialog template", MainDialog);
  run("About box template", AboutDialog);
  run("string table", Strings);
  run("version block", Version);
  run("icon", Icon);
  run("manifest", Manifest);
  run("the manifest's XML reader", XmlReader);
  run("imports: system DLLs only", Imports);
}
