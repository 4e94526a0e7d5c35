/*
 * Works out what an employee's job, pay, status and periods of service are on a given date by
 * replaying events over the stored record. derive_employee_state is the core and touches no
 * database: it drops reversed events, seeds a Walk from the record, applies the events in force in
 * time order and lists the later ones as pending. The functions taking a BooksContext load records
 * and events and hand them to it, one employee at a time or all together. copy_state_into_record
 * goes the other way and writes a derived state back over a record. Dates are compared as text
 * throughout, which relies on the year-month-day form.
 */
#include "db/hr/events/employee_state.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {
namespace {

// Compares the date first, then the creation time, then the id. As text, "2024-02-01" sorts before
// "2024-10-01" just as the dates do.
bool time_before(const EmployeeEvent& a, const EmployeeEvent& b) {
  return std::tie(a.input.effective_date, a.created_at, a.id) <
         std::tie(b.input.effective_date, b.created_at, b.id);
}

// Returns the events that still count, oldest first. Reversals are collected in a pass of their
// own, since one may stand before or after its target in the input. No reversal is itself
// returned, and reversing a reversal does not bring the first event back. The pointers lead into
// the caller's events, which must outlive the result.
std::vector<const EmployeeEvent*> standing_events(std::span<const EmployeeEvent> events) {
  std::set<std::string, std::less<>> reversed;
  for (const EmployeeEvent& event : events) {
    if (event.input.kind == EventKind::Reversal && event.reverses_id) {
      reversed.insert(*event.reverses_id);
    }
  }
  std::vector<const EmployeeEvent*> standing;
  for (const EmployeeEvent& event : events) {
    if (event.input.kind != EventKind::Reversal && !reversed.contains(event.id)) {
      standing.push_back(&event);
    }
  }
  // Callers may pass events in any order; the replay depends on this sort, because a later event
  // overwrites an earlier one.
  std::ranges::stable_sort(
      standing, [](const EmployeeEvent* a, const EmployeeEvent* b) { return time_before(*a, *b); });
  return standing;
}

bool starts_spell(EventKind kind) {
  return kind == EventKind::Hire || kind == EventKind::Rehire;
}

// Gives the words shown after the date in a pending change. A job event without a title reads
// "Job: new terms", and a status event without a status reads "Status: active".
std::string change_label(EventKind kind, const EventData& data) {
  switch (kind) {
    case EventKind::Hire:
      return "Start";
    case EventKind::ProbationConfirm:
      return "Probation confirmed";
    case EventKind::ProbationExtend:
      return "Probation extended";
    case EventKind::Job:
      return "Job: " + data.job_title.value_or("new terms");
    case EventKind::Pay:
      return "Pay change";
    case EventKind::Transfer:
      return "Transfer";
    case EventKind::Manager:
      return "New manager";
    case EventKind::Contract:
      return "Contract change";
    case EventKind::StatusChange:
      return "Status: " + data.status.value_or("active");
    case EventKind::Exit:
      return "Last day";
    case EventKind::Rehire:
      return "Rehire";
    case EventKind::Reversal:
      break;
  }
  return "Reversal";
}

// The state being built while the events are walked.
struct Walk {
  // The usual place of work inside this job comes from the record alone; no event changes it.
  JobState job;
  PayState pay;
  core::Dims dims;
  std::optional<std::string> manager_id;
  std::optional<std::string> probation_end;
  // Both flags start false and are not taken from the record, so only events can suspend someone
  // or confirm a probation.
  bool suspended = false;
  bool probation_confirmed = false;

  // Absent fields keep their earlier value. Recurring items are replaced as a whole list, never
  // merged: with two items in force, an event carrying one leaves one.
  void apply_pay(const EventData& data) {
    if (data.basic_pay) pay.basic_pay = *data.basic_pay;
    if (data.frequency) pay.frequency = *data.frequency;
    if (data.recurring_items) pay.recurring_items = *data.recurring_items;
    if (data.overtime_eligible) pay.overtime_eligible = *data.overtime_eligible;
  }

