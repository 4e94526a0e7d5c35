/*
 * Holds the payment file layouts and bank codes as constant tables, and writes the cells and
 * amounts that go into such files. Layout lookups scan the table and build fresh strings for the
 * caller, so no state is shared between calls. On the writing side, `format_bank_amount` turns
 * minor units into text and `bulk_csv_line` quotes and guards it with its neighbours.
 * `bulk_csv_cell_guarded` holds the guard rule for both the writer and `unguard_bulk_csv_cell`;
 * the two must go on sharing it, or a cell will not read back as it was written.
 */
#include "pack-ke/payment_layouts.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "core/csv_cell.hpp"
#include "core/money_text.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"

namespace tavoro::pack_ke {
namespace {

// Columns are one comma-joined text so that the whole table can be a compile-time constant;
// `split_layout_columns` takes it apart on request.
struct LayoutRow {
  std::string_view id;
  std::string_view name;
  std::string_view columns;
  std::size_t reference_characters;
};

// A portal's payment reference is kept to the 35 characters of a transfer's
// narrative line, the most a bank passes on to the payee's statement; the generic
// file, read by people, keeps a longer one.
constexpr std::size_t kPortalReference = 35;

// Table order is the order callers get. Column lists must have no spaces after the commas, since
// the split does not trim. The array size has to follow the rows: a size too large would leave a
// blank layout at the end.
constexpr std::array<LayoutRow, 9> kLayoutRows = {{
    {"equity", "Equity", "account,accountName,bank,branch,amount,reference,date", kPortalReference},
    {"kcb", "KCB", "bank,branch,account,accountName,amount,reference,date", kPortalReference},
    {"ncba", "NCBA", "date,accountName,account,bank,branch,amount,reference", kPortalReference},
    {"coop", "Co-operative Bank", "account,accountName,amount,bank,branch,reference,date",
     kPortalReference},
    {"stanbic", "Stanbic", "date,bank,branch,account,accountName,amount,reference",
     kPortalReference},
    {"absa", "Absa", "reference,accountName,bank,branch,account,amount,date", kPortalReference},
    {"pesalink", "PesaLink", "bank,account,accountName,amount,reference,date,branch",
     kPortalReference},
    {"generic", "Generic CSV",
     "date,method,accountName,bank,branch,account,paybill,till,accountReference,amount,reference",
     140},
    {"mpesa", "M-PESA paybill / till",
     "method,paybill,till,accountReference,accountName,amount,reference,date", kPortalReference},
}};

struct BankCodeRow {
  std::string_view name;
  std::string_view code;
};

// Names must be in lower case, because `ke_bank_codes` lowers its input before comparing and would
// never match a capital here. Codes are text to keep the leading zero of "01".
constexpr std::array<BankCodeRow, 13> kBankCodeRows = {{
    {"equity", "68"},
    {"equity bank", "68"},
    {"kcb", "01"},
    {"kcb bank", "01"},
    {"ncba", "07"},
    {"ncba bank", "07"},
    {"coop", "11"},
    {"co-op", "11"},
    {"co-operative bank", "11"},
    {"stanbic", "31"},
    {"stanbic bank", "31"},
    {"absa", "03"},
    {"absa bank", "03"},
}};

std::vector<std::string> split_layout_columns(std::string_view text) {
  std::vector<std::string> columns;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // After the last comma `comma` is npos, and `substr` cuts the oversized length back to the end
    // of the text. For "a,b" this gives "a" from 0 and then "b" from 2. Empty text yields one
    // empty column.
    columns.emplace_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return columns;
    start = comma + 1;
  }
}

bool is_formula_lead(char c) {
  return c == '=' || c == '+' || c == '-' || c == '@';
}

// Byte offset of the first character past Unicode white space.
std::size_t past_white_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Steps by whole code points, as a no-break space takes two bytes in UTF-8 and a byte test
    // would miss it.
    const core::DecodedChar decoded = core::decode_utf8(text, pos);
    if (!core::is_unicode_white_space(decoded.code_point)) break;
    pos += decoded.length_bytes;
  }
  // For text that is blank throughout this is `text.size()`, so a caller must compare it with the
  // size before indexing.
  return pos;
}

// ASCII white space only, as the bank names are typed.
std::string_view trim_ascii(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(kBlank);
  // Blank input has to leave here: `substr` throws when its start is npos.
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlank);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<BulkLayout> ke_payment_file_layouts() {
  std::vector<BulkLayout> layouts;
  layouts.reserve(kLayoutRows.size());
  for (const LayoutRow& row : kLayoutRows) {
    // The verified flag comes from the id and not from a table column, so renaming the generic
    // layout's id would clear it.
    layouts.push_back(BulkLayout{.id = std::string(row.id),
                                 .name = std::string(row.name),
                                 .columns = split_layout_columns(row.columns),
                                 .verified = row.id == "generic"});
  }
  return layouts;
}

