// Reconciliations of a money account at a statement date: the record every
// reconciliation method answers with, its live view worked out from statement
// lines, journal lines, match groups and ticks, and the methods that save,
// tick, book a difference, read and list them.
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
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// The rank of a status is its position, used wherever statuses are compared.
enum class ReconStatus { Draft, Prepared, Reviewed, Locked };
inline constexpr std::array<std::string_view, 4> kReconStatusWords = {"draft", "prepared",
                                                                      "reviewed", "locked"};
enum class ReconSide { Statement, Book };
inline constexpr std::array<std::string_view, 2> kReconSideWords = {"statement", "book"};

inline constexpr std::string_view kBankMatchNotFound = "Bank match not found";

struct ReconItem {
  std::string id;  // a statement line id, or "entry:line" on the book side
  ReconSide side = ReconSide::Statement;
  std::string date;
  std::string description;
  core::Amount amount = 0;
  std::int64_t age_days = 0;
  bool cleared = false;
  bool linked = false;
};

struct IgnoredLine {
  std::string id;
  std::string date;
  std::string description;
  core::Amount amount = 0;
  std::optional<std::string> reason;
};

struct RollForward {
  core::Amount opening = 0;
  std::optional<std::string> opening_date;
  // The opening is a statement's opening balance, held before its first day; else
  // the balance the last bank match signed for at the end of its day.
  bool opening_before_date = false;
  core::Amount movements = 0;
  core::Amount expected = 0;
  core::Amount difference = 0;
};

struct Reconciliation {
  std::string id;
  std::string money_account_id;
  std::string as_at;
  core::Amount statement_balance = 0;
  core::Amount book_balance = 0;
  core::Amount cleared_total = 0;
  core::Amount difference = 0;
  ReconStatus status = ReconStatus::Draft;
  std::optional<std::string> prepared_by;
  std::optional<std::string> prepared_device;
  std::optional<std::string> prepared_at;
  std::optional<std::string> reviewed_by;
  std::optional<std::string> reviewed_device;
  std::optional<std::string> reviewed_at;
  std::string notes;
  std::optional<std::string> prepared_note;
  std::optional<std::string> reviewed_note;
  std::optional<std::string> locked_by;
  std::optional<std::string> locked_device;
  std::optional<std::string> locked_at;
  std::optional<std::string> locked_note;
  core::Amount brought_forward = 0;
  std::uint32_t brought_forward_items = 0;
  std::vector<ReconItem> items;
  std::vector<std::string> warnings;
  bool changed_since_sign_off = false;
  std::optional<RollForward> roll_forward;
  std::vector<IgnoredLine> ignored;
};

struct StatementBalanceAt {
  core::Amount balance = 0;
  std::string date;
  std::string source;  // "closing" or "running"
  bool covered = false;
};

// The record as a JSON value: all 28 members, absent ones null, members in
// ascending order of their names.
core::Json reconciliation_json(const Reconciliation& record);

// The reconciliation as shown: a draft's live view, with its roll-forward and
// ignored lines. INVALID_INPUT kBankMatchNotFound for an unknown id.
core::Result<Reconciliation> get_reconciliation(BooksContext& books, std::string_view id);

// The live view of the reconciliation's row, whatever its status.
core::Result<Reconciliation> live_reconciliation(BooksContext& books, std::string_view id);

// The statement's balance of the account on the date: a statement closing on
// it, else the last running balance on or before it; none when neither exists.
core::Result<std::optional<StatementBalanceAt>> statement_balance_at(
    BooksContext& books, std::string_view money_account_id, std::string_view date);

// The as-at dates of the account's draft reconciliations before the date,
// oldest first.
core::Result<std::vector<std::string>> earlier_draft_dates(BooksContext& books,
                                                           std::string_view money_account_id,
                                                           std::string_view date);

// saveReconciliation, clearReconItem(s), bookReconDifference, getReconciliation,
// listReconciliations, reconciliationSummaries, statementBalanceAt,
// unreconcilePreview, returnReconciliation and unreconcile.
BindingTable reconciliation_bindings();
// signReconciliation.
BindingTable sign_off_bindings();

}  // namespace tavoro::db