  // Plain assignments let an absent field clear the old value, while those behind an if keep it.
  // The difference decides what an incomplete event does, so choose with care when adding a field.
  void apply(EventKind kind, const EventData& data) {
    switch (kind) {
      case EventKind::Hire:
      case EventKind::Rehire:
        // A rehire without a title, manager, contract end or probation end clears those left from
        // the earlier spell. Employment type, pay and dims carry over unless the event gives new
        // ones.
        job.title = data.job_title;
        if (data.employment_type) job.employment_type = *data.employment_type;
        apply_pay(data);
        if (data.dims) dims = *data.dims;
        manager_id = data.manager_id;
        job.contract_end = data.contract_end;
        probation_end = data.probation_end;
        suspended = false;
        probation_confirmed = false;
        break;
      case EventKind::ProbationConfirm:
        probation_confirmed = true;
        break;
      case EventKind::ProbationExtend:
        // Extending also undoes an earlier confirmation, so the new end date counts again. An
        // event without a date leaves no probation end.
        probation_end = data.probation_end;
        probation_confirmed = false;
        break;
      case EventKind::Job:
        if (data.job_title) job.title = data.job_title;
        if (data.employment_type) job.employment_type = *data.employment_type;
        break;
      case EventKind::Pay:
        apply_pay(data);
        break;
      case EventKind::Transfer:
        if (data.dims) dims = *data.dims;
        break;
      case EventKind::Manager:
        manager_id = data.manager_id;
        break;
      case EventKind::Contract:
        // A contract event without an end date makes the contract open-ended.
        job.contract_end = data.contract_end;
        if (data.employment_type) job.employment_type = *data.employment_type;
        break;
      case EventKind::StatusChange:
        // Only the exact word "suspended" suspends; another word, or none, lifts a suspension.
        suspended = data.status == "suspended";
        break;
      // An exit changes no terms. Its effect is on the spells, which derive_employee_state
      // handles.
      case EventKind::Exit:
      case EventKind::Reversal:
        break;
    }
  }
};

core::Json pay_state_json(const PayState& pay) {
  core::Json out = core::Json::object();
  out["basicPay"] = pay.basic_pay;
  out["frequency"] = serialize_pay_frequency(pay.frequency);
  core::Json items = core::Json::array();
  for (const PayrollItem& item : pay.recurring_items) items.push_back(payroll_item_to_json(item));
  out["recurringItems"] = std::move(items);
  out["overtimeEligible"] = pay.overtime_eligible;
  return out;
}

}  // namespace

std::string_view employee_status_name(EmployeeStatus status) {
  return kEmployeeStatusWords[static_cast<std::size_t>(status)];
}

