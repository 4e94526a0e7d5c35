#include "core/hidden_names.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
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
  return is_trade_word(word);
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
      if (out.size() == kMaxNameWords) return out;
      if (std::ranges::find(out, word.folded) == out.end()) out.push_back(std::move(word.folded));
    }
  }
  return out;
}

bool word_starts_at(std::string_view text, std::size_t at) {
  return at < text.size() && name_alphanumeric_at(text, at);
}

// Whether an apostrophe before `at` ends the word as a possessive does: an s
// and then no letter ("Kiprono Motors's diesel", "Faraji's advance").
bool possessive_at(std::string_view text, std::size_t at) {
  return (text[at] == 's' || text[at] == 'S') && !word_starts_at(text, at + 1);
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

// The words of a name a run has taken, one bit each: a name is read by its
// first kMaxNameWords words.
using WordSet = std::uint64_t;
bool taken(WordSet set, std::size_t word) {
  return (set >> word & 1U) != 0;
}
void take(WordSet& set, std::size_t word) {
  set |= WordSet{1} << word;
}

// The name's words a text word is: one written whole or cut short, or several
// joined, each of them whole or cut. `forms` holds the byte lengths each word
// may be written in: whole, then cut to fewer letters down to four. Marks the
// words it takes in `used`; 0 when it is none of them.
std::size_t words_covered(std::string_view text, const std::vector<std::string>& words,
                          const std::vector<std::vector<std::size_t>>& forms, WordSet& used) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!taken(used, i) && words[i] == text) {
      take(used, i);
      return 1;
    }
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (taken(used, i)) continue;
    for (const std::size_t length : forms[i]) {
      if (length > text.size() || text.compare(0, length, words[i], 0, length) != 0) continue;
      if (length == text.size()) {
        take(used, i);
        return 1;
      }
      const WordSet before = used;
      take(used, i);
      const std::size_t rest = words_covered(text.substr(length), words, forms, used);
      if (rest != 0) return rest + 1;
      used = before;
    }
  }
  return 0;
}

bool initial_of_unused(std::string_view text, const std::vector<std::string>& words, WordSet used) {
  if (!is_initial(text)) return false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!taken(used, i) && words[i].starts_with(text)) return true;
  }
  return false;
}

}  // namespace

bool is_trade_word(std::string_view folded) {
  return std::ranges::find(kTradeWords, folded) != std::end(kTradeWords);
}

