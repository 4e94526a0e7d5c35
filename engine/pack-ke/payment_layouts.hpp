// The bulk payment files Kenyan banks and M-PESA accept: each layout's columns,
// the map from bank names to the two-digit bank codes, the one way every cell of
// those files (and of the supplier payment details export) is quoted and guarded
// against spreadsheet formulas, and amounts written through the currency's
// exponent. Built in code on every call; nothing here is stored in a book.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"

namespace tavoro::pack_ke {

// Every Kenyan book keeps shillings in cents.
inline constexpr std::uint8_t kKesExponent = 2;

inline constexpr std::string_view kUnverifiedLayoutWarning =
    "Unverified portal columns. Check this layout with your bank before upload.";

struct BulkLayout {
  std::string id;
  std::string name;
  std::vector<std::string> columns;
  // Only the generic layout is confirmed; the others are the banks' portal
  // formats as we understand them.
  bool verified = false;

  bool operator==(const BulkLayout&) const = default;
};

// The nine layouts: equity, kcb, ncba, coop, stanbic, absa, pesalink, generic,
// mpesa.
std::vector<BulkLayout> ke_payment_file_layouts();

// The layout with that id exactly, or absent.
std::optional<BulkLayout> find_payment_file_layout(std::string_view id);

// The most characters (code points) the layout's payment reference holds; an
// unknown layout gets a bank portal's.
std::size_t payment_reference_characters(std::string_view layout_id);

// {id, name, columns, verified}.
core::Json serialize_bulk_layout(const BulkLayout& layout);

// The two-digit code of a bank named loosely ("  Equity Bank " is 68); a name
// the map lacks comes back trimmed, its letters as they were.
std::string ke_bank_codes(std::string_view name);

// One CSV line, no line end: every cell in double quotes with inner quotes
// doubled, and an apostrophe before a cell that a spreadsheet would run: one
// whose first character is a tab or a carriage return, or whose first
// character past white space is "=", "+", "-" or "@".
std::string bulk_csv_line(std::span<const std::string> cells);

// As above, except that a cell at one of `number_columns` (0-based) holding a
// plain decimal number ("-0.05") is left unguarded, so a negative amount stays a
// number when the file is opened.
std::string bulk_csv_line(std::span<const std::string> cells,
                          std::span<const std::size_t> number_columns);

// True when bulk_csv_line puts its apostrophe before this cell.
bool bulk_csv_cell_guarded(std::string_view cell);

// The cell as read back: the guard's apostrophe taken off again.
std::string_view unguard_bulk_csv_cell(std::string_view cell);

// Minor units as a bank file writes them: "-" when negative, the whole units,
// then "." and exactly `exponent` digits (no point at exponent 0); no grouping.
// An amount outside the safe range is INVALID_AMOUNT; an exponent above 9
// INVALID_INPUT.
core::Result<std::string> format_bank_amount(core::Amount amount, std::uint8_t exponent);

}  // namespace tavoro::pack_ke