// The result depends on the arguments alone. The show_pay flag hides pay in the view only; the
// state itself still carries it.
DerivedState derive_employee_state(std::string_view employee_id, const EmployeeInput& record,
                                   std::span<const EmployeeEvent> events, std::string_view as_of,
                                   bool show_pay) {
  const std::vector<const EmployeeEvent*> standing = standing_events(events);
  // The record supplies the starting values, so whatever no event touches shows as the record has
  // it. An unset overtime flag counts as not eligible.
  Walk walk{.job = {.title = record.job_title,
                    .employment_type = contract_kind_of(record.employment_type),
                    .contract_end = record.contract_end,
                    .usual_place_of_work = record.usual_place_of_work},
            .pay = {.basic_pay = record.basic_pay,
                    .frequency = record.frequency,
                    .recurring_items = record.recurring_items,
                    .overtime_eligible = record.overtime_eligible.value_or(false)},
            .dims = record.dims,
            .manager_id = record.manager_id,
            .probation_end = record.probation_end};
  DerivedState state;
  const ServiceSpell record_spell{.start = record.start_date, .end = record.end_date};
  // With no standing hire or rehire, the record's own start and end dates stand in as the single
  // spell. Once such an event exists, the spells are built from events instead.
  if (std::ranges::none_of(standing,
                           [](const EmployeeEvent* e) { return starts_spell(e->input.kind); })) {
    state.spells.push_back(record_spell);
    // A record marked inactive with no last day is in service on no date.
    if (record.active || record.end_date) state.service.push_back(record_spell);
  }
  std::vector<FutureChange> pending;
  for (const EmployeeEvent* event : standing) {
    const std::string& date = event->input.effective_date;
    const EventKind kind = event->input.kind;
    // Data that does not read is treated as empty rather than failing the whole state. The event
    // still counts by its kind and date, so an unreadable pay event changes no pay but can still
    // be listed as pending.
    const EventData data = read_event_data(event->input.data).value_or(EventData{});
    // An event takes effect on its own date: one dated 2024-06-01 is in force as of 2024-06-01.
    const bool in_force = date <= as_of;
    bool is_pending = !in_force;
    // Exits are handled whether or not their date has come, so a known last day already shows as
    // the spell's end. An exit dated before the last spell's start leaves that spell alone.
    if (kind == EventKind::Exit) {
      if (!state.spells.empty() && state.spells.back().start <= date) {
        state.spells.back().end = date;
        state.exit_reason = data.reason;
      }
      if (!state.service.empty() && state.service.back().start <= date) {
        state.service.back().end = date;
      }
      // The exit date is the last day in service, so the exit stays pending through that day. With
      // an exit on 2024-06-30, it is pending as of 2024-06-30 and no longer as of 2024-07-01.
      is_pending = !(date < as_of);
    } else if (starts_spell(kind)) {
      // The service list takes future starts too, while the spells list below waits until the
      // start is in force.
      state.service.push_back(ServiceSpell{.start = date, .end = std::nullopt});
    }
    if (kind != EventKind::Exit && in_force) {
      if (starts_spell(kind)) {
        state.spells.push_back(ServiceSpell{.start = date, .end = std::nullopt});
        // The reason for leaving belongs to the earlier spell and must not follow the person into
        // the new one.
        state.exit_reason.reset();
      }
      walk.apply(kind, data);
    }
    if (is_pending) {
      // The events are walked in time order, so the pending changes come out in that order too.
      pending.push_back(
          FutureChange{.id = event->id,
                       .kind = kind,
                       .effective_date = date,
                       .description = "From " + date + ": " + change_label(kind, data)});
    }
  }
  // The list is empty when the only starts lie after as_of; the record's dates then stand in.
  const ServiceSpell current = state.spells.empty() ? record_spell : state.spells.back();
  // The order of the tests sets the priority: exited, then suspended, then on probation. The end
  // of a spell is still a working day, so only a later as_of gives Exited. Probation needs an end
  // after as_of: with an end of 2024-06-30, the status is Probation on 2024-06-29 and Active on
  // 2024-06-30.
  EmployeeStatus status = EmployeeStatus::Active;
  if (current.end && *current.end < as_of) {
    status = EmployeeStatus::Exited;
  } else if (walk.suspended) {
    status = EmployeeStatus::Suspended;
  } else if (!walk.probation_confirmed && walk.probation_end && *walk.probation_end > as_of) {
    status = EmployeeStatus::Probation;
  }
  // Kept apart from the view's pay, which may be hidden, so copy_state_into_record has the real
  // figures either way.
  state.pay = walk.pay;
  state.probation_end = walk.probation_end;
  state.spell_end = current.end;
  state.probation_confirmed = walk.probation_confirmed;
  // Only standing events count: someone whose single event was reversed has none.
  state.has_events = !standing.empty();
  state.view = EmployeeStateView{
      .employee_id = std::string(employee_id),
      .as_of = std::string(as_of),
      .spell_start = current.start,
      .continuous_service_from = record.continuous_service_from.value_or(current.start),
      .job = walk.job,
      .pay = show_pay ? std::optional<PayState>(walk.pay) : std::nullopt,
      .dims = walk.dims,
      .manager_id = walk.manager_id,
      .status = status,
      .pending = std::move(pending)};
  return state;
}

