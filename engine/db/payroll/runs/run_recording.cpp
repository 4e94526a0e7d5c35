// Recording a draft: the last checks of what its items settle, every line
// worked out one final time, the run's one journal entry composed, and the
// final write that posts it and marks the run approved with its settings
// frozen. Everything runs in one write; any refusal leaves the run as it was.
#include <nlohmann/json.hpp>
#include <set>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/approvals.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/approvals/journal_approvals.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/payroll/due/payroll_due.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/items/request_pay_items.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/payroll_text.hpp"
#include "db/payroll/runs/loan_shortfalls.hpp"
#include "db/payroll/runs/override_note.hpp"
#include "db/payroll/runs/payroll_recording.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"

namespace tavoro::db {
namespace {

// Written in the same write as the run's approval, so a recording that is refused or rolled back
// leaves no row under this action.
const AuditAction kAuditPayrollApproved{"payroll.approved", FieldClass::Pay};

// Both limits count bytes, not characters, so text outside ASCII reaches them sooner. A note of
// 2049 bytes is refused before the run is loaded.
constexpr std::size_t kMaxApproveNoteBytes = 2048;
constexpr std::size_t kMaxApproverBytes = 128;

// The ten roles a recorded run posts to, in the order they are resolved.
constexpr std::array<std::string_view, 10> kRunRoles{"salaries",    "employerStatutoryCosts",
                                                     "staffLoans",  "netSalariesPayable",
                                                     "payePayable", "nssfPayable",
                                                     "shifPayable", "housingLevyPayable",
                                                     "nitaPayable", "voluntaryDeductionsPayable"};

// Folds ASCII letters only, by adding 32 to A to Z, so "Ann" equals "ann" while an accented
// capital differs from its small letter. The caller trims both names first, since a stray space
// alone would make the sizes differ.
bool lower_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The name may stay empty when the settings ask for no approval. own_approval comes back true only
// where approval is required and the approver confirmed it; record_payroll_run then logs it as an
// override.
struct Approver {
  std::optional<std::string> name{};
  bool own_approval = false;
};

core::Result<Approver> payroll_approver(BooksContext& books, const PayrollRun& run,
                                        bool through_approvals,
                                        const ApprovePayrollOptions& options) {
  // Once approvals have passed the run, the acting user's name is taken as it is, and neither the
  // approver option nor the own-approval confirmation is looked at.
  if (through_approvals) return Approver{.name = current_actor(books).name, .own_approval = false};
  Approver out;
  // A signed-in member outranks the approver option, so the option cannot put another name on the
  // run. It counts only when there is no session actor.
  const std::string name =
      trimmed_text(books.session_actor ? books.session_actor->name : options.approver.value_or(""));
  TAVORO_TRY(core::check_text_length(name.size(), kMaxApproverBytes));
  if (!name.empty()) out.name = name;
  const PayrollSettings settings = TAVORO_TRY(load_payroll_settings(books));
  // A name that was given is kept even where approval is not required, but a missing one is then
  // no refusal and nobody is compared with the preparer.
  if (!settings.approval_required) return out;
  if (!out.name) return std::unexpected(core::invalid_input("Enter who approves this payroll"));
  // With no preparer on record, the approver counts as having prepared the run. Prepared by "ann"
  // and approved by " Ann " is an own approval too, as both names are trimmed and compared without
  // case.
  out.own_approval = !run.prepared_by || lower_equal(trimmed_text(*run.prepared_by), *out.name);
  if (out.own_approval && !options.confirm_own_approval) {
    return std::unexpected(core::payroll_confirmation_required());
  }
  return out;
}

// Picks the entry's date by the post_on setting, with one way out of a locked period; moved tells
// the caller to log that override. A date that is still locked is returned unchanged, and the
// caller's check_lock_date then refuses it.
core::Result<std::string> posting_date(BooksContext& books, const PayrollRun& run,
                                       const PayrollSettings& settings, bool& moved) {
  const std::string nominal = settings.post_on == PostOn::PayDate ? run.pay_date : run.period_end;
  const std::optional<std::string> lock = TAVORO_TRY(lock_in_force(books));
  // With period end 2026-03-31, pay date 2026-04-03 and lock 2026-03-31, the period end is not
  // after the lock and the pay date is, so the run posts on 2026-04-03. If the pay date is locked
  // as well, nothing moves. When the nominal date is itself the pay date the two tests exclude
  // each other, so moved stays false.
  moved = lock && core::text_le(nominal, *lock) && !core::text_le(run.pay_date, *lock);
  return moved ? run.pay_date : nominal;
}

// A request's employee as its recovery or reimbursement row names it.
core::Result<std::optional<std::string>> request_employee(BooksContext& books,
                                                          std::string_view request_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT COALESCE((SELECT employee_id FROM request_recoveries WHERE request_id=r.id),"
      "(SELECT employee_id FROM request_reimbursements WHERE request_id=r.id)) AS employee_id,"
      "r.kind FROM requests r WHERE r.id=?",
      {std::string(request_id)}));
  // A missing request is refused here. One with neither row gives null, which the caller lets past
  // the employee test because the item checks look for the enabled row themselves.
  if (!row) return std::unexpected(core::invalid_input("Request not found"));
  return row_text(*row, "employee_id");
}

// Adds the document to the write's sync claim.
core::Status claim_doc(BooksContext& books, ClaimKind kind, std::string_view id) {
  const std::string key = TAVORO_TRY(claim_doc_by_kind(kind, id));
  return add_claim_doc(books, key);
}

// The item must be one unit (1000 thousandths) at precisely the given rate, ordinary, untaxed, not
// pensionable and on the same account. A draft edit to any of these makes the line differ from the
// document it settles.
bool exactly(const PayrollItem& item, core::Amount rate, PayItemKind kind,
             const std::optional<std::string>& account) {
  const PayItemDefinition& d = item.definition;
  return item.rate == rate && item.units_milli == 1000 && d.kind == kind &&
         d.treatment == PayItemTreatment::Ordinary && !d.taxable && !d.pensionable &&
         d.account_id == account;
}

core::Status check_claim_item(BooksContext& books, std::string_view request_id,
                              const PayrollItem& item) {
  constexpr std::string_view kChanged =
      "This claim changed or was paid. Refresh its payroll reimbursement";
  TAVORO_TRY(claim_doc(books, ClaimKind::Request, request_id));
  const std::optional<RequestPayFulfilment> fulfilment =
      TAVORO_TRY(request_live_fulfilment(books, request_id));
  if (!fulfilment) return std::unexpected(core::invalid_input("This claim is no longer payable"));
  const std::optional<RowMap> enabled = TAVORO_TRY(query_first_row(
      books.connection, "SELECT 1 FROM request_reimbursements WHERE request_id=? AND enabled=1",
      {std::string(request_id)}));
  // One message covers three causes: the reimbursement is switched off, the claim is already paid,
  // or its cost or payable account no longer matches the item. The earning has to name the payable
  // account so that the run's debit lands there.
  if (!enabled || fulfilment->paid ||
      !exactly(item, fulfilment->cost, PayItemKind::Earning, fulfilment->payable_account_id)) {
    return std::unexpected(core::invalid_input(kChanged));
  }
  return {};
}

core::Status check_recovery_item(BooksContext& books, std::string_view request_id,
                                 const PayrollItem& item) {
  constexpr std::string_view kNotDue = "Staff stock recovery is no longer due";
  TAVORO_TRY(claim_doc(books, ClaimKind::Request, request_id));
  const std::optional<RowMap> request = TAVORO_TRY(query_first_row(
      books.connection, "SELECT kind FROM requests WHERE id=?", {std::string(request_id)}));
  if (!request) return std::unexpected(core::invalid_input("Request not found"));
  const std::string_view kind = TAVORO_TRY(row_str(*request, "kind"));
  const std::optional<RequestPayFulfilment> fulfilment =
      TAVORO_TRY(request_live_fulfilment(books, request_id));
  if (!fulfilment || fulfilment->returned || kind != "stock") {
    return std::unexpected(core::invalid_input(kNotDue));
  }
  const std::optional<std::string> other =
      TAVORO_TRY(find_live_payroll_run_for_item(books, item.definition.id));
  // A live run that already holds this item would recover the same stock a second time, so finding
  // one refuses the recording.
  if (other) return std::unexpected(core::invalid_input(kNotDue));
  const std::optional<RowMap> recovery = TAVORO_TRY(query_first_row(
      books.connection, "SELECT amount FROM request_recoveries WHERE request_id=? AND enabled=1",
      {std::string(request_id)}));
  if (!recovery) {
    return std::unexpected(core::invalid_input(
        "This staff stock recovery was switched off; update the payroll draft"));
  }
  const std::int64_t amount = TAVORO_TRY(row_int(*recovery, "amount"));
  // A fulfilled stock request without a move, or a move without its counter account, is treated as
  // damaged data and not as a user's mistake, hence the storage errors.
  if (fulfilment->move_ids.empty()) return std::unexpected(core::storage_error());
  const std::optional<RowMap> move = TAVORO_TRY(
      query_first_row(books.connection, "SELECT counter_account_id FROM stock_moves WHERE id=?",
                      {fulfilment->move_ids.front()}));
  if (!move) return std::unexpected(core::storage_error());
  const std::optional<std::string> counter = TAVORO_TRY(row_text(*move, "counter_account_id"));
  if (!counter) return std::unexpected(core::storage_error());
  // The deduction must be credited to the counter account of the request's first stock move, for
  // the amount on the recovery row. With 5,000 on the row and 4,000 on the line, the run is
  // refused until the draft is refreshed.
  if (!exactly(item, amount, PayItemKind::Deduction, counter)) {
    return std::unexpected(core::invalid_input(
        "Update the recovery amount with a note, then refresh this payroll line"));
  }
  return {};
}

// Requests, claims and leave a run's items settle: each must still be due as
// the line carries it, and each joins the write's claim so a concurrent change
// of it elsewhere conflicts with this recording.
core::Status check_settled_documents(BooksContext& books, const PayrollRun& run) {
  // Shared by all the lines, so a repeated request is refused whether it sits twice on one line or
  // on two.
  std::set<std::string> seen;
  for (const PayrollLine& line : run.lines) {
    for (const PayrollItem& item : line.input.items) {
      const std::string& id = item.definition.id;
      const bool claim = id.starts_with("claim-");
      if (!claim && !id.starts_with("request-")) continue;
      // Drops the prefix, 6 characters of "claim-" or 8 of "request-": both "claim-r-1" and
      // "request-r-1" give "r-1".
      const std::string request_id = id.substr(claim ? 6 : 8);
      const std::optional<std::string> employee = TAVORO_TRY(request_employee(books, request_id));
      if ((employee && *employee != line.employee.id) || !seen.insert(id).second) {
        return std::unexpected(
            core::invalid_input("A request pay item belongs on its employee's payroll line once"));
      }
      if (claim) {
        TAVORO_TRY(check_claim_item(books, request_id, item));
      } else {
        TAVORO_TRY(check_recovery_item(books, request_id, item));
      }
    }
  }
  // Overtime and leave items only join the claim here. Their prefixes are 9 and 6 characters long,
  // and leave is claimed under a rebuilt key: "leave:7" becomes "encashment:7".
  for (const PayrollLine& line : run.lines) {
    for (const PayrollItem& item : line.input.items) {
      const std::string& id = item.definition.id;
      if (id.starts_with("overtime:")) {
        TAVORO_TRY(claim_doc(books, ClaimKind::Overtime, id.substr(9)));
      } else if (id.starts_with("leave:")) {
        TAVORO_TRY(claim_doc(books, ClaimKind::Leave, "encashment:" + id.substr(6)));
      }
    }
  }
  return {};
}

core::Result<core::Amount> item_amount(const PayrollItem& item) {
  return payroll_item_amount(item);
}

// Where an item posts when its definition names no account of its own.
std::string_view item_role(const PayItemDefinition& definition) {
  // A taxable deduction reduces the salary cost and creates no debt to anyone: a fine of 10,000
  // lowers salaries by 10,000. This test comes before the treatment, so a taxable loan deduction
  // would go to salaries as well.
  if (definition.kind == PayItemKind::Earning || definition.taxable) return "salaries";
  if (definition.treatment == PayItemTreatment::Loan ||
      definition.treatment == PayItemTreatment::Advance) {
    return "staffLoans";
  }
  return "voluntaryDeductionsPayable";
}

// Each line worked out again on its employee's current record; `current` holds
// the records the write has already read, with nothing written to them since.
core::Result<std::vector<PayrollLine>> recalculate_lines(BooksContext& books, const PayrollRun& run,
                                                         const PayrollRunContext& context,
                                                         const CurrentPayEmployees& current) {
  std::vector<PayrollLine> lines;
  lines.reserve(run.lines.size());
  for (const PayrollLine& stored : run.lines) {
    const auto read = current.find(stored.employee.id);
    Employee employee;
    if (read != current.end()) {
      employee = read->second;
    } else {
      employee = TAVORO_TRY(load_pay_employee(books, stored.employee, run.period_end));
    }
    // Resolved before the line is computed, because the row's branch, department and project
    // columns and the entry's lines all take their dimensions from the computed line.
    employee.data.dims = TAVORO_TRY(resolve_document_dimensions(books, employee.data.dims));
    EarlierMonthLines earlier = TAVORO_TRY(earlier_month_lines(books, context, employee.id));
    PayrollLine line =
        TAVORO_TRY(compute_payroll_line(stored.id, run.id, employee, stored.input,
                                        payroll_line_context(context, std::move(earlier))));
    // The calculation is given the stored input but not the snapshot, so the snapshot is carried
    // across by hand, and before the line is serialised, or the stored JSON would lose it.
    line.hr_snapshot = stored.hr_snapshot;
    const std::string text = TAVORO_TRY(compact_json_text(serialize_payroll_line(line)));
    const core::Dims& dims = line.employee.data.dims;
    // Has to happen while the run is still a draft: the database refuses a change to data_json
    // once the run is recorded.
    TAVORO_TRY(
        sql_execute(books.connection,
                    "UPDATE payroll_lines SET data_json=?,branch_id=?,department_id=?,"
                    "project_id=? WHERE id=?",
                    {text, sql_optional_text(dims.branch), sql_optional_text(dims.department),
                     sql_optional_text(dims.project), line.id}));
    lines.push_back(std::move(line));
  }
  return lines;
}

// Which policy gate a run meets: true when approvals approved it.
core::Result<bool> payroll_approval_gate(BooksContext& books, const PayrollRun& run,
                                         std::span<const PayrollLine> lines, core::Amount gross) {
  const std::string_view run_id = run.id;
  std::optional<ApprovalState> read;
  {
    // The hold lasts for this one read and ends with the block, before the policy lookup; the
    // state is kept in a variable outside so that it outlives the hold.
    const HeldPayrollRun held(books, run, lines, gross);
    read = TAVORO_TRY(load_approval_state(books, "payroll_run", run_id));
  }
  const ApprovalState& state = *read;
  // A submission made under a policy decides first: approved passes and pending refuses. Any other
  // status falls through to whichever policy fits the gross passed in.
  if (state.submission_id && state.policy) {
    if (state.status == ApprovalStatus::Approved) return true;
    if (state.status == ApprovalStatus::PendingApproval) {
      return std::unexpected(core::approval_required());
    }
  }
  const std::optional<ApprovalPolicyRef> policy =
      TAVORO_TRY(find_approval_policy(books, "payroll_run", gross, std::nullopt));
  // No policy covers this gross, so the run goes on without approvals, and payroll_approver
  // applies the payroll settings' own rule.
  if (!policy) return false;
  if (state.status == ApprovalStatus::Approved) return true;
  return std::unexpected(core::approval_required());
}

// What record_payroll_run has settled, handed over together so that the final write has no
// amounts, accounts or dates left to decide. Empty lines mean a run of nil, and overrides go into
// the audit row.
struct FinalWrite {
  std::vector<core::JournalLine> lines{};
  std::vector<PayrollLine> run_lines{};  // the recalculated lines, as stored
  std::string posting_date{};
  std::string label{};
  std::string run_id{};
  PayrollSettings settings{};
  std::optional<std::string> approver{};
  core::Json overrides = core::Json::array();
};

core::Result<PayrollRun> approve_payroll_run(BooksContext& books, const FinalWrite& write) {
  // The lambda can return only a status, so the loaded run leaves through this variable. It is set
  // whenever the write succeeds, which is why it is dereferenced at the end without a test.
  std::optional<PayrollRun> out;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    // A run whose every amount is nil (a final pay its recoveries took whole,
    // netting to nothing account by account) moves no money: it is recorded
    // as a document with its lines, and the journal gets no entry of it.
    std::optional<std::string> entry_id;
    if (!write.lines.empty()) {
      EntryDraft draft;
      draft.date = write.posting_date;
      draft.memo = "Payroll " + write.label;
      // source and source_ref lead from the entry back to the run, as entry_id on the run's row
      // leads to the entry.
      draft.source = core::EntrySource::Payroll;
      draft.source_ref = write.run_id;
      draft.lines = write.lines;
      const JournalEntry entry = TAVORO_TRY(post_entry_with_approval(ctx, std::move(draft)));
      entry_id = entry.meta.id;
    } else {
      // The undo of a lost claim finds a run of nil by this document, as it
      // finds a run that posted by its entry.
      TAVORO_TRY(claim_doc(ctx, ClaimKind::Payroll, write.run_id));
    }
    const std::string settings =
        TAVORO_TRY(compact_json_text(payroll_settings_to_json(write.settings)));
    const std::string now = TAVORO_TRY(clock_now_text(ctx));
    // Status, frozen settings and entry id change in one statement. Totals and lines must be
    // stored before it, since a recorded run refuses changes to them. entry_id stays null for a
    // run of nil.
    TAVORO_TRY(sql_execute(ctx.connection,
                           "UPDATE payroll_runs SET settings_json=?,entry_id=?,status='approved',"
                           "approved_at=?,approved_by=? WHERE id=?",
                           {settings, sql_optional_text(entry_id), now,
                            sql_optional_text(write.approver), write.run_id}));
    core::Json detail = core::Json::object();
    detail["runId"] = write.run_id;
    detail["entryId"] = optional_text_json(entry_id);
    detail["approvedBy"] = optional_text_json(write.approver);
    detail["overrides"] = write.overrides;
    TAVORO_TRY(write_audit_log(ctx, kAuditPayrollApproved, detail));
    // A copy whose reversed source was paid is paid from the start: the stored
    // status follows what is served.
    TAVORO_TRY(store_payroll_run_paid_status(ctx, write.run_id, write.run_lines));
    TAVORO_TRY(settle_run_exits(ctx, write.run_id));
    out = TAVORO_TRY(load_payroll_run_with_lines(ctx, write.run_id, write.run_lines,
                                                 HrFigures::CheckAgainstRecords));
    return {};
  }));
  return std::move(*out);
}

}  // namespace

