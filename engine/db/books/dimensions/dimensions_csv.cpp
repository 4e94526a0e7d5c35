// Writing and reading the dimensions file.
#include "db/books/dimensions/dimensions_csv.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "core/csv_cell.hpp"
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
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kGuardedStarts = "'=+-@\t\r";

core::Result<std::string> guarded_dimension_cell(std::string_view text) {
  // A leading apostrophe is doubled so that the import, which drops one before
  // a formula start or an apostrophe, gives the text back as it was.
  const std::string cell = text.starts_with('\'') ? "'" + std::string(text) : std::string(text);
  return core::csv_safe_cell(cell, false);
}

// Splits the text into records of cells; see read_dimensions_csv.
class DimensionsCsvReader {
 public:
  core::Result<std::vector<CsvRecord>> read(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      open_ = true;
      if (in_quotes_) {
        if (c != '"') {
          TAVORO_TRY(add_char(c));
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          TAVORO_TRY(add_char('"'));
          ++i;
        } else {
          in_quotes_ = false;
          after_quote_ = true;
        }
      } else if (c == ',') {
        TAVORO_TRY(end_cell());
      } else if (c == '\n' || c == '\r') {
        TAVORO_TRY(end_record());
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else if (after_quote_) {
        return std::unexpected(core::invalid_input(kCsvQuotes));
      } else if (c == '"') {
        if (cell_started_) return std::unexpected(core::invalid_input(kCsvQuotes));
        in_quotes_ = true;
        cell_started_ = true;
      } else {
        cell_started_ = true;
        TAVORO_TRY(add_char(c));
      }
    }
    if (in_quotes_) return std::unexpected(core::invalid_input(kCsvUnclosedQuote));
    if (open_) TAVORO_TRY(end_record());
    return std::move(records_);
  }

 private:
  core::Status add_char(char c) {
    if (cell_.size() >= kMaxDimensionsCsvFieldBytes) {
      return std::unexpected(core::invalid_input(kCsvTooBig));
    }
    cell_ += c;
    return {};
  }

  core::Status end_cell() {
    if (record_.size() >= kMaxDimensionsCsvRowFields) {
      return std::unexpected(core::invalid_input(kCsvTooBig));
    }
    record_.push_back(std::exchange(cell_, {}));
    cell_started_ = false;
    after_quote_ = false;
    return {};
  }

  core::Status end_record() {
    TAVORO_TRY(end_cell());
    open_ = false;
    CsvRecord record = std::exchange(record_, {});
    const bool blank = std::ranges::all_of(record, [](const std::string& c) { return c.empty(); });
    if (blank) return {};
    if (records_.size() >= kMaxDimensionsCsvRows) {
      return std::unexpected(core::invalid_input(kCsvTooBig));
    }
    records_.push_back(std::move(record));
    return {};
  }

  std::vector<CsvRecord> records_;
  CsvRecord record_;
  std::string cell_;
  bool open_ = false;          // something of the current record has been read
  bool cell_started_ = false;  // the current cell has a character or an opening quote
  bool in_quotes_ = false;
  bool after_quote_ = false;  // the current cell's closing quote has been read
};

core::Result<DimensionKind> read_csv_dimension_kind(std::string_view word) {
  for (std::size_t i = 0; i < kDimensionKindWords.size(); ++i) {
    if (kDimensionKindWords[i] == word) return static_cast<DimensionKind>(i);
  }
  return std::unexpected(core::invalid_input(kChooseDimensionKind));
}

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
  if (!id_cell.empty()) {
    const std::string_view id = unguard_csv_cell(id_cell);
    TAVORO_TRY(core::check_identifier(id));
    return std::string(id);
  }
  const SqlValue found = TAVORO_TRY(
      query_scalar(books.connection, "SELECT id FROM dimensions WHERE kind=? AND code=?",
                   {std::string(dimension_kind_word(kind)), std::string(trim_white_space(code))}));
  if (const auto* id = std::get_if<std::string>(&found)) return *id;
  return std::nullopt;
}

core::Result<Dimension> import_dimension_record(BooksContext& books, const CsvRecord& record) {
  if (record.size() != 6) return std::unexpected(core::invalid_input(kSixColumns));
  SaveDimension input;
  input.kind = TAVORO_TRY(read_csv_dimension_kind(record[1]));
  input.code = std::string(unguard_csv_cell(record[2]));
  input.id = TAVORO_TRY(csv_record_dimension_id(books, record[0], input.kind, input.code));
  input.name = std::string(unguard_csv_cell(record[3]));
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
  if (text.size() > kMaxDimensionsCsvBytes) {
    return std::unexpected(core::invalid_input(kFileTooLarge));
  }
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  DimensionsCsvReader reader;
  return reader.read(text);
}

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

std::string_view unguard_csv_cell(std::string_view cell) {
  if (cell.size() >= 2 && cell.front() == '\'' &&
      kGuardedStarts.find(cell[1]) != std::string_view::npos) {
    cell.remove_prefix(1);
  }
  return cell;
}

core::Result<std::vector<Dimension>> import_dimensions_csv(BooksContext& books,
                                                           std::span<const CsvRecord> records) {
  std::vector<Dimension> saved;
  saved.reserve(records.size());
  for (const CsvRecord& record : records) {
    Dimension dimension = TAVORO_TRY(import_dimension_record(books, record));
    saved.push_back(std::move(dimension));
  }
  return saved;
}

}  // namespace tavoro::db
