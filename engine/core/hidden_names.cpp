#include "core/hidden_names.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/name_fold.hpp"
#include "core/unicode_text.hpp"

namespace tavoro::core {
namespace {

// Words of a business's name that say what kind of business it is, not which:
// "Amani Hardware Ltd" is found as "AMANI" or "Amani Hardware", never as
// "Hardware Ltd".
constexpr std::string_view kTradeWords[] = {
    "agencies",    "agency",       "and",         "co",          "company",       "corp",
    "corporation", "distributors", "enterprise",  "enterprises", "ent",           "general",
    "group",       "hardware",     "holdings",    "inc",         "international", "investments",
    "k",           "limited",      "llc",         "llp",         "ltd",           "merchants",
    "of",          "plc",          "services",    "shop",        "solutions",     "sons",
    "store",       "stores",       "supermarket", "suppliers",   "supplies",      "the",
    "traders",     "trading",      "ventures",    "wholesale",   "wholesalers",   "works"};

bool trade_word(std::string_view word) {
  return std::ranges::find(kTradeWords, word) != std::end(kTradeWords);
}

bool name_alphanumeric_at(std::string_view text, std::size_t at) {
  const DecodedChar c = decode_utf8(text, at);
  std::string scratch;
  return c.code_point != kReplacementCharacter && append_name_folded(scratch, c.code_point);
}

// Whether the character before `at` is no letter or digit (or there is none).
bool stands_apart_before(std::string_view text, std::size_t at) {
  if (at == 0) return true;
  std::size_t start = at - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return !name_alphanumeric_at(text, start);
}

bool stands_apart_after(std::string_view text, std::size_t at) {
  return at == text.size() || !name_alphanumeric_at(text, at);
}

// The byte length of the word's first `letters` code points (all of it when
// shorter). Folded words are valid UTF-8.
std::size_t letters_length(std::string_view word, std::size_t letters) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < word.size() && seen < letters; ++seen) {
    at += decode_utf8(word, at).length_bytes;
  }
  return at;
}

std::size_t letter_count(std::string_view word) {
  return code_point_count(word);
}

// A word cut short is four letters or more.
constexpr std::size_t kCutLetters = 4;
// A word found alone is three letters or more, unless it is the whole name.
constexpr std::size_t kAloneLetters = 3;

std::string_view start_key(std::string_view word) {
  return word.substr(0, letters_length(word, kCutLetters));
}

bool is_initial(std::string_view word) {
  return !word.empty() && letters_length(word, 1) == word.size();
}

std::vector<std::string> distinct_words(std::initializer_list<std::string_view> texts) {
  std::vector<std::string> out;
  for (std::string_view text : texts) {
    for (TextWord& word : text_words(text)) {
      if (std::ranges::find(out, word.folded) == out.end()) out.push_back(std::move(word.folded));
    }
  }
  return out;
}

bool word_starts_at(std::string_view text, std::size_t at) {
  return at < text.size() && name_alphanumeric_at(text, at);
}

std::vector<std::string_view> folded_views(std::string_view folded) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < folded.size()) {
    const std::size_t end = std::min(folded.find(' ', at), folded.size());
    if (end > at) out.push_back(folded.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Whether a text's `folded` words could hold any form of the name's words:
// each form starts with the word's first four letters.
bool may_hold(std::string_view folded, const std::vector<std::string>& words) {
  std::string probe = " ";
  return std::ranges::any_of(words, [&](const std::string& word) {
    probe.resize(1);
    probe.append(start_key(word));
    return folded.find(probe) != std::string_view::npos;
  });
}

// The name's words a text word is: one written whole or cut short, or several
// joined, each of them whole or cut. Marks those it takes in `used`; 0 when it
// is none of them.
std::size_t words_covered(std::string_view text, const std::vector<std::string>& words,
                          std::vector<bool>& used) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!used[i] && words[i] == text) {
      used[i] = true;
      return 1;
    }
  }
  const std::size_t text_letters = letter_count(text);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (used[i]) continue;
    const std::string_view word = words[i];
    // The word as the text may start with it: whole, or cut short to four
    // letters or more.
    const std::size_t word_letters = letter_count(word);
    for (std::size_t letters = word_letters; letters >= kCutLetters || letters == word_letters;
         --letters) {
      const std::string_view start = word.substr(0, letters_length(word, letters));
      if (letters == text_letters && start == text) {
        used[i] = true;
        return 1;
      }
      if (letters < text_letters && text.starts_with(start)) {
        used[i] = true;
        const std::size_t rest = words_covered(text.substr(start.size()), words, used);
        if (rest != 0) return rest + 1;
        used[i] = false;
      }
      if (letters == 0) break;
    }
  }
  return 0;
}