std::optional<BulkLayout> find_payment_file_layout(std::string_view id) {
  // The loop keeps the temporary list alive until it ends, and the list is dropped on return, so
  // the match can be moved out instead of copied.
  for (BulkLayout& layout : ke_payment_file_layouts()) {
    if (layout.id == id) return std::move(layout);
  }
  return std::nullopt;
}

std::size_t payment_reference_characters(std::string_view layout_id) {
  // Reads the table directly, which avoids building all the layouts for one number.
  for (const LayoutRow& row : kLayoutRows) {
    if (row.id == layout_id) return row.reference_characters;
  }
  return kPortalReference;
}

core::Json serialize_bulk_layout(const BulkLayout& layout) {
  core::Json out = core::Json::object();
  // Keys are added in the order the serialized text shows them, and a test compares that text
  // exactly.
  out["id"] = layout.id;
  out["name"] = layout.name;
  out["columns"] = layout.columns;
  out["verified"] = layout.verified;
  return out;
}

std::string ke_bank_codes(std::string_view name) {
  const std::string_view trimmed = trim_ascii(name);
  std::string lowered(trimmed);
  for (char& c : lowered) {
    // Folds ASCII letters by hand, so the result does not depend on the locale and the bytes of
    // other characters stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const BankCodeRow& row : kBankCodeRows) {
    if (row.name == lowered) return std::string(row.code);
  }
  // Returns the trimmed original, not the lowered copy. Inner spaces are not collapsed either, so
  // a known name with a doubled space inside is treated as unknown.
  return std::string(trimmed);
}

bool bulk_csv_cell_guarded(std::string_view cell) {
  // The reader takes one apostrophe off a cell whose rest is guarded, so
  // apostrophes of the cell's own before such a rest need the guard too.
  const std::size_t own_apostrophes = cell.find_first_not_of('\'');
  // Covers the empty cell as well as one made of apostrophes alone; past this point the rest is
  // not empty and `front()` is valid.
  if (own_apostrophes == std::string_view::npos) return false;
  cell.remove_prefix(own_apostrophes);
  // Must come before the white space is skipped. For a tab followed by x the skip would land on x
  // and find no formula sign.
  if (cell.front() == '\t' || cell.front() == '\r') return true;
  const std::size_t lead = past_white_space(cell);
  // Traced for ''-5: two apostrophes are dropped, the rest opens with a minus sign, and the cell
  // is guarded. The size check handles a rest of blanks.
  return lead < cell.size() && is_formula_lead(cell[lead]);
}

std::string_view unguard_bulk_csv_cell(std::string_view cell) {
  // The apostrophe goes only if the writer would have put it there: ''=x becomes '=x, while 'abc
  // stays. The result is a view into the caller's text and lives no longer than that text.
  if (!cell.empty() && cell.front() == '\'' && bulk_csv_cell_guarded(cell.substr(1))) {
    return cell.substr(1);
  }
  return cell;
}

std::string bulk_csv_line(std::span<const std::string> cells) {
  return bulk_csv_line(cells, {});
}

std::string bulk_csv_line(std::span<const std::string> cells,
                          std::span<const std::size_t> number_columns) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += ',';
    line += '"';
    // Both tests are needed: the position says a number is expected, and the content check keeps a
    // formula in that column from passing as one.
    const bool number_passes = std::ranges::find(number_columns, i) != number_columns.end() &&
                               core::is_plain_csv_number(cells[i]);
    // The guard goes after the opening quote, so it is part of the cell's text.
    if (!number_passes && bulk_csv_cell_guarded(cells[i])) line += '\'';
    for (const char c : cells[i]) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line;
}

core::Result<std::string> format_bank_amount(core::Amount amount, std::uint8_t exponent) {
  // Checked first because it bounds the loop below: the scale reaches 10^9 at most, and cannot
  // overflow.
  if (exponent > core::kMaxCurrencyExponent) {
    return std::unexpected(core::invalid_input("Currency exponent must be at most 9"));
  }
  // The range check must precede the negation below, since the lowest 64-bit value has no positive
  // counterpart.
  const core::Amount checked = TAVORO_TRY(core::safe_amount(amount));
  std::uint64_t scale = 1;
  for (std::uint8_t i = 0; i < exponent; ++i) scale *= 10;
  const std::uint64_t magnitude =
      checked < 0 ? static_cast<std::uint64_t>(-checked) : static_cast<std::uint64_t>(checked);
  // The sign is written separately because the whole part may be zero: -5 at exponent 2 has 0
  // units, and -0 would lose its minus.
  std::string out = checked < 0 ? "-" : "";
  out += std::to_string(magnitude / scale);
  if (exponent > 0) {
    const std::string fraction = std::to_string(magnitude % scale);
    out += '.';
    // Restores the zeros the remainder drops: 5 at exponent 3 leaves "5", gains two zeros and
    // reads 0.005. The remainder is below the scale, so its text is never longer than the exponent
    // and the subtraction cannot wrap.
    out.append(exponent - fraction.size(), '0');
    out += fraction;
  }
  return out;
}

}  // namespace tavoro::pack_ke
