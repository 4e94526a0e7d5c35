// Forms of hidden names as bank lines, M-PESA messages and typists write them,
// drawn at random from the rules of what must never reach the assistant,
// written for the tests and not from the matcher: any two or more of a name's
// words in any order (a business's with one of its own words, not only trade
// words), a person's given name or surname alone, a business's one word of its
// own alone, each word in any case, cut short to four letters or more or joined
// to the next, apostrophes dropped or added inside a word, an initial beside,
// accents composed or apart, full-width letters, any blanks and marks between,
// in a narration of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::core::testing {

struct FormSource {
  std::string name;  // as stored
  std::string surname;
  std::string other_names;
  bool person = false;
  std::vector<std::string> own_words;    // a business's words but its trade words
  std::vector<std::string> trade_words;  // Ltd, Stores, Hardware …
};

// The fixture's people and businesses: Kenyan names with and without
// apostrophes, accented ones, a Turkish dotless i.
inline std::vector<FormSource> form_sources() {
  return {
      {"Faraji Kiprono", "Kiprono", "Faraji Juma", true, {}, {}},
      {"Akinyi Atieno", "Atieno", "Akinyi Achieng", true, {}, {}},
      {"Wairimu Ng'ang'a", "Ng'ang'a", "Wairimu", true, {}, {}},
      {"Zoë Müller", "Müller", "Zoë", true, {}, {}},
      {"Amani Hardware Ltd", "", "", false, {"Amani"}, {"Hardware", "Ltd"}},
      {"Wanjiru Kamande Stores", "", "", false, {"Wanjiru", "Kamande"}, {"Stores"}},
      {"John Ng'ang'a", "", "", false, {"John", "Ng'ang'a"}, {}},
      {"Mary Wang'ombe", "", "", false, {"Mary", "Wang'ombe"}, {}},
      {"Peter Nganga", "", "", false, {"Peter", "Nganga"}, {}},
      {"José Wambüi", "", "", false, {"José", "Wambüi"}, {}},
      {"Işık Trading", "", "", false, {"Işık"}, {"Trading"}},
  };
}

// The narrations a form is written into; none of their words is a name's.
inline constexpr std::string_view kFormBefore[] = {"MPESA TO ",
                                                   "SALARY ",
                                                   "Float to ",
                                                   "Advance to ",
                                                   "PAYBILL 400200 ",
                                                   "RTGS ",
                                                   "Paid ",
                                                   "",
                                                   "Payment to: ",
                                                   "EFT/",
                                                   "POS PURCHASE ",
                                                   "Reversal of float ",
                                                   "(",
                                                   "Refund from "};
inline constexpr std::string_view kFormAfter[] = {
    " 0711234567", "", " INV-0042", " Jan", ")", ".", " - site", ", thanks", "/CR"};
inline constexpr std::string_view kFormSeparators[] = {" ", "  ", ", ", "-", "_", "/", ". ", " & "};

class NameFormGenerator {
 public:
  explicit NameFormGenerator(std::uint32_t seed) : random_(seed) {}

  struct Form {
    std::size_t source = 0;
    std::string written;  // the form alone
    std::string text;     // in its narration
  };

  Form next(const std::vector<FormSource>& sources) {
    Form form;
    form.source = pick(sources.size());
    const FormSource& source = sources[form.source];
    std::vector<std::string> words = chosen_words(source);
    std::string written;
    for (std::size_t i = 0; i < words.size(); ++i) {
      std::string word = written_word(words[i], words.size() > 1);
      written += word;
      if (i + 1 == words.size()) break;
      // Joined to the next word, or apart.
      if (chance(6)) continue;
      written += kFormSeparators[pick(std::size(kFormSeparators))];
    }
    form.written = written;
    form.text = std::string(kFormBefore[pick(std::size(kFormBefore))]) + written +
                std::string(kFormAfter[pick(std::size(kFormAfter))]);
    return form;
  }

 private:
  std::size_t pick(std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
  }
  bool chance(std::size_t one_in) { return pick(one_in) == 0; }

