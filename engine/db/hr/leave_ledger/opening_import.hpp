// Opening leave balances read from CSV: one opening per row, each row written
// or refused on its own, so a file can be fixed and sent again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/csv_table.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr_links/leave_settings.hpp"

namespace tavoro::db {

// The argument of the HR CSV imports.
struct HrCsvInput {
  std::string text{};
  std::optional<std::string> as_at{};  // the rows' default as-at date
  std::optional<std::string> override_note{};
};

core::Result<HrCsvInput> read_hr_csv_input(const core::Json& argument);

struct HrImportError {
  std::uint32_t row = 0;  // the CSV line, the header being line 1
  std::string code{};
  std::string text{};

  bool operator==(const HrImportError&) const = default;
};

struct HrImportResult {
  std::uint32_t imported = 0;
  std::vector<HrImportError> errors{};
};

// {imported, errors: [{row, code, text}]}.
core::Json hr_import_result_json(const HrImportResult& result);

// Positions of the columns in the header row.
struct OpeningColumns {
  std::size_t employee = 0;
  std::size_t type = 0;
  std::size_t days = 0;
  std::optional<std::size_t> as_at{};
};

// Runs inside the caller's write; `rows` holds the data rows after the header.
core::Result<HrImportResult> import_leave_openings(BooksContext& books, const core::CsvTable& rows,
                                                   const OpeningColumns& columns,
                                                   const std::string& default_as_at,
                                                   const LeaveSettings& settings,
                                                   const std::optional<std::string>& override_note);

// The importOpeningLeaveCsv body after its argument is read: hr.edit, the CSV
// read and its columns found, then the import in one write transaction.
core::Result<HrImportResult> import_opening_leave_csv(BooksContext& books, const HrCsvInput& input);

}  // namespace tavoro::db
