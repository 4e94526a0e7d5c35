// Cell texts, dates, amounts, patterns and the running-balance check.
#include "importers/reading.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"

namespace tavoro::importers {
namespace {

// Turns the raw text of statement cells into dates, signed amounts in minor units and money
// directions, and checks a finished list of lines against its running balances. What one cell
// leaves open is settled by its column: DateOrderVote gathers evidence for the order of day and
// month, decimal_mark_of for the decimal mark and direction_marks for the side words, and their
// answers are then passed to read_date, read_amount and signed_by. Text that can't be read gives
// an empty optional rather than a guess. check_balances comes last, as it needs the signed lines
// in file order.
constexpr std::int64_t kMaxSafeMinor = 9'007'199'254'740'991;  // 2^53 - 1
constexpr std::size_t kPatternProgramBytes = 1U << 20U;
// This bound also decides whether an eight-digit date starts with its year, so moving it changes
// how compact dates are read as well as which years are accepted.
constexpr std::int32_t kEarliestYear = 1900;
constexpr std::int32_t kLatestYear = 2199;
// A two-digit year falls in 2000 to 2099: "26" is 2026 and "99" is 2099, not 1999.
constexpr std::int32_t kCenturyBase = 2000;

bool is_space_byte(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool is_digit_byte(char c) {
  return c >= '0' && c <= '9';
}
bool is_letter_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char lower_byte(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// One run of digits or of letters. The text is kept as printed because its length matters later:
// two digits or four make a year, more than two rule out a day.
struct DateToken {
  std::string text;
  bool digits = false;
  // Written on the token before it, with nothing between ("3rd", "01Mar").
  bool joined = false;
};

// The ending an ordinal day is written with: "st", "nd" and "rd" after 1, 2 and 3
// (but not 11 to 13), "th" after every other day.
bool ordinal_ending(std::string_view day, std::string_view ending) {
  if (day.empty() || day.size() > 2) return false;
  const std::string lower = lower_text(ending);
  const char last = day.back();
  // 11, 12 and 13 take "th" although they end in 1, 2 and 3, so a leading 1 in a two-digit day
  // skips the three tests below. "21" still takes "st".
  const bool teen = day.size() == 2 && day[0] == '1';
  if (!teen && last == '1') return lower == "st";
  if (!teen && last == '2') return lower == "nd";
  if (!teen && last == '3') return lower == "rd";
  return lower == "th";
}

// Tokens of digits or letters; everything else separates, as does a change of kind
// ("01Mar2025" is three tokens). An ordinal's ending is no token, so "3rd Jan,
// 2025" and "January 3rd, 2025" read as their plain forms.
std::vector<DateToken> date_tokens(std::string_view text) {
  std::vector<DateToken> tokens;
  // An ending can be judged only once its token is complete, so this runs before a new token
  // starts and once more after the loop. In "3rd Jan" the "rd" goes when "Jan" begins. The ending
  // must fit its number and touch it, so "3 rd" and "3th" keep both tokens and fail later as
  // dates.
  const auto drop_ordinal_ending = [&tokens] {
    const std::size_t n = tokens.size();
    if (n < 2 || !tokens[n - 1].joined || tokens[n - 1].digits || !tokens[n - 2].digits) return;
    if (ordinal_ending(tokens[n - 2].text, tokens[n - 1].text)) tokens.pop_back();
  };
  // Starts true so that the first token is never marked as joined to something before it.
  bool separated = true;
  for (const char c : text) {
    const bool digit = is_digit_byte(c);
    if (!digit && !is_letter_byte(c)) {
      separated = true;
      continue;
    }
    if (tokens.empty() || separated || tokens.back().digits != digit) {
      drop_ordinal_ending();
      tokens.push_back({});
      tokens.back().joined = !separated;
    }
    separated = false;
    tokens.back().digits = digit;
    tokens.back().text += c;
  }
  drop_ordinal_ending();
  return tokens;
}

// Accepts a month's English name or its first three or more letters, in either case: "Mar" and
// "marc" are 3, "marx" is none. Three letters are enough to tell the twelve apart.
std::optional<std::uint32_t> month_number(std::string_view word) {
  static constexpr std::array<std::string_view, 12> names = {
      "january", "february", "march",     "april",   "may",      "june",
      "july",    "august",   "september", "october", "november", "december"};
  const std::string lower = lower_text(word);
  if (lower.size() < 3) return std::nullopt;
  if (lower == "sept") return 9;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (lower.size() <= names[i].size() && names[i].starts_with(lower)) {
      return static_cast<std::uint32_t>(i + 1);
    }
  }
  return std::nullopt;
}

// Expects digits only, as date_tokens delivers them. The limit of four digits covers a year and
// rules out overflow.
std::optional<std::int64_t> small_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Builds the YYYY-MM-DD text that every date reader here returns. The number of digits printed for
// the year is passed along because the value alone can't tell "26" from "0026": the first becomes
// 2026, the second is refused.
std::optional<std::string> format_day(std::int64_t year, std::int64_t month, std::int64_t day,
                                      std::size_t year_digits) {
  if (year_digits == 2) year += kCenturyBase;
  if (year_digits != 2 && year_digits != 4) return std::nullopt;
  // The ranges are checked before the casts below, so the narrower types hold each value. The
  // calendar check after them catches what ranges can't, such as 30 February.
  if (year < kEarliestYear || year > kLatestYear || month < 1 || month > 12 || day < 1 ||
      day > 31) {
    return std::nullopt;
  }
  const core::CalendarDay calendar{static_cast<std::int32_t>(year),
                                   static_cast<std::uint32_t>(month),
                                   static_cast<std::uint32_t>(day)};
  if (!core::is_calendar_day(calendar)) return std::nullopt;
  std::array<char, 16> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%04d-%02u-%02u", calendar.year, calendar.month,
                calendar.day);
  return std::string(buffer.data());
}

// Drops a time of day ("14:22:10", "T09:00", "2:05 PM") after the date.
std::string_view without_time(std::string_view text) {
  // Works back from the first colon over the hour's digits, then over the spaces, "T" or comma
  // that part it from the date: "2026-03-01T09:00" becomes "2026-03-01". Left in, the hour and
  // minutes would add tokens, and a date needs exactly three, or one of eight digits.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return text;
  std::size_t end = colon;
  while (end > 0 && is_digit_byte(text[end - 1])) --end;
  while (end > 0 &&
         (is_space_byte(text[end - 1]) || text[end - 1] == 'T' || text[end - 1] == ',')) {
    --end;
  }
  return text.substr(0, end);
}

}  // namespace

// The comparison comes before the subtraction because the count is unsigned and would wrap below
// zero. A refused request leaves the budget as it was.
core::Status CellBudget::take(std::size_t cells) {
  if (cells > left_) return std::unexpected(core::invalid_input(kTooLargeToRead));
  left_ -= cells;
  return {};
}

// Text has its own allowance, so a sheet with few cells but very long ones is stopped too.
core::Status CellBudget::take_text(std::size_t bytes) {
  if (bytes > text_left_) return std::unexpected(core::invalid_input(kTooLargeToRead));
  text_left_ -= bytes;
  return {};
}

// Puts each row at the index of its sheet row number less one, filling gaps with empty rows: rows
// numbered 1, 2 and 5 give five rows, with indexes 2 and 3 empty. Row numbers reported to the user
// then match the sheet. Without numbers the rows are taken as they stand.
Rows numbered_rows(const Sheet& sheet) {
  if (sheet.row_numbers.empty()) return sheet.rows;
  Rows rows;
  rows.reserve(sheet.row_numbers.empty() ? 0 : sheet.row_numbers.back());
  for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
    // Pads up to the row before this one. The numbers start at 1 and must rise, since resizing to
    // a smaller count would drop rows already placed.
    rows.resize(sheet.row_numbers[i] - 1);
    rows.push_back(sheet.rows[i]);
  }
  return rows;
}

