// Writing and reading the dimensions file.
#include "db/books/dimensions/dimensions_csv.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "core/csv_cell.hpp"
#include "core/csv_table.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/input_records.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/books/dimensions/save_dimension.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kFileTooLarge = "The file must be under 1 MB";
constexpr std::string_view kCsvQuotes = "Check CSV quotes and separators";
constexpr std::string_view kCsvUnclosedQuote = "CSV has an unclosed quoted field";
constexpr std::string_view kCsvTooBig = "The file is too big. Split it into smaller files";
constexpr std::string_view kUseTemplateHeaders = "Use the template headers";
constexpr std::string_view kSixColumns = "Each row needs six columns";
constexpr std::string_view kChooseDimensionKind = "Choose branch, department or project";
constexpr std::string_view kCsvFlagWords = "Use true or false for archived and isDefault";

// The apostrophe is doubled before the formula guard is applied. So =SUM(A1) is written as
// '=SUM(A1), and '=x as ''=x; the import drops one apostrophe from each and gets the first text
// back.
core::Result<std::string> guarded_dimension_cell(std::string_view text) {
  // A leading apostrophe is doubled so that the import, which drops one before
  // a formula start or an apostrophe, gives the text back as it was.
  const std::string cell = text.starts_with('\'') ? "'" + std::string(text) : std::string(text);
  // Numbers get no exemption from the guard: -5 is written as '-5.
  return core::csv_safe_cell(cell, false);
}

// The match is exact, so "Branch" is refused. The index of the word becomes the enumerator, as in
// dimension_kind_word, but an unknown word is the user's input error here and not a storage error.
core::Result<DimensionKind> read_csv_dimension_kind(std::string_view word) {
  for (std::size_t i = 0; i < kDimensionKindWords.size(); ++i) {
    if (kDimensionKindWords[i] == word) return static_cast<DimensionKind>(i);
  }
  return std::unexpected(core::invalid_input(kChooseDimensionKind));
}

// An empty cell is refused and not taken as false, since the flag it gives overwrites the stored
// one.
core::Result<bool> read_csv_dimension_flag(std::string_view cell) {
  if (cell == "true" || cell == "1") return true;
  if (cell == "false" || cell == "0") return false;
  return std::unexpected(core::invalid_input(kCsvFlagWords));
}

// The id a record saves under: its own, else the dimension of its kind and
// code, else none (a new dimension).
core::Result<std::optional<std::string>> csv_record_dimension_id(BooksContext& books,
                                                                 std::string_view id_cell,
                                                                 DimensionKind kind,
                                                                 std::string_view code) {
  // A given id wins over the code. If the code belongs to another dimension of that kind, the save
  // refuses the record; it doesn't switch to that dimension.
  if (!id_cell.empty()) {
    const std::string_view id = id_cell;
    TAVORO_TRY(core::check_identifier(id));
    return std::string(id);
  }
  // Codes are stored trimmed, so the cell is trimmed before the search: " HQ " finds the branch
  // saved as HQ.
  const SqlValue found = TAVORO_TRY(
      query_scalar(books.connection, "SELECT id FROM dimensions WHERE kind=? AND code=?",
                   {std::string(dimension_kind_word(kind)), std::string(trim_white_space(code))}));
  // With no matching row the scalar holds no text, and the save then makes a new id.
  if (const auto* id = std::get_if<std::string>(&found)) return *id;
  return std::nullopt;
}

