// Where kelpo-dive's phrases come from (the arguments, a file of lines,
// standard input or the dialog's defaults), read, checked and converted to
// code page 932 in one place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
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
  // Code page 932, as the engine takes them. A line wider than the width is
  // held only to width + 1 bytes, which the engine refuses all the same.
  std::vector<std::string> phrases;
  // Each phrase's whole length in code page 932 bytes.
  std::vector<std::size_t> lengths;
  // Each phrase's characters that code page 932 lacks (Cp932Lacks), which
  // the dive writes as "?"; none for bytes taken as they are (--encoding
  // cp932, the defaults), and none kept for a line wider than the width,
  // which the run refuses.
  std::vector<std::u32string> lost;
  // False when reading stopped at a line past the most a dive takes: the
  // list then ends in one empty stand-in for the lines not read.
  bool totalKnown = true;
};

// The phrase lines of a stream in `list`, fed one read at a time, each line
// held only as far as the width check needs it. Under UTF-8 a byte-order
// mark in front is dropped; UTF-16 is refused.
class LineReader {
 public:
  LineReader(PhraseList& list, bool utf8, std::size_t width);

  // Takes the bytes of one read; false when reading stops: with `error` set
  // for a fault, else because the list holds a line too many.
  bool Take(std::string_view bytes, std::string& error);
  // The end of the stream: a last line without LF counts.
  bool End(std::string& error);

 private:
  bool TakeStart(std::string& error);
  bool TakeLines(std::string_view bytes, std::string& error);
  std::string Item() const;
  bool AddContent(std::string_view content, std::string& error);
  void Hold(std::string_view cp932);
  bool FinishLine(std::string& error);

  PhraseList& list_;
  const bool utf8_;
  const std::size_t width_;
  std::string start_;  // the first bytes, which tell a byte-order mark
  bool startSeen_ = false;
  std::string held_;        // code page 932, at most width_ + 1 bytes
  std::size_t length_ = 0;  // all of the line's code page 932 bytes
  std::u32string lost_;     // while the line is no wider than width_
  std::string partial_;     // the start of a UTF-8 character the next read ends
  bool started_ = false;    // the line has a byte, so it counts at the end
  bool pendingCr_ = false;  // a CR at the end of a read: content, or the line's end
  bool notUtf8_ = false;
};

// The phrases `options` name: the lines of the --phrases file or standard
// input in the chosen encoding (under UTF-8 a byte-order mark in front is
// dropped), else the arguments, which are UTF-8, else the default phrases.
// A line is one phrase, its LF or CR LF stripped; a last line without LF
// counts.
//
// Lines are read only until the run's answer is known, in the engine's order
// of checks: none when a setting is out of range (a setting text that is not
// UTF-8 is refused after them: they are read), none past the first byte of a
// line after the most a dive takes. Refused with one line in `error`: input
// that cannot be opened or read, UTF-16, a line read that is not UTF-8 where
// UTF-8 is expected or that holds a NUL byte.
bool GatherPhrases(const Options& options, PhraseList& list, std::string& error);

}  // namespace kelpo::cli