// True for empty text as well. A byte from 0x80 up counts as a possible letter, since it belongs
// to a character outside ASCII.
bool ascii_without_letters(std::string_view text) {
  return std::ranges::none_of(text, [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
  });
}

// The result is a view into the caller's text, so that text must outlive it.
std::string_view trim_text(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  // Also drops the no-break space (C2 A0) and a byte order mark.
  while (start < end) {
    if (is_space_byte(text[start])) {
      ++start;
    } else if (end - start >= 2 && text.substr(start, 2) == "\xC2\xA0") {
      start += 2;
    } else if (end - start >= 3 && text.substr(start, 3) == "\xEF\xBB\xBF") {
      start += 3;
    } else {
      break;
    }
  }
  // The byte order mark isn't looked for here, as it stands only at the start of a text.
  while (end > start) {
    if (is_space_byte(text[end - 1])) {
      --end;
    } else if (end - start >= 2 && text.substr(end - 2, 2) == "\xC2\xA0") {
      end -= 2;
    } else {
      break;
    }
  }
  return text.substr(start, end - start);
}

// Lowers A to Z only. The bytes of accented letters stay as they are, which keeps UTF-8 intact.
std::string lower_text(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = lower_byte(c);
  return lower;
}

// Trims the ends and turns each inner run of ASCII white space into one space. A no-break space
// inside the text is kept.
std::string squeeze_spaces(std::string_view text) {
  std::string out;
  bool space = false;
  for (const char c : trim_text(text)) {
    if (is_space_byte(c)) {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// Brings headings to one lower-case form so that they can be compared. A space goes in only where
// a capital follows a small letter, so "TransactionDate" splits while "IBAN" stays whole. Lowering
// comes last because the split depends on the capitals.
std::string header_text(std::string_view raw) {
  const std::string text = squeeze_spaces(raw);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool capital = text[i] >= 'A' && text[i] <= 'Z';
    if (capital && i > 0 && text[i - 1] >= 'a' && text[i - 1] <= 'z') out += ' ';
    // "TRANSACTION_DATE" is "transaction date", as "TransactionDate" is.
    out += text[i] == '_' ? ' ' : text[i];
  }
  return lower_text(out);
}

// A row without cells is blank too, as are the filler rows numbered_rows puts into gaps.
bool blank_row(const Row& row) {
  for (const std::string& cell : row) {
    if (!trim_text(cell).empty()) return false;
  }
  return true;
}

std::string row_text(const Row& row) {
  std::string text;
  for (const std::string& cell : row) {
    const std::string_view trimmed = trim_text(cell);
    if (trimmed.empty()) continue;
    if (!text.empty()) text += ' ';
    text += trimmed;
  }
  return text;
}

// The words are views into the text and live no longer than it does. Runs of space give no empty
// words.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space_byte(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space_byte(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // Runs one step past the end so that a last line without a newline is kept. A text ending in a
  // newline therefore gives a final empty line, and an empty text gives one empty line.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      std::string_view line = text.substr(start, i - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.push_back(line);
      start = i + 1;
    }
  }
  return lines;
}

