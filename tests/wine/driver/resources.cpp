#include "resources.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "kelpo/settings.h"
#include "pe.h"
#include "resource.h"
#include "ui.h"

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

std::wstring w(const std::u16string &s) { return std::wstring(s.begin(), s.end()); }

std::string ord_name(const pe::NameOrId &n) {
  return n.is_id ? std::to_string(n.id) : ui::quoted(w(n.name));
}

pe::Bytes read_file(const std::wstring &path) {
  FILE *f = _wfopen(path.c_str(), L"rb");
  if (!f) ui::fail("cannot open " + ui::utf8(path));
  pe::Bytes data;
  unsigned char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) data.insert(data.end(), buf, buf + n);
  fclose(f);
  return data;
}

const pe::Resource &find(const pe::Image &image, uint16_t type, uint16_t name) {
  for (const auto &r : image.resources)
    if (r.type == type && r.name == name) return r;
  ui::fail("no resource of type " + std::to_string(type) + " named " + std::to_string(name));
}

// The dialog manager takes a class by number or by its name alike.
bool is_class(const pe::NameOrId &cls, uint16_t ordinal) {
  if (cls.is_id) return cls.id == ordinal;
  static const wchar_t *names[] = {L"button", L"edit", L"static", L"listbox"};
  std::wstring name = w(cls.name);
  std::transform(name.begin(), name.end(), name.begin(), ::towlower);
  return ordinal >= kButton && ordinal <= kListBox && name == names[ordinal - kButton];
}

// What the program's code and the dialog manager rely on, control by control
// in template order (which is also the tab order): class, ID, text and every
// style bit. Where each control sits is the template's own business.
struct Expected {
  uint16_t window_class;
  uint32_t id;
  const wchar_t *text;  // nullptr: checked apart
  uint32_t style;
};

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

void check_style(uint32_t got, uint32_t want, const std::string &what) {
  ui::check(got == want, what + ": " + hex(got) + ", expected " + hex(want));
}

void check_items(const pe::Dialog &d, const std::vector<Expected> &want, const std::string &what) {
  ui::check_eq((long long)d.items.size(), (long long)want.size(), what + ": number of controls");
  for (size_t i = 0; i < want.size(); ++i) {
    const pe::DialogItem &got = d.items[i];
    const Expected &e = want[i];
    std::string at = what + ": control " + std::to_string(i);
    ui::check(is_class(got.window_class, e.window_class),
              at + ": class " + ord_name(got.window_class) + ", expected " +
                  std::to_string(e.window_class));
    ui::check_eq(got.id, e.id, at + ": ID");
    if (e.text) {
      ui::check(!got.text.is_id, at + ": text is a string");
      ui::check_eq(w(got.text.name), e.text, at + ": text");
    }
    check_style(got.style, e.style, at + ": style");
    ui::check_eq(got.ex_style, 0, at + ": extended style");
    ui::check_eq(got.help_id, 0, at + ": help ID");
    // Wherever it sits, it can be seen whole.
    ui::check(got.x >= 0 && got.y >= 0 && got.cx > 0 && got.cy > 0 && got.x + got.cx <= d.cx &&
                  got.y + got.cy <= d.cy,
              at + ": rectangle " + std::to_string(got.x) + "," + std::to_string(got.y) + "," +
                  std::to_string(got.cx) + "," + std::to_string(got.cy) + " inside the dialog");
  }
}

void check_font(const pe::Dialog &d, const std::string &what) {
  ui::check(d.has_font, what + ": has a font");
  ui::check_eq(d.point_size, 9, what + ": font size");
  ui::check_eq(w(d.face), L"ＭＳ Ｐゴシック", what + ": font face");
}

// Both templates are centred by the dialog layer, which it does for (0, 0).
void check_frame(const pe::Dialog &d, const std::string &what) {
  ui::check(d.x == 0 && d.y == 0, what + ": at 0, 0");
  ui::check(!d.menu.is_id && d.menu.name.empty(), what + ": no menu");
  ui::check(!d.window_class.is_id && d.window_class.name.empty(), what + ": the default class");
  check_font(d, what);
}

// A number box's label: its name and the range the engine accepts.
std::wstring range_label(const wchar_t *name, int setting, const wchar_t *open,
                         const wchar_t *close) {
  const kelpo::SettingRule &r = kelpo::kSettingRules[setting];
  return name + (open + std::to_wstring(r.minimum) + L"-" + std::to_wstring(r.maximum) + close);
}