bool initial_of_unused(std::string_view text, const std::vector<std::string>& words,
                       const std::vector<bool>& used) {
  if (!is_initial(text)) return false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!used[i] && words[i].starts_with(text)) return true;
  }
  return false;
}

}  // namespace

std::vector<TextWord> text_words(std::string_view text) {
  std::vector<TextWord> words;
  TextWord current;
  bool open = false;
  const auto close = [&] {
    if (open && !current.folded.empty()) words.push_back(std::move(current));
    current = {};
    open = false;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const DecodedChar c = decode_utf8(text, at);
    const std::size_t next = at + c.length_bytes;
    if (open && is_name_mark(c.code_point)) {
      current.end = next;
    } else if (open && is_name_apostrophe(c.code_point) && word_starts_at(text, next)) {
      // Dropped inside a word: Ng'ang'a reads as NGANGA does.
    } else if (c.code_point != kReplacementCharacter &&
               append_name_folded(current.folded, c.code_point)) {
      if (!open) current.begin = at;
      open = true;
      current.end = next;
    } else {
      close();
    }
    at = next;
  }
  close();
  return words;
}

std::string folded_words(std::string_view text) {
  std::string out = " ";
  for (const TextWord& word : text_words(text)) {
    out += word.folded;
    out += ' ';
  }
  return out;
}

void HiddenNames::add_name(Name entry, std::string_view written) {
  if (entry.words.empty()) return;
  const std::vector<TextWord> shown = text_words(written);
  if (!shown.empty()) {
    entry.before = written.substr(0, shown.front().begin);
    entry.after = written.substr(shown.back().end);
  }
  const std::size_t index = names_.size();
  std::vector<std::string_view> keys;
  for (const std::string& word : entry.words) {
    const std::string_view key = start_key(word);
    if (std::ranges::find(keys, key) != keys.end()) continue;
    keys.push_back(key);
    starts_.emplace(std::string(key), index);
  }
  names_.push_back(std::move(entry));
}

void HiddenNames::add(std::string_view name, std::string alias) {
  Name entry;
  entry.words = distinct_words({name});
  std::size_t distinctive = 0;
  for (const std::string& word : entry.words) {
    entry.trade.push_back(trade_word(word));
    if (!entry.trade.back()) ++distinctive;
  }
  // A name of trade words alone ("General Supplies Ltd") is all its own.
  if (distinctive == 0) {
    entry.trade.assign(entry.words.size(), false);
    distinctive = entry.words.size();
  }
  entry.alone.resize(entry.words.size());
  for (std::size_t i = 0; i < entry.words.size(); ++i) {
    entry.alone[i] = entry.words.size() == 1 || (distinctive == 1 && !entry.trade[i] &&
                                                 letter_count(entry.words[i]) >= kAloneLetters);
  }
  entry.alias = std::move(alias);
  add_name(std::move(entry), name);
}

void HiddenNames::add_person(const PersonName& person, std::string alias) {
  Name entry;
  entry.words = distinct_words({person.name, person.surname, person.other_names});
  entry.trade.assign(entry.words.size(), false);
  entry.alone.assign(entry.words.size(), entry.words.size() == 1);
  const std::vector<std::string> shown = distinct_words({person.name});
  const std::vector<std::string> surname = distinct_words({person.surname});
  const std::vector<std::string> others = distinct_words({person.other_names});
  const auto mark_alone = [&entry](const std::vector<std::string>& from, bool last) {
    if (from.empty()) return false;
    const std::string& word = last ? from.back() : from.front();
    const auto found = std::ranges::find(entry.words, word);
    if (found != entry.words.end() && letter_count(word) >= kAloneLetters) {
      entry.alone[static_cast<std::size_t>(found - entry.words.begin())] = true;
    }
    return true;
  };
  if (!mark_alone(others, false)) mark_alone(shown, false);
  if (!mark_alone(surname, true)) mark_alone(shown, true);
  entry.alias = std::move(alias);
  add_name(std::move(entry), person.name.empty() ? person.surname : person.name);
}