// Finds the word only where no ASCII letter touches it, so "fee" is found in "fee 20" and "fee2"
// but not in "coffee". The haystack must already be in lower case.
bool contains_word(std::string_view lower_haystack, std::string_view word) {
  std::size_t at = lower_haystack.find(word);
  while (at != std::string_view::npos) {
    const bool start_ok = at == 0 || !is_letter_byte(lower_haystack[at - 1]);
    const std::size_t end = at + word.size();
    const bool end_ok = end >= lower_haystack.size() || !is_letter_byte(lower_haystack[end]);
    if (start_ok && end_ok) return true;
    // Goes on one byte after a failed match, because a free-standing word may follow an embedded
    // one, as in "coffee fee".
    at = lower_haystack.find(word, at + 1);
  }
  return false;
}

namespace {

// Day and month of a numeric date that could be either ("03/04/2026", "1-3-26"),
// as printed: its first and second parts.
std::optional<std::pair<std::int64_t, std::int64_t>> day_month_parts(
    const std::vector<DateToken>& tokens) {
  // Dates with a named month, a leading year or eight digits in one run give nothing here: their
  // order is plain from their form, so they must not count as evidence about the others.
  if (tokens.size() != 3) return std::nullopt;
  for (const DateToken& token : tokens) {
    if (!token.digits) return std::nullopt;
  }
  if (tokens[0].text.size() > 2 || tokens[1].text.size() > 2) return std::nullopt;
  if (tokens[2].text.size() != 2 && tokens[2].text.size() != 4) return std::nullopt;
  const auto first = small_number(tokens[0].text);
  const auto second = small_number(tokens[1].text);
  if (!first || !second) return std::nullopt;
  return std::make_pair(*first, *second);
}

std::vector<DateToken> tokens_of_date(std::string_view text) {
  const std::string_view trimmed = trim_text(text);
  // The 40-byte limit keeps narration from being picked apart for dates. No tokens means no date
  // to the callers.
  if (trimmed.empty() || trimmed.size() > 40) return {};
  return date_tokens(without_time(trimmed));
}

// Reads three forms: eight digits in a row, a named month with day and year, and three numbers.
// Only the last needs the given order. With swap_when_clear a numeric date that is impossible in
// that order is read in the other; without it, such a date is refused.
std::optional<std::string> date_from_tokens(const std::vector<DateToken>& tokens, DateOrder order,
                                            bool swap_when_clear) {
  if (tokens.size() == 1 && tokens[0].digits && tokens[0].text.size() == 8) {
    const std::string& t = tokens[0].text;
    const auto head = small_number(std::string_view(t).substr(0, 4));
    const auto mid = small_number(std::string_view(t).substr(4, 2));
    const auto tail = small_number(std::string_view(t).substr(6, 2));
    // The first four digits decide: "20260301" starts with 2026 and is read year first, while
    // "01032026" starts with 103 and goes on to be read as day 01, month 03, year 2026.
    if (head && *head >= kEarliestYear) return format_day(*head, *mid, *tail, 4);
    const auto day = small_number(std::string_view(t).substr(0, 2));
    const auto month = small_number(std::string_view(t).substr(2, 2));
    const auto year = small_number(std::string_view(t).substr(4, 4));
    return format_day(*year, *month, *day, 4);
  }
  if (tokens.size() != 3) return std::nullopt;
  const DateToken& a = tokens[0];
  const DateToken& b = tokens[1];
  const DateToken& c = tokens[2];
  if (a.digits && !b.digits && c.digits) {  // 01 Mar 2026
    const auto month = month_number(b.text);
    const auto day = small_number(a.text);
    const auto year = small_number(c.text);
    if (!month || !day || !year || a.text.size() > 2) return std::nullopt;
    return format_day(*year, *month, *day, c.text.size());
  }
  if (!a.digits && b.digits && c.digits) {  // March 1, 2026
    const auto month = month_number(a.text);
    const auto day = small_number(b.text);
    const auto year = small_number(c.text);
    if (!month || !day || !year || b.text.size() > 2) return std::nullopt;
    return format_day(*year, *month, *day, c.text.size());
  }
  if (!(a.digits && b.digits && c.digits)) return std::nullopt;
  const auto x = small_number(a.text);
  const auto y = small_number(b.text);
  const auto z = small_number(c.text);
  if (!x || !y || !z) return std::nullopt;
  // A four-digit first part is a year whatever order was asked for. The other way round,
  // year-first order refuses a short first part instead of trying another order.
  if (a.text.size() == 4 || order == DateOrder::YearMonthDay) {
    if (a.text.size() != 4) return std::nullopt;
    return format_day(*x, *y, *z, 4);
  }
  if (a.text.size() > 2 || b.text.size() > 2) return std::nullopt;
  bool day_first = order == DateOrder::DayMonthYear;
  // With day first, "03/25/2026" has no month 25, so it is read as 25 March. The swap needs the
  // other part to be 12 or less, so "25/26/2026" stays as it is and is refused. The second test
  // can't undo the first, because each needs a different part above 12.
  if (swap_when_clear) {
    if (day_first && *y > 12 && *x <= 12) day_first = false;
    if (!day_first && *x > 12 && *y <= 12) day_first = true;
  }
  return day_first ? format_day(*z, *y, *x, c.text.size()) : format_day(*z, *x, *y, c.text.size());
}

}  // namespace

