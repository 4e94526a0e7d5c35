// What the arrears check and the HR adjustments of a run read of its
// employees' other lines, read in one pass for the whole run while its lines
// are generated, in place of the queries they made for each employee: the
// months posted, the basic each month's approved lines paid, the live lines
// that may carry settled arrears or adjustments, the earlier posted lines to
// square, and each month's holidays. Only the lines of the run's own employees
// are read, by key: the people who have left the books long since are never
// decided on again. It holds only while nothing is written to the lines of
// other runs, which generating one run's lines never does; a scope opens it
// around that work, and with none open (or for anyone else) each employee is
// read alone.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/lines/line_input.hpp"
#include "db/payroll/result/run_totals.hpp"

namespace tavoro::db {

// One employee's posted months before the run's month.
struct PostedMonths {
  std::set<std::string> months{};              // of runs posted and not reversed
  std::map<std::string, std::int64_t> paid{};  // the basic of approved or paid lines
  // A line whose basic is not a plain whole number, which SQLite's sum decides.
  bool unsure = false;
};

// A live line that names some employee's pay arrears.
struct ArrearsLine {
  std::string run_id{};
  std::string text{};
};

// An earlier posted line as the adjustments square it: its id, what HR
// generated for it (else its input), its dates and month.
struct SquaredLine {
  std::string line_id{};
  PayrollLineInput input{};
  std::string start{};
  std::string end{};
  std::string period{};
};

// One of an employee's lines as the adjustments read it, in their order.
struct AdjustmentRow {
  std::string period_end{};  // the order: the run's last day, then its id
  std::string run_id{};
  core::Status text{};                  // whether its text read
  std::optional<std::string> naming{};  // a live line's text that names an adjustment
  std::optional<core::Result<SquaredLine>> earlier{};  // an earlier posted line's part
};

// The squared part of an earlier line's text, or why it does not read.
core::Result<SquaredLine> squared_line_of(std::string_view text, std::string_view start,
                                          std::string_view end, std::string_view period);

// Whether a live line's text may carry HR adjustments.
bool names_adjustment(std::string_view text);

struct EarlierLines {
  std::string run_id{};
  std::string to_month{};
  std::string period_start{};
  std::set<std::string, std::less<>> employees{};  // whose lines are read
  bool loaded = false;
  bool usable = false;  // false when the reading failed: each employee reads alone
  std::map<std::string, PostedMonths, std::less<>> posted{};
  std::map<std::string, std::vector<ArrearsLine>, std::less<>> arrears_lines{};
  std::map<std::string, std::vector<std::string>, std::less<>> holidays{};  // by month's first day
  std::map<std::string, std::vector<AdjustmentRow>, std::less<>> adjustment_rows{};
  // HR's holidays by the dates asked ("from/to"): every employee asks for the same.
  std::map<std::string, std::vector<std::string>, std::less<>> holidays_between{};
};

// The books' open readings for the run and month, read on first use; null when
// no scope is open for them, the employee is not among those read, or they
// could not be read.
EarlierLines* earlier_lines(BooksContext& books, std::string_view run_id, std::string_view to_month,
                            std::string_view employee_id);

// HR's holidays from `from` to `to`, both included, kept in the open readings
// (of any run) so that the run asks once for each range instead of once for
// each employee; asked of HR alone when no scope is open.
core::Result<std::vector<std::string>> holidays_between(BooksContext& books, std::string_view from,
                                                        std::string_view to);

// Opens the readings of the employees' lines for one run's line generation and
// drops them after.
class EarlierLinesScope {
 public:
  EarlierLinesScope(BooksContext& books, const PayrollRunContext& run,
                    std::set<std::string, std::less<>> employees);
  ~EarlierLinesScope();
  EarlierLinesScope(const EarlierLinesScope&) = delete;
  EarlierLinesScope& operator=(const EarlierLinesScope&) = delete;

 private:
  BooksContext& books_;
};

}  // namespace tavoro::db
