// A strict reader of small XML documents such as an application manifest:
// the whole document is checked to be well-formed (one root, every element
// closed in order, quoted and unrepeated attributes, known entities, no
// text outside the root) and comes back as a tree whose names carry their
// namespace. Plain C++, no platform headers; throws xml::Error naming the
// first fault and its line.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace xml {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Element {
  std::string ns;    // the namespace, from the xmlns attributes in scope
  std::string name;  // the local name, without a prefix
  // Attributes other than namespace declarations, by their name as written.
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  // the character data directly inside, entities resolved
  std::vector<Element> children;

  // The attribute's value; nullptr when absent.
  const std::string* Attribute(const std::string& attr) const;
  // The children of that namespace and name, in document order.
  std::vector<const Element*> All(const std::string& childNs, const std::string& child) const;
};

// The document's root element. The text must be UTF-8 (a byte-order mark
// allowed) and may start with an XML declaration.
Element Parse(const std::string& text);

}  // namespace xml