core::Result<Dimension> import_dimension_record(BooksContext& books, const CsvRecord& record) {
  // The cells are read by position below, so the count must be checked first.
  if (record.size() != 6) return std::unexpected(core::invalid_input(kSixColumns));
  SaveDimension input;
  // The kind is read before the id because the search by code needs it.
  input.kind = TAVORO_TRY(read_csv_dimension_kind(record[1]));
  input.code = record[2];
  input.id = TAVORO_TRY(csv_record_dimension_id(books, record[0], input.kind, input.code));
  input.name = record[3];
  // Both flags are set from the file for every record. A save that leaves them out keeps the
  // stored values, but an import never does.
  input.archived = TAVORO_TRY(read_csv_dimension_flag(record[4]));
  input.is_default = TAVORO_TRY(read_csv_dimension_flag(record[5]));
  // An id the book lacks needs no row of its own first: the save creates the
  // dimension under the id it is given.
  return save_dimension(books, input);
}

}  // namespace

core::Result<std::string> write_dimensions_csv(std::span<const Dimension> dimensions) {
  std::string text(kDimensionsCsvHeader);
  text += "\r\n";
  for (const Dimension& dimension : dimensions) {
    // The cells are views into the dimension and the fixed words, and stay valid for this pass of
    // the loop. Their order must match kDimensionsCsvHeader and the positions
    // import_dimension_record reads.
    const std::array<std::string_view, 6> cells{dimension.id,
                                                dimension_kind_word(dimension.kind),
                                                dimension.code,
                                                dimension.name,
                                                dimension.archived ? "true" : "false",
                                                dimension.is_default ? "true" : "false"};
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) text += ',';
      const std::string cell = TAVORO_TRY(guarded_dimension_cell(cells[i]));
      text += cell;
    }
    text += "\r\n";
  }
  return text;
}

core::Result<std::vector<CsvRecord>> read_dimensions_csv(std::string_view text) {
  // The limit counts bytes and is checked before any parsing: 1'048'576 bytes pass and one more is
  // refused.
  if (text.size() > kMaxDimensionsCsvBytes) {
    return std::unexpected(core::invalid_input(kFileTooLarge));
  }
  auto table = core::parse_csv(text);
  if (!table) {
    // The shared reader's failures in this file's own words.
    const std::string_view message = table.error().message;
    // The reader's failures are told apart by their message text, so these comparisons depend on
    // the shared constants.
    if (message == core::kUnclosedCsvQuote) {
      return std::unexpected(core::invalid_input(kCsvUnclosedQuote));
    }
    if (message == core::kInvalidCsvQuoting)
      return std::unexpected(core::invalid_input(kCsvQuotes));
    // Whatever is neither of the two quoting failures is reported as too big, such as a cell of
    // 65'537 bytes.
    return std::unexpected(core::invalid_input(kCsvTooBig));
  }
  // A record of nothing but commas goes as well as an empty line, while a cell holding one space
  // keeps its record. As this runs before the header check, blank lines above the header do no
  // harm.
  std::erase_if(*table, [](const CsvRecord& record) {
    return std::ranges::all_of(record, [](const std::string& cell) { return cell.empty(); });
  });
  return std::move(*table);
}

// The comparison is made on parsed cells, so a header whose names are quoted in the file still
// passes, while other letter case or an added space doesn't.
core::Status check_dimensions_csv_header(std::span<const CsvRecord> records) {
  std::string joined;
  if (!records.empty()) {
    const CsvRecord& header = records.front();
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (i > 0) joined += ',';
      joined += header[i];
    }
  }
  if (records.empty() || joined != kDimensionsCsvHeader) {
    return std::unexpected(core::invalid_input(kUseTemplateHeaders));
  }
  return {};
}

core::Result<std::vector<Dimension>> import_dimensions_csv(BooksContext& books,
                                                           std::span<const CsvRecord> records) {
  std::vector<Dimension> saved;
  saved.reserve(records.size());
  // Later records see what earlier ones wrote: two records with an empty id and the same kind and
  // code save one dimension, the second updating the first. On an error the records already saved
  // are left for the caller's transaction to undo.
  for (const CsvRecord& record : records) {
    Dimension dimension = TAVORO_TRY(import_dimension_record(books, record));
    saved.push_back(std::move(dimension));
  }
  return saved;
}

}  // namespace tavoro::db
