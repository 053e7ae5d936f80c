#include "phrase_lists.h"

#include "kelpo/default_phrases.h"

namespace kelpo::test {

const std::vector<std::string>& DefaultPhrases() {
  static const std::vector<std::string> phrases(kDefaultPhrases,
                                                kDefaultPhrases + kDefaultPhraseCount);
  return phrases;
}

}  // namespace kelpo::test