// The forgiving reader: a date possible in only one order is read in that one, even against the
// order given.
std::optional<std::string> read_date(std::string_view text, DateOrder order) {
  return date_from_tokens(tokens_of_date(text), order, true);
}

// The strict reader: it keeps to the given order, so a numeric date that doesn't fit gives
// nothing. That lets a caller test whether an order suits a column.
std::optional<std::string> read_date_in(std::string_view text, DateOrder order) {
  return date_from_tokens(tokens_of_date(text), order, false);
}

// Each numeric date is one piece of evidence: "25/03/2026" shows day first, "03/25/2026" month
// first, and "03/04/2026" only that the question exists. Text that isn't such a date adds nothing.
void DateOrderVote::add(std::string_view text) {
  const auto parts = day_month_parts(tokens_of_date(text));
  if (!parts) return;
  const auto [first, second] = *parts;
  if (first < 1 || second < 1 || first > 31 || second > 31) return;
  if (first > 12 && second <= 12) {
    day_first_ = true;
  } else if (second > 12 && first <= 12) {
    month_first_ = true;
  } else if (first <= 12 && second <= 12) {
    either_ = true;
  }
}

// Evidence counts only when it all points one way; none, or some for each order, leaves the
// fallback. A year-first fallback is turned into day first, because dates that print the year last
// can't be read year first.
DateOrder DateOrderVote::order(DateOrder fallback) const {
  if (day_first_ && !month_first_) return DateOrder::DayMonthYear;
  if (month_first_ && !day_first_) return DateOrder::MonthDayYear;
  return fallback == DateOrder::YearMonthDay ? DateOrder::DayMonthYear : fallback;
}

void DateOrderVote::note(ReaderResult& result, DateOrder used) const {
  // With no date that could raise the question, the result is left untouched. Otherwise the order
  // counts as settled when exactly one of the two was shown, and stays unsettled when the evidence
  // is missing or contradicts itself.
  if (!either_ && !day_first_ && !month_first_) return;
  result.date_order = used;
  result.date_order_settled = day_first_ != month_first_;
}

// Has three answers: true for money in, false for money out, and empty where the text names no
// side. Test for a value before reading it, since false is an answer. The whole text must match,
// so "Cash Deposit" is left to phrase_side.
std::optional<bool> side_of(std::string_view text) {
  const std::string word = lower_text(squeeze_spaces(text));
  // Dutch exports say "Af" and "Bij": off and onto the account.
  static constexpr auto out = std::to_array<std::string_view>(
      {"withdrawal", "withdrawals", "payment", "payments", "paid out", "out", "money out",
       "cash out", "outflow", "outgoing", "spent", "af"});
  static constexpr auto in = std::to_array<std::string_view>(
      {"deposit", "deposits", "receipt", "receipts", "paid in", "in", "money in", "cash in",
       "inflow", "incoming", "received", "credit to account", "credit to the account", "bij"});
  if (std::ranges::find(out, word) != out.end()) return false;
  if (std::ranges::find(in, word) != in.end()) return true;
  return std::nullopt;
}

std::optional<bool> direction_of(std::string_view text) {
  // Full words are tried before the abbreviations and accounting terms below, which sides_named
  // deliberately does not accept as naming a side.
  if (const auto side = side_of(text)) return side;
  const std::string word = lower_text(squeeze_spaces(text));
  // Italian exports say "Dare" and "Avere"; Nordic and Polish ones mark D and K
  // (debet, kredit).
  static constexpr auto out = std::to_array<std::string_view>(
      {"dr", "d", "db", "debit", "debito", "d\u00e9bito", "d\u00e9bit", "cargo", "debe", "soll",
       "s", "dare", "addebito", "debet"});
  static constexpr auto in = std::to_array<std::string_view>(
      {"cr", "c", "credit", "credito", "cr\u00e9dito", "cr\u00e9dit", "abono", "haber", "haben",
       "h", "avere", "accredito", "k", "kredit"});
  if (std::ranges::find(out, word) != out.end()) return false;
  if (std::ranges::find(in, word) != in.end()) return true;
  return std::nullopt;
}

// True only when the column has at least one filled cell and every filled cell names a side in
// words. Blank and missing cells are passed over, but one "Dr" or free text makes it false.
bool sides_named(const Rows& rows, std::size_t first_row, std::optional<std::size_t> column) {
  if (!column) return false;
  bool any = false;
  for (std::size_t r = first_row; r < rows.size(); ++r) {
    if (*column >= rows[r].size() || trim_text(rows[r][*column]).empty()) continue;
    if (!side_of(rows[r][*column])) return false;
    any = true;
  }
  return any;
}

