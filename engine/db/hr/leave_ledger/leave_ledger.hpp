// The leave ledger: the append-only record of leave movements (openings, leave
// taken, adjustments, forfeits, pay-outs, exit settlements, reversals and
// extensions of expired days). It
// keeps nothing that can be worked out: accrual and expiry come from the leave
// type and these rows (leave_balance.hpp). Every row belongs to one leave year,
// so leave that spans two leave years counts against each separately.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

enum class LeaveLedgerKind : std::uint8_t {
  Opening,
  Taken,
  Adjustment,
  Forfeit,
  Encashment,
  ExitSettlement,
  Reversal,
  // Gives the days a leave year still holds a new expiry date; its days are
  // those it extended and count in no total.
  Extension,
};

inline constexpr std::array<std::string_view, 8> kLeaveLedgerKindWords = {
    "opening",    "taken",           "adjustment", "forfeit",
    "encashment", "exit_settlement", "reversal",   "extension"};

std::string_view leave_ledger_kind_word(LeaveLedgerKind kind);

// One stored row as callers see it; the row's sync claim is not part of it.
struct LeaveLedgerEntry {
  std::string id{};
  std::string employee_id{};
  std::string type_id{};
  LeaveLedgerKind kind = LeaveLedgerKind::Adjustment;
  std::int64_t days_milli = 0;  // positive adds to the balance
  std::string effective_date{};
  std::string leave_year{};  // the leave year's label
  std::optional<std::string> source_id{};
  std::optional<std::string> reverses_id{};
  std::string note{};
  std::string actor_id{};
  std::string created_at{};
  std::optional<std::string> expires_on{};  // an extension's new expiry date
  // Set when the reader may not learn the row's figure: it is sent as no figure,
  // which no real movement reads as, where a 0 would pass for one.
  bool figure_withheld = false;

  bool operator==(const LeaveLedgerEntry&) const = default;
};

// What a writer gives for a new row; the id, actor, time and claim are taken
// by the insert.
struct LeaveMovement {
  std::string employee_id{};
  std::string type_id{};
  LeaveLedgerKind kind = LeaveLedgerKind::Adjustment;
  std::int64_t days_milli = 0;
  std::string effective_date{};
  std::string leave_year{};
  std::optional<std::string> source_id{};
  std::optional<std::string> reverses_id{};
  std::string note{};
  std::optional<std::string> expires_on{};
};

// A `SELECT *` row of leave_ledger; a kind outside the seven words, or a column
// that does not read, is STORAGE_ERROR.
core::Result<LeaveLedgerEntry> read_leave_ledger_row(const RowMap& row);
// {id, employeeId, typeId, kind, daysMilli, effectiveDate, leaveYear, sourceId,
// reversesId, note, actorId, createdAt, expiresOn}.
core::Json leave_ledger_entry_json(const LeaveLedgerEntry& entry);
core::Json leave_ledger_entries_json(const std::vector<LeaveLedgerEntry>& entries);

// The one writer of ordinary rows: a new id from the host, the acting
// principal, the host clock and the open sync claim. It checks nothing of the
// values (its callers have) and must run inside a write transaction.
core::Result<LeaveLedgerEntry> insert_leave_ledger_row(BooksContext& books,
                                                       const LeaveMovement& movement);

// For every leave year with rows of the source, minus the sum of their days:
// what the source still takes in that year (a taken row of -5000 gives 5000).
core::Result<std::map<std::string, std::int64_t>> request_days_by_leave_year(
    BooksContext& books, std::string_view source_id);

// The newest `taken` row of the source in the leave year, by creation then id.
core::Result<std::optional<std::string>> newest_taken_row(BooksContext& books,
                                                          std::string_view source_id,
                                                          std::string_view leave_year);

// After a lost sync claim: one reversal row "undo|<row id>" for every row of the
// request made under the claim (rows already undoing a conflict excepted), with
// the undone row's employee, type, dates, actor and time, so every device writes
// the same rows; an undo row already present is left alone. Runs inside the
// caller's write. Gives the number of rows written.
core::Result<std::uint32_t> undo_leave_claim_rows(BooksContext& books, std::string_view request_id,
                                                  std::string_view claim_id);
// The same for the encashments of the employee made under the claim.
core::Result<std::uint32_t> undo_encashment_claim_rows(BooksContext& books,
                                                       std::string_view employee_id,
                                                       std::string_view claim_id);

// A correction of the request's rows in the leave year that no claim decides:
// the id is made from the request, the year and the ids of every row of the
// request now held, and the date, actor and time are those of its newest row,
// so two devices holding the same rows write the same correction and a peer's
// copy of it is a repeat. An id already present is left alone. Runs inside the
// caller's write; gives the rows written (0 or 1).
core::Result<std::uint32_t> insert_derived_leave_row(BooksContext& books,
                                                     const LeaveMovement& movement);

// The argument of the manual movement methods; every member required.
struct LeaveAdjustmentInput {
  std::string employee_id{};
  std::string type_id{};
  std::int64_t days_milli = 0;
  std::string effective_date{};
  std::string leave_year{};  // blank: the leave year holding the effective date
  std::string note{};
};

// After the input check; a malformed argument is the fields error.
core::Result<LeaveAdjustmentInput> read_leave_adjustment_input(const core::Json& argument);

// A movement of a leave balance another device sent, as its row holds it.
struct PeerLeaveMovement {
  std::string employee_id;
  std::string type_id;
  std::string kind;
  std::int64_t days_milli = 0;
  std::string effective_date;
  std::string leave_year;
  std::string reverses_id;
};

// Whether a local write of its kind could have made the row here: none, or why
// it waits (a pay-out past the balance, a second opening, a size past a year's
// days, a reversal past its row's opposite).
core::Result<std::optional<std::string>> check_peer_leave_movement(BooksContext& books,
                                                                   const PeerLeaveMovement& row);

// A manual movement of kind opening, adjustment, forfeit or encashment, checked
// and written in its own write transaction with its audit event.
core::Result<LeaveLedgerEntry> adjust_leave_balance(BooksContext& books,
                                                    const LeaveAdjustmentInput& input,
                                                    LeaveLedgerKind kind);
// hr.edit, then the opening movement.
core::Result<LeaveLedgerEntry> set_opening_leave(BooksContext& books,
                                                 const LeaveAdjustmentInput& input);

// The argument of extendLeave; every member required.
struct LeaveExtensionInput {
  std::string employee_id{};
  std::string type_id{};
  std::string expired_on{};  // the expiry date the days have now
  std::string expires_on{};  // the new one
  std::string note{};
};

core::Result<LeaveExtensionInput> read_leave_extension_input(const core::Json& argument);

// Gives the days that expire (or expired) on `expired_on`, as at the books'
// today, the new expiry date, in its own write transaction with its audit
// event: INVALID_INPUT when no days expire then, when the new date is not
// after today or the note is blank.
core::Result<LeaveLedgerEntry> extend_leave(BooksContext& books, const LeaveExtensionInput& input);

// Thousandths from a decimal text: an optional minus, digits, and optionally a
// point with up to three digits (".5" and "12." read); nothing else.
std::optional<std::int64_t> parse_days_milli(std::string_view text);

// The row as the caller may see it: without hr.sensitive the note is emptied
// and so is the type of a health-class leave type's row.
core::Result<LeaveLedgerEntry> ledger_entry_view(BooksContext& books, LeaveLedgerEntry entry);

}  // namespace tavoro::db
