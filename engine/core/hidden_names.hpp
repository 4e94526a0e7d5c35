// Names the assistant may not read, found in free text however it is written.
// Bank and M-PESA lines come in capitals and cut or join words ("PAYBILL 400200
// AMANI HARDW", "RTGS AMANIHARDWARE LTD"), drop apostrophes ("JOHN NGANGA" for
// Ng'ang'a), M-PESA writes a person's registered name with the middle name,
// typists write a surname first or a given name alone ("Float to Faraji"), and
// a name may come in another Unicode form than it was stored in.
//
// A text and a name are read as words: runs of letters and digits folded by
// name_fold.hpp (case, accents, compatibility forms), apostrophes inside a
// word dropped. A name is found where its words stand one after another in any
// order: a run of two or more of them, each written whole, cut short at its end
// to four letters or more, or joined to the next; a business's trade words
// (Ltd, Stores, Hardware, …) count only beside another of its words. A word
// found alone is the name where it is a person's given name or surname, or the
// one word of a business's name without its trade words; an initial beside a
// run goes with it.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text_hash.hpp"

namespace tavoro::core {

// A word of a text: folded, and where it stands in bytes.
struct TextWord {
  std::string folded;
  std::size_t begin = 0;
  std::size_t end = 0;
};

std::vector<TextWord> text_words(std::string_view text);

// Whether a folded word says what kind of business a name is, not which
// ("ltd", "hardware", "traders").
bool is_trade_word(std::string_view folded);

// The text's words joined by single blanks, with a blank before the first and
// after the last.
std::string folded_words(std::string_view text);

// A person's name as an employee record keeps it: the name it is shown by, and
// the surname and other names (given and middle) where the record has them.
struct PersonName {
  std::string_view name;
  std::string_view surname;
  std::string_view other_names;
};

// A name's words beyond these are passed over: no name of a person or a
// business is longer.
inline constexpr std::size_t kMaxNameWords = 64;

class FoldedText;

// The names to hide and the alias each is shown under.
class HiddenNames {
 public:
  // A contact's name: a business's or a person's, read as a business's.
  void add(std::string_view name, std::string alias);
  void add_person(const PersonName& person, std::string alias);
  // A contact's name: a business's where it holds a trade word, else a
  // person's.
  void add_contact(std::string_view name, std::string alias);
  bool empty() const { return names_.empty(); }

  // The text with every written form of a listed name replaced by its alias,
  // from the first of its words to the last (with the name's own marks before
  // and after them, a quote or a full stop, where the text has them too and
  // they stand apart from the words around). Where two names are found at one
  // word, the one found over more words is taken, then the one more of whose
  // words were found, then the one added first. So
  // an alias always stands between the text's ends and characters that are
  // neither letters nor digits.
  std::string replaced(std::string_view text) const;

  // Whether a listed name is written in `folded` (as folded_words gives it),
  // or in its words one by one.
  bool found_in_folded(std::string_view folded) const;
  bool found_in_words(const std::vector<std::string_view>& words) const;
  // The same, trying only the words where one of the names' words may start
  // a run: much faster for a few names over a long text.
  bool found_in_text(const FoldedText& text) const;

  std::vector<std::string_view> aliases() const;

 private:
  struct Name {
    std::vector<std::string> words;
    std::vector<bool> trade;  // a trade word of a business
    std::vector<bool> alone;  // found by itself
    // The byte lengths each word is found in: whole, then cut short.
    std::vector<std::vector<std::size_t>> forms;
    std::string alias;
    std::string before;  // what the name holds before its first word
    std::string after;   // and after its last
  };
  struct Found {
    std::size_t first = 0;  // the text's words [first, last)
    std::size_t last = 0;
    std::size_t name = 0;
    std::size_t unfound = 0;  // of the name's words
  };

  void add_name(Name entry, std::string_view written);
  static bool before_run(const Name& name, std::string_view word);
  Found found_at(const std::vector<std::string_view>& words, std::size_t at) const;
  Found run_of(const std::vector<std::string_view>& words, std::size_t at, std::size_t name) const;

  std::vector<Name> names_;
  // Each word's first four letters (the word, when shorter): every form of it
  // in a text starts so.
  std::unordered_multimap<std::string, std::size_t, TextHash, std::equal_to<>> starts_;
  // Which lengths of those, in letters, some name's word has, and the bytes
  // they start with: a text's other words start no name.
  std::array<bool, 5> key_letters_{};
  std::bitset<256> first_bytes_;
};

// A text's folded words (as folded_words gives them) and the words one by one,
// read once for a test of many names.
// Its words are views of its own text, so it is never copied or moved.
class FoldedText {
 public:
  explicit FoldedText(std::string_view folded);
  FoldedText(const FoldedText&) = delete;
  FoldedText& operator=(const FoldedText&) = delete;

  const std::string& folded() const { return folded_; }
  const std::vector<std::string_view>& words() const { return words_; }

  // Where the words start with `key` (one to four letters), in order: a name
  // can be found only where a word starts as one of its own words does.
  std::span<const std::size_t> starting_with(std::string_view key) const;

 private:
  std::string folded_;
  std::vector<std::string_view> words_;
  std::unordered_map<std::string_view, std::vector<std::size_t>, TextHash, std::equal_to<>> starts_;
};

// Whether `folded` (as folded_words gives it) holds the name or the person.
bool folded_words_hold_name(std::string_view folded, std::string_view name);
bool folded_words_hold_person(std::string_view folded, const PersonName& person);
bool folded_text_holds_name(const FoldedText& text, std::string_view name);
bool folded_text_holds_person(const FoldedText& text, const PersonName& person);

}  // namespace tavoro::core
