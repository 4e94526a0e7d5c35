/*
 * Gathers what needs attention about each person up to a last day: contract and probation ends,
 * expiring documents and permits, and leave waiting for a decision. Documents and leave are read
 * for the whole book first and grouped by employee, so the walk over the people looks them up in
 * memory. Each person's state is derived on the day asked about, and the alerts are sorted once
 * everyone has been visited. Nothing sets an earliest date, so what is already overdue is
 * included.
 */
#include "db/hr/reports/people_alerts.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/reports/leave_reads.hpp"
#include "db/hr/reports/report_people.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kWorkPermit = "Work permit";

struct ExpiringDocument {
  std::string id;
  std::string label;
  std::string expires_on;
};

using ByEmployee = std::map<std::string, std::vector<ExpiringDocument>, std::less<>>;

// Documents not archived that expire by the last day, those of a class other
// than general only for a caller who may see sensitive records.
core::Result<ByEmployee> expiring_documents(BooksContext& books, std::string_view last_day) {
  // Asked once, ahead of the query, as the answer is the same for every row.
  const bool sensitive_shown = hr_permission_held(books, "hr.sensitive");
  ByEmployee out;
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT id,employee_id,kind,title,field_class,expires_on FROM employee_documents WHERE "
      "archived=0 AND expires_on IS NOT NULL AND expires_on<=? ORDER BY employee_id,expires_on,id",
      {SqlValue(std::string(last_day))}, [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::string_view id = TAVORO_TRY(row_str(row, "id"));
        const std::string_view kind = TAVORO_TRY(row_str(row, "kind"));
        const std::string_view title = TAVORO_TRY(row_str(row, "title"));
        const std::string_view field_class = TAVORO_TRY(row_str(row, "field_class"));
        const std::string_view expiry = TAVORO_TRY(row_str(row, "expires_on"));
        const std::string expires_on = TAVORO_TRY(core::parse_iso_date(expiry));
        const std::string_view employee_id = TAVORO_TRY(row_str(row, "employee_id"));
        // A hidden document is left out altogether, not listed under a neutral label. The check
        // comes after the date is parsed, so a malformed date fails the read even for a document
        // the caller wouldn't see.
        if (field_class != "general" && !sensitive_shown) return RowFlow::Continue;
        // A work permit document goes under the fixed label, so its own title isn't shown.
        out[std::string(employee_id)].push_back(
            ExpiringDocument{.id = std::string(id),
                             .label = std::string(kind == "work_permit" ? kWorkPermit : title),
                             .expires_on = expires_on});
        return RowFlow::Continue;
      }));
  return out;
}

// Null when the employee has no rows, so callers test the pointer before looping. Both maps
// compare with std::less<>, which lets a view be looked up without building a string.
template <class Rows>
const typename Rows::mapped_type* rows_of(const Rows& rows, std::string_view employee_id) {
  const auto found = rows.find(employee_id);
  return found == rows.end() ? nullptr : &found->second;
}

}  // namespace

core::Result<std::vector<PeopleAlert>> people_alerts(BooksContext& books, std::string_view as_at,
                                                     std::uint32_t horizon_days,
                                                     const std::optional<core::Dims>& filter) {
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  // The longest horizon itself is accepted; one day more is refused.
  if (horizon_days > kMostAlertDays)
    return std::unexpected(core::invalid_input(kAlertHorizonTooLong));
  const std::string day = TAVORO_TRY(core::parse_iso_date(as_at));
  // The last day is included: 30 days from 2026-01-01 reaches 2026-01-31, and something dated that
  // day is reported.
  const std::string last_day = TAVORO_TRY(core::add_days(day, horizon_days));
  const ByEmployee documents = TAVORO_TRY(expiring_documents(books, last_day));
  std::map<std::string, std::vector<WaitingLeave>, std::less<>> leave;
  std::vector<WaitingLeave> waiting = TAVORO_TRY(waiting_leave_until(books, last_day));
  for (WaitingLeave& request : waiting) {
    // The key is copied from the request before push_back moves the request's contents away.
    leave[request.employee_id].push_back(std::move(request));
  }

  std::vector<PeopleAlert> alerts;
  const auto collect = [&](const StoredEmployee& employee, std::span<const EmployeeEvent> events,
                           bool) -> core::Status {
    const DerivedState state =
        derive_employee_state(employee.id, employee.data, events, day, false);
    const EmployeeStateView& view = state.view;
    // Somebody who hasn't started by the day or has already left gets no alerts, even if documents
    // or leave were found for them above.
    if (view.spell_start > day || view.status == EmployeeStatus::Exited) return {};
    // The filter is matched against the dimensions held on the day, not those on the last day of
    // the horizon.
    if (filter && !dims_filter_matches(view.dims, *filter)) return {};
    const std::string& id = employee.id;
    const auto add = [&](std::string_view kind, std::string_view date, std::string_view label,
                         std::optional<std::string> doc_id) {
      alerts.push_back(PeopleAlert{.kind = std::string(kind),
                                   .employee_id = id,
                                   .name = employee.data.name,
                                   .date = std::string(date),
                                   .label = std::string(label),
                                   .doc_id = std::move(doc_id)});
    };
    const std::optional<std::string>& contract_end = view.job.contract_end;
    // Dates are compared as text, which works because year-month-day texts of equal length sort in
    // date order.
    if (contract_end && *contract_end <= last_day) {
      add("contract_end", *contract_end, "Contract ends", std::nullopt);
    }
    const std::optional<std::string>& probation_end = state.probation_end;
    // A confirmed probation raises no alert, whatever its end date.
    if (probation_end && !state.probation_confirmed && *probation_end <= last_day) {
      add("probation_end", *probation_end, "Probation ends", std::nullopt);
    }
    if (const auto* own = rows_of(documents, id)) {
      for (const ExpiringDocument& document : *own) {
        add("document_expiry", document.expires_on, document.label, document.id);
      }
    }
    const std::optional<WorkPermit>& permit = employee.data.work_permit;
    // The permit on the employee's record is separate from the stored documents, so this alert has
    // no document id to give.
    if (permit && permit->expires_on <= last_day) {
      add("document_expiry", permit->expires_on, kWorkPermit, std::nullopt);
    }
    if (const auto* own = rows_of(leave, id)) {
      for (const WaitingLeave& request : *own) {
        // The request's id travels in doc_id, so a reader has to look at the kind before treating
        // docId as a document.
        add("leave_request", request.start_date, "Leave request waiting", request.id);
      }
    }
    return {};
  };
  TAVORO_TRY(for_each_report_person(books, std::nullopt, collect));
  // Ordered by date, then employee, then label. Being stable, the sort leaves full ties as they
  // were collected, so two documents with the same title and expiry stay in id order.
  std::ranges::stable_sort(alerts, [](const PeopleAlert& a, const PeopleAlert& b) {
    return std::tie(a.date, a.employee_id, a.label) < std::tie(b.date, b.employee_id, b.label);
  });
  return alerts;
}

core::Json people_alerts_to_json(const std::vector<PeopleAlert>& alerts) {
  core::Json out = core::Json::array();
  for (const PeopleAlert& alert : alerts) {
    core::Json json = core::Json::object();
    json["kind"] = alert.kind;
    json["employeeId"] = alert.employee_id;
    json["name"] = alert.name;
    json["date"] = alert.date;
    json["label"] = alert.label;
    // The key is written as null when there is no id, so every alert has the same keys.
    json["docId"] = alert.doc_id ? core::Json(*alert.doc_id) : core::Json(nullptr);
    out.push_back(std::move(json));
  }
  return out;
}

}  // namespace tavoro::db
