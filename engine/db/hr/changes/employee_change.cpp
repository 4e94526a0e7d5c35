// record_employee_change: the checks of steps in the order the change is
// read, then the route (held for an approval, or recorded at once). Every check
// runs inside the write, before anything is written.
#include "db/hr/changes/employee_change.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "core/schedule.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/approval_services.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/approvals/journal_approvals.hpp"
#include "db/base/audit.hpp"
#include "db/base/company_pack.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/changes/change_event.hpp"
#include "db/hr/changes/settled_final_pay.hpp"
#include "db/hr/employees/employee_checks.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/pay_controls/pay_controls.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/employees/employee_write_date.hpp"
#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/payroll_money.hpp"
#include "pack-ke/hr_pack.hpp"

namespace tavoro::db {
namespace {

// General, as the detail written with it names the change, the person and the kind but no amount.
const AuditAction kAuditHrChangeQueued{"hr.change.queued", FieldClass::General};

// Both limits are compared with size(), so they count bytes and not characters; accented text
// reaches them sooner.
constexpr std::size_t kMaxChangeNoteBytes = 1000;
constexpr std::size_t kMaxJobTitleBytes = 256;
// Stops the walk up the managers. The walk compares each manager with the employee being changed,
// so a loop higher up that does not pass through them would otherwise never end.
constexpr int kMaxManagerSteps = 10'000;
constexpr std::string_view kProbationLaw = "Employment Act s.42";

core::EngineError refused(std::string_view message) {
  return core::invalid_input(message);
}

bool text_is_blank(std::string_view text) {
  return core::trim_ascii_blanks(text).empty();
}

// The record as the change would leave its pay must still check out. A
// negative basic pay is worded for the change rather than for the record.
core::Status check_new_pay(BooksContext& books, const StoredEmployee& employee,
                           const EventData& data) {
  if (data.basic_pay && *data.basic_pay < 0) {
    return std::unexpected(refused("Basic pay cannot be negative"));
  }
  // With neither field given the pay stays as stored, so the payroll details are not checked
  // again.
  if (!data.basic_pay && !data.recurring_items) return {};
  // The new values are laid over a copy of the stored record, so basic pay and recurring items are
  // checked together as they would stand, and the stored one stays untouched.
  EmployeeInput record = employee.data;
  if (data.basic_pay) record.basic_pay = *data.basic_pay;
  if (data.recurring_items) record.recurring_items = *data.recurring_items;
  return check_payroll_details(books, record);
}

// The line of managers as their dated events make it on the change's date.
core::Status check_manager_line(BooksContext& books, std::string_view employee_id,
                                const std::optional<std::string>& manager_id,
                                std::string_view effective_date) {
  // The walk starts at the proposed manager, so naming oneself is caught at step 0. If e-2 reports
  // to e-1 and e-2 is proposed as manager of e-1, the walk visits e-2, then e-1, and is refused at
  // step 1. A missing or empty manager ends the walk and is allowed.
  std::optional<std::string> current = manager_id;
  for (int step = 0; current && !current->empty(); ++step) {
    if (step == kMaxManagerSteps) {
      return std::unexpected(refused("This manager line is too long"));
    }
    if (*current == employee_id) {
      return std::unexpected(
          refused("This would make a reporting loop: they would end up managing their own "
                  "manager. Choose a different manager."));
    }
    const core::Result<PayEmployeeAsOf> manager =
        pay_employee_as_of(books, *current, effective_date);
    // An unknown id anywhere up the line becomes a message about the choice of manager; other
    // errors pass through as they are.
    if (!manager && manager.error().code == "NOT_FOUND") {
      return std::unexpected(refused("Choose a manager from your people list"));
    }
    if (!manager) return std::unexpected(manager.error());
    current = manager->record.manager_id;
  }
  return {};
}

// Expects data.probation_end to be set, which check_kind ensures before calling. Books on another
// pack get no warnings.
core::Result<std::vector<HrWarning>> probation_warnings(BooksContext& books, const EventData& data,
                                                        std::string_view spell_start) {
  std::vector<HrWarning> warnings;
  const std::optional<std::string> pack = TAVORO_TRY(company_pack_id(books));
  if (pack != "ke") return warnings;
  const pack_ke::ProbationRule rule = pack_ke::ke_hr_pack().probation;
  const std::uint32_t months = rule.max_months + rule.extension_months;
  // The limit counts from the start of the current spell. With a start of 2024-01-01 and 12 months
  // in total it is 2025-01-01: an end on that day passes and 2025-02-01 draws the warning.
  const std::string limit = TAVORO_TRY(core::add_schedule_months(spell_start, months));
  // An agreement that is not mentioned counts as not given.
  if (!data.employee_agreed.value_or(false)) {
    warnings.push_back(overridable_warning(
        "probation_extend_no_agreement",
        "Probation can be extended only with the employee's agreement.", kProbationLaw));
  }
  if (*data.probation_end > limit) {
    warnings.push_back(overridable_warning(
        "probation_over_limit",
        "Probation would run past " + std::to_string(months) + " months in total.", kProbationLaw));
  }
  return warnings;
}

// The rules of each kind against the state on the effective date.
core::Result<std::vector<HrWarning>> check_kind(BooksContext& books,
                                                const EmployeeEventInput& input,
                                                const EventData& data, const DerivedState& state) {
  const std::string& start = state.view.spell_start;
  // A change of what is true of someone in service is dated in a spell; the
  // exit and the rehire are what end and start one.
  if (input.kind != EventKind::Exit && input.kind != EventKind::Rehire) {
    // Hire and Reversal pass through here too, so a date outside service is reported before their
    // own refusal below.
    TAVORO_TRY(check_service_write_date(state.service, input.effective_date, kNotEmployedOnDate));
  }
  switch (input.kind) {
    case EventKind::ProbationConfirm:
      return std::vector<HrWarning>{};
    case EventKind::ProbationExtend:
      if (!data.probation_end) return std::unexpected(refused("Choose the new probation end date"));
      TAVORO_TRY(check_hr_date_room(*data.probation_end));
      // Dates are compared as text, which works because year-month-day text sorts in date order.
      // An end on the start date itself is refused.
      if (*data.probation_end <= start) {
        return std::unexpected(refused("The probation end must be after the start of employment"));
      }
      return probation_warnings(books, data, start);
    case EventKind::Job:
      // A pay field alone does not make a job change: overtimeEligible by itself is refused here.
      if (!data.job_title && !data.employment_type) {
        return std::unexpected(refused("Enter the new job title or employment type"));
      }
      if (data.job_title) {
        TAVORO_TRY(core::check_text_length(data.job_title->size(), kMaxJobTitleBytes));
        if (text_is_blank(*data.job_title)) return std::unexpected(refused("Enter the job title"));
      }
      break;
    case EventKind::Pay:
      // change_amount reads basic_pay without testing it for this kind, so this refusal has to
      // come before that call.
      if (!data.basic_pay) return std::unexpected(refused("Enter the new basic pay"));
      TAVORO_TRY(
          check_pay_date_before_settled_final_pay(books, input.employee_id, input.effective_date));
      break;
    case EventKind::Transfer:
      if (!data.dims) {
        return std::unexpected(refused("Choose the new branch, department or project"));
      }
      TAVORO_TRY(check_dimension_ids(books, *data.dims));
      break;
    case EventKind::Manager:
      // An absent manager_id passes, which is how a person is left with no manager.
      TAVORO_TRY(
          check_manager_line(books, input.employee_id, data.manager_id, input.effective_date));
      break;
    case EventKind::Contract:
      TAVORO_TRY(check_optional_hr_date_room(data.contract_end));
      if (data.contract_end && *data.contract_end < start) {
        return std::unexpected(refused("The contract end must be after the start of employment"));
      }
      break;
    case EventKind::StatusChange:
      // A missing status matches neither word and is refused, and so is exited, because leaving
      // has a kind of its own.
      if (data.status != "active" && data.status != "suspended") {
        return std::unexpected(refused("Choose active or suspended"));
      }
      break;
    case EventKind::Exit:
      if (input.effective_date < start) {
        return std::unexpected(refused("The last day must be on or after the start date"));
      }
      break;
    case EventKind::Rehire:
      // The spell must have ended before the rehire date. After a last day of 2024-03-31, a rehire
      // on 2024-03-31 is refused and one on 2024-04-01 passes.
      if (!state.spell_end || *state.spell_end >= input.effective_date) {
        return std::unexpected(
            refused("Rehire is only for someone who has left. To correct a wrong exit, reverse "
                    "the exit event."));
      }
      break;
    case EventKind::Hire:
    case EventKind::Reversal:
      return std::unexpected(refused("Use Hire for a new person and Reverse for a correction"));
  }
  return std::vector<HrWarning>{};
}

// A note does not remove the warnings; it lets the change go on with them. Without one, all the
// texts are joined into a single refusal, so the caller sees every warning at once and one note
// answers them.
core::Status require_note_for(const std::vector<HrWarning>& warnings, std::string_view note) {
  if (warnings.empty() || !text_is_blank(note)) return {};
  std::string message;
  for (const HrWarning& warning : warnings) {
    if (!message.empty()) message += ' ';
    message += warning.text;
  }
  return std::unexpected(core::note_required(message + " Add a note to continue."));
}

// The other kinds never reach the policy lookup, so even a policy with a minimum of 0 does not
// hold a manager, status, probation, exit or rehire change.
bool may_need_approval(EventKind kind) {
  return kind == EventKind::Job || kind == EventKind::Pay || kind == EventKind::Transfer ||
         kind == EventKind::Contract;
}

// Puts pay of different frequencies on one yearly scale, so that a policy minimum means the same
// for all: 1,000 more a week counts as 52,000. Ad hoc pay is counted once. The last return covers
// a value outside the enum.
std::uint32_t periods_per_year(PayFrequency frequency) {
  switch (frequency) {
    case PayFrequency::Monthly:
      return 12;
    case PayFrequency::Weekly:
      return 52;
    case PayFrequency::Daily:
      return 260;
    case PayFrequency::AdHoc:
      return 1;
  }
  return 1;
}

// The yearly size of a pay change, which picks the policy; 0 for other kinds.
core::Result<core::Amount> change_amount(const EmployeeEventInput& input, const EventData& data,
                                         const DerivedState& state) {
  if (input.kind != EventKind::Pay) return core::Amount{0};
  // Measures basic pay alone, so a change to the recurring items by itself has size 0. The sign is
  // dropped below: a monthly cut from 5,500,000 to 5,000,000 weighs 500,000 x 12 = 6,000,000, the
  // same as the rise. The caller must have made sure basic_pay is set.
  const core::Amount difference = TAVORO_TRY(money_sub(*data.basic_pay, state.pay.basic_pay));
  // Widened before multiplying, so that the yearly figure is not worked out in the narrower
  // Amount; safe_amount then takes it back.
  const core::Wide yearly = static_cast<core::Wide>(difference < 0 ? -difference : difference) *
                            periods_per_year(data.frequency.value_or(state.pay.frequency));
  return core::safe_amount(yearly);
}

// Holds a change by storing it in employee_changes and opening an approval for it. No event is
// written and the employee record is not refreshed, so the person's pay and job stay as they were
// until a decision. The time and the actor are read once, so the row and the returned event agree.
core::Result<EmployeeEvent> write_change_queued(BooksContext& books,
                                                const EmployeeEventInput& input,
                                                core::Amount amount,
                                                const std::optional<std::string>& branch) {
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const core::Actor requester = current_actor(books);
  // The data stored here is the parsed form that record_change has written back into the input,
  // not the caller's own JSON.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO employee_changes(id,employee_id,kind,effective_date,data_json,note,amount,"
      "status,requester_id,created_at) VALUES(?,?,?,?,?,?,?,'pending',?,?)",
      {id, input.employee_id, std::string(employee_event_kind_name(input.kind)),
       input.effective_date, input.data.dump(), input.note, amount, requester.id, now}));
  // Passes the same amount and branch that found the policy, so the approval is opened on the
  // terms that caused the hold.
  TAVORO_TRY(submit_for_approval(books, "employee_change", id, amount, branch));
  core::Json detail = core::Json::object();
  detail["changeId"] = id;
  detail["employeeId"] = input.employee_id;
  detail["kind"] = employee_event_kind_name(input.kind);
  TAVORO_TRY(write_audit_log(books, kAuditHrChangeQueued, detail));
  return EmployeeEvent{.id = id,
                       .input = input,
                       .actor_id = requester.id,
                       .actor_name = requester.name,
                       .created_at = now,
                       .pending_approval = true};
}

