// The requests CSV: each request the caller may see as its input in thirteen
// columns, and that layout read back, every row saved as a save would, all
// rows in one write or none.
#include <nlohmann/json.hpp>

#include "core/csv_rows.hpp"
#include "core/csv_table.hpp"
#include "core/result.hpp"
#include "db/requests/requests_internal.hpp"

namespace tavoro::db {
namespace {

// Writes the request list as CSV text and reads such text back into saved requests. Both
// directions follow this one column list: the export looks each name up in a request's input, and
// the import demands a header equal to it, then builds an object with the same keys from each row.
// That object goes through read_request_input and save_request inside one write transaction, so a
// failing row undoes the rows before it.
constexpr std::array<std::string_view, 13> kColumns{
    "id",       "kind",     "employeeId",         "amount",       "categoryAccountId",
    "neededBy", "returnBy", "branchId",           "departmentId", "projectId",
    "note",     "lines",    "receiptAttachmentId"};
// Zero-based positions in kColumns, to be kept in step with it: row_object picks the cells it
// parses as JSON by index, and the export passes the amount's position to the CSV writer.
constexpr std::size_t kAmountColumn = 3;
constexpr std::size_t kLinesColumn = 11;
constexpr std::size_t kMaxImportBytes = 1'048'576;

// An empty cell becomes null, amount and lines are parsed as JSON, and the other cells stay
// strings, so an id of 123 remains text. An amount of abc fails here, while 12.5 parses and is
// left for read_request_input to refuse.
core::Result<core::Json> row_object(const std::vector<std::string>& cells) {
  if (cells.size() != kColumns.size()) {
    return std::unexpected(core::invalid_input("Check the number of CSV columns"));
  }
  core::Json object = core::Json::object();
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    const std::string& cell = cells[i];
    const std::string key(kColumns[i]);
    if (cell.empty()) {
      object[key] = nullptr;
    } else if (i == kAmountColumn || i == kLinesColumn) {
      core::Json value = core::parse_json(cell);
      if (value.is_discarded()) {
        return std::unexpected(
            core::invalid_input("Use whole minor units for amounts and JSON for lines"));
      }
      object[key] = std::move(value);
    } else {
      object[key] = cell;
    }
  }
  return object;
}

}  // namespace

core::Result<std::string> export_requests_csv(BooksContext& books) {
  std::vector<std::vector<std::string>> rows;
  rows.emplace_back(kColumns.begin(), kColumns.end());
  const core::Json requests = TAVORO_TRY(list_requests(books));
  for (const core::Json& request : requests) {
    const core::Json& input = request["input"];
    std::vector<std::string> cells;
    for (std::string_view column : kColumns) {
      const auto found = input.find(column);
      // Absent and null both become an empty cell, which the import reads back as null.
      if (found == input.end() || found->is_null()) {
        cells.emplace_back();
      } else if (found->is_string()) {
        cells.push_back(found->get<std::string>());
      } else {
        // Numbers and the lines array are written as JSON text, the form row_object parses again.
        cells.push_back(found->dump());
      }
    }
    rows.push_back(std::move(cells));
  }
  constexpr std::array<std::size_t, 1> kNumberColumns{kAmountColumn};
  std::string text = TAVORO_TRY(core::write_csv_rows(rows, kNumberColumns));
  text += "\r\n";
  return text;
}

core::Result<core::Json> import_requests_csv(BooksContext& books, std::string_view text) {
  if (text.size() > kMaxImportBytes) {
    return std::unexpected(core::invalid_input("CSV must be under 1 MB"));
  }
  const core::CsvTable table = TAVORO_TRY(core::parse_csv(text));
  if (table.empty()) return std::unexpected(core::invalid_input("Add a CSV header"));
  // The shared reader has already taken off the apostrophe the export put
  // before a formula-like start, so every cell reads back as it was saved.
  const std::vector<std::string>& header = table.front();
  // The sizes are compared first because std::equal takes its length from the header and would run
  // past kColumns on a longer one.
  const bool exact = header.size() == kColumns.size() &&
                     std::equal(header.begin(), header.end(), kColumns.begin());
  if (!exact) return std::unexpected(core::invalid_input("Use the exported request CSV columns"));
  core::Json saved = core::Json::array();
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    saved = core::Json::array();
    // Row 0 is the header, so a file with nothing else gives an empty array.
    for (std::size_t r = 1; r < table.size(); ++r) {
      const core::Json object = TAVORO_TRY(row_object(table[r]));
      auto input = read_request_input(object);
      if (!input) return std::unexpected(core::invalid_input("Check the request fields and dates"));
      // A row with an id saves over that request; one with an empty id cell makes a new request.
      core::Json request = TAVORO_TRY(save_request(inner, std::move(*input)));
      saved.push_back(std::move(request));
    }
    return {};
  }));
  return saved;
}

}  // namespace tavoro::db
