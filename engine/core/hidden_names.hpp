// Names the assistant may not read, found in free text however it is written:
// in any letter case, with any spacing or punctuation between the words, and a
// person's words in either order. Bank and M-PESA lines come in capitals
// ("MPESA TO MWANGI HARDWARE"), typists double spaces and put a comma after a
// surname ("Kiprono, Faraji"). A name is its words, the runs of letters and
// digits, lower-cased; it is found where those words stand one after another.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavoro::core {

// A word of a text: lower-cased, and where it stands in bytes.
struct TextWord {
  std::string folded;
  std::size_t begin = 0;
  std::size_t end = 0;
};

std::vector<TextWord> text_words(std::string_view text);

// The text's words joined by single blanks, with a blank before the first and
// after the last, so that a name is found as a whole-word stretch of it.
std::string folded_words(std::string_view text);

// Whether the name's words stand one after another in `folded` (as
// folded_words gives it), in their order or reversed. A name without a word is
// never found.
bool folded_words_hold_name(std::string_view folded, std::string_view name);

// The names to hide and the alias each is shown under.
class HiddenNames {
 public:
  // A name without a word has nothing to find and is left out.
  void add(std::string_view name, std::string alias);
  bool empty() const { return names_.empty(); }

  // The text with every written form of a listed name replaced by its alias,
  // from the name's first word to its last (and the name's own marks before
  // and after them, a quote or a full stop, where the text has them too and
  // they stand apart from the words around). Where two names start at one word
  // the one of more words is taken. So an alias always stands between the
  // text's ends and characters that are neither letters nor digits.
  std::string replaced(std::string_view text) const;

  std::vector<std::string_view> aliases() const;

 private:
  struct Name {
    std::vector<std::string> words;
    std::string alias;
    std::string before;  // what the name holds before its first word
    std::string after;   // and after its last
  };
  // A name's form that starts with a word: the name and whether it is read
  // backwards.
  struct Start {
    std::size_t name = 0;
    bool reversed = false;
  };

  // The words of the form matched at `at`, or 0.
  std::size_t matched_words(const std::vector<TextWord>& words, std::size_t at,
                            const Start& start) const;

  std::vector<Name> names_;
  std::unordered_multimap<std::string, Start> starts_;
};

}  // namespace tavoro::core
