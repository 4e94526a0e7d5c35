#include "core/hidden_names.hpp"

#include <algorithm>
#include <utility>

#include "core/unicode_text.hpp"

namespace tavoro::core {
namespace {

bool name_byte_alphanumeric(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
         (byte >= 'A' && byte <= 'Z');
}

// The word's bytes lower-cased; ASCII without a table.
std::string folded_name_word(std::string_view word) {
  const bool ascii = std::ranges::all_of(word, [](char c) { return (c & 0x80) == 0; });
  if (!ascii) return to_unicode_lower(word);
  std::string out(word);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool name_alphanumeric_at(std::string_view text, std::size_t at) {
  const DecodedChar c = decode_utf8(text, at);
  return c.code_point != kReplacementCharacter && is_unicode_alphanumeric(c.code_point);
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

// " w1 w2 ... " of an ASCII text, or " " when it has no word.
std::string folded_ascii_words(std::string_view text) {
  std::string out = " ";
  out.reserve(text.size() + 2);
  for (const char c : text) {
    if (name_byte_alphanumeric(static_cast<unsigned char>(c))) {
      out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    } else if (out.back() != ' ') {
      out += ' ';
    }
  }
  if (out.back() != ' ') out += ' ';
  return out;
}

// " w3 w2 w1 " of " w1 w2 w3 ".
std::string reversed_words(std::string_view joined) {
  std::string out = " ";
  out.reserve(joined.size());
  std::size_t end = joined.size() - 1;
  while (end > 0) {
    const std::size_t start = joined.rfind(' ', end - 1);
    out.append(joined.substr(start + 1, end - start));
    end = start;
  }
  return out;
}

std::string joined_name_words(const std::vector<TextWord>& words, bool reversed) {
  std::string out = " ";
  const auto append = [&out](const TextWord& word) {
    out += word.folded;
    out += ' ';
  };
  if (reversed) {
    std::for_each(words.rbegin(), words.rend(), append);
  } else {
    std::ranges::for_each(words, append);
  }
  return out;
}

}  // namespace

std::vector<TextWord> text_words(std::string_view text) {
  std::vector<TextWord> words;
  std::size_t at = 0;
  std::size_t start = std::string_view::npos;
  const auto close = [&](std::size_t end) {
    if (start == std::string_view::npos) return;
    words.push_back({folded_name_word(text.substr(start, end - start)), start, end});
    start = std::string_view::npos;
  };
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    bool alphanumeric = name_byte_alphanumeric(byte);
    if (byte >= 0x80) {
      length = decode_utf8(text, at).length_bytes;
      alphanumeric = name_alphanumeric_at(text, at);
    }
    if (!alphanumeric) {
      close(at);
    } else if (start == std::string_view::npos) {
      start = at;
    }
    at += length;
  }
  close(text.size());
  return words;
}

std::string folded_words(std::string_view text) {
  return joined_name_words(text_words(text), false);
}

bool folded_words_hold_name(std::string_view folded, std::string_view name) {
  // A reply's names are tested one by one against every contact and employee
  // of the book: an ASCII name is folded in one pass, and one whose first word
  // the text lacks is never read further, in either order.
  if (std::ranges::all_of(name, [](char c) { return (c & 0x80) == 0; })) {
    const std::string joined = folded_ascii_words(name);
    if (joined.size() < 2) return false;
    const std::string_view first(joined.data(), joined.find(' ', 1) + 1);
    if (folded.find(first) == std::string_view::npos) return false;
    if (folded.find(joined) != std::string_view::npos) return true;
    return first.size() != joined.size() &&
           folded.find(reversed_words(joined)) != std::string_view::npos;
  }
  const std::vector<TextWord> words = text_words(name);
  if (words.empty()) return false;
  if (folded.find(joined_name_words(words, false)) != std::string_view::npos) return true;
  return words.size() > 1 && folded.find(joined_name_words(words, true)) != std::string_view::npos;
}

void HiddenNames::add(std::string_view name, std::string alias) {
  std::vector<TextWord> found = text_words(name);
  if (found.empty()) return;
  Name entry;
  entry.before = name.substr(0, found.front().begin);
  entry.after = name.substr(found.back().end);
  for (TextWord& word : found) entry.words.push_back(std::move(word.folded));
  const std::size_t index = names_.size();
  starts_.emplace(entry.words.front(), Start{index, false});
  if (entry.words.size() > 1) starts_.emplace(entry.words.back(), Start{index, true});
  entry.alias = std::move(alias);
  names_.push_back(std::move(entry));
}

std::size_t HiddenNames::matched_words(const std::vector<TextWord>& words, std::size_t at,
                                       const Start& start) const {
  const std::vector<std::string>& name = names_[start.name].words;
  if (words.size() - at < name.size()) return 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const std::string& expected = start.reversed ? name[name.size() - 1 - i] : name[i];
    if (words[at + i].folded != expected) return 0;
  }
  return name.size();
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
  std::string out;
  std::size_t kept_from = 0;
  for (std::size_t at = 0; at < words.size();) {
    std::size_t best_words = 0;
    std::size_t best_name = 0;
    const auto [first, last] = starts_.equal_range(words[at].folded);
    for (auto start = first; start != last; ++start) {
      const std::size_t matched = matched_words(words, at, start->second);
      // Of two forms of one length, the name added first (the caller's order).
      const bool better = matched > best_words ||
                          (matched != 0 && matched == best_words && start->second.name < best_name);
      if (!better) continue;
      best_words = matched;
      best_name = start->second.name;
    }
    if (best_words == 0) {
      ++at;
      continue;
    }
    const Name& name = names_[best_name];
    std::size_t begin = words[at].begin;
    std::size_t end = words[at + best_words - 1].end;
    if (begin - kept_from >= name.before.size() &&
        text.substr(begin - name.before.size(), name.before.size()) == name.before &&
        stands_apart_before(text, begin - name.before.size())) {
      begin -= name.before.size();
    }
    if (text.substr(end).starts_with(name.after) &&
        stands_apart_after(text, end + name.after.size())) {
      end += name.after.size();
    }
    out.append(text.substr(kept_from, begin - kept_from));
    out.append(name.alias);
    kept_from = end;
    at += best_words;
  }
  out.append(text.substr(kept_from));
  return out;
}

}  // namespace tavoro::core