// Runs inside the write opened by record_employee_change. The two write calls come last, so a
// refusal from an earlier step leaves no event and no held change. The input is taken by value
// because its data is replaced on the way.
core::Result<EmployeeEvent> record_change(BooksContext& books, EmployeeEventInput input) {
  TAVORO_TRY(core::check_text_length(input.note.size(), kMaxChangeNoteBytes));
  TAVORO_TRY(check_hr_date_room(input.effective_date));
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, input.employee_id));
  // Data that does not parse is refused before the permission checks, since those need to know
  // which fields are present. An unknown key such as wage ends here.
  auto read = read_event_data(input.data);
  if (!read) return std::unexpected(refused("Check the change details for this kind of change"));
  const EventData data = std::move(*read);
  bool owner_self = false;
  // Asks about the data as well as the kind, so a pay field inside a job change needs payroll.edit
  // too. Standing ahead of check_kind, it gives a caller without that permission the access
  // refusal and not one about the content.
  if (change_touches_pay(input.kind, data)) {
    TAVORO_TRY(require_hr_permission(books, "payroll.edit"));
    // True when the owner is changing their own pay. That is let through with a note, and the flag
    // decides on the notice below.
    owner_self = TAVORO_TRY(check_own_pay_change(books, employee, input.note));
  }
  TAVORO_TRY(check_new_pay(books, employee, data));
  // The state is taken on the effective date, so a backdated rise is measured against the pay in
  // force then and not against today's.
  const DerivedState state =
      TAVORO_TRY(employee_state_on(books, employee, input.effective_date, true));
  std::vector<HrWarning> warnings = TAVORO_TRY(check_kind(books, input, data, state));
  TAVORO_TRY(require_note_for(warnings, input.note));
  // From here on both routes use the parsed data in one standard form, so a held change and one
  // recorded at once store the same shape.
  input.data = event_data_to_json(data);

  std::optional<ApprovalPolicyRef> policy;
  std::optional<std::string> branch;
  core::Amount amount = 0;
  if (may_need_approval(input.kind)) {
    // Job, transfer and contract changes come out as 0, so a policy that starts from 0 is the kind
    // that covers them.
    amount = TAVORO_TRY(change_amount(input, data, state));
    branch = TAVORO_TRY(change_branch(books, input.employee_id, input.effective_date));
    policy = TAVORO_TRY(find_approval_policy(books, "employee_change", amount, branch));
  }
  EmployeeEvent event;
  if (policy) {
    event = TAVORO_TRY(write_change_queued(books, input, amount, branch));
  } else {
    // The notice goes with the direct route alone, because a held change has not altered any pay
    // yet.
    const std::optional<std::string_view> notice =
        owner_self ? std::optional<std::string_view>(kOwnerChangedOwnPay) : std::nullopt;
    event = TAVORO_TRY(write_change_event(books, input, std::nullopt, notice));
  }
  // Attached after the write, so neither route stores the warnings; they go back to the caller
  // with the event.
  event.warnings = std::move(warnings);
  return event;
}

}  // namespace

