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

#include "core/compact_json.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace tavoro::importers {

using core::Result;
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// The source of a line read from a table by a mapping of its columns.
inline constexpr std::string_view kGenericTableSource = "generic.table";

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

inline constexpr std::string_view kBalanceBreakAtStart =
    "The balance doesn't add up at the start of this statement. A transaction may be missing "
    "from this file.";

inline constexpr std::size_t kMaxFileBytes = 20'971'520;

// The cells one file may hold, whichever reader reads it: every cell counts, an
// empty one too, and so does an empty row, so a file of empty cells or rows is
// refused (kTooLargeToRead) as surely as one of full ones, before its reading
// grows past what a phone holds.
inline constexpr std::size_t kMaxFileCells = 4'000'000;

// The bytes of text the cells of one file may hold together. A workbook's cells
// name its shared strings by number, so a few kilobytes of markup may put one long
// string in every cell: the text the cells hold is counted as it is written out.
inline constexpr std::size_t kMaxFileTextBytes = 67'108'864;  // 64 MiB

class CellBudget {
 public:
  // Fails with kTooLargeToRead once the file has taken more than kMaxFileCells.
  core::Status take(std::size_t cells);
  // Fails with kTooLargeToRead once its cells hold more than kMaxFileTextBytes.
  core::Status take_text(std::size_t bytes);
  std::size_t left() const { return left_; }

 private:
  std::size_t left_ = kMaxFileCells;
  std::size_t text_left_ = kMaxFileTextBytes;
};

struct Currency {
  std::string code = "KES";
  int exponent = 2;
  std::string symbol;
};

// The order of a file's numeric day-month dates ("03/04/2026").
enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

// What a plus in one signed amount column means: money in, as a bank account's
// statement prints it, or money out, as a card's does (spending plus, payments
// minus).
enum class AmountSign { PlusIn, PlusOut };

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

// Which account a statement is of, as the file names it: `kind` is "bank", "card",
// "investment" or "till" (a till, paybill or store's short code).
struct StatementAccount {
  std::string kind;
  std::string number;
  std::string currency;
};

struct ReaderResult {
  std::vector<Line> lines;
  std::vector<Issue> issues;
  std::optional<std::string> detected;
  std::optional<std::string> period_start;
  std::optional<std::string> period_end;
  std::optional<std::int64_t> opening_balance;
  std::optional<std::int64_t> closing_balance;
  std::optional<StatementAccount> account;
  // How the file's day-month dates were read; absent when it has none that could
  // be read either way. Not settled: no date of the file decided, and the
  // default order was taken, for the user to confirm.
  std::optional<DateOrder> date_order;
  bool date_order_settled = true;
  // Not settled: no running balance says which way the amounts go, and one signed
  // amount column holds more plus amounts than minus ones, as a card's statement
  // has, or debit and credit columns may be a bank's or a cash book's; they were
  // read plus in (a bank's debit as money out), for the user to confirm.
  bool amount_sign_settled = true;
  // How the amounts were read: PlusOut, each turned from what its columns give;
  // where not settled, the way offered first.
  AmountSign amount_sign = AmountSign::PlusIn;
  // The running balance is an amount owed (a card's, a loan's): it rises with money
  // out. The lines are read by their columns and the balances given as money held.
  bool balance_owed = false;
  // Not settled: two date columns nothing in the file tells apart; the first was
  // taken, for the user to say which dates the lines.
  bool line_date_settled = true;
  // Rows at an end of the lines that name the opening or closing balance, their
  // figure in a signed amount column and no running balance to tell a balance
  // from money that moved: read as the balances, for the user to confirm.
  std::vector<std::size_t> balance_rows_asked = {};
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
  // A column saying whether the amount is money in or out (Dr/Cr, Debit/Credit, D/C).
  std::optional<std::size_t> direction;
  // The order the user confirmed for the dates; absent: the file's dates decide.
  std::optional<DateOrder> date_order;
  // What the user said a plus amount is (of split columns: money in less money
  // out); absent: the running balance decides where there is one, else the headers.
  std::optional<AmountSign> amount_sign;
  // What the user said of the rows a read asked about (balance_rows_asked): true,
  // money that moved, read as lines; false, the statement's balances.
  std::optional<bool> balance_rows_are_lines = std::nullopt;
  // Of a guess: the date columns nothing in the file tells apart, `date` among
  // them, for the user to say which dates the lines.
  std::vector<std::size_t> date_choices = {};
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
  // The sheet's number of each row, where a workbook leaves its empty rows out of
  // the file; empty: the rows are numbered from 1 on.
  std::vector<std::size_t> row_numbers = {};
};

// The sheet's rows with the rows its file leaves out put back as empty ones, so
// each row stands at its number's place.
Rows numbered_rows(const Sheet& sheet);

struct FoundLayout {
  std::string name;
  bool custom = false;
};

// ---- files -----------------------------------------------------------------------

// CSV text (comma, semicolon or tab, whichever the first lines use) to rows, within
// the cell budget.
Result<Rows> parse_csv(std::string_view text);
// With a delimiter the user chose: one character, else kInvalidDelimiter.
Result<Rows> parse_csv_with(std::string_view text, std::string_view delimiter);

// An XLSX or XLS workbook's sheets, in workbook order.
Result<std::vector<Sheet>> read_spreadsheet(std::span<const std::uint8_t> bytes);

// ---- tables without a profile ---------------------------------------------------------

std::optional<ColumnMapping> guess_mapping(const Rows& rows);
// `default_order` reads day-month dates that no date of the file settles.
Result<ReaderResult> rows_to_statement(const Rows& rows, const ColumnMapping& mapping,
                                       const Currency& currency, std::string_view source,
                                       DateOrder default_order = DateOrder::DayMonthYear);

// OFX (SGML or XML) when `ofx`, else a table (rows, or text read as CSV) by its
// guessed mapping. An OFX file of several accounts answers the first one's.
Result<ReaderResult> generic_parse(const ReaderInput& input, const Currency& currency, bool ofx);
// An OFX file's statements, one per account it holds (a bank account, a card, the
// cash of an investment account), in file order.
std::vector<ReaderResult> ofx_statements(std::string_view text, const Currency& currency);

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
// The reply text of to_json(result), written without its tree.
core::WrittenJson reader_result_text(const ReaderResult& result);
core::Json to_json(const ColumnMapping& mapping);
// "dmy", "mdy" or "ymd".
std::string_view date_order_name(DateOrder order);
std::optional<DateOrder> date_order_named(std::string_view name);
// "plusIn" or "plusOut".
std::string_view amount_sign_name(AmountSign sign);
std::optional<AmountSign> amount_sign_named(std::string_view name);

}  // namespace tavoro::importers
