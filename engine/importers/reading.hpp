// What the readers share: cell texts, dates in the orders statements print them,
// amounts with their signs and separators, patterns handed in as {source, flags},
// and the running-balance check.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pattern.hpp"
#include "importers/importers.hpp"

namespace tavoro::importers {

std::string_view trim_text(std::string_view text);
// A text of ASCII without a letter (a date, an amount): no word or label of a
// row's, all of which have one, can be made of it.
bool ascii_without_letters(std::string_view text);
std::string lower_text(std::string_view text);
// Trimmed, with every run of white space made one space.
std::string squeeze_spaces(std::string_view text);
bool blank_row(const Row& row);
// A column's heading as its words are matched: lower case, white space squeezed,
// and words an export runs together ("RunningBalance") or joins by underscores apart.
std::string header_text(std::string_view raw);
// The non-empty cells of a row joined by spaces.
std::string row_text(const Row& row);
std::vector<std::string_view> split_words(std::string_view text);
std::vector<std::string_view> split_lines(std::string_view text);
bool contains_word(std::string_view lower_haystack, std::string_view word);

// A statement date to "YYYY-MM-DD": ISO (with or without a time), 20260301,
// 01/03/2026, 1-3-26, 01 Mar 2026, 01Mar2025, 01-Mar-26, March 1, 2026. Numeric
// dates follow `order` unless a part above 12 settles it: for a date standing on
// its own, such as a statement's period. A file's rows use read_date_in.
std::optional<std::string> read_date(std::string_view text, DateOrder order);
// The same, numeric day-month dates read in `order` only: a date that does not
// fit it is no date.
std::optional<std::string> read_date_in(std::string_view text, DateOrder order);
// As read_date_in, and a workbook's day serial of five digits saved without its date
// format ("45658"): for a column headed as a date, never an amount's.
std::optional<std::string> read_date_or_day(std::string_view text, DateOrder order);

// The order of a file's day-month dates, settled once from all of them: a first
// part above 12 says day first, a second part above 12 says month first. Rows
// are then read in that one order, so a file never mixes the two.
class DateOrderVote {
 public:
  void add(std::string_view text);
  // What the dates said; with nothing said (or both said), `fallback`.
  DateOrder order(DateOrder fallback) const;
  // Records on the result how the dates were read.
  void note(ReaderResult& result, DateOrder used) const;

 private:
  bool either_ = false;
  bool day_first_ = false;
  bool month_first_ = false;
};

// A word that names the side itself ("Deposit", "Withdrawal", "Receipt", "Payment",
// "Paid in", "In", "Out"): true for money in, in a bank's statement and a cash book
// alike.
std::optional<bool> side_of(std::string_view text);
// A side word, or a debit/credit indicator ("Dr", "Cr", "D", "C", "Debit", "Credit"
// and their Spanish, French, German and Italian words) read the bank's way, whose
// debit is money out: true for money in. A cash book reads the indicator its own
// way round; the side words never turn.
std::optional<bool> direction_of(std::string_view text);
// As direction_of, and a type column's phrase by its one side's word ("ATM
// Withdrawal", "Funds Transfer Out"), a card's "Purchase" money out.
std::optional<bool> side_named(std::string_view text);
// Whether every filled cell of the column from `first_row` on is a side word.
bool sides_named(const Rows& rows, std::size_t first_row, std::optional<std::size_t> column);
// The amount with the sign the indicator gives, when it gives one.
std::int64_t signed_by(std::int64_t amount, std::string_view indicator);

// Which sides a file's indicator column marks. A column that marks one side only
// leaves the other blank, as a card statement prints "CR" beside its credits alone.
struct DirectionMarks {
  bool in = false;
  bool out = false;
  // A card's type column: beside its purchases, a payment is money paid onto it.
  bool purchases = false;
};
DirectionMarks direction_marks(const Rows& rows, std::size_t first_row,
                               std::optional<std::size_t> column);
// As signed_by, and a blank indicator beside a one-sided column is the other side.
std::int64_t signed_by(std::int64_t amount, std::string_view indicator, DirectionMarks marks);
// A spreadsheet's day serial (1900 or 1904 system) to "YYYY-MM-DD".
std::optional<std::string> date_from_serial(double serial, bool from_1904);

// The decimal mark of a file's amounts, settled once from all of them, as the order
// of its dates is: "1.250,50" and "12,5" say the comma, "1,250.50" and "12.50" the
// point; a file that says both, or neither, leaves each amount to itself.
enum class DecimalMark { Either, Point, Comma };

// The mark the cells of `columns` say, from row `first_row` on.
DecimalMark decimal_mark_of(const Rows& rows, std::size_t first_row,
                            std::initializer_list<std::optional<std::size_t>> columns);

// An amount in minor units: "-1,234.56", "1 234,56", "(50.00)", "50.00-", "KES 1,000",
// "1,000.00 Dr", "R-12.5". Digits past the currency's exponent are rounded half away
// from zero. None when it is not an amount (blank included). A comma before three
// digits parts thousands ("1,250"), unless the file's mark is the comma (1.25).
std::optional<std::int64_t> read_amount(std::string_view text, int exponent,
                                        DecimalMark mark = DecimalMark::Either);
bool looks_like_amount(std::string_view text);

// Headings and column names are short; longer texts are never tried against their
// patterns, so a huge line costs no search.
inline constexpr std::size_t kMaxHeadingBytes = 1'000;

// A pattern {source, flags} ("i" for any case); fails with kInvalidPattern.
Result<core::CompiledPattern> compile_json_pattern(const core::Json& pattern, bool whole_text);
Result<core::CompiledPattern> compile_text_pattern(std::string_view source, bool insensitive,
                                                   bool whole_text);

// Adds one issue per break in the running balance. The lines may run oldest
// first or newest first; `rows` gives each line's row number for its issue.
// Balances the file did not print are taken from the running balance: the
// opening one before the oldest line, the closing one after the newest.
void check_balances(ReaderResult& result, const std::vector<std::size_t>& rows,
                    const std::vector<std::string>& raws);

Issue make_issue(std::size_t row, std::string message, std::string raw);

}  // namespace tavoro::importers
