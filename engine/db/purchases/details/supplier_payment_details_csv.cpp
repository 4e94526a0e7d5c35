// The CSV of every supplier's payment details. The reader is this file's own:
// its limits are sized for a phone, a cell in quotes may hold commas and line
// breaks, every cell is trimmed, and the apostrophe the export puts before
// formula-like text comes off again so a round trip stores the same records.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "core/unicode_text.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/purchases/details/supplier_payment_details.hpp"
#include "pack-ke/payment_layouts.hpp"

namespace tavoro::db {
namespace {

// Checked on the raw text, byte-order mark included, before any parsing.
constexpr std::size_t kMostDetailsCsvBytes = 1'048'576;
constexpr std::size_t kMostDetailsCsvLines = 50'000;
constexpr std::size_t kMostDetailsCsvLineBytes = 65'536;
constexpr std::size_t kMostDetailsCsvRowCells = 64;
// Equal to the line limit but not implied by it: a quoted cell may run over many lines, each of
// them short enough.
constexpr std::size_t kMostDetailsCsvCellBytes = 65'536;
// Counts rows that hold something; blank rows are dropped before this limit and the cell limit are
// applied.
constexpr std::size_t kMostDetailsCsvRows = 50'000;
constexpr std::size_t kMostDetailsCsvCells = 1'000'000;
// The header and 10,000 suppliers.
constexpr std::size_t kMostDetailsImportRows = 10'001;

constexpr std::string_view kDetailsCsvTooLong = "Import a CSV of at most 1 MiB";
constexpr std::string_view kDetailsCsvTooLarge =
    "This file is too large to read on this phone. Export a shorter period and try again.";
constexpr std::string_view kDetailsCsvTooManySuppliers = "Import at most 10,000 suppliers";
constexpr std::string_view kDetailsCsvHeadings = "Use the supplier payment details export headings";
constexpr std::string_view kDetailsCsvNineColumns = "Each supplier row must have nine columns";
constexpr std::string_view kDetailsCsvSupplierTwice = "Import each supplier once";
constexpr std::string_view kDetailsCsvUnknownMethod = "Choose a supported payment method";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

using DetailsCsvRow = std::vector<std::string>;

core::EngineError details_csv_too_large() {
  return core::invalid_input(kDetailsCsvTooLarge);
}

// Lines as the limits count them: up to each line feed, the last one only when
// something follows it.
core::Status check_details_csv_lines(std::string_view text) {
  // "a\nb" and "a\nb\n" are both two lines. Quotes mean nothing at this stage, so a line feed
  // inside a quoted cell counts as well.
  std::size_t lines = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::size_t length = end - start;
    // The carriage return of a CR LF pair is not part of the line's length; the length test keeps
    // `end - 1` inside the line.
    if (length > 0 && text[end - 1] == '\r') --length;
    if (length > kMostDetailsCsvLineBytes || ++lines > kMostDetailsCsvLines) {
      return std::unexpected(details_csv_too_large());
    }
    start = end + 1;
  }
  return {};
}

// Builds rows one byte at a time: bytes gather in the cell, a comma moves the cell into the row,
// and a line break moves the row into the result. One object reads one text, because `read` moves
// the collected rows out.
class DetailsCsvReader {
 public:
  core::Result<std::vector<DetailsCsvRow>> read(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      const char c = text[pos];
      // A quote opens a quoted run only as the very first byte of a cell. In O"Neil it is ordinary
      // text, and after a closing quote the started flag stops another run from opening.
      if (cell_.empty() && !cell_started_ && c == '"') {
        cell_started_ = true;
        pos = TAVORO_TRY(read_quoted(text, pos + 1));
      } else if (c == ',') {
        TAVORO_TRY(end_cell());
        ++pos;
      } else if (c == '\n' || c == '\r') {
        TAVORO_TRY(end_row());
        // CR LF is one line break, and a lone CR or LF is one too. "\r\r\n" therefore ends two
        // rows, the second of them blank and dropped.
        pos += (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? std::size_t{2}
                                                                             : std::size_t{1};
      } else {
        cell_started_ = true;
        TAVORO_TRY(append(c));
        ++pos;
      }
    }
    // Ends a last row that has no line break. After a final line break nothing is pending, so no
    // extra row is made.
    if (cell_started_ || !row_.empty()) TAVORO_TRY(end_row());
    return std::move(rows_);
  }

 private:
  // Reads a quoted run from just past its opening quote; the position after
  // its closing quote (or the end of the text).
  core::Result<std::size_t> read_quoted(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
      const char c = text[pos];
      if (c == '"') {
        // A doubled quote stands for one: "Moi ""Avenue""" reads as Moi "Avenue".
        if (pos + 1 < text.size() && text[pos + 1] == '"') {
          TAVORO_TRY(append('"'));
          pos += 2;
          continue;
        }
        return pos + 1;
      }
      TAVORO_TRY(append(c));
      ++pos;
    }
    return pos;
  }

  core::Status append(char c) {
    // Tested before the byte is added, so a cell may reach 65,536 bytes and the next one is
    // refused. Blanks count, since trimming comes later.
    if (cell_.size() >= kMostDetailsCsvCellBytes) return std::unexpected(details_csv_too_large());
    cell_ += c;
    return {};
  }

  core::Status end_cell() {
    if (row_.size() >= kMostDetailsCsvRowCells) return std::unexpected(details_csv_too_large());
    row_.emplace_back(core::trim_ascii_blanks(cell_));
    cell_.clear();
    cell_started_ = false;
    return {};
  }