namespace {

// The side a type column's phrase names ("Cash Deposit", "ATM Withdrawal", "Funds
// Transfer Out"): its one word of a side, where its words name only one; a card's
// "Purchase" is money out.
std::optional<bool> phrase_side(std::string_view text, const DirectionMarks& marks) {
  const std::string phrase = lower_text(squeeze_spaces(text));
  if (phrase.empty() || phrase.size() > kMaxHeadingBytes) return std::nullopt;
  bool in = false;
  bool out = false;
  for (const std::string_view word : split_words(phrase)) {
    if (word == "purchase" || word == "purchases") {
      out = true;
      continue;
    }
    // In a column that also speaks of purchases, a payment pays off the card and is money in.
    // Elsewhere side_of takes the same word as money out.
    if (marks.purchases && (word == "payment" || word == "payments")) {
      in = true;
      continue;
    }
    if (const auto side = side_of(word)) (*side ? in : out) = true;
  }
  // Covers both failures at once: no word of a side, and words of both sides.
  if (in == out) return std::nullopt;
  return in;
}

std::optional<bool> indicated_in(std::string_view indicator, const DirectionMarks& marks) {
  // For a column with purchases the phrase must be tried first, since direction_of would settle
  // "Payment" as money out before the card's meaning was considered. Other columns try the exact
  // word first and the phrase after it.
  if (marks.purchases) {
    if (const auto side = phrase_side(indicator, marks)) return side;
  }
  if (const auto in = direction_of(indicator)) return in;
  return phrase_side(indicator, marks);
}

}  // namespace

std::optional<bool> side_named(std::string_view text) {
  return indicated_in(text, {});
}

// A known indicator replaces the printed sign: -50 marked "Cr" becomes 50, and 50 marked "Dr"
// becomes -50. An unknown one leaves the amount alone.
std::int64_t signed_by(std::int64_t amount, std::string_view indicator) {
  const auto in = indicated_in(indicator, {});
  if (!in) return amount;
  return *in ? std::llabs(amount) : -std::llabs(amount);
}

DirectionMarks direction_marks(const Rows& rows, std::size_t first_row,
                               std::optional<std::size_t> column) {
  DirectionMarks marks;
  if (!column) return marks;
  // Purchases are looked for over the whole column before any side is decided, because a payment
  // may stand above the first purchase and would otherwise be counted as money out.
  for (std::size_t r = first_row; r < rows.size() && !marks.purchases; ++r) {
    if (*column >= rows[r].size() || rows[r][*column].size() > kMaxHeadingBytes) continue;
    const std::string phrase = lower_text(rows[r][*column]);
    for (const std::string_view word : split_words(phrase)) {
      if (word == "purchase" || word == "purchases") marks.purchases = true;
    }
  }
  for (std::size_t r = first_row; r < rows.size(); ++r) {
    if (*column >= rows[r].size()) continue;
    if (const auto in = indicated_in(rows[r][*column], marks)) (*in ? marks.in : marks.out) = true;
  }
  return marks;
}

std::int64_t signed_by(std::int64_t amount, std::string_view indicator, DirectionMarks marks) {
  // Where a column marks just one side, a blank means the other: with only "Cr" in use, an
  // unmarked 200 becomes -200. If both sides or neither are marked, a blank says nothing and the
  // amount keeps its sign.
  if (trim_text(indicator).empty() && marks.in != marks.out) {
    return marks.in ? -std::llabs(amount) : std::llabs(amount);
  }
  const auto in = indicated_in(indicator, marks);
  if (!in) return amount;
  return *in ? std::llabs(amount) : -std::llabs(amount);
}

// The fraction of a serial is the time of day and is dropped. In the 1900 system 46082.5 becomes
// 46082, then 46081 for the day that never was, then 20513 days after 1970-01-01, which is
// 2026-03-01. Checking for a finite number first keeps the cast below defined.
std::optional<std::string> date_from_serial(double serial, bool from_1904) {
  if (!std::isfinite(serial) || serial < 1 || serial > 2'958'465) return std::nullopt;
  auto whole = static_cast<std::int64_t>(std::floor(serial));
  // Day 1 is 1900-01-01 and the 1900 system counts a 29 February 1900 that never
  // was, so days from 61 on are one ahead.
  std::int64_t days_since_epoch = 0;
  if (from_1904) {
    days_since_epoch = whole - 24'107;  // 1904-01-01 is serial 0
  } else {
    // Serial 60 is that false 29 February, so it has no date.
    if (whole == 60) return std::nullopt;
    if (whole > 60) --whole;
    days_since_epoch = whole - 25'568;  // 1900-01-01 is serial 1
  }
  auto date = core::date_from_days(days_since_epoch);
  if (!date) return std::nullopt;
  return *date;
}

// Whether the one mark at `at` may part thousands: three digits after it, and one
// to three before it that do not start with a nought ("0.005" is a fraction).
namespace {
// Takes the figure with its spaces already removed: "45.000" has its mark at 2 and three digits
// after it, so it may be grouped, while "1234.500" has four digits in front and can't be.
bool groups_thousands(std::string_view cleaned, std::size_t at) {
  return cleaned.size() - at - 1 == 3 && at >= 1 && at <= 3 && cleaned.front() != '0';
}
}  // namespace