  static std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (const char c : text) {
      if (c == ' ') {
        if (!word.empty()) out.push_back(std::move(word));
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
  }

  void shuffle(std::vector<std::string>& words) {
    std::shuffle(words.begin(), words.end(), random_);
  }

  // Which words of the name the form holds, in the order it writes them.
  std::vector<std::string> chosen_words(const FormSource& source) {
    if (source.person) {
      const std::vector<std::string> others = split(source.other_names);
      const std::vector<std::string> surname = split(source.surname);
      if (chance(3)) return {chance(2) ? others.front() : surname.back()};
      std::vector<std::string> all = others;
      all.insert(all.end(), surname.begin(), surname.end());
      shuffle(all);
      all.resize(2 + pick(all.size() - 1));
      // An initial of another word beside them.
      if (chance(5) && all.size() == 2)
        all.insert(all.begin(), std::string(1, others.front()[0]) + ".");
      return all;
    }
    if (source.own_words.size() == 1 && chance(3)) return {source.own_words.front()};
    std::vector<std::string> own = source.own_words;
    std::vector<std::string> trade = source.trade_words;
    shuffle(own);
    shuffle(trade);
    std::vector<std::string> chosen(
        own.begin(), own.begin() + static_cast<std::ptrdiff_t>(1 + pick(own.size())));
    chosen.insert(chosen.end(), trade.begin(),
                  trade.begin() + static_cast<std::ptrdiff_t>(pick(trade.size() + 1)));
    if (chosen.size() < 2) chosen.push_back(own.size() > 1 ? own[1] : trade.front());
    shuffle(chosen);
    return chosen;
  }

  std::string written_word(std::string word, bool may_cut) {
    if (word.ends_with('.')) return word;  // an initial
    const bool had_apostrophe = word.find('\'') != std::string::npos;
    if (had_apostrophe && chance(2)) std::erase(word, '\'');
    const std::size_t letters = letter_count(word);
    if (may_cut && letters > 4 && chance(4)) word = letter_prefix(word, 4 + pick(letters - 4));
    // Added where the name has none, as in "Ng'ang'a" for Nganga.
    if (!had_apostrophe && chance(5) && word.size() > 3 && (word[1] & 0x80) == 0 &&
        (word[2] & 0x80) == 0) {
      word.insert(2, chance(2) ? "'" : "\xE2\x80\x99");
    }
    switch (pick(4)) {
      case 0:
        word = upper(word);
        break;
      case 1:
        word = lower(word);
        break;
      default:
        break;
    }
    if (chance(6)) word = decomposed(word);
    if (chance(8)) word = full_width(word);
    return word;
  }

  // Letters, not apostrophes; a letter beyond ASCII is one however many bytes.
  static std::size_t letter_count(std::string_view word) {
    std::size_t count = 0;
    for (const char c : word) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 && c != '\'';
    return count;
  }
  static std::string letter_prefix(std::string_view word, std::size_t letters) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < word.size(); ++at) {
      const auto byte = static_cast<unsigned char>(word[at]);
      if ((byte & 0xC0) == 0x80 || byte == '\'') continue;
      if (seen++ == letters) break;
    }
    return std::string(word.substr(0, at));
  }

  // The fixture's letters beyond ASCII, as a typist of either case writes them.
  struct Accented {
    std::string_view lower;
    std::string_view upper;
    std::string_view decomposed_lower;
  };
  static constexpr Accented kAccented[] = {
      {"\xC3\xAB", "\xC3\x8B", "e\xCC\x88"},  // ë
      {"\xC3\xBC", "\xC3\x9C", "u\xCC\x88"},  // ü
      {"\xC3\xA9", "\xC3\x89", "e\xCC\x81"},  // é
      {"\xC5\x9F", "\xC5\x9E", "s\xCC\xA7"},  // ş
      {"\xC4\xB1", "I", "\xC4\xB1"},          // dotless ı
  };

  static std::string replaced_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  }
  static std::string upper(std::string word) {
    for (char& c : word) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    for (const Accented& a : kAccented) word = replaced_all(std::move(word), a.lower, a.upper);
    return word;
  }
  static std::string lower(std::string word) {
    for (char& c : word) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const Accented& a : kAccented) {
      if (a.upper != "I") word = replaced_all(std::move(word), a.upper, a.lower);
    }
    return word;
  }
  static std::string decomposed(std::string word) {
    for (const Accented& a : kAccented)
      word = replaced_all(std::move(word), a.lower, a.decomposed_lower);
    return word;
  }
  // ASCII letters as their full-width forms (U+FF21 on).
  static std::string full_width(std::string_view word) {
    std::string out;
    for (const char c : word) {
      const bool upper_letter = c >= 'A' && c <= 'Z';
      const bool lower_letter = c >= 'a' && c <= 'z';
      if (!upper_letter && !lower_letter) {
        out += c;
        continue;
      }
      const char32_t wide = upper_letter ? U'\uFF21' + static_cast<char32_t>(c - 'A')
                                         : U'\uFF41' + static_cast<char32_t>(c - 'a');
      out += static_cast<char>(0xE0 | (wide >> 12));
      out += static_cast<char>(0x80 | ((wide >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (wide & 0x3F));
    }
    return out;
  }

  std::mt19937 random_;
};

}  // namespace tavoro::core::testing