  core::Status end_row() {
    // The last cell has no comma to end it. An empty line thus becomes a row of one empty cell,
    // which the blank test below drops.
    TAVORO_TRY(end_cell());
    const bool blank = std::ranges::all_of(row_, [](const std::string& c) { return c.empty(); });
    if (!blank) {
      cells_ += row_.size();
      if (rows_.size() >= kMostDetailsCsvRows || cells_ > kMostDetailsCsvCells) {
        return std::unexpected(details_csv_too_large());
      }
      // Runs on trimmed cells, so a guard apostrophe is the first character when it is looked for:
      // '=HYPERLINK("x") becomes =HYPERLINK("x").
      for (std::string& cell : row_) cell = std::string(pack_ke::unguard_bulk_csv_cell(cell));
      rows_.push_back(std::move(row_));
    }
    // Needed after the move too, which leaves the row in an unspecified state.
    row_.clear();
    return {};
  }

  std::vector<DetailsCsvRow> rows_;
  DetailsCsvRow row_;
  std::string cell_;
  // Tells a cell not yet begun from one begun but empty, as after "", so that a file ending in
  // such a cell still ends its row.
  bool cell_started_ = false;
  std::size_t cells_ = 0;
};

core::Result<std::vector<DetailsCsvRow>> read_details_csv(std::string_view text) {
  if (text.size() > kMostDetailsCsvBytes) {
    return std::unexpected(core::invalid_input(kDetailsCsvTooLong));
  }
  // Left in place, the mark would become part of the first heading and the header would not match.
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  // Runs before the reader, so a text with too many or too long lines is refused before any row is
  // built.
  TAVORO_TRY(check_details_csv_lines(text));
  DetailsCsvReader reader;
  return reader.read(text);
}

bool is_details_header(const DetailsCsvRow& row) {
  // All nine headings, in order and with exact case: "ContactId" does not match. Quoted and bare
  // headings compare alike, since the reader has already removed the quotes.
  return std::ranges::equal(row, kSupplierPaymentDetailsKeys);
}

core::Result<SupplierPaymentDetails> details_from_csv_row(const DetailsCsvRow& row,
                                                          std::unordered_set<std::string>& seen) {
  // The width comes first because every index below relies on it.
  if (row.size() != kSupplierPaymentDetailsKeys.size()) {
    return std::unexpected(core::invalid_input(kDetailsCsvNineColumns));
  }
  TAVORO_TRY(core::check_identifier(row[0]));
  // `seen` lives across the rows of one import. Without it a second row for the same supplier
  // would silently replace the first.
  if (!seen.insert(row[0]).second) {
    return std::unexpected(core::invalid_input(kDetailsCsvSupplierTwice));
  }
  const std::optional<pack_ke::PaymentMethod> method = pack_ke::parse_payment_method(row[1]);
  if (!method) return std::unexpected(core::invalid_input(kDetailsCsvUnknownMethod));
  SupplierPaymentDetails details;
  details.contact_id = row[0];
  details.method = *method;
  details.bank = row[2];
  details.branch = row[3];
  details.account = row[4];
  details.account_name = row[5];
  details.paybill = row[6];
  details.till = row[7];
  details.account_reference = row[8];
  // Text lengths, control characters and the contact's existence are left to the save.
  return details;
}

}  // namespace

core::Result<std::string> export_supplier_payment_details_csv(BooksContext& books) {
  // Starts with the headings and is then refilled for each record.
  std::vector<std::string> cells(kSupplierPaymentDetailsKeys.begin(),
                                 kSupplierPaymentDetailsKeys.end());
  std::string csv = pack_ke::bulk_csv_line(cells);
  csv += "\r\n";
  TAVORO_TRY(query_each_column_row(
      books.connection, "SELECT details_json FROM supplier_payment_details ORDER BY contact_id", {},
      [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view text = TAVORO_TRY(row.text(0));
        auto parsed = core::parse_json_refusing_duplicates(text);
        // One unreadable record ends the whole export; the supplier is not quietly left out of the
        // file.
        if (!parsed) return std::unexpected(core::storage_error());
        auto details = read_supplier_payment_details(*parsed);
        if (!details) return std::unexpected(core::storage_error());
        // Must follow the order of the headings, because the import takes cells by position.
        cells = {details->contact_id,
                 std::string(pack_ke::payment_method_word(details->method)),
                 details->bank,
                 details->branch,
                 details->account,
                 details->account_name,
                 details->paybill,
                 details->till,
                 details->account_reference};
        csv += pack_ke::bulk_csv_line(cells);
        csv += "\r\n";
        return RowFlow::Continue;
      }));
  return csv;
}

core::Result<std::int64_t> import_supplier_payment_details_csv(BooksContext& books,
                                                               std::string_view text) {
  // Parsing, the row count and the headings are settled before the write begins.
  const std::vector<DetailsCsvRow> rows = TAVORO_TRY(read_details_csv(text));
  if (rows.size() > kMostDetailsImportRows) {
    return std::unexpected(core::invalid_input(kDetailsCsvTooManySuppliers));
  }
  // A text of only blank lines yields no rows, so emptiness is tested before the first row is
  // touched.
  if (rows.empty() || !is_details_header(rows.front())) {
    return std::unexpected(core::invalid_input(kDetailsCsvHeadings));
  }
  // Makes the import all or nothing: a refusal in any row is returned from here and undoes the
  // rows saved before it.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& outer) -> core::Status {
    std::unordered_set<std::string> seen;
    seen.reserve(rows.size());
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const SupplierPaymentDetails details = TAVORO_TRY(details_from_csv_row(rows[i], seen));
      // Each supplier is saved in a nested write of its own, with its own audit event, so two
      // imported rows add two events.
      TAVORO_TRY(write_transaction(outer, [&](BooksContext& inner) {
        return save_supplier_payment_details(inner, details);
      }));
    }
    return {};
  }));
  // The header row is not counted.
  return static_cast<std::int64_t>(rows.size() - 1);
}

}  // namespace tavoro::db
