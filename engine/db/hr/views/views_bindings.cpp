/*
 * Binds four read methods by name to bodies that share one pattern: read the positional JSON
 * arguments, call the view functions on the book, and build the JSON reply. A step that fails ends
 * the body with its error, so arguments are checked before the book is read. The directory and the
 * org chart take the same query and list employees through the same row writer, while the profile
 * and the events take an employee id first.
 */
#include "db/hr/views/views_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/events/employee_events.hpp"
#include "db/hr/views/employee_directory.hpp"
#include "db/hr/views/employee_profile.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

// Members of an event's data that are pay, dropped for a caller without
// payroll.view.
constexpr std::string_view kEventPayMembers[] = {"basicPay", "frequency", "recurringItems",
                                                 "overtimeEligible"};

core::Json rows_json(const std::vector<DirectoryEmployee>& rows) {
  // Starts as an array so that an empty list gives [] and not null.
  core::Json reply = core::Json::array();
  for (const DirectoryEmployee& row : rows) reply.push_back(directory_employee_to_json(row));
  return reply;
}

// The page of the directory a screen asks for.
struct DirectoryPageInput {
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;
};

constexpr auto record_fields(core::RecordTag<DirectoryPageInput>) {
  using R = DirectoryPageInput;
  return core::fields(core::member<&R::offset, core::as_int<std::uint64_t>>("offset"),
                      core::member<&R::limit, core::as_int<std::uint64_t>>("limit"));
}

// Without a page the whole list, which the pickers of other screens read; with
// one, {rows, nextOffset}, which the directory reads as the person scrolls.
core::Result<core::Json> employee_directory_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  const core::Json& paging = argument_at(args, 1);
  if (paging.is_null()) {
    const std::vector<DirectoryEmployee> rows = TAVORO_TRY(list_directory_employees(books, query));
    return rows_json(rows);
  }
  const auto asked = TAVORO_TRY(core::read_checked_record<DirectoryPageInput>(paging));
  // The same query applies with or without a page, so a caller has to send it again with each
  // offset.
  const DirectoryPage page = TAVORO_TRY(directory_page(books, query, asked.offset, asked.limit));
  core::Json out = core::Json::object();
  out["rows"] = rows_json(page.rows);
  // Set on each paged reply, whether or not a next offset exists, so the reply has the same two
  // members throughout.
  out["nextOffset"] = core::optional_json(page.next_offset);
  return out;
}

core::Result<core::Json> org_chart_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  const std::vector<DirectoryEmployee> rows = TAVORO_TRY(list_directory_employees(books, query));
  // The chart starts from the rows the unpaged directory would give, so a filter narrows both
  // alike.
  return rows_json(org_chart_order(rows));
}

core::Result<core::Json> employee_profile_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::optional<std::string> text = TAVORO_TRY(parse_optional_text_arg(argument_at(args, 1)));
  std::optional<std::string> date;
  // Text that is no date is refused here, before the profile is read; without a date the view gets
  // an empty optional.
  if (text) date = TAVORO_TRY(core::parse_iso_date(*text));
  const EmployeeProfile profile = TAVORO_TRY(employee_view(books, id, date));
  return employee_profile_to_json(profile);
}

core::Result<core::Json> employee_events_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  // Called only for its error: an id it refuses ends the method here instead of going on to the
  // events.
  TAVORO_TRY(load_employee(books, id));
  const std::vector<EmployeeEvent> events = TAVORO_TRY(employee_events_of(books, id));
  // Asked once, since the answer holds for the whole reply.
  const bool pay_shown = hr_permission_held(books, kPayrollViewGrant);
  core::Json reply = core::Json::array();
  for (const EmployeeEvent& event : events) {
    core::Json json = employee_event_to_json(event);
    if (!pay_shown) {
      core::Json& input = json["input"];
      core::Json& data = input["data"];
      // Erasing by name throws on JSON that is not an object, hence the check; a member that is
      // absent is simply passed over. Data of {"basicPay": 100, "title": "Clerk"} leaves {"title":
      // "Clerk"}.
      if (data.is_object()) {
        for (const std::string_view member : kEventPayMembers) data.erase(std::string(member));
      }
      // The note of a pay event is free text that may repeat the amount, so it is blanked, yet
      // kept as a string. Notes of other kinds stay.
      if (input["kind"] == "pay") input["note"] = "";
    }
    reply.push_back(std::move(json));
  }
  return reply;
}

}  // namespace

BindingTable hr_views_bindings() {
  // Static storage keeps the rows alive after the return, which a table that only refers to them
  // needs.
  static constexpr MethodBinding kBindings[] = {
      {"employeeDirectory", employee_directory_body},
      {"employeeEvents", employee_events_body},
      {"employeeProfile", employee_profile_body},
      {"orgChart", org_chart_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
