/*
 * Splits the CSV text of a budget grid into records of cells in one pass over its bytes. The entry
 * function drops a leading byte-order mark and gives the rest to a fresh Reader, whose flags carry
 * the quoting state from one character to the next. Characters gather in the current cell, a comma
 * moves the cell into the record, and a line end moves the record into the result. A Reader serves
 * one read only, because its result is moved out and its state is not reset.
 */
#include "db/budgets/grid/budget_csv_reader.hpp"
#include "core/result.hpp"

#include <utility>

namespace tavoro::db {
namespace {

constexpr std::string_view kOverLimit = "CSV exceeds the row, column or cell limit";
constexpr std::string_view kUnclosedQuote = "Unclosed CSV quote";
constexpr std::string_view kBadQuoting = "Invalid CSV quoting";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class Reader {
 public:
  core::Result<std::vector<BudgetCsvRecord>> read(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      open_ = true;
      if (in_quotes_) {
        if (c != '"') {
          TAVORO_TRY(add(c));
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          TAVORO_TRY(add('"'));
          // Skips the second quote of a doubled pair: "a""b" gives the cell a"b.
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
      } else if (after_quote_ || (c == '"' && started_)) {
        // After a closing quote only a comma or a line end may follow, and a quote may only open a
        // cell, so both "a"b and a"b are refused.
        return std::unexpected(core::invalid_input(kBadQuoting));
      } else if (c == '"') {
        in_quotes_ = true;
        started_ = true;
      } else {
        started_ = true;
        TAVORO_TRY(add(c));
      }
    }
    if (in_quotes_) return std::unexpected(core::invalid_input(kUnclosedQuote));
    // Every character sets open_ and a line end clears it, so a last record without a line end is
    // kept and a final line end adds none.
    if (open_) TAVORO_TRY(end_record());
    return std::move(records_);
  }

 private:
  static core::Status over_limit() { return std::unexpected(core::invalid_input(kOverLimit)); }

  core::Status add(char c) {
    if (cell_.size() >= kMostBudgetCsvCellBytes) return over_limit();
    cell_ += c;
    return {};
  }

  core::Status end_cell() {
    if (record_.size() >= kMostBudgetCsvCells) return over_limit();
    record_.push_back(std::exchange(cell_, {}));
    started_ = false;
    after_quote_ = false;
    return {};
  }

  core::Status end_record() {
    // Taken before end_cell, which resets what it looks at. A line holding only "" has started_
    // set and so counts as a record with one empty cell.
    const bool empty_line = record_.empty() && cell_.empty() && !started_;
    TAVORO_TRY(end_cell());
    open_ = false;
    BudgetCsvRecord record = std::exchange(record_, {});
    if (empty_line) return {};
    // The header and at most the limit of data records.
    if (records_.size() > kMostBudgetCsvRecords) return over_limit();
    records_.push_back(std::move(record));
    return {};
  }

  std::vector<BudgetCsvRecord> records_;
  BudgetCsvRecord record_;
  std::string cell_;
  bool open_ = false;
  bool started_ = false;  // the current cell has a character or an opening quote
  bool in_quotes_ = false;
  bool after_quote_ = false;
};

}  // namespace

core::Result<std::vector<BudgetCsvRecord>> read_budget_csv(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  Reader reader;
  return reader.read(text);
}

}  // namespace tavoro::db
