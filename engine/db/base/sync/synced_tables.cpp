// The synced-table catalogue, built once from the list of names and the few
// tables that differ from the usual entry (key id, nothing local, no bytes, no
// carried group, seeded in rowid order, rows that change).
#include "db/base/sync/synced_tables.hpp"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "core/local_meta_keys.hpp"

namespace tavoro::db {
namespace {

using Columns = std::initializer_list<std::string_view>;

// The master list: build_catalogue makes one entry for each name, in this order, and looks that
// name up in the lists below. A table named only in one of those lists is therefore not synced,
// and a misspelled name there has no effect and raises no error. A name repeated here would give
// two entries, of which synced_table finds the first.
constexpr std::string_view kCatalogue[] = {
    "meta",
    "modules",
    "accounts",
    "dimensions",
    "contacts",
    "employees",
    "payroll_pay_items",
    "rules",
    "recurring_invoices",
    "doc_claims",
    "claim_docs",
    "claim_losses",
    "entries",
    "entry_lines",
    "entry_vat",
    "payroll_runs",
    "payroll_lines",
    "payroll_payments",
    "payroll_advances",
    "invoices",
    "invoice_payments",
    "credit_notes",
    "quotes",
    "statements",
    "statement_lines",
    "match_groups",
    "match_items",
    "reconciliations",
    "reconciliation_items",
    "reconciliation_snapshot_items",
    "dismissed_suggestions",
    "recon_events",
    "purchase_evidence",
    "attachments",
    "etims_items",
    "etims_purchases",
    "etims_outbox",
    "stock_items",
    "stock_moves",
    "stock_counts",
    "stock_batches",
    "stock_batch_moves",
    "stock_transfers",
    "stock_transfer_events",
    "location_documents",
    "approval_policies",
    "approval_submissions",
    "approvals",
    "approval_journals",
    "approval_journal_postings",
    "credit_note_requests",
    "credit_note_request_results",
    "stock_adjustment_requests",
    "stock_adjustment_results",
    "requests",
    "request_lines",
    "request_events",
    "stock_reservations",
    "request_recoveries",
    "request_reimbursements",
    "purchase_orders",
    "goods_receipts",
    "goods_receipt_lines",
    "bills",
    "supplier_payments",
    "bill_payments",
    "bill_adjustments",
    "supplier_items",
    "supplier_payment_details",
    "payment_runs",
    "payment_run_lines",
    "payment_run_files",
    "payment_run_settlements",
    "bill_withholding",
    "withholding_certificates",
    "customer_withholding_requests",
    "asset_classes",
    "assets",
    "asset_events",
    "asset_runs",
    "asset_run_undos",
    "budgets",
    "employee_events",
    "employee_contracts",
    "employee_documents",
    "hr_policies",
    "hr_policy_acks",
    "hr_checklist_templates",
    "hr_tasks",
    "hr_compliance_records",
    "profile_change_requests",
    "hr_settings",
    "employee_link_revocations",
    "employee_invitations",
    "employee_changes",
    "pay_detail_changes",
    "hr_notices",
    "leave_types",
    "leave_requests",
    "leave_ledger",
    "holidays",
    "attendance_days",
    "overtime_claims",
    "clock_events",
    "exits",
    "exit_actions",
    "asset_handovers",
    "hr_cases",
    "hr_case_steps",
    "employment_letters",
    "perf_cycles",
    "perf_reviews",
    "perf_checkins",
    "training_courses",
    "training_sessions",
    "training_attendance",
    "training_certificates",
    "recruitment_settings",
    "job_openings",
    "candidates",
    "candidate_stage_moves",
    "interview_scorecards",
    "job_offers",
    "safety_incidents",
    "safety_committee_members",
    "safety_meetings",
    "safety_inspection_templates",
    "safety_inspections",
    "safety_actions",
    "shift_templates",
    "shifts",
    "shift_weeks",
    "shift_swaps",
    "shift_swap_decisions",
    "shift_overtime_links",
    "pos_sessions",
    "pos_sales",
    "pos_returns",
    "pos_return_reversals",
    "pos_held",
    "group_setup",
    "group_rates",
    "group_locks",
    "switch_runs",
    "switch_records",
    "ext_versions",
    "ext_install_events",
    "ext_bindings",
    "xr_records",
    "xr_unique",
    "ext_runs",
    "ext_run_events",
    "xr_transitions",
    "ext_notices",
};

// Fills the rule and leaves the reason empty; no_consequence does the reverse. A cause built
// through these two thus carries one or the other, and a reader can tell the kinds apart by which
// text is empty.
constexpr SyncCause caused_by(std::string_view rule) {
  return SyncCause{rule, {}};
}
// The text is the stated reason why a row of the table needs no cause to be checked, so a new
// table written once has to come with either a rule or an argument.
constexpr SyncCause no_consequence(std::string_view why) {
  return SyncCause{{}, why};
}

// Being listed is what makes a table's rows unchangeable to sync; the cause goes with it, so
// neither can be set without the other.
struct WrittenOnce {
  std::string_view table;
  SyncCause cause;
};

// Rows written once: only their inserts travel, and each says what it records.
// A peer's row that records a consequence is taken only with its cause; the
// rules are the apply's (employee_event, approval_step, leave_movement,
// exit_action, approved_journal, approved_credit_note,
// approved_stock_adjustment, request_event, stock_reservation, batch_move,
// asset_event, asset_run, swap_decision), or the
// extension and workflow checks that already judge those tables' new rows.
constexpr WrittenOnce kWrittenOnce[] = {
    {"doc_claims", no_consequence("sync's own note of the documents a write claimed; the "
                                  "relay's order rules on it")},
    {"claim_docs", no_consequence("the documents of a claim, ruled on by the relay's order")},
    {"claim_losses", no_consequence("a claim the relay's order ruled lost, which takes back "
                                    "only the rows of that claim")},
    {"entries", no_consequence("a journal entry is posted again here only through this "
                               "device's own posting checks: chart, lock and chain")},
    {"entry_lines", no_consequence("the lines travel inside their entry and are posted with it")},
    {"entry_vat", no_consequence("the tax split of an entry, stored with the entry it names")},
    {"credit_notes", no_consequence("the document itself, stored with the entry it posts")},
    {"match_items", no_consequence("a statement match, the act of the person who matched")},
    {"reconciliation_snapshot_items",
     no_consequence("the items of a signed reconciliation, read back from its signature")},
    {"recon_events", no_consequence("a reconciliation's history of its preparer's and "
                                    "reviewer's acts")},
    {"stock_counts", no_consequence("a count a person made of what is on the shelf")},
    {"stock_batch_moves", caused_by("batch_move")},
    {"stock_transfer_events", no_consequence("a transfer's send or receipt, a person's act")},
    {"location_documents", no_consequence("where a stock document was written")},
    {"approvals", caused_by("approval_step")},
    {"approval_journal_postings", caused_by("approved_journal")},
    {"credit_note_request_results", caused_by("approved_credit_note")},
    {"stock_adjustment_results", caused_by("approved_stock_adjustment")},
    {"request_events", caused_by("request_event")},
    {"stock_reservations", caused_by("stock_reservation")},
    {"goods_receipt_lines", no_consequence("the lines of a receipt, written with it")},
    {"bill_payments", no_consequence("a payment a person recorded, with its own entry")},
    {"bill_adjustments", no_consequence("names the entry that adjusts a bill")},
    {"payment_run_files", no_consequence("the file a person made of a payment run")},
    {"payment_run_settlements", no_consequence("a person's confirmation of a payment run")},
    {"customer_withholding_requests",
     no_consequence("a customer's withholding a person recorded against an entry")},
    {"assets", no_consequence("the asset a person registered")},
    {"asset_events", caused_by("asset_event")},
    {"asset_runs", caused_by("asset_run")},
    {"asset_run_undos", no_consequence("a person's undoing of a depreciation run")},
    {"employee_events", caused_by("employee_event")},
    {"hr_policy_acks", no_consequence("an employee's own acknowledgement of a policy")},
    {"employee_link_revocations", no_consequence("an owner's removal of a sign-in link")},
    {"leave_ledger", caused_by("leave_movement")},
    {"clock_events", no_consequence("a clock punch, the employee's own act")},
    {"exit_actions", caused_by("exit_action")},
    {"asset_handovers", no_consequence("a handover a person recorded")},
    {"hr_case_steps", no_consequence("a step a person recorded in a case")},
    {"perf_checkins", no_consequence("a check-in a person wrote")},
    {"candidate_stage_moves", no_consequence("a person's move of a candidate")},
    {"safety_inspections", no_consequence("an inspection a person recorded")},
    {"shift_swap_decisions", caused_by("swap_decision")},
    {"pos_sales", no_consequence("a sale at the till, with its own entry")},
    {"pos_returns", no_consequence("a return at the till, with its own entry")},
    {"pos_return_reversals", no_consequence("a person's reversal of a till return")},
    {"switch_runs", no_consequence("an import run a person started")},
    {"switch_records", no_consequence("the records an import run read, by their hash")},
    {"ext_versions", caused_by("extension_change")},
    {"ext_install_events", caused_by("extension_change")},
    {"ext_runs", caused_by("workflow_run")},
    {"ext_run_events", caused_by("workflow_run")},
    {"xr_transitions", caused_by("extension_change")},
    {"ext_notices", caused_by("workflow_run")},
};

// An initializer_list only points at its elements. The arrays of this type below are namespace
// constants, so their elements live as long as the program; a row built in a function and kept
// would be left pointing at nothing.
struct ColumnsOfTable {
  std::string_view table;
  Columns columns;
};

// Tables whose key is not the single column id. Where several columns are listed they form the key
// together, in this order: an entry_lines row is found by entry_id and then line_no. A table left
// out gets id, so one without that column has to be listed here.
const ColumnsOfTable kKeys[] = {
    {"meta", {"key"}},
    {"claim_docs", {"claim_id", "doc"}},
    {"claim_losses", {"claim_id"}},
    {"entry_lines", {"entry_id", "line_no"}},
    {"entry_vat", {"entry_id", "tax_class"}},
    {"purchase_evidence", {"entry_id"}},
    {"etims_items", {"key"}},
    {"request_lines", {"request_id", "line_no"}},
    {"request_recoveries", {"request_id"}},
    {"request_reimbursements", {"request_id"}},
    {"bill_adjustments", {"bill_id", "entry_id"}},
    {"supplier_items", {"supplier", "code"}},
    {"supplier_payment_details", {"contact_id"}},
    {"bill_withholding", {"bill_id"}},
    {"customer_withholding_requests", {"request_key", "entry_id"}},
    {"hr_policy_acks", {"policy_id", "version", "employee_id"}},
    {"employee_link_revocations", {"employee_id", "user_id"}},
    {"holidays", {"date", "name"}},
    {"job_offers", {"candidate_id"}},
    {"pos_return_reversals", {"return_id"}},
    {"group_rates", {"period_end"}},
    {"group_locks", {"period_end"}},
    {"switch_records", {"hash"}},
    {"ext_versions", {"ext_id", "version"}},
    {"ext_bindings", {"ext_id", "slot_id"}},
};

// Columns each device computes for itself: the only ones a local write may
// set on a row written once (a claim's standing), since they never travel.
const ColumnsOfTable kLocal[] = {
    {"doc_claims", {"txn", "standing"}}, {"entries", {"seq", "prev_hash", "hash"}},
    {"etims_outbox", {"seq"}},           {"stock_items", {"quantity"}},
    {"stock_moves", {"seq", "balance"}},
};

// With this one row, is_blob is true for the bytes column of attachments and false for every other
// column in the catalogue.
const ColumnsOfTable kBlobs[] = {{"attachments", {"bytes"}}};

// Each list keeps its order: the apply takes a group's columns in this order.
const ColumnsOfTable kGroups[] = {
    {"modules", {"enabled", "changed_at", "changed_by"}},
    {"dimensions", {"archived", "is_default"}},
    {"employees", {"branch_id", "department_id", "project_id", "manager_id"}},
    {"payroll_lines", {"data_json", "branch_id", "department_id", "project_id"}},
    {"reconciliations",
     {"status", "sign_epoch", "statement_balance", "notes", "prepared_by", "prepared_device",
      "prepared_at", "reviewed_by", "reviewed_device", "reviewed_at", "snapshot_json",
      "book_balance", "cleared_total", "difference"}},
    {"approval_policies", {"doc_kind", "min_amount", "branch_id", "steps", "allow_self", "active"}},
    {"approval_submissions",
     {"submission_id", "submitted_at", "requester_name", "policy_json", "fingerprint",
      "requester_id", "withdrawn"}},
    {"requests", {"kind", "requester_id", "status", "data_json"}},
    {"request_recoveries", {"employee_id", "amount", "note", "enabled"}},
    {"request_reimbursements", {"employee_id", "enabled", "note"}},
    {"purchase_orders",
     {"input_json", "total", "contact_id", "date", "branch_id", "department_id", "project_id"}},
    {"bills",
     {"input_json", "total", "contact_id", "supplier_number", "issue_date", "due_date",
      "attachment_id", "branch_id", "department_id", "project_id"}},
    {"payment_runs", {"status", "input_json", "snapshot_json", "note", "confirmation_json"}},
    {"payment_run_lines", {"status", "payment_id", "failure_note"}},
    {"budgets", {"data"}},
    {"perf_reviews",
     {"manager_json", "manager_rating", "manager_by", "manager_name", "manager_submitted_at"}},
    {"pos_sessions",
     {"status", "closed_at", "closed_on", "closed_by", "counted_cash", "expected_cash", "variance",
      "variance_entry_id", "count_json", "note"}},
    {"group_setup", {"data", "changed_at", "changed_by"}},
    {"group_rates", {"data"}},
    {"group_locks",
     {"period_start", "data", "locked_at", "locked_by", "unlocked_at", "unlocked_by"}},
    {"ext_bindings", {"value_json", "binding_hash"}},
    {"xr_records", {"branch_id", "department_id", "project_id"}},
    {"xr_unique", {"ext_id", "type", "field", "value_norm", "record_id"}},
};

// The second member is the text of an SQL ORDER BY without the keywords, so it may hold
// expressions as well as column names.
struct OrderOf {
  std::string_view table;
  std::string_view order_by;
};

// In SQLite the test parent_id IS NOT NULL gives 0 or 1, so accounts without a parent come first:
// a top account 2000 precedes a child 1100. Among accounts that have a parent, the code alone
// decides. In the rows ordered by a stamp, id settles equal stamps, so the order does not vary
// from one read to the next.
constexpr OrderOf kOrders[] = {
    {"accounts", "parent_id IS NOT NULL, code"},
    {"entries", "seq"},
    {"etims_outbox", "seq"},
    {"stock_moves", "seq"},
    {"ext_install_events", "hlc, id"},
    {"ext_run_events", "hlc, id"},
    {"xr_transitions", "hlc, id"},
    {"ext_notices", "hlc, id"},
    {"ext_runs", "created_hlc, id"},
};

// A template because the column lists are arrays of different lengths, each a type of its own. It
// works for any range of rows that have a table and columns.
template <class Rows>
std::vector<std::string_view> columns_of(const Rows& rows, std::string_view table,
                                         std::vector<std::string_view> otherwise) {
  for (const auto& row : rows) {
    // The first match wins. This copies the views and not the characters, which are string
    // literals and outlive the vector.
    if (row.table == table) return {row.columns.begin(), row.columns.end()};
  }
  // Reached only when the table is not listed. A row listed with no columns would return an empty
  // list instead of this fallback.
  return otherwise;
}

// Compares every name with every row of the side lists. That is affordable because synced_tables
// calls it once and keeps the result.
std::vector<SyncTable> build_catalogue() {
  std::vector<SyncTable> tables;
  tables.reserve(std::size(kCatalogue));
  for (std::string_view name : kCatalogue) {
    SyncTable table;
    table.name = name;
    // The one list whose fallback is not empty: accounts, for example, is absent from kKeys and
    // gets id, while meta gets key.
    table.key_columns = columns_of(kKeys, name, {"id"});
    // Both local columns and written-once rows can apply to one table: entries has seq, prev_hash
    // and hash here and is also marked below as written once.
    table.local_columns = columns_of(kLocal, name, {});
    table.blob_columns = columns_of(kBlobs, name, {});
    // No table in kGroups is in kWrittenOnce: groups concern rows that change, and for rows
    // written once only the insert travels.
    table.group_columns = columns_of(kGroups, name, {});
    // The fallback is set first and replaced only for a table in kOrders. The loop does not stop
    // at a match, so if a table were listed twice the later row would win, unlike in columns_of.
    table.order_by = "rowid";
    for (const OrderOf& order : kOrders) {
      if (order.table == name) table.order_by = order.order_by;
    }
    // A table that is not listed keeps the defaults SyncTable gives these two fields. For
    // approvals this sets the rule approval_step; for entries the rule stays empty and the reason
    // is filled.
    for (const WrittenOnce& once : kWrittenOnce) {
      if (once.table != name) continue;
      table.mutable_rows = false;
      table.cause = once.cause;
    }
    // Hands over the four column lists without copying them; the reserve above already made room
    // for the entry.
    tables.push_back(std::move(table));
  }
  return tables;
}

// The comparison is exact, including letter case, although SQLite itself ignores case in column
// names. Callers have to pass a name spelled as in the lists above.
bool holds(const std::vector<std::string_view>& columns, std::string_view column) {
  return std::find(columns.begin(), columns.end(), column) != columns.end();
}

// Wraps the text in the given mark and doubles each such mark inside it, which is how SQL keeps a
// mark from ending the text early. With a single quote, O'Brien becomes 'O''Brien'. Backslashes
// pass through unchanged, since they have no special meaning in an SQLite literal, and empty text
// gives just the two marks.
std::string quoted(std::string_view text, char quote) {
  // The parentheses matter: they ask for one copy of the mark, while braces would make a
  // two-character string out of the number 1 and the mark.
  std::string out(1, quote);
  for (char c : text) {
    // The extra mark goes in before the character itself, so each mark in the text comes out as a
    // pair.
    if (c == quote) out.push_back(quote);
    out.push_back(c);
  }
  out.push_back(quote);
  return out;
}

}  // namespace

// These three tests answer for this table alone. The column seq is local in entries and
// stock_moves, but not in a table whose kLocal row is missing, and an unknown column simply gives
// false.
bool SyncTable::is_local(std::string_view column) const {
  return holds(local_columns, column);
}
bool SyncTable::is_blob(std::string_view column) const {
  return holds(blob_columns, column);
}
// Tells whether a column belongs to the table's group, not whether it changed. For employees,
// manager_id is in the group; a column such as id is not.
bool SyncTable::is_group(std::string_view column) const {
  return holds(group_columns, column);
}

std::span<const SyncTable> synced_tables() {
  // Built on the first call, and C++ guarantees that this happens once even if several threads
  // arrive together. The vector is never changed afterwards, so spans and pointers into it stay
  // valid while the program runs.
  static const std::vector<SyncTable> kTables = build_catalogue();
  return kTables;
}

// Returns a pointer into the shared catalogue, which the caller does not own and must not delete.
// It is null for a table that is not synced, so test it before use.
const SyncTable* synced_table(std::string_view name) {
  for (const SyncTable& table : synced_tables()) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

// Builds the SQL test that a meta row may travel: its key lacks the local prefix and is none of
// the listed local keys. The terms are joined by AND with no brackets around the whole, so a
// caller that puts NOT before it or joins it with OR must add them.
std::string synced_meta_condition(std::string_view row) {
  // With the row name NEW, as in a trigger, this gives NEW."key"; with an empty one, just "key".
  // The column is quoted because KEY is an SQL keyword. The row name goes in unquoted, so it has
  // to be a name the caller wrote itself.
  const std::string key = (row.empty() ? std::string() : std::string(row) + ".") + "\"key\"";
  // Each key compared on its own: SQLite checks a list of three or more
  // constants through a temporary b-tree built every time, and a trigger's
  // condition runs for every meta row written.
  std::string condition =
      key + " NOT LIKE " + sql_text_literal(std::string(core::kLocalMetaPrefix) + "%");
  // Each key adds its own exact comparison. LIKE above ignores the case of ASCII letters by
  // default in SQLite, while <> does not, so a listed key is held back only in its exact spelling.
  for (std::string_view local : core::kLocalMetaKeys) {
    condition += " AND " + key + "<>" + sql_text_literal(local);
  }
  return condition;
}

// Double marks make SQL read the text as the name of a table or column, even when it is a keyword.
// A name a"b becomes "a""b".
std::string quote_identifier(std::string_view text) {
  return quoted(text, '"');
}

// Single marks make the text a string value. Choosing the wrong one of these two functions changes
// the meaning: a column name passed here would be compared as plain text and not looked up.
std::string sql_text_literal(std::string_view text) {
  return quoted(text, '\'');
}

}  // namespace tavoro::db