// Debits are positive and credits negative, and a new key starts at zero. When money_add fails the
// function returns before the assignment, so the slot keeps its former total.
core::Status add_entry_amount(EntryAccumulator& accumulator, const std::string& account_id,
                              const core::Dims& dims, core::Amount amount) {
  core::Amount& slot =
      accumulator[EntryKey{account_id, dims.branch, dims.department, dims.project}];
  slot = TAVORO_TRY(money_add(slot, amount));
  return {};
}

// Amounts that cancel leave no line: 30,000 and -30,000 on one account with the same dimensions
// vanish, while on two branches both stay. If everything cancels the result is empty, which tells
// approve_payroll_run to post no entry.
std::vector<core::JournalLine> entry_lines(const EntryAccumulator& accumulator) {
  std::vector<core::JournalLine> lines;
  for (const auto& [key, amount] : accumulator) {
    if (amount == 0) continue;
    lines.push_back(core::JournalLine{
        .account_id = key.account_id,
        .amount = amount,
        .memo = std::nullopt,
        .contact_id = std::nullopt,
        .dims = core::Dims{
            .branch = key.branch, .department = key.department, .project = key.project}});
  }
  return lines;
}

// Accepts an object by field name, or an array of exactly four values in the order loan shortfall,
// note, approver, own approval. Null gives the defaults, and a confirmation left out counts as not
// given.
core::Result<ApprovePayrollOptions> approve_payroll_options_from_json(const core::Json& value) {
  ApprovePayrollOptions out;
  if (value.is_null()) return out;
  const auto fields = core::fields_error;
  // Returns whether the value is acceptable. Null is, and leaves the slot empty, so a caller can
  // skip a position in the array form.
  const auto read_bool = [&](const core::Json& v, std::optional<bool>& slot) -> bool {
    if (v.is_null()) return true;
    if (!v.is_boolean()) return false;
    slot = v.get<bool>();
    return true;
  };
  const auto read_text = [&](const core::Json& v, std::optional<std::string>& slot) -> bool {
    if (v.is_null()) return true;
    if (!v.is_string()) return false;
    slot = v.get<std::string>();
    return true;
  };
  std::optional<bool> shortfall;
  std::optional<bool> own;
  if (value.is_array()) {
    if (value.size() != 4 || !read_bool(value[0], shortfall) || !read_text(value[1], out.note) ||
        !read_text(value[2], out.approver) || !read_bool(value[3], own)) {
      return std::unexpected(fields());
    }
  } else if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      // Stays false for a key that no branch below knows, so an unknown field is refused just as a
      // wrong type is.
      bool read = false;
      if (key == "confirmLoanShortfall")
        read = read_bool(member, shortfall);
      else if (key == "note")
        read = read_text(member, out.note);
      else if (key == "approver")
        read = read_text(member, out.approver);
      else if (key == "confirmOwnApproval")
        read = read_bool(member, own);
      if (!read) return std::unexpected(fields());
    }
  } else {
    return std::unexpected(fields());
  }
  out.confirm_loan_shortfall = shortfall.value_or(false);
  out.confirm_own_approval = own.value_or(false);
  return out;
}

