// The register CSV: the register as at a date in its 14 columns, and the same
// layout read back as opening assets, so a register can be carried into a book
// that starts later. An import is one write: every row becomes an asset or
// none does.
#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

#include "core/csv_cell.hpp"
#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/assets/asset_rules.hpp"
#include "db/assets/assets.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

// Writes the asset register as CSV text and reads the same layout back as new assets. For an
// export, asset_rows_at supplies the rows at a date and the text cells are guarded so that a
// spreadsheet does not run them as formulas. For an import, the text is split into cells, the
// header must match exactly, and each further row becomes an opening asset through create_asset
// inside one transaction. Both the export and row_input go by column position, so a change to this
// list has to be repeated in both.
constexpr std::array<std::string_view, 14> kRegisterHeaders{"tag",
                                                            "name",
                                                            "class_id",
                                                            "branch",
                                                            "custodian_employee",
                                                            "acquisition_date",
                                                            "cost_minor",
                                                            "residual_minor",
                                                            "accumulated_depreciation_minor",
                                                            "depreciated_to",
                                                            "serial",
                                                            "notes",
                                                            "status",
                                                            "bill_line_reference"};
// Import refuses a larger text before parsing it, and export stops once its own text grows past
// the same size.
constexpr std::size_t kMostCsvBytes = 4'194'304;
constexpr std::size_t kMostCellBytes = 65'536;
// Well above the 14 columns, so a file with one extra column is refused for its header and not for
// this limit.
constexpr std::size_t kMostRowCells = 64;
// The header counts as a row, which leaves room for 9,999 assets in one import.
constexpr std::size_t kMostRows = 10'000;
constexpr std::string_view kCsvLimit = "CSV exceeds the row, column or cell limit";
constexpr std::string_view kCsvQuoting = "Invalid CSV quoting";

using CsvRow = std::vector<std::string>;

// A cell whose apostrophe only guards a formula-like start loses that apostrophe.
std::string finish_cell(std::string cell) {
  // A lone apostrophe stays, as there is nothing after it to guard. '=SUM(A1) becomes =SUM(A1),
  // ''Quoted becomes 'Quoted, and 'tis is left whole.
  if (cell.size() >= 2 && cell[0] == '\'' &&
      std::string_view("'=+-@\t\r").find(cell[1]) != std::string_view::npos) {
    cell.erase(0, 1);
  }
  return cell;
}

// The shared CSV rules: byte-order marks skipped, quoted sections only at the
// start of a cell, LF, CRLF and a lone CR as line ends, limits after every character.
core::Result<std::vector<CsvRow>> parse_register_csv(std::string_view text) {
  if (text.size() > kMostCsvBytes) return refuse_asset(core::kTextTooLong);
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<CsvRow> rows;
  CsvRow row;
  std::string cell;
  bool in_quotes = false;
  // Set from a closing quote until the cell ends. It bars further text in that cell, and it lets a
  // last cell of just two quotes count as a cell although its text is empty.
  bool after_quote = false;
  const auto end_cell = [&] {
    row.push_back(finish_cell(std::move(cell)));
    // The content of a moved-from string is unspecified, so it is cleared before the next cell is
    // collected; the row below is cleared for the same reason.
    cell.clear();
    after_quote = false;
  };
  const auto end_row = [&] {
    end_cell();
    rows.push_back(std::move(row));
    row.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_quotes) {
      // Inside quotes a doubled quote stands for one, and the index steps over the second. Without
      // this test the first of the pair would close the cell.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        in_quotes = false;
        after_quote = true;
      } else {
        cell += c;
      }
    } else if (c == '\n' || c == '\r') {
      // CRLF is taken as one line end; otherwise its LF would add an empty row, which the import
      // refuses.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      end_row();
    } else if (c == '"') {
      // A quote opens a section at the start of a cell only. AST"1 already has text before it and
      // is refused, not kept as a literal quote.
      if (!cell.empty() || after_quote) return refuse_asset(kCsvQuoting);
      in_quotes = true;
    } else if (c == ',') {
      end_cell();
    } else {
      // Only a comma or a line end may follow a closing quote, so "a"b is refused.
      if (after_quote) return refuse_asset(kCsvQuoting);
      cell += c;
    }
    if (cell.size() > kMostCellBytes || row.size() > kMostRowCells || rows.size() > kMostRows) {
      return refuse_asset(kCsvLimit);
    }
  }
  if (in_quotes) return refuse_asset("Unclosed CSV quote");
  // A last line without a line end still counts as a row. When the text does end in one, all three
  // tests are false and no empty row is added.
  if (!cell.empty() || !row.empty() || after_quote) {
    end_row();
    // This row was closed after the loop made its last check, so the limits are tested once more.
    if (rows.back().size() > kMostRowCells || rows.size() > kMostRows) {
      return refuse_asset(kCsvLimit);
    }
  }
  return rows;
}

// The counterpart of finish_cell: 'Quoted goes out as ''Quoted, and reading takes one apostrophe
// off again.
core::Result<std::string> text_cell(std::string_view text) {
  // An apostrophe at the start would be taken for a guard on reading: it gets a second one.
  if (text.starts_with('\'')) return core::csv_safe_cell("'" + std::string(text), false);
  return core::csv_safe_cell(text, false);
}

// The export writes an absent value as an empty cell, so an empty cell reads back as absent.
std::optional<std::string> optional_cell(const std::string& cell) {
  if (cell.empty()) return std::nullopt;
  return cell;
}