// Overwrites the fields that events can change and leaves the rest of the record as it was. Pay
// comes from the state, not the view, where it may be absent. The employment type is narrowed to
// the record's three, so an intern is stored as permanent.
void copy_state_into_record(const DerivedState& state, EmployeeInput& record) {
  const EmployeeStateView& view = state.view;
  record.job_title = view.job.title;
  record.employment_type = employment_type_of(view.job.employment_type);
  record.basic_pay = state.pay.basic_pay;
  record.frequency = state.pay.frequency;
  record.recurring_items = state.pay.recurring_items;
  record.overtime_eligible = state.pay.overtime_eligible;
  record.dims = view.dims;
  record.manager_id = view.manager_id;
  record.start_date = view.spell_start;
  record.end_date = state.spell_end;
  record.contract_end = view.job.contract_end;
  record.probation_end = state.probation_end;
  // Suspended people and those on probation stay active; only an exit makes the record inactive.
  record.active = view.status != EmployeeStatus::Exited;
}

core::Json employee_state_view_to_json(const EmployeeStateView& view) {
  core::Json job = core::Json::object();
  job["title"] = optional_text_json(view.job.title);
  job["employmentType"] = contract_kind_name(view.job.employment_type);
  job["contractEnd"] = optional_text_json(view.job.contract_end);
  job["usualPlaceOfWork"] = optional_text_json(view.job.usual_place_of_work);
  core::Json pay = core::Json::object();
  // The kind tells a reader that pay was withheld, so hidden pay cannot be mistaken for pay of
  // zero.
  if (view.pay) {
    pay["kind"] = "value";
    pay["value"] = pay_state_json(*view.pay);
  } else {
    pay["kind"] = "hidden";
  }
  core::Json pending = core::Json::array();
  for (const FutureChange& change : view.pending) {
    pending.push_back({{"id", change.id},
                       {"kind", employee_event_kind_name(change.kind)},
                       {"effectiveDate", change.effective_date},
                       {"description", change.description}});
  }
  core::Json out = core::Json::object();
  out["employeeId"] = view.employee_id;
  out["asOf"] = view.as_of;
  out["spellStart"] = view.spell_start;
  out["continuousServiceFrom"] = view.continuous_service_from;
  out["job"] = std::move(job);
  out["pay"] = std::move(pay);
  out["dims"] = core::serialize_dims(view.dims);
  out["managerId"] = optional_text_json(view.manager_id);
  out["status"] = employee_status_name(view.status);
  out["pending"] = std::move(pending);
  return out;
}

// The caller decides whether pay is shown; the two functions below that go through all employees
// look up the permission themselves.
core::Result<DerivedState> employee_state_on(BooksContext& books, const StoredEmployee& employee,
                                             std::string_view as_of, bool show_pay) {
  const std::vector<EmployeeEvent> events = TAVORO_TRY(employee_events_of(books, employee.id));
  return derive_employee_state(employee.id, employee.data, events, as_of, show_pay);
}

// The people list's order: by name without regard to case, then id.
constexpr std::string_view kEmployeesInListOrder =
    "SELECT id,data_json,user_id FROM employees ORDER BY "
    "json_extract(data_json,'$.name') COLLATE NOCASE,id";

core::Result<std::vector<StoredEmployee>> list_employee_rows(BooksContext& books) {
  std::vector<StoredEmployee> rows;
  TAVORO_TRY(query_each_row(books.connection, kEmployeesInListOrder, {},
                            [&](RowMap&& row) -> core::Result<RowFlow> {
                              StoredEmployee employee = TAVORO_TRY(read_stored_employee_row(row));
                              rows.push_back(std::move(employee));
                              return RowFlow::Continue;
                            }));
  return rows;
}