// There are three outcomes: an empty value lets the change stand, a text says why it must wait,
// and an error means the check itself could not be made. The size, branch and policy lookup follow
// record_change, so a rule altered in one place has to be altered in the other, or two devices
// would judge the same change differently.
core::Result<std::optional<std::string>> check_peer_direct_pay_change(
    BooksContext& books, const EmployeeEventInput& input, std::string_view hlc) {
  using Reason = std::optional<std::string>;
  // Most books hold no policy for employment changes: then nothing held it,
  // and the employee's state need not be worked out.
  const SqlValue any_policy = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT 1 FROM approval_policies WHERE doc_kind='employee_change' AND active=1 LIMIT 1"));
  // No matching row comes back as monostate.
  if (std::holds_alternative<std::monostate>(any_policy)) return Reason();
  // Kept as a result and not unwrapped at once, because a missing employee is a reason to wait
  // while other errors end the check.
  const auto employee = load_employee(books, input.employee_id);
  if (!employee) {
    if (core::error_code(employee.error()) == "NOT_FOUND")
      return Reason("A pay change of an employee not on this device");
    return std::unexpected(employee.error());
  }
  auto read = read_event_data(input.data);
  // Also guards change_amount, which reads basic_pay of a Pay change without testing it.
  if (!read || !read->basic_pay) return Reason("A pay change that names no new basic pay");
  const DerivedState state =
      TAVORO_TRY(employee_state_on(books, *employee, input.effective_date, true));
  const core::Amount amount = TAVORO_TRY(change_amount(input, *read, state));
  const std::optional<std::string> branch =
      TAVORO_TRY(change_branch(books, input.employee_id, input.effective_date));
  const std::optional<ApprovalPolicyRef> policy =
      TAVORO_TRY(find_approval_policy(books, "employee_change", amount, branch));
  if (!policy) return Reason();
  // A policy saved or changed after the change was made: its device had none
  // to hold it by, and judged it so.
  const SqlValue stamp = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT MAX(hlc) FROM sync_clock WHERE tbl='approval_policies' AND pk=json_array(?)",
      {policy->id}));
  const auto* saved_at = std::get_if<std::string>(&stamp);
  // Stamps compare as text, a later one sorting higher. A policy stamped exactly at hlc still
  // holds the change, and so does one with no clock row, where MAX gives NULL and saved_at is
  // null.
  if (saved_at != nullptr && *saved_at > hlc) return Reason();
  return Reason("A pay change recorded at once where an approval policy holds it");
}

core::Result<EmployeeEvent> record_employee_change(BooksContext& books,
                                                   const EmployeeEventInput& input) {
  // The transaction body can return a status alone, so the event is carried out through this
  // variable. It is read only after the write has succeeded, by which time the body has filled it.
  std::optional<EmployeeEvent> recorded;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    recorded = TAVORO_TRY(record_change(ctx, input));
    return {};
  }));
  return std::move(*recorded);
}

}  // namespace tavoro::db