// Gives the amount in minor units, with exponent as the number of decimals: "12.50" at 2 is 1250.
// The text is peeled from the outside in: brackets, currency or Dr and Cr, sign, then separators.
// Anything left over refuses the whole text, which also lets callers use this to tell amounts from
// words.
std::optional<std::int64_t> read_amount(std::string_view text, int exponent, DecimalMark mark) {
  if (text.size() > 96) return std::nullopt;
  // The minus sign (U+2212) that French and German exports print, as a hyphen.
  std::string plain(text);
  for (std::size_t at = plain.find("\xE2\x88\x92"); at != std::string::npos;
       at = plain.find("\xE2\x88\x92", at)) {
    plain.replace(at, 3, "-");
  }
  std::string_view t = trim_text(plain);
  if (t.empty() || t.size() > 64 || exponent < 0 || exponent > 6) return std::nullopt;
  // negative holds the sign so far and sign_seen whether brackets or a minus or plus have given
  // it. A second such sign refuses the text, so "(-5)" is no amount. Dr and Cr are not counted as
  // signs here.
  bool negative = false;
  bool sign_seen = false;
  if (t.front() == '(' && t.back() == ')') {
    negative = true;
    sign_seen = true;
    t = trim_text(t.substr(1, t.size() - 2));
  }
  // Letters and symbols at either end: a currency, or Dr / Cr after the number.
  std::size_t start = 0;
  while (start < t.size() && !is_digit_byte(t[start]) && t[start] != '-' && t[start] != '+' &&
         t[start] != '.' && t[start] != ',') {
    ++start;
  }
  std::size_t end = t.size();
  while (end > start && !is_digit_byte(t[end - 1]) && t[end - 1] != '-' && t[end - 1] != '.') {
    --end;
  }
  const std::string head = lower_text(trim_text(t.substr(0, start)));
  const std::string tail = lower_text(trim_text(t.substr(end)));
  // Of the book's currency or another: an account abroad prints its own sign.
  static constexpr std::array<std::string_view, 34> currencies = {"kes",
                                                                  "ksh",
                                                                  "kshs",
                                                                  "ksh.",
                                                                  "kshs.",
                                                                  "sh",
                                                                  "shs",
                                                                  "zar",
                                                                  "r",
                                                                  "ngn",
                                                                  "n",
                                                                  "usd",
                                                                  "us$",
                                                                  "$",
                                                                  "eur",
                                                                  "gbp",
                                                                  "chf",
                                                                  "cad",
                                                                  "c$",
                                                                  "aud",
                                                                  "a$",
                                                                  "jpy",
                                                                  "cny",
                                                                  "inr",
                                                                  "ugx",
                                                                  "tzs",
                                                                  "rwf",
                                                                  "aed",
                                                                  "\xe2\x82\xa6",  // naira
                                                                  "\xc2\xa3",      // pound
                                                                  "\xe2\x82\xac",  // euro
                                                                  "\xc2\xa5",      // yen
                                                                  "\xe2\x82\xb9",  // rupee
                                                                  "r$"};
  // An empty word passes, as most figures carry no currency. An unknown one fails, so "12 items"
  // is not read as 12.
  const auto is_currency = [&](std::string_view word) {
    return word.empty() || std::ranges::find(currencies, word) != currencies.end();
  };
  if (!is_currency(head)) return std::nullopt;
  // A debit marker flips the sign rather than setting it: "100 Dr" is -100, and "-100 Dr" comes
  // out as 100. A credit marker leaves the sign alone.
  if (tail == "dr" || tail == "db" || tail == "debit" || tail == "d") {
    negative = !negative;
  } else if (tail != "cr" && tail != "credit" && tail != "c") {
    // A currency after the number, but never one on each side ("USD 5 EUR").
    if (!is_currency(tail) || (!head.empty() && !tail.empty())) return std::nullopt;
  }
  std::string_view body = trim_text(t.substr(start, end - start));
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
    if (sign_seen) return std::nullopt;
    negative = negative != (body.front() == '-');
    sign_seen = true;
    body = trim_text(body.substr(1));
    // "- R 12.50" or "-KES 100"
    std::size_t letters = 0;
    while (letters < body.size() && !is_digit_byte(body[letters]) && body[letters] != '.') {
      ++letters;
    }
    if (letters > 0) {
      if (!is_currency(lower_text(trim_text(body.substr(0, letters))))) return std::nullopt;
      body = trim_text(body.substr(letters));
    }
  }
  // Some exports print the minus after the number, as in "12.50-".
  if (!body.empty() && body.back() == '-') {
    if (sign_seen) return std::nullopt;
    negative = !negative;
    body = trim_text(body.substr(0, body.size() - 1));
  }
  // Digits with separators only.
  std::string digits;
  std::size_t last_dot = std::string_view::npos;
  std::size_t last_comma = std::string_view::npos;
  std::size_t dots = 0;
  std::size_t commas = 0;
  std::string cleaned;
  // Spaces and apostrophes between digits are dropped, and the positions of the marks are counted
  // in the cleaned text: "1 250,50" becomes "1250,50" with its comma at 4. Taking them from the
  // body would put the decimal mark in the wrong place.
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char ch = body[i];
    if (is_digit_byte(ch)) {
      cleaned += ch;
    } else if (ch == '.') {
      last_dot = cleaned.size();
      ++dots;
      cleaned += '.';
    } else if (ch == ',') {
      last_comma = cleaned.size();
      ++commas;
      cleaned += ',';
    } else if (ch == ' ' || ch == '\'') {
      continue;
    } else if (ch == '\xC2' && i + 1 < body.size() && body[i + 1] == '\xA0') {
      ++i;
    } else if (body.substr(i, 3) == "\xE2\x80\xAF" || body.substr(i, 3) == "\xE2\x80\x89") {
      i += 2;  // the narrow and thin spaces between thousands
    } else {
      return std::nullopt;
    }
  }
  if (cleaned.empty()) return std::nullopt;
  std::optional<std::size_t> decimal;
  // With both marks present the later one is the decimal mark, whatever the file's other figures
  // say: "1.250,50" and "1,250.50" both give 1250.50.
  if (dots > 0 && commas > 0) {
    decimal = std::max(last_dot, last_comma);
  } else if (dots == 1 &&
             !(groups_thousands(cleaned, last_dot) &&
               (mark == DecimalMark::Comma || (exponent < 3 && mark != DecimalMark::Point)))) {
    // A mark followed by three digits, in a currency of fewer decimals, parts
    // thousands: "45.000" is forty-five thousand shillings. Where the file's other
    // figures show that mark to be its decimal mark ("1,234.5"), it stays one.
    decimal = last_dot;
  } else if (commas == 1 &&
             (!groups_thousands(cleaned, last_comma) || mark == DecimalMark::Comma)) {
    // A file whose figures show a decimal comma ("1.250,50") never parts thousands
    // with a comma: its "1,250" is 1.250, as its balance then says.
    decimal = last_comma;
  } else if (dots > 1 && cleaned.size() - last_dot - 1 != 3) {
    // Several dots can only part thousands, so the last group must have three digits: "1.250.000"
    // passes and "1.2.3" is refused. Several commas aren't held to this, so "12,34,567" reads as
    // 1234567.
    return std::nullopt;
  }
  std::string whole;
  std::string fraction;
  for (std::size_t i = 0; i < cleaned.size(); ++i) {
    if (decimal && i == *decimal) continue;
    if (!is_digit_byte(cleaned[i])) {
      if (decimal && i > *decimal) return std::nullopt;
      continue;
    }
    (decimal && i > *decimal ? fraction : whole) += cleaned[i];
  }
  if (whole.empty() && fraction.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto push_digit = [&](char d) {
    // The limit is tested before multiplying, so the value neither overflows nor passes 2^53 - 1.
    // Too large a figure is refused, not cut.
    if (value > (kMaxSafeMinor - (d - '0')) / 10) return false;
    value = value * 10 + (d - '0');
    return true;
  };
  for (const char d : whole) {
    if (!push_digit(d)) return std::nullopt;
  }
  // Appends exactly exponent decimals, with noughts where the text has fewer: "12.5" at 2 goes
  // from 12 to 125 to 1250.
  for (int i = 0; i < exponent; ++i) {
    const char d =
        static_cast<std::size_t>(i) < fraction.size() ? fraction[static_cast<std::size_t>(i)] : '0';
    if (!push_digit(d)) return std::nullopt;
  }
  // Only the first surplus decimal decides the rounding: "12.345" read with a decimal point at 2
  // gives 1234, then 1235. As the sign is applied afterwards, halves round away from zero on both
  // sides.
  if (fraction.size() > static_cast<std::size_t>(exponent) &&
      fraction[static_cast<std::size_t>(exponent)] >= '5') {
    if (value == kMaxSafeMinor) return std::nullopt;
    ++value;
  }
  return negative ? -value : value;
}