// Reads all events in one query and groups them by employee, instead of querying once per person.
// The whole history is held in memory; each_employee_as_of avoids that at the cost of a query for
// each employee.
core::Result<std::vector<EmployeeWithState>> all_employees_as_of(BooksContext& books,
                                                                 std::string_view as_of) {
  std::map<std::string, std::vector<EmployeeEvent>, std::less<>> grouped;
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT * FROM employee_events ORDER BY employee_id,effective_date,created_at,id", {},
      [&](RowMap&& row) -> core::Result<RowFlow> {
        EmployeeEvent event = TAVORO_TRY(read_employee_event_row(row));
        // The map entry is found by the employee id before push_back moves the event into it.
        grouped[event.input.employee_id].push_back(std::move(event));
        return RowFlow::Continue;
      }));
  const bool show_pay = hr_permission_held(books, "payroll.view");
  std::vector<StoredEmployee> rows = TAVORO_TRY(list_employee_rows(books));
  std::vector<EmployeeWithState> out;
  out.reserve(rows.size());
  for (StoredEmployee& row : rows) {
    // Someone without events has no entry and gets an empty span, so the state comes from the
    // record alone.
    const auto found = grouped.find(row.id);
    const std::span<const EmployeeEvent> events =
        found == grouped.end() ? std::span<const EmployeeEvent>() : found->second;
    // The state must be derived before the row is moved into the result, because it reads the
    // row's id and data.
    DerivedState state = derive_employee_state(row.id, row.data, events, as_of, show_pay);
    out.push_back(EmployeeWithState{.employee = std::move(row), .state = std::move(state)});
  }
  return out;
}

// Handles one employee at a time, so only that person's events are in memory. What the handler
// returns is passed straight to the row walk, which lets it stop the walk or fail it.
core::Status each_employee_as_of(BooksContext& books, std::string_view as_of,
                                 const EmployeeStateHandler& handler) {
  const bool show_pay = hr_permission_held(books, "payroll.view");
  return query_each_row(
      books.connection, kEmployeesInListOrder, {}, [&](RowMap&& row) -> core::Result<RowFlow> {
        StoredEmployee employee = TAVORO_TRY(read_stored_employee_row(row));
        const std::vector<EmployeeEvent> events =
            TAVORO_TRY(employee_events_of(books, employee.id));
        // Derived first, for the same reason as above: the next statement moves the employee away.
        DerivedState state =
            derive_employee_state(employee.id, employee.data, events, as_of, show_pay);
        return handler(
            EmployeeWithState{.employee = std::move(employee), .state = std::move(state)});
      });
}

// A field left unset in the filter matches everyone, and a set one needs the same value. A filter
// on branch "north" thus leaves out a person with no branch, and an empty filter matches all.
bool dims_filter_matches(const core::Dims& dims, const core::Dims& filter) {
  const auto matches = [](const std::optional<std::string>& own,
                          const std::optional<std::string>& wanted) {
    return !wanted || own == wanted;
  };
  return matches(dims.branch, filter.branch) && matches(dims.department, filter.department) &&
         matches(dims.project, filter.project);
}

core::Result<std::uint32_t> headcount_on(BooksContext& books, std::string_view date,
                                         const std::optional<core::Dims>& filter) {
  const std::vector<EmployeeWithState> people = TAVORO_TRY(all_employees_as_of(books, date));
  std::uint32_t count = 0;
  for (const EmployeeWithState& one : people) {
    const EmployeeStateView& view = one.state.view;
    // Someone whose last day is the date itself still counts, as do suspended people. The start
    // check leaves out those whose spell begins later, since their status alone does not show it.
    if (view.status == EmployeeStatus::Exited || view.spell_start > date) continue;
    if (filter && !dims_filter_matches(view.dims, *filter)) continue;
    ++count;
  }
  return count;
}

}  // namespace tavoro::db