core::Result<core::Amount> money_cell(std::string_view cell) {
  std::string_view digits = cell;
  // One leading sign is set aside before the digits are tested, so +5 reads as 5, while 1.5 and
  // --5 are refused.
  if (digits.starts_with('-') || digits.starts_with('+')) digits.remove_prefix(1);
  const bool whole =
      !digits.empty() && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
  if (!whole) return refuse_asset("Use whole minor-unit amounts");
  // Eighteen digits always fit a signed 64-bit integer, whose largest value has nineteen, so
  // from_chars below cannot overflow and its result needs no test. Leading zeros count towards the
  // eighteen.
  if (digits.size() > 18) return std::unexpected(core::unsafe_amount());
  std::int64_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The digits lost their sign above, so it is taken from the whole cell.
  if (cell.starts_with('-')) value = -value;
  return core::safe_amount(value);
}

core::Result<AssetInput> row_input(const CsvRow& row) {
  // The size is compared first, because reading row[12] of a shorter row would be out of bounds. A
  // blank line parses as a row of one empty cell and is refused here as well.
  if (row.size() != kRegisterHeaders.size() || row[12] != "active") {
    return refuse_asset(
        "Import active assets with all register columns; keep disposed assets in the source "
        "history");
  }
  AssetInput in;
  in.tag = optional_cell(row[0]);
  in.name = row[1];
  TAVORO_TRY(core::check_identifier(row[2]));
  in.class_id = row[2];
  in.branch = optional_cell(row[3]);
  in.custodian_employee = optional_cell(row[4]);
  in.acquisition_date = TAVORO_TRY(core::parse_iso_date(row[5]));
  in.cost = TAVORO_TRY(money_cell(row[6]));
  in.residual = TAVORO_TRY(money_cell(row[7]));
  in.opening_depreciation = TAVORO_TRY(money_cell(row[8]));
  // An empty cell leaves the date unset, while a malformed one refuses the row.
  if (!row[9].empty()) in.depreciated_to = TAVORO_TRY(core::parse_iso_date(row[9]));
  in.serial = optional_cell(row[10]);
  in.notes = optional_cell(row[11]);
  in.bill_line_reference = optional_cell(row[13]);
  // Opening assets follow their own rules in create_asset: they cannot link to a bill line, and
  // their depreciation must reach the day before the books start.
  in.opening = true;
  return in;
}

core::Result<core::Json> export_body(BooksContext& books, std::string_view,
                                     std::span<const core::Json> args) {
  const AssetFilter filter = TAVORO_TRY(read_asset_filter(argument_at(args, 0)));
  const std::string text = TAVORO_TRY(asset_register_csv(books, filter));
  return core::Json(text);
}

core::Result<core::Json> import_body(BooksContext& books, std::string_view,
                                     std::span<const core::Json> args) {
  const std::string text = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  const std::vector<Asset> assets = TAVORO_TRY(import_asset_register_csv(books, text));
  core::Json out = core::Json::array();
  for (const Asset& asset : assets) out.push_back(asset_json(asset));
  return out;
}

}  // namespace

core::Result<std::string> asset_register_csv(BooksContext& books, const AssetFilter& filter) {
  const std::vector<AssetRow> rows = TAVORO_TRY(asset_rows_at(books, filter));
  std::string out;
  const auto append_row = [&](std::span<const std::string> cells) -> core::Status {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) out += ',';
      out += cells[i];
    }
    out += "\r\n";
    // Testing after each row ends an oversized export early instead of building the whole text
    // first.
    if (out.size() > kMostCsvBytes) return refuse_asset(core::kTextTooLong);
    return {};
  };
  std::vector<std::string> header(kRegisterHeaders.begin(), kRegisterHeaders.end());
  TAVORO_TRY(append_row(header));
  for (const AssetRow& row : rows) {
    const AssetInput& in = row.asset.input;
    // The order has to follow kRegisterHeaders. Branch, cost, accumulated depreciation and status
    // are the row's values for the date asked for, the rest comes from the asset itself, and the
    // depreciated_to column takes the filter's date.
    const std::string texts[] = {row.asset.tag,
                                 in.name,
                                 in.class_id,
                                 row.branch.value_or(""),
                                 in.custodian_employee.value_or(""),
                                 in.acquisition_date,
                                 std::to_string(row.cost),
                                 std::to_string(row.asset.residual),
                                 std::to_string(row.accumulated_depreciation),
                                 filter.as_at,
                                 in.serial.value_or(""),
                                 in.notes.value_or(""),
                                 std::string(core::enum_word(kAssetStatusWords, row.status)),
                                 in.bill_line_reference.value_or("")};
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      // The three amounts are plain numbers; every other cell is text.
      const bool amount = i >= 6 && i <= 8;
      if (amount) {
        cells.push_back(texts[i]);
      } else {
        std::string cell = TAVORO_TRY(text_cell(texts[i]));
        cells.push_back(std::move(cell));
      }
    }
    TAVORO_TRY(append_row(cells));
  }
  return out;
}

core::Result<std::vector<Asset>> import_asset_register_csv(BooksContext& books,
                                                           std::string_view text) {
  const std::vector<CsvRow> rows = TAVORO_TRY(parse_register_csv(text));
  // Names, order, case and number of columns must all match. A text without rows fails here too,
  // before a transaction is opened.
  const bool header_fits = !rows.empty() && std::ranges::equal(rows.front(), kRegisterHeaders);
  if (!header_fits) return refuse_asset("Use the exported asset register CSV headers");
  std::vector<Asset> created;
  // If the third asset is refused, the error leaves this lambda and the two created before it are
  // undone. The partly filled list is then never returned.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // Starts past the header, so a file with just the header gives an empty list and no error.
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const AssetInput input = TAVORO_TRY(row_input(rows[i]));
      Asset asset = TAVORO_TRY(create_asset(inner, input));
      created.push_back(std::move(asset));
    }
    return {};
  }));
  return created;
}

BindingTable asset_csv_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"assetExportCsv", export_body},
      {"assetImportCsv", import_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