HiddenNames::Found HiddenNames::run_of(const std::vector<std::string_view>& words, std::size_t at,
                                       std::size_t index) const {
  const Name& name = names_[index];
  std::vector<bool> used(name.words.size(), false);
  std::size_t strong = 0;
  bool distinctive = false;
  bool alone = false;
  std::size_t last = at;
  for (std::size_t j = at; j < words.size(); ++j) {
    std::vector<bool> before = used;
    const std::size_t covered = words_covered(words[j], name.words, used);
    if (covered == 0) {
      if (j == at || !initial_of_unused(words[j], name.words, used)) break;
      last = j + 1;
      continue;
    }
    for (std::size_t i = 0; i < used.size(); ++i) {
      if (used[i] == before[i]) continue;
      distinctive = distinctive || !name.trade[i];
      alone = alone || (covered == 1 && name.alone[i]);
    }
    strong += covered;
    last = j + 1;
  }
  if (!((strong >= 2 && distinctive) || (strong == 1 && alone))) return {};
  return {at, last, index, name.words.size() - std::min(strong, name.words.size())};
}

HiddenNames::Found HiddenNames::found_at(const std::vector<std::string_view>& words,
                                         std::size_t at) const {
  const std::string_view word = words[at];
  Found best;
  std::vector<std::size_t> tried;
  for (std::size_t letters = 1; letters <= kCutLetters; ++letters) {
    const std::size_t length = letters_length(word, letters);
    if (letters > 1 && length == letters_length(word, letters - 1)) break;
    const auto [first, last] = starts_.equal_range(word.substr(0, length));
    for (auto start = first; start != last; ++start) {
      if (std::ranges::find(tried, start->second) != tried.end()) continue;
      tried.push_back(start->second);
      const Found found = run_of(words, at, start->second);
      const std::size_t span = found.last - found.first;
      const std::size_t best_span = best.last - best.first;
      // Of two names found over as many words, the one found whole, then the
      // one added first (the caller's order).
      const bool better =
          span > best_span || (span != 0 && span == best_span &&
                               (found.unfound < best.unfound ||
                                (found.unfound == best.unfound && found.name < best.name)));
      if (better) best = found;
    }
  }
  return best;
}

std::vector<std::string_view> HiddenNames::aliases() const {
  std::vector<std::string_view> out;
  out.reserve(names_.size());
  for (const Name& name : names_) out.push_back(name.alias);
  return out;
}

std::string HiddenNames::replaced(std::string_view text) const {
  if (names_.empty()) return std::string(text);
  const std::vector<TextWord> words = text_words(text);
  std::vector<std::string_view> folded;
  folded.reserve(words.size());
  for (const TextWord& word : words) folded.push_back(word.folded);
  std::string out;
  std::size_t kept_from = 0;
  std::size_t free_from = 0;  // the first word no alias has taken
  for (std::size_t at = 0; at < words.size();) {
    Found found = found_at(folded, at);
    if (found.last == found.first) {
      ++at;
      continue;
    }
    const Name& name = names_[found.name];
    // An initial before the run is the name's too ("F. Kiprono").
    while (found.first > free_from && is_initial(folded[found.first - 1]) &&
           std::ranges::any_of(name.words, [&](const std::string& word) {
             return word.starts_with(folded[found.first - 1]);
           })) {
      --found.first;
    }
    std::size_t begin = words[found.first].begin;
    std::size_t end = words[found.last - 1].end;
    if (begin - kept_from >= name.before.size() &&
        text.substr(begin - name.before.size(), name.before.size()) == name.before &&
        stands_apart_before(text, begin - name.before.size())) {
      begin -= name.before.size();
    }
    // A word cut short after an apostrophe of its own ("NG'ANG'") leaves none.
    if (end < text.size()) {
      const DecodedChar mark = decode_utf8(text, end);
      if (is_name_apostrophe(mark.code_point) && !word_starts_at(text, end + mark.length_bytes)) {
        end += mark.length_bytes;
      }
    }
    if (text.substr(end).starts_with(name.after) &&
        stands_apart_after(text, end + name.after.size())) {
      end += name.after.size();
    }
    out.append(text.substr(kept_from, begin - kept_from));
    out.append(name.alias);
    kept_from = end;
    at = found.last;
    free_from = found.last;
  }
  out.append(text.substr(kept_from));
  return out;
}

bool HiddenNames::found_in_folded(std::string_view folded) const {
  const std::vector<std::string_view> words = folded_views(folded);
  for (std::size_t at = 0; at < words.size(); ++at) {
    const Found found = found_at(words, at);
    if (found.last != found.first) return true;
  }
  return false;
}

bool folded_words_hold_name(std::string_view folded, std::string_view name) {
  if (!may_hold(folded, distinct_words({name}))) return false;
  HiddenNames names;
  names.add(name, {});
  return names.found_in_folded(folded);
}

bool folded_words_hold_person(std::string_view folded, const PersonName& person) {
  if (!may_hold(folded, distinct_words({person.name, person.surname, person.other_names}))) {
    return false;
  }
  HiddenNames names;
  names.add_person(person, {});
  return names.found_in_folded(folded);
}

}  // namespace tavoro::core
