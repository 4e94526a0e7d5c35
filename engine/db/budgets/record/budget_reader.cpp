// Reading a stored or received budget straight from its text into the record,
// without building a JSON value first: a version holds up to 120,000 lines, and
// every report and check reads one version or all of them. The rules are those
// of the record: every key but note required, each key once, keys the record
// does not know skipped, a line's keys exactly its four. The text must be JSON
// as RFC 8259 has it (UTF-8, escapes, no trailing text); anything else does not
// read.
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "core/money.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/budgets/record/budget_record.hpp"

namespace tavoro::db {
namespace {

// skip_value calls itself for each nested level, so this bounds the stack that an unknown key's
// value can use.
constexpr int kMostSkippedDepth = 64;

// Each known key has a bit of its own, so one mask of the keys seen shows both a repeated key and
// a missing one.
enum TopKey : unsigned {
  kUnknown = 0,
  kId = 1U << 0,
  kFamily = 1U << 1,
  kName = 1U << 2,
  kYear = 1U << 3,
  kVersion = 1U << 4,
  kSeries = 1U << 5,
  kEpoch = 1U << 6,
  kStatus = 1U << 7,
  kStart = 1U << 8,
  kLines = 1U << 9,
  kNote = 1U << 10,
};
// Bits 0 to 9. The note has to stay the highest bit for this to hold; a new required key needs a
// place below it or a different mask.
constexpr unsigned kRequiredTop = (1U << 10) - 1;  // all but the note

TopKey top_key(std::string_view name) {
  if (name == "id") return kId;
  if (name == "familyId") return kFamily;
  if (name == "name") return kName;
  if (name == "year") return kYear;
  if (name == "version") return kVersion;
  if (name == "versionSeries") return kSeries;
  if (name == "approvalEpoch") return kEpoch;
  if (name == "status") return kStatus;
  if (name == "fiscalStart") return kStart;
  if (name == "lines") return kLines;
  if (name == "note") return kNote;
  return kUnknown;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A recursive descent over the text with one shared position. A method that returns false may
// leave the position anywhere and the budget half filled, so callers give up at once. Only peek
// and literal can fail and be followed by another attempt, as they move past white space and
// nothing else. The text is only viewed, so it must outlive the reader.
class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  // White space may follow the record, but nothing else.
  bool read(Budget& budget) {
    if (!record(budget)) return false;
    white_space();
    return at_ == text_.size();
  }

 private:
  bool record(Budget& budget) {
    unsigned seen = 0;
    // Unknown keys have no bit in the mask, so their names are kept to refuse a repeated one as
    // well.
    std::set<std::string, std::less<>> unknown;
    std::string name;
    if (!open('{')) return false;
    if (!peek('}')) {
      do {
        if (!string(name) || !expect(':')) return false;
        const TopKey key = top_key(name);
        if (key == kUnknown) {
          if (!unknown.insert(name).second || !skip_value(0)) return false;
          continue;
        }
        // The mask is tested first, so a repeated key is refused before it can overwrite the value
        // already read.
        if ((seen & key) != 0 || !member(budget, key)) return false;
        seen |= key;
      } while (next_member());
    }
    return expect('}') && (seen & kRequiredTop) == kRequiredTop;
  }

  bool member(Budget& budget, TopKey key) {
    switch (key) {
      case kId:
        return string(budget.id);
      case kFamily:
        return string(budget.family_id);
      case kName:
        return string(budget.name);
      case kSeries:
        return string(budget.version_series);
      case kStart:
        return string(budget.fiscal_start);
      case kYear:
        return bounded(budget.year);
      case kVersion:
        return bounded(budget.version);
      case kEpoch:
        return bounded(budget.approval_epoch);
      case kStatus: {
        std::string word;
        if (!string(word)) return false;
        if (word == "draft") {
          budget.status = BudgetStatus::Draft;
        } else if (word == "approved") {
          budget.status = BudgetStatus::Approved;
        } else {
          return false;
        }
        return true;
      }
      case kNote: {
        // On a mismatch literal has consumed only white space, so the string can still be read
        // from the same place.
        if (literal("null")) {
          budget.note.reset();
          return true;
        }
        std::string note;
        if (!string(note)) return false;
        budget.note = std::move(note);
        return true;
      }
      case kLines:
        return lines(budget.lines);
      case kUnknown:
        return false;
    }
    return false;
  }

  // An empty array is accepted. After a comma another line must follow, so a trailing comma does
  // not read.
  bool lines(std::vector<BudgetLine>& out) {
    if (!open('[')) return false;
    if (peek(']')) return expect(']');
    do {
      BudgetLine line;
      if (!budget_line(line)) return false;
      out.push_back(std::move(line));
    } while (next_member());
    return expect(']');
  }

  // Unlike the record, a line tolerates no unknown key: its name matches no branch below, read
  // stays false and the line is refused.
  bool budget_line(BudgetLine& line) {
    unsigned seen = 0;
    std::string name;
    if (!open('{')) return false;
    if (!peek('}')) {
      do {
        if (!string(name) || !expect(':')) return false;
        unsigned key = 0;
        bool read = false;
        if (name == "accountId") {
          key = 1;
          read = string(line.account_id);
        } else if (name == "month") {
          key = 2;
          read = string(line.month);
        } else if (name == "branch") {
          key = 4;
          if (literal("null")) {
            line.branch.reset();
            read = true;
          } else {
            std::string branch;
            read = string(branch);
            line.branch = std::move(branch);
          }
        } else if (name == "amount") {
          key = 8;
          core::Wide value = 0;
          // The amount must be a whole number within the safe range on both sides. The conversion
          // below runs even when this fails, but its result is then never used, because the line
          // is refused right after.
          read = integer(value) && value >= -core::kMaxSafeAmount && value <= core::kMaxSafeAmount;
          line.amount = static_cast<core::Amount>(value);
        }
        if (!read || (seen & key) != 0) return false;
        seen |= key;
      } while (next_member());
    }
    // 11 is 1 + 2 + 8; the 4 of the branch is left out, so a line without a branch key reads as
    // one with no branch.
    return expect('}') && (seen & 11U) == 11U;  // accountId, month and amount
  }

  // The comparison is made in the wide type before narrowing, so a number too large for the field
  // is refused instead of wrapping into a valid-looking year or version.
  template <class T>
  bool bounded(T& out) {
    core::Wide value = 0;
    if (!integer(value) || value < std::numeric_limits<T>::min() ||
        value > std::numeric_limits<T>::max()) {
      return false;
    }
    out = static_cast<T>(value);
    return true;
  }

  // ---- JSON text ------------------------------------------------------------

  void white_space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool peek(char c) {
    white_space();
    return at_ < text_.size() && text_[at_] == c;
  }

  bool expect(char c) {
    if (!peek(c)) return false;
    ++at_;
    return true;
  }

  bool open(char c) { return expect(c); }

  // After a member or item: true past a comma, false before the closing mark.
  bool next_member() {
    // The comma is consumed here, so the loops that call this must then find another member.
    if (!peek(',')) return false;
    ++at_;
    return true;
  }

  // What follows the word is not looked at: "nullx" matches as null, and the caller's next check
  // for a comma or closing mark refuses the x.
  bool literal(std::string_view word) {
    white_space();
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // Replaces the old content of out, which lets record and budget_line reuse one name buffer for
  // all keys.
  bool string(std::string& out) {
    if (!expect('"')) return false;
    out.clear();
    while (at_ < text_.size()) {
      const std::size_t start = at_;
      // Plain ASCII is copied in whole runs; a quote, a backslash, a control character or a byte
      // from 0x80 up ends the run and is handled below.
      while (at_ < text_.size() && text_[at_] != '"' && text_[at_] != '\\' &&
             static_cast<unsigned char>(text_[at_]) >= 0x20 &&
             static_cast<unsigned char>(text_[at_]) < 0x80) {
        ++at_;
      }
      out.append(text_.substr(start, at_ - start));
      if (at_ >= text_.size()) return false;
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      // JSON allows control characters in a string only as escapes.
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t begin = at_;
        // Moves the position past one UTF-8 character or fails on a malformed one; the bytes are
        // then copied unchanged.
        if (!core::next_code_point(text_, at_)) return false;
        out.append(text_.substr(begin, at_ - begin));
        continue;
      }
      if (!escape(out)) return false;
    }
    return false;
  }

  // Called with the position on the backslash and leaves it after the whole escape.
  bool escape(std::string& out) {
    ++at_;  // the backslash
    if (at_ >= text_.size()) return false;
    const char c = text_[at_++];
    switch (c) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    std::uint32_t unit = 0;
    if (!hex_unit(unit)) return false;
    char32_t code_point = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      std::uint32_t low = 0;
      if (text_.substr(at_, 2) != "\\u") return false;
      at_ += 2;
      if (!hex_unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
      code_point = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
    core::append_utf8(out, code_point);
    return true;
  }

  bool hex_unit(std::uint32_t& out) {
    // The length is checked once for all four digits, so the loop can index without looking at the
    // end.
    if (at_ + 4 > text_.size()) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_digit(text_[at_++]);
      if (digit < 0) return false;
      out = out * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  // A JSON number; `whole` tells whether it was written as an integer (no
  // fraction or exponent) of at most 38 digits, whose value then stands in
  // `value`; longer ones are far beyond any bound the record applies.
  bool number(core::Wide& value, bool& whole) {
    white_space();
    const bool negative = at_ < text_.size() && text_[at_] == '-';
    if (negative) ++at_;
    const std::size_t digits = at_;
    value = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      // Thirty-eight nines are still below 2^127, while 39 digits could exceed it. Further digits
      // are only stepped over, and the count marks the number as not whole.
      if (at_ - digits < 38) value = value * 10 + (text_[at_] - '0');
      ++at_;
    }
    const std::size_t count = at_ - digits;
    // At least one digit is needed, and a leading zero only stands alone: 0 and -0 read, 007 does
    // not.
    if (count == 0 || (count > 1 && text_[digits] == '0')) return false;
    whole = count <= 38;
    // Fractions and exponents are read in full so that skipped values can be any JSON number. They
    // clear whole even when the value is integral, so integer refuses 1.0 and 1e3.
    if (at_ < text_.size() && text_[at_] == '.') {
      whole = false;
      ++at_;
      if (!some_digits()) return false;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      whole = false;
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!some_digits()) return false;
    }
    if (negative) value = -value;
    return true;
  }

  bool some_digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  bool integer(core::Wide& value) {
    bool whole = false;
    return number(value, whole) && whole;
  }

  // Skipped values must still be valid JSON, or the whole record fails. Repeated keys inside them
  // are not looked for. What is no string, container or word is tried as a number, which fails if
  // no digit is found.
  bool skip_value(int depth) {
    if (depth > kMostSkippedDepth) return false;
    white_space();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '"') {
      std::string ignored;
      return string(ignored);
    }
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++at_;
      if (peek(close)) return expect(close);
      do {
        if (c == '{') {
          std::string ignored;
          if (!string(ignored) || !expect(':')) return false;
        }
        if (!skip_value(depth + 1)) return false;
      } while (next_member());
      return expect(close);
    }
    if (literal("true") || literal("false") || literal("null")) return true;
    core::Wide ignored = 0;
    bool whole = false;
    return number(ignored, whole);
  }

  std::string_view text_;
  // Never passes the end of the text: each step forward comes after a check that the characters
  // are there.
  std::size_t at_ = 0;
};

}  // namespace

// Every failure gives the same storage error, whatever its cause. The budget is local, so a
// half-filled one is dropped and never reaches the caller.
core::Result<Budget> read_budget(std::string_view data) {
  Budget budget;
  TextReader reader(data);
  if (!reader.read(budget)) return std::unexpected(core::storage_error());
  return budget;
}

}  // namespace tavoro::db
