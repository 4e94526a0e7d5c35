// Applying the change sets other devices send: the checks a synced value passes,
// the merge of one change into one row against the stamps this device keeps,
// journal entries posted again on this device's chain, and the driver that runs
// a whole set inside one write with capture switched off.
//
// Sync sits just above the base and reads and writes tables by name. What only a
// higher domain can do (the journal's chart, lock and chain, the stock item's
// cost, the local movement and fiscal queue numbers, a document's lines) reaches
// the driver through SyncApplyServices, which the entry fills.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/hlc.hpp"
#include "core/journal.hpp"
#include "core/json.hpp"
#include "db/base/sync/synced_tables.hpp"
#include "db/sync/sync.hpp"

namespace tavoro::db {

struct BooksContext;

struct SyncApplyResult {
  std::uint64_t applied = 0;
  std::uint64_t skipped = 0;
  std::uint64_t superseded = 0;
  std::uint64_t rejected = 0;
  // What leave the set may have moved against the holiday calendar, for
  // `SyncApplyServices::recount_leave`: the leave requests whose row, ledger
  // rows or lost claims it carries, and the dates of the holidays it changes.
  // Not part of the reply.
  std::set<std::string> leave_requests{};
  std::set<std::string> holiday_dates{};

  bool operator==(const SyncApplyResult&) const = default;
};

core::Json sync_apply_result_json(const SyncApplyResult& result);

// What a peer's approval step says it decided, for the approvals to judge.
struct ApprovalStepFacts {
  std::string doc_kind;
  std::string doc_id;
  std::string submission_id;
  std::int64_t step = 0;
  std::string actor_id;
  std::string hlc;
  std::string claim_id;
};

// Whether a payroll record's stored text reads as its table's record; the
// payroll's readers answer it.
using PayrollRecordReader = std::function<bool(std::string_view table, std::string_view text)>;

struct SyncChainHead {
  std::uint32_t seq = 0;
  std::string hash;
};

// The higher domains' part of an apply. A missing function is a fault of the
// caller (STORAGE_ERROR when it is needed), so tests may leave out what they do
// not reach.
struct SyncApplyServices {
  // The chart every posting is checked against.
  std::function<core::Result<core::PostingContext>(BooksContext&)> posting_context;
  // What a local posting of the draft meets besides the chart: this device's
  // lock in force, read as a local posting reads it (left out when `locked`
  // is false), and the journal's volume bound.
  std::function<core::Status(BooksContext&, const core::JournalDraft&, bool locked)>
      check_local_posting;
  // This device's last entry: its sequence number and hash.
  std::function<core::Result<SyncChainHead>(BooksContext&)> chain_head;
  // Stores a sealed entry and its lines as a local posting is stored.
  std::function<core::Status(BooksContext&, const core::SealedEntry&)> insert_entry;
  // Rebuilds an item's quantity and cost from its movements.
  std::function<core::Status(BooksContext&, std::string_view item_id)> recompute_item_cost;
  // The next local movement number and fiscal queue position.
  std::function<core::Result<std::int64_t>(BooksContext&)> next_stock_move_seq;
  std::function<core::Result<std::int64_t>(BooksContext&)> next_etims_sequence;
  // Rewrites a bill's or purchase order's lines from its stored input.
  std::function<core::Status(BooksContext&, std::string_view table, std::string_view id)>
      rebuild_document_lines;
  PayrollRecordReader read_payroll_record;
  // Brings an employee's record to today's state from its events, as a local
  // event write does; an employee without a row is left alone.
  std::function<core::Status(BooksContext&, std::string_view employee_id)> refresh_employee_record;
  // Replays an extension's install events into its install state, as a local
  // install event does.
  std::function<core::Status(BooksContext&, std::string_view ext_id)> rebuild_ext_install;
  // Whether a manifest version or a record step another device wrote may go
  // in: none, or the reason it is quarantined.
  std::function<core::Result<std::optional<std::string>>(
      std::string_view ext_id, std::string_view version, std::string_view manifest_text,
      std::string_view sha256)>
      check_ext_version;
  std::function<core::Result<std::optional<std::string>>(
      BooksContext&, std::string_view record_id, std::string_view action, std::string_view to_state,
      std::optional<std::string_view> decision_id, std::optional<std::string_view> run_id)>
      check_xr_transition;
  // Whether a new row of another device's workflow runs (ext_runs,
  // ext_run_events, ext_notices) is one the runtime writes: none, or why not.
  std::function<core::Result<std::optional<std::string>>(
      BooksContext&, std::string_view table, std::string_view id,
      std::span<const std::pair<std::string, SyncValue>> columns)>
      check_run_row;
  // Whether a peer's approval step decides a submission waiting here at that
  // step, by a decider its policy names: none, or why it waits.
  std::function<core::Result<std::optional<std::string>>(BooksContext&, const ApprovalStepFacts&)>
      check_approval_step;
  // Whether the document of that approval kind stands approved here: none, or
  // why not.
  std::function<core::Result<std::optional<std::string>>(BooksContext&, std::string_view kind,
                                                         std::string_view document_id)>
      check_approved_document;
  // Whether a document's status that its approval decides (approved, or past
  // it) stands decided here, set by another device: its submission approved at
  // its last step or needing no approval, or, with no submission here, of a
  // kind this device also decides without one. None, or why it waits.
  std::function<core::Result<std::optional<std::string>>(BooksContext&, std::string_view kind,
                                                         std::string_view document_id,
                                                         bool decided_without_submission)>
      check_decided_status;
  // Whether an approval policy of this device holds a document of that kind,
  // amount and branch as another device's write stamped `hlc` met it (a policy
  // saved after that write held nothing there).
  std::function<core::Result<bool>(BooksContext&, std::string_view kind, std::int64_t amount,
                                   const std::optional<std::string>& branch, std::string_view hlc)>
      policy_holds;
  // Whether a peer's movement of a leave balance (neither leave taken nor
  // settled at an exit, which their causes judge) is one a local write of its
  // kind could have made here: a pay-out within the balance, one opening a
  // year. None, or why it waits.
  std::function<core::Result<std::optional<std::string>>(BooksContext&, const SyncOp& movement)>
      check_leave_movement;
  // Whether a peer's pay change that names no approval (employee, effective
  // date, its data as stored, its stamp) is one a local write records at once:
  // none, or why it waits.
  std::function<core::Result<std::optional<std::string>>(
      BooksContext&, std::string_view employee_id, std::string_view effective_date,
      std::string_view data_json, std::string_view hlc)>
      check_direct_pay_change;
  // Whether a depreciation run of nothing (total 0, no entry) of that month is
  // what a local run here writes: the run's own overrides (items with a note)
  // applied to this device's register depreciate nothing; none, or why not.
  std::function<core::Result<std::optional<std::string>>(BooksContext&, std::string_view period,
                                                         std::string_view data)>
      check_empty_depreciation_run;
  // Brings an extension record's unique claims and derived rows in line with
  // its row and history, as a local write does.
  std::function<core::Status(BooksContext&, std::string_view record_id)> rebuild_xr_record;
  // Whether a peer's edit of an extension record's details may be merged:
  // none, or the reason it is quarantined. Each detail the edit brings newer
  // than the one held, with the clock value it arrives with.
  std::function<core::Result<std::optional<std::string>>(
      BooksContext&, std::string_view record_id, const std::map<std::string, std::string>& edited)>
      check_xr_record_edit;
  // After a set that changed extension records or their unique claims: a
  // unique value two devices gave to different records is kept by one of them,
  // the others renamed, each rename told to the function given (record id,
  // value before, value after).
  std::function<core::Status(BooksContext&, const std::function<core::Status(
                                                std::string_view record_id, std::string_view before,
                                                std::string_view after)>& renamed)>
      repair_xr_unique_values;
  // The rules a local write of the row keeps that neither the schema nor the
  // column checks hold (the company record changes only as updateCompany
  // allows), for each column a change would write; a refusal refuses the change.
  std::function<core::Status(BooksContext&, std::string_view table, std::string_view key,
                             std::string_view column, const SyncValue& value)>
      check_local_write;
  // Whether an arriving budget replaces the stored one by its approval epoch and
  // status; none when both are equal and the stamps decide.
  std::function<core::Result<std::optional<bool>>(std::string_view arriving,
                                                  std::string_view stored)>
      budget_replaces;
  // The figures a winning reconciliation takes from its signed snapshot (the
  // twelve columns), refused with "Invalid synced reconciliation" when the
  // snapshot does not read or names another status.
  std::function<core::Result<std::vector<std::pair<std::string, SyncValue>>>(
      std::string_view snapshot, std::string_view status)>
      reconciliation_snapshot;
  // After the set, in its write with capture back on, so what it writes is
  // sent on as this device's own: the leave the set's holidays and leave moved
  // brought to the calendar as it now stands. Left out, nothing is recounted.
  std::function<core::Status(BooksContext&, const std::set<std::string>& leave_requests,
                             const std::set<std::string>& holiday_dates)>
      recount_leave;
};

// ---- values -----------------------------------------------------------------------

// The key values as a compact JSON array, as capture writes them in sync_clock.
core::Result<std::string> change_key_json(std::span<const SyncValue> pk);

// The stamp reads and lies within the year 9999, one key value for each column
// of the table's key, each a whole number from 0 below 2^53 or an identifier,
// and columns (at most 64) unless it is a delete.
bool is_readable_change(const SyncTable& table, const SyncOp& change);

// A value's checks by the column's name: number, text and byte bounds, payroll
// records, identifiers, dates, stock quantities and money.
core::Status check_synced_column(std::string_view table, std::string_view column,
                                 const SyncValue& value, const PayrollRecordReader& reader = {});

// An integer or finite real as a real; else INVALID_INPUT "Invalid stock quantity".
core::Result<double> synced_quantity(const SyncValue& value);

// "Invalid synced block settings" for modules, "Invalid synced reconciliation"
// for any other table.
core::EngineError synced_group_error(std::string_view table);

// stable_id of "recon|" + account + "|" + date.
std::string reconciliation_id(std::string_view money_account_id, std::string_view date);

// ---- one change -------------------------------------------------------------------

// A column as this book declares it.
struct SyncedColumn {
  std::string name;
  std::string declared_type;  // as written in the schema, "" when none
};

// A value the column's declared type could never hold from a local write: a
// TEXT column takes only text, an INTEGER or REAL column no text or bytes
// (null always passes). INVALID_INPUT "Invalid synced value".
core::Status check_synced_type(const SyncedColumn& column, const SyncValue& value);

struct ChangeTargets {
  // Each table's columns as this book has them, read once per set.
  std::map<std::string, std::vector<SyncedColumn>, std::less<>>* columns = nullptr;
  // The claims that arrived with the set.
  const std::set<std::string>* claim_ids = nullptr;
  std::set<std::string>* invoices = nullptr;
  std::set<std::string>* stock_items = nullptr;
  std::uint64_t* superseded = nullptr;
  // The employees whose row or events the set changes.
  std::set<std::string>* employees = nullptr;
};

// Merges one change into its row: newer stamp wins per column, tombstones hold
// older changes back, groups win or lose together, refused edits are recorded as
// superseded. True when the change altered the book.
core::Result<bool> apply_sync_change(BooksContext& ctx, const SyncApplyServices& services,
                                     const SyncTable& table, const SyncOp& change,
                                     ChangeTargets targets);

// ---- journal entries --------------------------------------------------------------

// Posts an entry of another device on this device's chain with the lines of the
// set; false when it is not posted (an update, a delete, or already here). It
// passes the checks a local posting passes, this device's lock included unless
// its claim lost (here or by a loss the set carries, `lost_claims`). Every
// error fails the whole set.
core::Result<bool> post_synced_entry(BooksContext& ctx, const SyncApplyServices& services,
                                     const SyncOp& entry, std::span<const SyncOp* const> lines,
                                     const std::set<std::string>& lost_claims);
// Refused as posting it would be, whatever it waits for: an entry kept aside
// is whole, its lines all there and balanced, so it can go in once its cause
// does.
core::Status check_whole_synced_entry(const SyncOp& entry, std::span<const SyncOp* const> lines);

// ---- extension rows ---------------------------------------------------------------

// xr_transitions, ext_install_events and ext_versions: their new rows are
// checked before they are applied.
bool is_checked_extension_table(std::string_view table);

// None when the insert may be applied, else the reason it is quarantined; an
// error of the store fails the set.
core::Result<std::optional<std::string>> check_extension_change(BooksContext& ctx,
                                                                const SyncApplyServices& services,
                                                                const SyncTable& table,
                                                                const SyncOp& change);

// ext_runs, ext_run_events and ext_notices: their new rows must be ones the
// workflow runtime writes, or they are refused.
bool is_run_table(std::string_view table);

// Whether a run row this device holds already arrives again with other
// content: a row written once has one copy, so the second is no repeat.
core::Result<bool> differs_from_held_copy(BooksContext& ctx, const SyncTable& table,
                                          const SyncOp& change);

// None when the insert may be applied (a row already here is a repeat), else
// why a local write could not have made it; an error of the store fails the set.
core::Result<std::optional<std::string>> check_run_change(BooksContext& ctx,
                                                          const SyncApplyServices& services,
                                                          const SyncTable& table,
                                                          const SyncOp& change);

// None when a peer's claim loss may be taken: one of a claim the loss's writer
// made, never of this device's own; else why not.
core::Result<std::optional<std::string>> check_peer_loss(BooksContext& ctx, const SyncOp& change);

// Keeps the refused row's key, reason and stamp; a second refusal of the same
// row is ignored.
core::Status quarantine_change(BooksContext& ctx, std::string_view table,
                               std::span<const SyncValue> pk, std::string_view reason,
                               std::string_view hlc);

// ---- causes -----------------------------------------------------------------------

// A written-once table whose new rows from a peer the cause rules judge (those
// that say they record no consequence, and the extension and workflow tables,
// which their own checks judge, aside).
bool needs_cause_check(const SyncTable& table);

// Every statement the cause rules read their causes with (for the plan test).
std::span<const std::string_view> cause_reads();

// None when the insert's cause stands here, else why it waits; an error of the
// store fails the set.
core::Result<std::optional<std::string>> check_synced_cause(BooksContext& ctx,
                                                            const SyncApplyServices& services,
                                                            const SyncTable& table,
                                                            const SyncOp& change);

// ---- decided statuses and what a decision releases -------------------------------

// What the set says a held document released: the held journal each entry was
// posted for, the set's movements by the entry they post, and the held stock
// count each movement recorded.
struct SetReleases {
  std::map<std::string, std::string, std::less<>> journal_of_entry;
  std::map<std::string, const SyncOp*, std::less<>> move_of_entry;
  std::map<std::string, std::string, std::less<>> request_of_move;
  // The held credit note each credit note was issued for, and the set's credit
  // notes by the entry they post.
  std::map<std::string, std::string, std::less<>> request_of_credit_note;
  std::map<std::string, const SyncOp*, std::less<>> credit_note_of_entry;
  // The claim each of the set's entries was posted under, which a credit
  // note's restock shares with the note's own posting, and the set's invoice
  // entries by claim and the reference they post under.
  std::map<std::string, std::string, std::less<>> claim_of_entry;
  std::set<std::pair<std::string, std::string>, std::less<>> invoice_refs_of_claim;
  // The staff request each issue of stock fulfils, as the set's update of the
  // movement names it (its insert does not).
  std::map<std::string, std::string, std::less<>> request_of_issue;
  // The claims of the writes that record a held count's result, and the
  // writes (by their number in the set) that issue stock for a request.
  std::set<std::string, std::less<>> count_claims;
  std::set<std::int64_t> issue_txns;
  // The documents the set sends for approval, by their submission's key.
  std::set<std::string, std::less<>> submissions;
};

// A table one of whose statuses only an approval's decision sets.
bool may_decide_status(std::string_view table);

// None when the change sets no status an approval decides, or sets one whose
// decision stands here; else why it waits.
core::Result<std::optional<std::string>> check_decided_status(BooksContext& ctx,
                                                              const SyncApplyServices& services,
                                                              const SetReleases& releases,
                                                              const SyncTable& table,
                                                              const SyncOp& change);

// A peer's new credit note: none when the held request it was issued for
// stands approved here, or it was issued at once; else why it waits.
core::Result<std::optional<std::string>> check_released_credit_note(
    BooksContext& ctx, const SyncApplyServices& services, const SetReleases& releases,
    const SyncOp& credit_note);

// A peer's new journal entry with its lines: none when what released it stands
// here (the held journal approved, the count's movement taken) or a local
// posting of it would not have been held; else why it waits.
core::Result<std::optional<std::string>> check_released_entry(BooksContext& ctx,
                                                              const SyncApplyServices& services,
                                                              const SetReleases& releases,
                                                              const SyncOp& entry,
                                                              std::span<const SyncOp* const> lines);

// A peer's new stock movement: none when the held count it records stands
// approved here, or a count recorded at once that no policy here holds.
core::Result<std::optional<std::string>> check_released_move(BooksContext& ctx,
                                                             const SyncApplyServices& services,
                                                             const SetReleases& releases,
                                                             const SyncOp& move);

// The statements those checks read by key (for the plan test).
std::span<const std::string_view> released_reads();

// ---- the set ----------------------------------------------------------------------

// Sets an invoice's credited and paid amounts and its status from its live
// credit notes, fiscal credit notes and payments.
core::Status recompute_invoice_amounts(BooksContext& ctx, std::string_view invoice_id);

// The first (max - 33) characters of the value, trailing white space removed,
// "-" and the row id's stable_id.
std::string suffixed_value(std::string_view value, std::string_view row_id, std::size_t max);

struct SyncApplyInput {
  std::vector<SyncOp> changes;  // in apply order
  std::vector<SyncClaim> claims;
  std::uint64_t cursor = 0;
  SyncState state;
  core::SyncClock clock;
  std::int64_t now_ms = 0;
};

// Runs inside an open write transaction; the caller commits.
core::Result<SyncApplyResult> apply_sync_batch(BooksContext& ctx, const SyncApplyServices& services,
                                               const SyncApplyInput& input);

// The rows kept aside for their cause whose cause now stands (a withdrawal this
// device undid when its claim lost, under a step another device decided) go
// in as a set's own would, inside the caller's write: how many went in.
core::Result<std::uint64_t> apply_held_changes(BooksContext& ctx,
                                               const SyncApplyServices& services);

// The command: reads the set, refuses a too large or newer one, checks sharing
// is on, orders the changes and applies them in one write.
core::Result<SyncApplyResult> sync_apply_command(BooksContext& ctx,
                                                 const SyncApplyServices& services,
                                                 const core::Json& argument);

}  // namespace tavoro::db
