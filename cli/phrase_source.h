// Where kelpo-dive's phrases come from (the arguments, a file of lines,
// standard input or the dialog's defaults), read, checked and converted to
// code page 932 in one place.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "options.h"

namespace kelpo::cli {

// Where a phrase list came from, so that a message can point into it.
struct PhraseOrigin {
  enum class Kind { Arguments, File, StandardInput, Defaults };
  Kind kind = Kind::Defaults;
  std::string path;  // of a File

  // "'list.txt'", "standard input", "the arguments", "the default phrases".
  std::string Name() const;
  // Phrase `index`, counted from 0: "line 3 of 'list.txt'", "phrase argument 3".
  std::string Item(std::size_t index) const;
};

struct PhraseList {
  PhraseOrigin origin;
  std::vector<std::string> phrases;  // code page 932, as the engine takes them
};

// What to do about a file that is not UTF-8.
inline constexpr char kNotUtf8Hint[] = "for Shift-JIS text give --encoding cp932";

// One phrase a line, LF or CR LF stripped; a last line without LF counts.
std::vector<std::string> SplitLines(const std::string& content);

// The phrases `options` name: the lines of the --phrases file or standard
// input in the chosen encoding (under UTF-8 a byte-order mark in front is
// dropped), else the arguments, which are UTF-8, else the default phrases.
// Refused with one line in `error`: input that cannot be read, that is not
// UTF-8 where UTF-8 is expected, or that holds a NUL byte.
bool GatherPhrases(const Options& options, PhraseList& list, std::string& error);

}  // namespace kelpo::cli
