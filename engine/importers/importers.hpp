// The statement file readers: CSV, spreadsheets (XLSX, XLS), OFX, bank statement
// layouts (tables and PDF text), the mobile-money statements of the Kenyan pack,
// and the column mapping of an unknown table, each turning a file the user chose
// into statement lines. Every input is untrusted: a reader answers lines and
// issues, or one error whose message is the sentence the import screen shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::importers {

using core::Result;
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// The messages of the readers' refusals, shown to the user as they stand.
inline constexpr std::string_view kFileTooLarge =
    "This file is larger than 20 MB. Export a shorter period and try again.";
inline constexpr std::string_view kTooLargeToRead =
    "This file is too large to read on this phone. Export a shorter period and try again.";
inline constexpr std::string_view kInvalidMapping =
    "Invalid column mapping. Choose a date, description and amount column.";
inline constexpr std::string_view kUnreadableSpreadsheet =
    "Cannot read this spreadsheet. Export it as XLSX or CSV and try again.";
inline constexpr std::string_view kInvalidDelimiter = "Invalid delimiter. Choose one character.";
inline constexpr std::string_view kInvalidPattern = "Invalid pattern";
inline constexpr std::string_view kBalanceBreakAtEnd =
    "The balance doesn't add up at the end of this statement. A transaction may be missing from "
    "this file.";

inline constexpr std::size_t kMaxFileBytes = 20'971'520;

struct Currency {
  std::string code = "KES";
  int exponent = 2;
  std::string symbol;
};

struct Line {
  std::string date;
  std::string description;
  std::int64_t amount = 0;
  std::optional<std::int64_t> balance;
  std::optional<std::string> reference;
  std::optional<std::string> counterparty;
  std::string source;
};

struct Issue {
  std::size_t row = 0;  // 1-based row or line of the file
  std::string message;
  std::string raw;
};

struct ReaderResult {
  std::vector<Line> lines;
  std::vector<Issue> issues;
  std::optional<std::string> detected;
  std::optional<std::string> period_start;
  std::optional<std::string> period_end;
  std::optional<std::int64_t> closing_balance;
};

struct ColumnMapping {
  std::size_t header_row = 0;
  std::size_t date = 0;
  std::size_t description = 0;
  std::optional<std::size_t> amount;
  std::optional<std::size_t> money_in;
  std::optional<std::size_t> money_out;
  std::optional<std::size_t> balance;
  std::optional<std::size_t> reference;
};

// What a reader reads: text (from a PDF or a text file) or the rows of a table.
struct ReaderInput {
  bool is_text = false;
  std::string text;
  Rows rows;
};

struct Sheet {
  std::string name;
  Rows rows;
};

struct FoundLayout {
  std::string name;
  bool custom = false;
};

// ---- files -----------------------------------------------------------------------

// CSV text (comma, semicolon or tab, whichever the first lines use) to rows.
Rows parse_csv(std::string_view text);
// With a delimiter the user chose: one character, else kInvalidDelimiter.
Result<Rows> parse_csv_with(std::string_view text, std::string_view delimiter);

// An XLSX or XLS workbook's sheets, in workbook order.
Result<std::vector<Sheet>> read_spreadsheet(std::span<const std::uint8_t> bytes);

// ---- tables without a profile ---------------------------------------------------------

std::optional<ColumnMapping> guess_mapping(const Rows& rows);
Result<ReaderResult> rows_to_statement(const Rows& rows, const ColumnMapping& mapping,
                                       const Currency& currency, std::string_view source);

// OFX (SGML or XML) when `ofx`, else a table (rows, or text read as CSV) by its
// guessed mapping.
Result<ReaderResult> generic_parse(const ReaderInput& input, const Currency& currency, bool ofx);

// ---- bank profiles (JSON as in the packs' statement readers) --------------------------

Result<bool> detect_bank(const ReaderInput& input, const core::Json& profile,
                         std::span<const std::string> custom);
Result<ReaderResult> parse_bank(const ReaderInput& input, const core::Json& profile,
                                const Currency& currency, std::span<const std::string> custom);
Result<std::optional<FoundLayout>> find_layout(const ReaderInput& input, const core::Json& profile);
// A custom layout of the profile by its id (za.fnb, za.standardbank, za.nedbank).
Result<ReaderResult> custom_parse(const ReaderInput& input, std::string_view profile_id,
                                  const Currency& currency);

// ---- the Kenyan mobile-money readers ---------------------------------------------------

// ke.mpesa-statement, ke.mpesa-business, ke.airtel-money; any other id reads nothing.
bool ke_detect(std::string_view reader_id, const ReaderInput& input);
Result<ReaderResult> ke_parse(std::string_view reader_id, const ReaderInput& input,
                              const Currency& currency);

// ---- plain values ------------------------------------------------------------------------

core::Json to_json(const ReaderResult& result);
core::Json to_json(const ColumnMapping& mapping);

}  // namespace tavoro::importers