namespace {

// What one amount's separators say of the file's decimal mark.
DecimalMark mark_of(std::string_view text) {
  const std::size_t dot = text.rfind('.');
  const std::size_t comma = text.rfind(',');
  // Follows the same reasoning as read_amount, but reports only what the figure proves: "1.250,50"
  // shows a decimal comma, and "1.234.567" shows one too, since its dots part thousands.
  if (dot != std::string_view::npos && comma != std::string_view::npos) {
    return dot > comma ? DecimalMark::Point : DecimalMark::Comma;
  }
  const std::size_t last = dot != std::string_view::npos ? dot : comma;
  if (last == std::string_view::npos) return DecimalMark::Either;
  const char separator = text[last];
  if (text.find(separator) != last) {
    // Several of one mark part thousands.
    return separator == '.' ? DecimalMark::Comma : DecimalMark::Point;
  }
  std::size_t digits = 0;
  while (last + 1 + digits < text.size() && is_digit_byte(text[last + 1 + digits])) ++digits;
  // One mark with three digits after it could be either kind, as in "1,250", so it gives no
  // evidence. Any other count shows a decimal mark.
  if (digits == 3) return DecimalMark::Either;
  return separator == '.' ? DecimalMark::Point : DecimalMark::Comma;
}

}  // namespace

// Looks through the given columns for figures that prove their mark. No proof, or proof of both,
// gives Either, and the search stops once both have been seen because nothing later can change
// that.
DecimalMark decimal_mark_of(const Rows& rows, std::size_t first_row,
                            std::initializer_list<std::optional<std::size_t>> columns) {
  bool point = false;
  bool comma = false;
  for (std::size_t r = first_row; r < rows.size() && !(point && comma); ++r) {
    for (const auto& column : columns) {
      if (!column || *column >= rows[r].size()) continue;
      const std::string_view cell = trim_text(rows[r][*column]);
      // Cells that aren't amounts are passed over, so dots and commas in words don't count.
      if (cell.empty() || !read_amount(cell, 2)) continue;
      const DecimalMark said = mark_of(cell);
      point = point || said == DecimalMark::Point;
      comma = comma || said == DecimalMark::Comma;
    }
  }
  if (point == comma) return DecimalMark::Either;
  return comma ? DecimalMark::Comma : DecimalMark::Point;
}

