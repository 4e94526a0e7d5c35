// A cash book kept in a spreadsheet: the user's tabs read with the columns they
// chose into rows of money in and out, with every row left out named by its row
// number and why; the key a sheet's category is known by; and the header
// signature a remembered mapping is found again by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/json.hpp"
#include "importers/importers.hpp"

namespace tavoro::importers {

// What a single amount column's sign means: a minus is money out (`Signed`), every
// amount is money out or in, or the category decides later (the amounts are then
// read without their sign).
enum class CashDirection { Signed, Out, In, Category };

struct CashBookMapping {
  std::size_t header_row = 0;  // in the main tab
  std::size_t date = 0;
  std::optional<std::size_t> description;
  std::optional<std::size_t> amount;
  CashDirection direction = CashDirection::Signed;
  std::optional<std::size_t> money_in;
  std::optional<std::size_t> money_out;
  std::optional<std::size_t> balance;
  std::optional<std::size_t> reference;
  std::optional<std::size_t> category;
  std::optional<std::size_t> counterparty;
  // A column saying whether the amount is Dr or Cr, beside one amount column; a
  // cash book's Dr is money in. "Dr" or "Cr" inside the amount cell says the same.
  std::optional<std::size_t> marker;
  // The markers read as a bank prints them: Dr is money out.
  bool marker_dr_out = false;
  // Of a guess: debit and credit columns with no running balance to show which is
  // money in, read as a cash book's (Dr in); or Dr/Cr markers whose balance runs
  // against a cash book's way on every row, read as a bank's; for the user to confirm.
  bool sides_untold = false;
};

struct CashBookTab {
  std::string name;
  Rows rows;
  std::size_t first_row = 1;  // the sheet's number of rows[0]
  // The sheet's number of each row, rising, where the rows between are left out
  // (a workbook's empty rows); empty: the rows follow each other from first_row.
  std::vector<std::size_t> row_numbers = {};
};

struct CashBookRow {
  std::string date;
  std::string description;
  std::int64_t amount = 0;
  std::optional<std::int64_t> balance;
  std::optional<std::string> reference;
  std::optional<std::string> counterparty;
  std::optional<std::string> category;
  std::string tab;
};

enum class SkipReason { Totals, Opening, Date, Amount, NoAmount, Heading, Blank };

// One row left out, or a run of empty rows from `row` to `last`: a sheet's empty
// rows cost one entry however many there are.
struct SkippedRow {
  std::size_t row = 0;  // as the spreadsheet shows it
  std::string tab;
  SkipReason reason = SkipReason::Blank;
  std::size_t last = 0;  // the run's last row; 0: the row alone
};

struct CashBook {
  std::vector<CashBookRow> rows;
  std::vector<SkippedRow> skipped;
  bool sign_from_category = false;
  std::optional<std::int64_t> opening;
  std::vector<std::string> other_layout;
  // The running balance moves against the mapped sides (two money columns, or Dr/Cr
  // markers) on every row: the rows are read as mapped, never turned unsaid, and the
  // user is asked which way they go.
  bool sides_against_balance = false;
};

struct CashBookOptions {
  // The tab the mapping was made on; empty: the first tab.
  std::string main_tab;
  // Day-month dates no date of the tabs settles are read in this order.
  DateOrder default_order = DateOrder::DayMonthYear;
  // The order the user confirmed, whatever the dates say.
  std::optional<DateOrder> date_order;
};

// Tabs whose header row is not within their first rows by this many.
inline constexpr std::size_t kCashBookHeaderSearchRows = 30;

// The rows go the way the mapping says; where the running balance moves against
// its money columns or Dr/Cr markers on every row, the book says so
// (`sides_against_balance`) and is read as mapped all the same. Fails with kInvalidMapping for a
// mapping without a date, without a column that says what a row was, without exactly one way of
// giving amounts, with a column chosen twice, or with the category deciding and no category column.
Result<CashBook> read_cash_book(const std::vector<CashBookTab>& tabs,
                                const CashBookMapping& mapping, const Currency& currency,
                                const CashBookOptions& options = {});

// The header row's cells trimmed, lower-cased and their inner white space
// collapsed, joined by "|"; empty cells at the end of the row do not count.
std::string header_signature(const Row& row);

// A sheet's category as it is matched and remembered: lower case, every run of
// characters other than letters and digits one space, trimmed.
std::string category_key(std::string_view text);

// Whether the first rows below the mapping's header carry Dr or Cr (in the marker
// column or after the amount) rather than words of a side.
bool ledger_marked(const Rows& rows, const CashBookMapping& mapping);

// A mapping guessed from a tab's header and the cells below it, or none.
std::optional<CashBookMapping> guess_sheet_mapping(const Rows& rows);

// A spreadsheet's day number left as a plain number (a date cell saved without its
// date format), as an ISO date; nothing for any other text.
std::optional<std::string> day_number_date(std::string_view text);

std::string_view skip_reason_name(SkipReason reason);
std::string_view cash_direction_name(CashDirection direction);
std::optional<CashDirection> cash_direction_named(std::string_view name);

// The rows of one sheet category, by its key ("" for none): the name it was first
// met by, and how many rows and how much money in, out and in all they hold.
struct CashBookGroup {
  std::string key;
  std::string name;
  std::size_t count = 0;
  std::int64_t money_in = 0;
  std::int64_t money_out = 0;
  std::int64_t total = 0;  // the rows' amounts without their signs
};

// A row's category key (category_key), worked out once a name however many rows
// carry it; "" for a row without a category.
class CategoryKeys {
 public:
  const std::string& of(const CashBookRow& row);

 private:
  std::unordered_map<std::string, std::string> keys_;
};

// The book's groups in the order their first rows stand. Fails when a sum runs past
// what an amount can hold.
Result<std::vector<CashBookGroup>> cash_book_groups(const CashBook& book);

// How a group's rows enter the books: the account they are booked to (none: left to
// review), and, where the category decides the sign, whether they are money in.
struct CashBookGroupPlan {
  std::optional<std::string> account;
  bool money_in = false;
};
using CashBookPlans = std::map<std::string, CashBookGroupPlan, std::less<>>;

// What a held book's steps show of it, written as its reply's text: its handle
// (`held`), how many rows, their first and last day, whether any names a category,
// their groups, and the book's other members as cash_book_text writes them; never
// its rows.
Result<core::WrittenJson> cash_book_summary_text(const CashBook& book, std::uint32_t held);

// The book's rows as the statement lines of one import, written as a JSON list: each
// booked to its group's account, and signed by its group's plan where the category
// decides; a group without a plan is left to review and, so signed, is money out.
core::WrittenJson cash_book_lines_text(const CashBook& book, const CashBookPlans& plans);

core::Json to_json(const CashBook& book);
// The reply text of to_json(book), written without its tree.
core::WrittenJson cash_book_text(const CashBook& book);
core::Json to_json(const CashBookMapping& mapping);

}  // namespace tavoro::importers
