#include "xml.h"

#include <map>

namespace xml {

const std::string* Element::Attribute(const std::string& attr) const {
  for (const auto& [name, value] : attributes)
    if (name == attr) return &value;
  return nullptr;
}

std::vector<const Element*> Element::All(const std::string& childNs,
                                         const std::string& child) const {
  std::vector<const Element*> found;
  for (const Element& c : children)
    if (c.ns == childNs && c.name == child) found.push_back(&c);
  return found;
}

namespace {

using Scope = std::map<std::string, std::string>;  // prefix ("" the default) to namespace

class Reader {
 public:
  explicit Reader(const std::string& text) : s_(text) {}

  Element Document() {
    if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) at_ = 3;
    if (s_.compare(at_, 6, "<?xml ") == 0) SkipPast("?>", "the XML declaration");
    Misc();
    if (!Peek("<")) Fail("no root element");
    Element root = ReadElement(Scope{});
    Misc();
    if (at_ != s_.size()) Fail("text after the root element");
    return root;
  }

 private:
  const std::string& s_;
  size_t at_ = 0;

  [[noreturn]] void Fail(const std::string& what) const {
    size_t line = 1;
    for (size_t i = 0; i < at_ && i < s_.size(); ++i) line += s_[i] == '\n';
    throw Error("line " + std::to_string(line) + ": " + what);
  }
  bool Peek(const char* token) const {
    return s_.compare(at_, std::char_traits<char>::length(token), token) == 0;
  }
  bool Space() const {
    return at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n');
  }
  void Spaces() {
    while (Space()) ++at_;
  }
  void SkipPast(const char* end, const std::string& what) {
    size_t found = s_.find(end, at_);
    if (found == std::string::npos) Fail(what + " is not closed");
    at_ = found + std::char_traits<char>::length(end);
  }
  // Comments, processing instructions and white space between elements.
  void Misc() {
    for (;;) {
      Spaces();
      if (Peek("<!--"))
        Comment();
      else if (Peek("<?"))
        SkipPast("?>", "a processing instruction");
      else if (Peek("<!"))
        Fail("a declaration that this reader does not take");
      else
        return;
    }
  }
  void Comment() {
    at_ += 4;
    size_t end = s_.find("--", at_);
    if (end == std::string::npos) Fail("a comment is not closed");
    if (s_.compare(end, 3, "-->") != 0) Fail("\"--\" inside a comment");
    at_ = end + 3;
  }
  static bool NameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
  }
  std::string Name() {
    size_t start = at_;
    if (at_ >= s_.size() || !NameStart(s_[at_])) Fail("a name was expected");
    while (at_ < s_.size() && (NameStart(s_[at_]) || (s_[at_] >= '0' && s_[at_] <= '9') ||
                               s_[at_] == '-' || s_[at_] == '.'))
      ++at_;
    return s_.substr(start, at_ - start);
  }
  // An entity or character reference after '&'.
  std::string Reference() {
    size_t end = s_.find(';', at_);
    if (end == std::string::npos || end - at_ > 10) Fail("an '&' that starts no reference");
    std::string ref = s_.substr(at_ + 1, end - at_ - 1);
    at_ = end + 1;
    static const std::map<std::string, std::string> named = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
    if (auto it = named.find(ref); it != named.end()) return it->second;
    if (ref.size() < 2 || ref[0] != '#') Fail("unknown entity &" + ref + ";");
    bool hex = ref[1] == 'x';
    std::string digits = ref.substr(hex ? 2 : 1);
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
                              std::string::npos)
      Fail("a malformed character reference &" + ref + ";");
    unsigned long c = std::stoul(digits, nullptr, hex ? 16 : 10);
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
      Fail("a character reference to no character");
    std::string out;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)),
          out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18), out += char(0x80 | (c >> 12 & 0x3F));
      out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
    }
    return out;
  }
  std::string AttributeValue() {
    if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\''))
      Fail("an attribute value is not quoted");
    char quote = s_[at_++];
    std::string value;
    while (at_ < s_.size() && s_[at_] != quote) {
      if (s_[at_] == '<') Fail("'<' in an attribute value");
      if (s_[at_] == '&')
        value += Reference();
      else
        value += s_[at_++];
    }
    if (at_ >= s_.size()) Fail("an attribute value is not closed");
    ++at_;
    return value;
  }
  static std::string PrefixOf(const std::string& qname) {
    size_t colon = qname.find(':');
    return colon == std::string::npos ? "" : qname.substr(0, colon);
  }
  Element ReadElement(Scope scope) {
    ++at_;  // '<'
    const std::string qname = Name();
    Element e;
    bool empty = false;
    for (;;) {
      bool hadSpace = Space();
      Spaces();
      if (Peek("/>")) {
        at_ += 2;
        empty = true;
        break;
      }
      if (Peek(">")) {
        ++at_;
        break;
      }
      if (!hadSpace) Fail("no space before an attribute of <" + qname + ">");
      std::string attr = Name();
      Spaces();
      if (!Peek("=")) Fail("attribute " + attr + " of <" + qname + "> has no value");
      ++at_;
      Spaces();
      std::string value = AttributeValue();
      if (attr == "xmlns") {
        scope[""] = value;
      } else if (attr.compare(0, 6, "xmlns:") == 0) {
        if (value.empty()) Fail("namespace prefix " + attr.substr(6) + " declared empty");
        scope[attr.substr(6)] = value;
      }
      for (const auto& [seen, unused] : e.attributes)
        if (seen == attr) Fail("attribute " + attr + " twice in <" + qname + ">");
      e.attributes.emplace_back(attr, value);
    }
    // Namespace declarations are not attributes of the document.
    std::vector<std::pair<std::string, std::string>> kept;
    for (auto& a : e.attributes)
      if (a.first != "xmlns" && a.first.compare(0, 6, "xmlns:") != 0) kept.push_back(a);
    e.attributes = kept;
    const std::string prefix = PrefixOf(qname);
    auto ns = scope.find(prefix);
    if (!prefix.empty() && ns == scope.end())
      Fail("undeclared namespace prefix in <" + qname + ">");
    e.ns = ns == scope.end() ? "" : ns->second;
    e.name = prefix.empty() ? qname : qname.substr(prefix.size() + 1);
    if (empty) return e;

    for (;;) {
      if (at_ >= s_.size()) Fail("<" + qname + "> is not closed");
      if (Peek("</")) {
        at_ += 2;
        std::string closing = Name();
        if (closing != qname) Fail("<" + qname + "> closed by </" + closing + ">");
        Spaces();
        if (!Peek(">")) Fail("</" + closing + " is not closed by '>'");
        ++at_;
        return e;
      }
      if (Peek("<!--")) {
        Comment();
      } else if (Peek("<![CDATA[")) {
        at_ += 9;
        size_t end = s_.find("]]>", at_);
        if (end == std::string::npos) Fail("a CDATA section is not closed");
        e.text += s_.substr(at_, end - at_);
        at_ = end + 3;
      } else if (Peek("<?")) {
        SkipPast("?>", "a processing instruction");
      } else if (Peek("<!")) {
        Fail("a declaration inside <" + qname + ">");
      } else if (Peek("<")) {
        e.children.push_back(ReadElement(scope));
      } else if (Peek("&")) {
        e.text += Reference();
      } else {
        if (Peek("]]>")) Fail("\"]]>\" in text");
        e.text += s_[at_++];
      }
    }
  }
};

}  // namespace

Element Parse(const std::string& text) { return Reader(text).Document(); }

}  // namespace xml