// Must be called inside an open write: it deletes and updates rows before its last refusal, and
// the caller's rollback is what restores them. The gates come first, then lines and totals are
// stored afresh, accounts resolved and the entry summed, and approve_payroll_run finishes.
core::Result<PayrollRun> record_payroll_run(BooksContext& books, std::string_view run_id,
                                            const ApprovePayrollOptions& options) {
  CurrentPayEmployees current;
  const PayrollRun run = TAVORO_TRY(load_payroll_run_keeping_employees(books, run_id, current));
  if (run.status != PayrollRunStatus::Draft) {
    return std::unexpected(core::invalid_input("This run is already recorded"));
  }
  TAVORO_TRY(require_override_note(run.hr_warnings, options.note));
  // This first pass uses the stored lines and gross, and its answer decides whose name is recorded
  // as approver.
  const bool through_approvals =
      TAVORO_TRY(payroll_approval_gate(books, run, run.lines, run.totals.gross));
  const Approver approver = TAVORO_TRY(payroll_approver(books, run, through_approvals, options));
  TAVORO_TRY(current_write_claim(books));
  TAVORO_TRY(check_settled_documents(books, run));
  TAVORO_TRY(claim_decided_documents(books, run));
  TAVORO_TRY(check_run_exits_before_recording(books, run.id));
  TAVORO_TRY(check_final_periods_paid_once(books, run));
  const PayrollRunContext context = TAVORO_TRY(effective_payroll_settings(books, run.id));
  // A copy that will take the resolved accounts, while context keeps the mappings as they were
  // read for the role lookup below.
  PayrollSettings frozen = context.settings;
  bool moved = false;
  const std::string date = TAVORO_TRY(posting_date(books, run, frozen, moved));
  // Refuses the posting date that could not be moved off a locked day, before the first row is
  // touched.
  TAVORO_TRY(check_lock_date(books, date));
  // Lines marked removed are deleted now because a recorded run no longer allows it.
  TAVORO_TRY(sql_execute(books.connection,
                         "DELETE FROM payroll_lines WHERE run_id=? AND removed_at IS NOT NULL",
                         {run.id}));
  std::vector<PayrollLine> lines = TAVORO_TRY(recalculate_lines(books, run, context, current));
  const PayrollTotals totals = TAVORO_TRY(sum_payroll_totals(lines));
  const std::string totals_text = TAVORO_TRY(compact_json_text(payroll_totals_to_json(totals)));
  TAVORO_TRY(sql_execute(books.connection, "UPDATE payroll_runs SET totals_json=? WHERE id=?",
                         {totals_text, run.id}));
  // Recalculation may have changed the gross and with it the policy that applies. With a policy
  // from 100,000, a stored gross of 90,000 passes the first gate, and a recalculated 110,000 is
  // refused here unless approvals passed the run. The answer itself is not used, only the refusal.
  TAVORO_TRY(payroll_approval_gate(books, run, lines, totals.gross));

  std::map<std::string, std::string> accounts;
  // Each account goes into both maps: frozen keeps it with the run, and accounts serves the sums
  // below. A role used below but missing from kRunRoles would read as an empty account id, because
  // operator[] inserts one.
  for (const std::string_view role : kRunRoles) {
    std::string account = TAVORO_TRY(payroll_role_account(books, context.settings.mappings, role));
    frozen.mappings[std::string(role)] = account;
    accounts[std::string(role)] = std::move(account);
  }

  EntryAccumulator accumulator;
  // Each line has to balance by itself: basic pay, items and employer costs on one side, statutory
  // amounts and net pay on the other, all under that line's dimensions.
  for (const PayrollLine& line : lines) {
    const core::Dims& dims = line.employee.data.dims;
    TAVORO_TRY(check_dimension_ids(books, dims));
    TAVORO_TRY(add_entry_amount(accumulator, accounts["salaries"], dims, line.basic_amount));
    for (const PayrollItem& item : line.input.items) {
      const core::Amount amount = TAVORO_TRY(item_amount(item));
      const PayItemDefinition& definition = item.definition;
      // An account named on the definition wins over the item's role. As it can be any account, it
      // is checked for being active before an amount is added to it.
      const std::string account = definition.account_id
                                      ? *definition.account_id
                                      : accounts[std::string(item_role(definition))];
      TAVORO_TRY(get_active_account(books, account));
      // An earning of 20,000 adds 20,000 to its account, and a deduction of 50,000 adds -50,000.
      // Net pay is lower by the same deduction, so the line still balances.
      TAVORO_TRY(add_entry_amount(accumulator, account, dims,
                                  definition.kind == PayItemKind::Earning ? amount : -amount));
    }
    // Totals of this line alone, since the run's totals could not be split by dimensions. The nssf
    // and housing figures hold the employee's and employer's parts together; the employer's part
    // is matched by the employer costs.
    const std::array<PayrollLine, 1> one{line};
    const PayrollTotals own = TAVORO_TRY(sum_payroll_totals(one));
    TAVORO_TRY(add_entry_amount(accumulator, accounts["employerStatutoryCosts"], dims,
                                own.employer_costs));
    TAVORO_TRY(add_entry_amount(accumulator, accounts["payePayable"], dims, -own.paye));
    TAVORO_TRY(add_entry_amount(accumulator, accounts["nssfPayable"], dims, -own.nssf));
    TAVORO_TRY(add_entry_amount(accumulator, accounts["shifPayable"], dims, -own.shif));
    TAVORO_TRY(add_entry_amount(accumulator, accounts["housingLevyPayable"], dims, -own.housing));
    TAVORO_TRY(add_entry_amount(accumulator, accounts["nitaPayable"], dims, -own.nita));
    TAVORO_TRY(add_entry_amount(accumulator, accounts["netSalariesPayable"], dims, -own.net));
  }

  // Given the frozen settings so that the staff loans role is already a resolved account. An
  // unconfirmed shortfall refuses here and undoes the deletions and updates above; a confirmed one
  // is logged below with its amount.
  const std::vector<LoanShortfall> shortfalls =
      TAVORO_TRY(payroll_loan_shortfalls(books, frozen, lines, date));
  if (!shortfalls.empty() && !options.confirm_loan_shortfall) {
    return std::unexpected(core::payroll_confirmation_required());
  }
  core::Json overrides = core::Json::array();
  for (const LoanShortfall& shortfall : shortfalls) {
    core::Json o = core::Json::object();
    o["kind"] = "loanBalance";
    o["accountId"] = shortfall.account_id;
    o["shortfall"] = shortfall.shortfall;
    o["note"] = optional_text_json(options.note);
    overrides.push_back(std::move(o));
  }
  // The note is a fixed text, because moving the date needs no confirmation and so brings no words
  // from the user.
  if (moved) {
    core::Json o = core::Json::object();
    o["kind"] = "postingDate";
    o["date"] = date;
    o["note"] = "The period end is locked";
    overrides.push_back(std::move(o));
  }
  if (approver.own_approval) {
    core::Json o = core::Json::object();
    o["kind"] = "ownApproval";
    o["approvedBy"] = optional_text_json(approver.name);
    o["preparedBy"] = optional_text_json(run.prepared_by);
    o["note"] = optional_text_json(options.note);
    overrides.push_back(std::move(o));
  }
  return approve_payroll_run(books, FinalWrite{.lines = entry_lines(accumulator),
                                               .run_lines = std::move(lines),
                                               .posting_date = date,
                                               .label = run.label,
                                               .run_id = run.id,
                                               .settings = std::move(frozen),
                                               .approver = approver.name,
                                               .overrides = std::move(overrides)});
}