// Bare digits pass as well, so a year or a reference number also looks like an amount.
bool looks_like_amount(std::string_view text) {
  return read_amount(text, 2).has_value();
}

Result<core::CompiledPattern> compile_text_pattern(std::string_view source, bool insensitive,
                                                   bool whole_text) {
  std::string full;
  if (whole_text) {
    // The group keeps the anchors around the whole pattern. Without it, "a|b" would become "^a|b$"
    // and match any text that starts with a or ends with b.
    full = "^(?:";
    full += source;
    full += ")$";
  } else {
    full = source;
  }
  auto compiled = core::compile_pattern(
      full, kPatternProgramBytes,
      insensitive ? core::PatternCase::Insensitive : core::PatternCase::Sensitive);
  if (!compiled) return std::unexpected(core::invalid_input(kInvalidPattern));
  return std::move(*compiled);
}

// Takes an object with a "source" text and optional "flags". Of the flags, "i" ignores case and
// "u" is accepted without effect; any other is an error, so a pattern is not run with a meaning
// its writer didn't intend.
Result<core::CompiledPattern> compile_json_pattern(const core::Json& pattern, bool whole_text) {
  if (!pattern.is_object()) return std::unexpected(core::invalid_input(kInvalidPattern));
  const auto source = pattern.find("source");
  const auto flags = pattern.find("flags");
  if (source == pattern.end() || !source->is_string()) {
    return std::unexpected(core::invalid_input(kInvalidPattern));
  }
  bool insensitive = false;
  if (flags != pattern.end()) {
    if (!flags->is_string()) return std::unexpected(core::invalid_input(kInvalidPattern));
    for (const char flag : flags->get_ref<const std::string&>()) {
      if (flag == 'i') {
        insensitive = true;
      } else if (flag != 'u') {
        return std::unexpected(core::invalid_input(kInvalidPattern));
      }
    }
  }
  return compile_text_pattern(source->get_ref<const std::string&>(), insensitive, whole_text);
}

Issue make_issue(std::size_t row, std::string message, std::string raw) {
  // The raw text is cut to 500 bytes, so one huge row can't swell the list of issues.
  constexpr std::size_t kMaxRaw = 500;
  if (raw.size() > kMaxRaw) raw.resize(kMaxRaw);
  return Issue{row, std::move(message), std::move(raw)};
}

// Reports breaks in the running balance and fills in the opening and closing balances where they
// can be derived. Entry i of rows and raws belongs to line i; where those lists are shorter, the
// issue gets row 0 or no raw text.
void check_balances(ReaderResult& result, const std::vector<std::size_t>& rows,
                    const std::vector<std::string>& raws) {
  const std::vector<Line>& lines = result.lines;
  // The file's direction is found by counting how many neighbours add up each way. Balances 100
  // then 150 fit oldest first if the second line is +50, and 150 then 100 fit newest first if the
  // first line is +50. A pair lacking a balance counts for neither.
  std::size_t oldest_first = 0;
  std::size_t newest_first = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (!lines[i - 1].balance || !lines[i].balance) continue;
    if (*lines[i - 1].balance + lines[i].amount == *lines[i].balance) ++oldest_first;
    if (*lines[i].balance + lines[i - 1].amount == *lines[i - 1].balance) ++newest_first;
  }
  // A tie is taken as oldest first, which includes a file where no pair adds up.
  const bool descending = newest_first > oldest_first;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (!lines[i - 1].balance || !lines[i].balance) continue;
    const bool adds_up = descending
                             ? *lines[i].balance + lines[i - 1].amount == *lines[i - 1].balance
                             : *lines[i - 1].balance + lines[i].amount == *lines[i].balance;
    if (adds_up) continue;
    // Of the two lines, the later in time is reported, since its amount should have led from the
    // earlier balance to its own. In a newest-first file that is the upper one.
    const std::size_t at = descending ? i - 1 : i;
    const std::size_t row = at < rows.size() ? rows[at] : 0;
    result.issues.push_back(make_issue(row,
                                       "The balance doesn't add up at row " + std::to_string(row) +
                                           ". A transaction may be missing from this file.",
                                       at < raws.size() ? raws[at] : std::string()));
  }
  if (lines.empty()) return;
  const Line& oldest = descending ? lines.back() : lines.front();
  const Line& newest = descending ? lines.front() : lines.back();
  // A closing balance that is already set is kept and compared with the newest line, and a
  // difference is reported under row 0 because it belongs to no single row. Otherwise the newest
  // line's balance is used, and stays empty if that line has none.
  if (result.closing_balance) {
    if (newest.balance && *newest.balance != *result.closing_balance) {
      result.issues.push_back(make_issue(0, std::string(kBalanceBreakAtEnd), std::string()));
    }
  } else {
    result.closing_balance = newest.balance;
  }
  // Balances and amounts are within 2^53 each, so their difference fits.
  if (!result.opening_balance && oldest.balance) {
    // The balance is the one after the line's amount, so taking the amount off gives the balance
    // before it: 150 after +50 means the file opened at 100.
    const std::int64_t opening = *oldest.balance - oldest.amount;
    if (opening >= -kMaxSafeMinor && opening <= kMaxSafeMinor) result.opening_balance = opening;
  }
}

}  // namespace tavoro::importers