std::vector<TextWord> text_words(std::string_view text) {
  std::vector<TextWord> words;
  TextWord current;
  bool open = false;
  bool last_digit = false;
  const auto close = [&] {
    if (open && !current.folded.empty()) words.push_back(std::move(current));
    current = {};
    open = false;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80 && byte != '\'' && byte != '`') {
      // ASCII but for its apostrophes, without the tables.
      const bool letter = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= 'A' && byte <= 'Z');
      if (letter) {
        // Letters and digits run together are words apart: a name run into a
        // number ("BARAKAODHIAMBO0712") is the name.
        const bool digit = byte >= '0' && byte <= '9';
        if (open && digit != last_digit) close();
        last_digit = digit;
        if (!open) current.begin = at;
        open = true;
        current.folded += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
        current.end = at + 1;
      } else {
        close();
      }
      ++at;
      continue;
    }
    const DecodedChar c = decode_utf8(text, at);
    const std::size_t next = at + c.length_bytes;
    if (open && is_name_mark(c.code_point)) {
      current.end = next;
    } else if (open && is_name_apostrophe(c.code_point) && word_starts_at(text, next) &&
               !possessive_at(text, next)) {
      // Dropped inside a word: Ng'ang'a reads as NGANGA does.
    } else if (std::string folded;
               c.code_point != kReplacementCharacter && append_name_folded(folded, c.code_point)) {
      const bool digit = !folded.empty() && folded.front() >= '0' && folded.front() <= '9';
      if (open && digit != last_digit) close();
      last_digit = digit;
      current.folded += folded;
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
  for (std::size_t i = 0; i < entry.words.size(); ++i) {
    const std::string& word = entry.words[i];
    std::vector<std::size_t>& forms = entry.forms.emplace_back();
    for (std::size_t letters = letter_count(word); letters >= kCutLetters || forms.empty();
         --letters) {
      forms.push_back(letters_length(word, letters));
      if (letters <= kCutLetters) break;
    }
    const std::string_view key = start_key(word);
    if (std::ranges::find(keys, key) != keys.end()) continue;
    keys.push_back(key);
    key_letters_[letter_count(key)] = true;
    first_bytes_.set(static_cast<unsigned char>(key.front()));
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
  // Any one of a person's names says who is meant ("Float to Faraji", "Paid
  // Baraka O.", "Advance to Kiprono"), whichever part of the record holds it.
  entry.alone.resize(entry.words.size());
  for (std::size_t i = 0; i < entry.words.size(); ++i) {
    entry.alone[i] = entry.words.size() == 1 || letter_count(entry.words[i]) >= kAloneLetters;
  }
  entry.alias = std::move(alias);
  add_name(std::move(entry), person.name.empty() ? person.surname : person.name);
}

void HiddenNames::add_contact(std::string_view name, std::string alias) {
  const std::vector<std::string> words = distinct_words({name});
  // A contact without a trade word may be a person kept as a customer or a
  // supplier: read as a person's name, so one of its words is enough.
  if (std::ranges::none_of(words, trade_word)) {
    add_person({name, {}, {}}, std::move(alias));
  } else {
    add(name, std::move(alias));
  }
}

HiddenNames::Found HiddenNames::run_of(const std::vector<std::string_view>& words, std::size_t at,
                                       std::size_t index) const {
  const Name& name = names_[index];
  WordSet used = 0;
  std::size_t strong = 0;
  bool distinctive = false;
  bool alone = false;
  std::size_t last = at;
  for (std::size_t j = at; j < words.size(); ++j) {
    const WordSet before = used;
    const std::size_t covered = words_covered(words[j], name.words, name.forms, used);
    if (covered == 0) {
      if (j == at || !initial_of_unused(words[j], name.words, used)) break;
      last = j + 1;
      continue;
    }
    for (std::size_t i = 0; i < name.words.size(); ++i) {
      if (taken(used, i) == taken(before, i)) continue;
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
  if (!first_bytes_.test(static_cast<unsigned char>(word.front()))) return best;
  // The names already tried from a shorter start of the word; past the
  // first few a name may be tried twice, which finds it alike.
  std::array<std::size_t, 16> tried{};
  std::size_t tried_count = 0;
  std::size_t length = 0;
  for (std::size_t letters = 1; letters <= kCutLetters && length < word.size(); ++letters) {
    length += decode_utf8(word, length).length_bytes;
    if (!key_letters_[letters]) continue;
    const auto [first, last] = starts_.equal_range(word.substr(0, length));
    for (auto start = first; start != last; ++start) {
      const auto tried_end = tried.begin() + static_cast<std::ptrdiff_t>(tried_count);
      if (std::find(tried.begin(), tried_end, start->second) != tried_end) continue;
      if (tried_count < tried.size()) tried[tried_count++] = start->second;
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

bool HiddenNames::before_run(const Name& name, std::string_view word) {
  for (std::size_t i = 0; i < name.words.size(); ++i) {
    if (is_initial(word) ? name.words[i].starts_with(word)
                         : name.trade[i] && name.words[i] == word) {
      return true;
    }
  }
  return false;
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
    // A trade word or an initial before the run is the name's too ("STORES
    // KAMANDE WANJIRU", "F. Kiprono").
    while (found.first > free_from && before_run(name, folded[found.first - 1])) --found.first;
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
  return found_in_words(folded_views(folded));
}

bool HiddenNames::found_in_words(const std::vector<std::string_view>& words) const {
  for (std::size_t at = 0; at < words.size(); ++at) {
    const Found found = found_at(words, at);
    if (found.last != found.first) return true;
  }
  return false;
}

FoldedText::FoldedText(std::string_view folded) : folded_(folded), words_(folded_views(folded_)) {
  for (std::size_t at = 0; at < words_.size(); ++at) {
    const std::string_view word = words_[at];
    std::size_t length = 0;
    for (std::size_t letters = 1; letters <= kCutLetters && length < word.size(); ++letters) {
      length += decode_utf8(word, length).length_bytes;
      starts_[word.substr(0, length)].push_back(at);
    }
  }
}

std::span<const std::size_t> FoldedText::starting_with(std::string_view key) const {
  const auto found = starts_.find(key);
  if (found == starts_.end()) return {};
  return found->second;
}

bool HiddenNames::found_in_text(const FoldedText& text) const {
  std::vector<std::size_t> tried;
  for (const auto& [key, name] : starts_) {
    const std::span<const std::size_t> at = text.starting_with(key);
    tried.insert(tried.end(), at.begin(), at.end());
  }
  std::ranges::sort(tried);
  const auto [first, last] = std::ranges::unique(tried);
  tried.erase(first, last);
  return std::ranges::any_of(tried, [&](std::size_t at) {
    const Found found = found_at(text.words(), at);
    return found.last != found.first;
  });
}

namespace {

// Whether the text could hold any form of the name's words: each form starts
// with the word's first four letters, and the text's words are indexed by
// their starts.
bool may_start_in(const FoldedText& text, const std::vector<std::string>& words) {
  return std::ranges::any_of(
      words, [&](const std::string& word) { return !text.starting_with(start_key(word)).empty(); });
}

}  // namespace

bool folded_text_holds_name(const FoldedText& text, std::string_view name) {
  if (!may_start_in(text, distinct_words({name}))) return false;
  HiddenNames names;
  names.add_contact(name, {});
  return names.found_in_text(text);
}

bool folded_text_holds_person(const FoldedText& text, const PersonName& person) {
  if (!may_start_in(text, distinct_words({person.name, person.surname, person.other_names}))) {
    return false;
  }
  HiddenNames names;
  names.add_person(person, {});
  return names.found_in_text(text);
}

bool folded_words_hold_name(std::string_view folded, std::string_view name) {
  const FoldedText text(folded);
  return folded_text_holds_name(text, name);
}

bool folded_words_hold_person(std::string_view folded, const PersonName& person) {
  const FoldedText text(folded);
  return folded_text_holds_person(text, person);
}

}  // namespace tavoro::core