// Opens the write that record_payroll_run depends on: a refusal inside leaves the lambda as a
// failed status, and the whole recording is undone.
core::Result<PayrollRun> approve_payroll_run_method(BooksContext& books, std::string_view run_id,
                                                    const ApprovePayrollOptions& options) {
  if (options.note) TAVORO_TRY(core::check_text_length(options.note->size(), kMaxApproveNoteBytes));
  std::optional<PayrollRun> out;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    out = TAVORO_TRY(record_payroll_run(ctx, run_id, options));
    return {};
  }));
  return std::move(*out);
}

// Records with the note stored on the run in place of options passed by a caller. No approver is
// set, as the name comes from the acting user when the approval gate answers true.
core::Status record_approved_payroll_run(BooksContext& books, std::string_view run_id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT shortfall_note FROM payroll_runs WHERE id=?",
                      {std::string(run_id)}));
  if (!row) return std::unexpected(core::invalid_input("Payroll run not found"));
  ApprovePayrollOptions options;
  options.note = TAVORO_TRY(row_text(*row, "shortfall_note"));
  // A stored note stands as the confirmation of a loan shortfall; without one, a shortfall refuses
  // the recording. Own approval is not confirmed here, since that question does not arise for a
  // run that approvals passed.
  options.confirm_loan_shortfall = options.note.has_value();
  if (options.note) TAVORO_TRY(core::check_text_length(options.note->size(), kMaxApproveNoteBytes));
  return write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    TAVORO_TRY(record_payroll_run(ctx, run_id, options));
    return {};
  });
}

}  // namespace tavoro::db
