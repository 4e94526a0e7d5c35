// How the capture reads the texts of a photographed bill: the cleaning every
// text gets, the keys PINs and invoice numbers are compared by, money texts
// with their currency words and thousands commas, and the reconciling of one
// field from two independent readings. None of it reads the book; a text
// that makes no sense becomes a reason on its field, never a failure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/ai/bill_capture_records.hpp"

namespace tavoro::db {

inline constexpr std::size_t kReadingTextChars = 200;
// Money a reading may state: below a million million units.
inline constexpr core::Amount kReadableAmountLimit = 100'000'000'000'000;

inline constexpr std::string_view kNotReadable = "Not readable.";
inline constexpr std::string_view kOnlyOneReading = "Only one reading found this.";
inline constexpr std::string_view kReadingsDiffer = "The two readings differ.";
inline constexpr std::string_view kNotAKraPin =
    "This is not a KRA PIN (a letter, nine digits and a letter).";
inline constexpr std::string_view kEtimsInvalidAmount =
    "The eTIMS lookup returned an invalid amount.";

// White space collapsed to single spaces and trimmed, cut to its first 200
// characters; none when nothing is left.
std::optional<std::string> clean_reading_text(const std::optional<std::string>& text);

// The ASCII letters and digits alone, in order, letters upper-cased.
std::string pin_key(std::string_view text);

// A letter P or A, nine digits and an upper-case letter, nothing else.
bool is_kra_pin(std::string_view pin);

// The cleaned text without its spaces, ASCII letters upper-cased.
std::optional<std::string> invoice_key(const std::optional<std::string>& text);

// Minor units of a money text: a currency prefix (letters, full stops, white
// space) skipped, commas dropped, then a decimal of 1 to 13 digits and at most
// 2 decimals from 0 to below a million million units; none otherwise.
std::optional<core::Amount> read_amount_text(std::string_view text);

// Units, a full stop and exactly two digits: 123450 is "1234.50".
std::string format_minor_text(core::Amount amount);

// INVALID_INPUT "The eTIMS lookup returned an invalid amount." for a text
// read_amount_text cannot read.
core::Result<core::Amount> read_etims_amount(std::string_view text);

// One field from the two readings' texts in their normal form (none when a
// reading gave nothing): missing, one_pass, agreed (by `same`) or disagreed,
// the first reading's value winning.
using SameReading = bool (*)(std::string_view first, std::string_view second);
bool same_bytes(std::string_view first, std::string_view second);
bool same_ignoring_ascii_case(std::string_view first, std::string_view second);
AiBillField reconcile_reading_field(const std::optional<std::string>& first,
                                    const std::optional<std::string>& second, SameReading same);

// The reason added once; a field with a reason is flagged.
void add_field_reason(AiBillField& field, std::string_view reason);

struct ReconciledAmount {
  AiBillField field;
  std::optional<core::Amount> amount;  // of the chosen value
};

// A money field: each text cleaned, read and written in its normal form before
// the two are compared, so "KES 1,234.5" and "1234.50" agree.
ReconciledAmount reconcile_amount_field(const std::optional<std::string>& first,
                                        const std::optional<std::string>& second);

// The one reason a read date may carry against today (YYYY-MM-DD): not a
// year-month-day date (month and day of one or two digits), later than
// tomorrow, or earlier than 365 days ago.
std::optional<std::string_view> bill_date_reason(std::string_view date, std::string_view today);

}  // namespace tavoro::db