void main_dialog(const pe::Image &image) {
  pe::Dialog d = pe::read_dialog(find(image, kDialog, IDD_KELPO_DIALOG).data);
  ui::check(d.extended, kMainDialog + " is a DIALOGEX template");
  check_style(d.style, 0x90C800C0, kMainDialog + ": style");
  check_style(d.ex_style, WS_EX_APPWINDOW, kMainDialog + ": extended style");
  ui::check_eq(d.help_id, 0, kMainDialog + ": help ID");
  check_frame(d, kMainDialog);
  ui::check_eq(w(d.caption), L"KTR", kMainDialog + ": caption");
  ui::check_eq(d.weight, 0, kMainDialog + ": font weight");
  ui::check_eq(d.italic, 0, kMainDialog + ": font italic");
  ui::check_eq(d.charset, 1, kMainDialog + ": font character set");

  const uint32_t base = WS_CHILD | WS_VISIBLE;
  const uint32_t label = base | WS_GROUP | SS_LEFT | SS_CENTERIMAGE;
  const uint32_t number = base | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL;
  const uint32_t button = base | WS_TABSTOP | BS_PUSHBUTTON;
  const std::wstring width = range_label(L"横サイズ", kelpo::kWidthSetting, L"（", L"）");
  const std::wstring height = range_label(L"縦サイズ", kelpo::kHeightSetting, L"（", L"）");
  const std::wstring breakage = range_label(L"ヌボの壊れ具合", kelpo::kBreakageSetting, L"(", L")");
  check_items(d,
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
  const pe::NameOrId &title = d.items[0].text;
  ui::check(!title.is_id, kMainDialog + ": the title label has a text");
  std::wstring t = w(title.name);
  ui::check(std::count(t.begin(), t.end(), L'\n') == 2 && t.find(L'\r') == std::wstring::npos &&
                t.front() != L'\n' && t.back() != L'\n' && t.find(L"\n\n") == std::wstring::npos,
            kMainDialog + ": the title label is three lines joined by LF: " + ui::quoted(t));
  ui::check(d.items.back().text == IDR_MAINFRAME,
            kMainDialog + ": the last control shows " + kIcon);
}

// The build's version, a.b.c.d, as four numbers.
std::vector<unsigned> build_version() {
  unsigned v[4] = {};
  ui::check(std::sscanf(KELPO_VERSION, "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]) == 4,
            std::string("the build's version has four parts: ") + KELPO_VERSION);
  return {v[0], v[1], v[2], v[3]};
}

// The About box's copyright line, which the version block repeats.
std::wstring about_copyright(const pe::Image &image) {
  pe::Dialog d = pe::read_dialog(find(image, kDialog, IDD_ABOUTBOX).data);
  ui::check(d.items.size() > 2 && !d.items[2].text.is_id, kAboutDialog + ": a copyright line");
  return w(d.items[2].text.name);
}

void about_dialog(const pe::Image &image) {
  pe::Dialog d = pe::read_dialog(find(image, kDialog, IDD_ABOUTBOX).data);
  ui::check(!d.extended, kAboutDialog + " is a classic DIALOG template");
  check_style(d.style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
              kAboutDialog + ": style");
  check_style(d.ex_style, 0, kAboutDialog + ": extended style");
  check_frame(d, kAboutDialog);
  ui::check_eq(w(d.caption), L"kelpoのﾊﾞｰｼﾞｮﾝ情報", kAboutDialog + ": caption");
  const uint32_t base = WS_CHILD | WS_VISIBLE;
  const uint32_t id_minus_1 = kNoId;  // a DIALOG's 16-bit -1, widened
  const std::vector<unsigned> v = build_version();
  const std::wstring version =
      L"kelpo Version " + std::to_wstring(v[0]) + L"." + std::to_wstring(v[1]);
  check_items(d,
              {
                  {kStatic, id_minus_1, nullptr, base | SS_ICON},
                  {kStatic, id_minus_1, version.c_str(), base | WS_GROUP | SS_LEFT | SS_NOPREFIX},
                  {kStatic, id_minus_1, nullptr, base | WS_GROUP | SS_LEFT},
                  {kButton, IDOK, L"OK", base | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
              },
              kAboutDialog);
  ui::check(d.items[0].text == IDR_MAINFRAME, kAboutDialog + ": the icon control shows " + kIcon);
  ui::check(!d.items[2].text.is_id && !d.items[2].text.name.empty(),
            kAboutDialog + ": the copyright line has a text");
}

void strings(const pe::Image &image) {
  std::vector<std::u16string> block =
      pe::read_string_block(find(image, kStrings, kAboutStringBlock).data);
  for (int i = 0; i < 16; ++i) {
    int id = (kAboutStringBlock - 1) * 16 + i;
    if (id == IDS_ABOUTBOX)
      ui::check_eq(w(block[i]), L"kelpo のﾊﾞｰｼﾞｮﾝ情報(&A)...", "string " + std::to_string(id));
    else
      ui::check(block[i].empty(), "string " + std::to_string(id) + " is absent");
  }
}

void version(const pe::Image &image) {
  pe::VersionNode root = pe::read_version(find(image, kVersion, 1).data);
  ui::check_eq(w(root.key), L"VS_VERSION_INFO", "version block: root key");
  ui::check(root.value.size() == 52, "version block: a fixed part of 52 bytes");
  auto field = [&](int i) {
    const uint8_t *p = &root.value[4 * i];
    return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
  };
  ui::check_eq(field(0), 0xFEEF04BD, "version block: signature");
  // The build's version, a.b.c.d, is the fixed part's a << 16 | b, c << 16 | d
  // and the strings' "a, b, c, d".
  const std::vector<unsigned> v = build_version();
  const uint32_t high = v[0] << 16 | v[1], low = v[2] << 16 | v[3];
  const std::wstring version_text = std::to_wstring(v[0]) + L", " + std::to_wstring(v[1]) + L", " +
                                    std::to_wstring(v[2]) + L", " + std::to_wstring(v[3]);
  ui::check(field(2) == high && field(3) == low, "version block: file version " + hex(field(2)) +
                                                     " " + hex(field(3)) + ", expected " +
                                                     KELPO_VERSION);
  ui::check(field(4) == high && field(5) == low, "version block: product version " + hex(field(4)) +
                                                     " " + hex(field(5)) + ", expected " +
                                                     KELPO_VERSION);
  ui::check_eq(field(6), 0x3F, "version block: flags mask");
  ui::check_eq(field(7), 0, "version block: flags");
  ui::check_eq(field(8), 4, "version block: file OS");
  ui::check_eq(field(9), 1, "version block: file type");
  ui::check_eq(field(10), 0, "version block: file subtype");
  ui::check(field(11) == 0 && field(12) == 0, "version block: no file date");

  const pe::VersionNode *sfi = root.child(u"StringFileInfo");
  ui::check(sfi && sfi->children.size() == 1, "version block: one string table");
  const pe::VersionNode &table = sfi->children[0];
  ui::check_eq(w(table.key), L"041104B0", "version block: string table key");
  const std::vector<std::pair<std::wstring, std::wstring>> want = {
      {L"CompanyName", L""},
      {L"FileDescription", L"kelpo MFC ｱﾌﾟﾘｹｰｼｮﾝ"},
      {L"FileVersion", version_text},
      {L"InternalName", L"kelpo"},
      {L"LegalCopyright", about_copyright(image)},
      {L"LegalTrademarks", L""},
      {L"OriginalFilename", L"kelpo.EXE"},
      {L"ProductName", L"kelpo ｱﾌﾟﾘｹｰｼｮﾝ"},
      {L"ProductVersion", version_text},
  };
  std::vector<std::wstring> keys, want_keys;
  for (const auto &c : table.children) keys.push_back(w(c.key));
  for (const auto &[k, v] : want) want_keys.push_back(k);
  ui::check_eq(keys, want_keys, "version block: entries in order");
  for (size_t i = 0; i < want.size(); ++i) {
    ui::check_eq(w(table.children[i].text), want[i].second,
                 "version block: " + ui::utf8(want[i].first));
  }

  const pe::VersionNode *vfi = root.child(u"VarFileInfo");
  ui::check(vfi != nullptr, "version block: VarFileInfo");
  const pe::VersionNode *tr = vfi->child(u"Translation");
  ui::check(tr && tr->value.size() == 4, "version block: one translation pair");
  uint16_t lang = uint16_t(tr->value[0] | tr->value[1] << 8);
  uint16_t cp = uint16_t(tr->value[2] | tr->value[3] << 8);
  ui::check(lang == kJapanese && cp == 1200, "version block: translation 0x411, 1200");
}

// The standard 16-colour palette, 0xRRGGBB.
const uint32_t kStandardPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

void icon(const pe::Image &image) {
  std::vector<pe::IconEntry> entries =
      pe::read_icon_group(find(image, kIconGroup, IDR_MAINFRAME).data);
  ui::check_eq((long long)entries.size(), 2, kIcon + ": number of images");
  std::set<int> sizes;
  for (const auto &e : entries) {
    std::string what = kIcon + ": image " + std::to_string(e.icon_id);
    pe::IconImage img = pe::read_icon_image(find(image, kIconImage, e.icon_id).data);
    ui::check(img.width == e.width && img.height == e.height && img.width == img.height,
              what + ": square, as the group says");
    sizes.insert(img.width);
    ui::check_eq(img.bit_count, 4, what + ": bits per pixel");
    ui::check_eq(img.planes, 1, what + ": planes");
    ui::check_eq(img.compression, 0, what + ": uncompressed");
    ui::check(img.palette.size() == 16 &&
                  std::equal(img.palette.begin(), img.palette.end(), kStandardPalette),
              what + ": the standard 16-colour palette");
    ui::check(e.colour_count == 16 && e.bit_count == 4,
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
    ui::check(colours == std::set<uint32_t>{0x000000, 0xFFFFFF, 0xFF0000},
              what + ": the opaque pixels are black, white and red");
    ui::check(transparent > 0, what + ": has transparent pixels");
    ui::check(!img.opaque[0][img.width - 1] && !img.opaque[img.height - 1][0],
              what + ": the top right and bottom left corners are transparent");
  }
  ui::check(sizes == std::set<int>{16, 32}, kIcon + ": a 32x32 and a 16x16 image");
}

void inventory(const pe::Image &image) {
  std::set<uint16_t> icon_images;
  for (const auto &e : pe::read_icon_group(find(image, kIconGroup, IDR_MAINFRAME).data))
    icon_images.insert(e.icon_id);
  for (const auto &r : image.resources) {
    std::string what = "resource type " + ord_name(r.type) + " name " + ord_name(r.name);
    char lang[16];
    std::snprintf(lang, sizeof lang, "0x%X", r.language);
    ui::check(r.language == kJapanese, what + ": language " + lang + ", expected 0x411");
    bool known = (r.type == kDialog && (r.name == IDD_ABOUTBOX || r.name == IDD_KELPO_DIALOG)) ||
                 (r.type == kStrings && r.name == kAboutStringBlock) ||
                 (r.type == kIconGroup && r.name == IDR_MAINFRAME) ||
                 (r.type == kVersion && r.name == 1) ||
                 (r.type == kIconImage && r.name.is_id && icon_images.count(r.name.id)) ||
                 r.type == kManifest;
    ui::check(known, what + " is not one of the program's resources");
  }
}

void imports(const pe::Image &image) {
  static const char *system[] = {"kernel32.dll", "user32.dll",   "gdi32.dll",    "msvcrt.dll",
                                 "advapi32.dll", "shell32.dll",  "comctl32.dll", "ole32.dll",
                                 "oleaut32.dll", "comdlg32.dll", "ucrtbase.dll", "ntdll.dll"};
  ui::check(!image.imports.empty(), "the program imports from some DLL");
  for (const auto &dll : image.imports) {
    std::string lower = dll;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    bool ok = lower.rfind("api-ms-win-", 0) == 0 ||
              std::find(std::begin(system), std::end(system), lower) != std::end(system);
    ui::check(ok, "the program imports " + dll + ", which is not a system DLL");
  }
}

}  // namespace

void resources_group(Suite &suite) {
  pe::Image image;
  suite.run("the program is a PE image", [&] { image = pe::read_image(read_file(suite.exe)); });
  if (suite.failed) return;
  auto run = [&](const std::string &name, void (*check)(const pe::Image &)) {
    suite.run(name, [&] {
      try {
        check(image);
      } catch (const pe::Error &e) {
        ui::fail(std::string("malformed: ") + e.what());
      }
    });
  };
  run("resources: all Japanese, none unexpected", inventory);
  run("main dialog template", main_dialog);
  run("About box template", about_dialog);
  run("string table", strings);
  run("version block", version);
  run("icon", icon);
  run("imports: system DLLs only", imports);
}
