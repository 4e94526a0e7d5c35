// The month-end close checklist of a period end: statement lines waiting, money
// accounts not reconciled to the end, stock counts and oversold items, pay runs
// and unpaid pay, and the month's tax review. Computed afresh on every read;
// the only thing it keeps is the tax-review mark, an event of this device's
// chain (newest mark of a month wins, by time, device, then sequence).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kTaxesReviewedAction = "close.taxes_reviewed";

struct CloseAccount {
  std::string account_id;
  std::string name;
  std::optional<std::string> reconciled_to;
  bool has_statements = false;
  bool done = false;

  bool operator==(const CloseAccount&) const = default;
};

struct CloseStock {
  std::int64_t tracked_items = 0;
  std::int64_t counted_items = 0;
  std::optional<std::string> last_count;
  std::int64_t oversold_items = 0;

  bool operator==(const CloseStock&) const = default;
};

struct ClosePayroll {
  std::string period;  // YYYY-MM
  std::int64_t active_employees = 0;
  std::int64_t posted_runs = 0;
  std::int64_t draft_runs = 0;
  core::Amount net_unpaid = 0;
  core::Amount statutory_unpaid = 0;

  bool operator==(const ClosePayroll&) const = default;
};

enum class CloseCheckKind : std::uint8_t { Inbox, Reconciled, Stock, Payroll, Taxes };
inline constexpr std::array<std::string_view, 5> kCloseCheckKindWords{"inbox", "reconciled",
                                                                      "stock", "payroll", "taxes"};

struct CloseCheck {
  CloseCheckKind kind = CloseCheckKind::Inbox;
  bool done = false;
  std::int64_t open = 0;

  bool operator==(const CloseCheck&) const = default;
};

struct CloseChecklist {
  std::string period_start;
  std::string period_end;
  std::optional<std::string> lock_date;
  bool locked = false;
  std::int64_t to_review = 0;
  std::vector<CloseAccount> accounts;
  std::optional<CloseStock> stock;
  std::optional<ClosePayroll> payroll;
  bool vat_registered = false;
  bool taxes_reviewed = false;
  std::vector<CloseCheck> checks;

  bool operator==(const CloseChecklist&) const = default;
};

// The checklist of a period end, which must be a valid date (refused with
// parse_iso_date's message before anything is read); "No company" without one.
// Reconciliations, stock counts, employees and pay runs are what the bank,
// stock, HR and payroll domains answer. Stock and payroll sums beyond the safe
// range are INVALID_AMOUNT.
core::Result<CloseChecklist> close_checklist(BooksContext& books, std::string_view period_end);

// Whether the newest mark of the month ("YYYY-MM") says reviewed; false when the
// month was never marked.
core::Result<bool> read_taxes_reviewed(BooksContext& books, std::string_view month);

// Marks or clears the tax review of the period end's month: the audit event and
// the chain event close.taxes_reviewed {month, reviewed}, in one write, only
// when the mark changes. The period end is checked as close_checklist checks it.
core::Status mark_taxes_reviewed(BooksContext& books, std::string_view period_end, bool reviewed);

core::Json serialize_close_checklist(const CloseChecklist& checklist);

}  // namespace tavoro::db
