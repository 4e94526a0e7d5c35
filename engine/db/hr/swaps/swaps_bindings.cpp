/*
 * Answers the shift-swap calls: a handler turns its JSON argument into a typed input, settles who
 * is calling, runs the swap operation and replies with a view. Managers come in through rota_scope
 * and are held to their branches, while employees come in through own_employee and act under the
 * id it returns. An error at one step ends the call, so a malformed argument is reported before a
 * missing grant or link. The handlers share nothing but the BooksContext passed to them.
 */
#include "db/hr/swaps/swaps_bindings.hpp"

#include <map>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/attendance/branch_scope.hpp"
#include "db/hr/leave_ledger/leave_reports.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/shifts/shifts.hpp"
#include "db/hr/swaps/swap_steps.hpp"
#include "db/hr/views/hr_query.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/hr_links/hr_people.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kRecordGrant = "attendance.record";
// Added to the book's today to get the last date searched for colleagues' shifts: from 2024-03-01
// the search runs to 2024-03-28.
constexpr std::int64_t kOptionDaysAfterToday = 27;

// Read leaves a leaver able to look at their swaps; Write adds the check that their employment has
// not ended.
enum class SelfServiceMode : std::uint8_t { Read, Write };

// The swap methods sit in the attendance module, so the dispatcher's
// self-service gate does not run for them: the caller's own link, and a
// leaver's read-only access, are checked here.
core::Result<HrEmployee> own_employee(BooksContext& books, SelfServiceMode mode) {
  const HrEmployee employee = TAVORO_TRY(self_service_employee(books));
  if (mode == SelfServiceMode::Read) return employee;
  // The employment check works on the stored record, not on the HrEmployee found above, so the
  // same login is looked up a second time.
  const std::optional<EmployeeRecord> record =
      TAVORO_TRY(employee_by_user_id(books, books.session_actor->id));
  if (!record) return std::unexpected(core::not_linked());
  const std::string today = TAVORO_TRY(books_today(books));
  const EmployeeAsOf as_of = TAVORO_TRY(employee_as_of(books, *record, today));
  // Judged as of the book's today, not the date of the shift in question.
  if (as_of.employment_ended) return std::unexpected(core::leaver_read_only());
  return employee;
}

// The grant is tested before the scope is worked out. Holding the grant is not enough by itself:
// callers must still test the requester against the scope returned here.
core::Result<BranchScope> rota_scope(BooksContext& books) {
  TAVORO_TRY(require_hr_permission(books, kRecordGrant));
  return hr_branch_scope(books, std::nullopt);
}

// The statement has to select whatever read_shift_swap_row reads, hence the SELECT * in both
// callers. One unreadable row fails the whole call instead of being dropped, and no rows gives an
// empty list.
core::Result<std::vector<StoredShiftSwap>> swap_rows(BooksContext& books, std::string_view sql,
                                                     SqlParams params) {
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection, sql, std::move(params)));
  std::vector<StoredShiftSwap> swaps;
  swaps.reserve(rows.size());
  for (const RowMap& row : rows) {
    StoredShiftSwap swap = TAVORO_TRY(read_shift_swap_row(row));
    swaps.push_back(std::move(swap));
  }
  return swaps;
}

core::Result<core::Json> shift_swaps_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  const BranchScope scope = TAVORO_TRY(rota_scope(books));
  const std::vector<HrEmployee> employees = TAVORO_TRY(list_hr_employees(books));
  // The map points into the employees vector, which must stay unchanged for as long as the map is
  // used.
  std::map<std::string, const HrEmployee*, std::less<>> by_id;
  for (const HrEmployee& employee : employees) by_id.emplace(employee.id, &employee);
  // A null ?1 lets every status through. Swaps that are accepted or pending approval sort first,
  // so an old one of these stands above a newer swap of another status; id settles equal creation
  // times.
  const std::vector<StoredShiftSwap> swaps = TAVORO_TRY(swap_rows(
      books,
      "SELECT * FROM shift_swaps WHERE (?1 IS NULL OR status=?1) ORDER BY CASE WHEN status IN "
      "('accepted','pending_approval') THEN 0 ELSE 1 END,created_at DESC,id LIMIT 500",
      {sql_optional_text(query.status)}));
  std::vector<StoredShiftSwap> kept;
  for (const StoredShiftSwap& swap : swaps) {
    // Branch access follows the requester, not the colleague. A swap whose requester is not among
    // the listed employees has no branch to test and is left out.
    const auto found = by_id.find(swap.requester_employee_id);
    if (found != by_id.end() && employee_in_branch_scope(scope, *found->second)) {
      kept.push_back(swap);
    }
  }
  return shift_swaps_view(books, kept, false);
}

core::Result<core::Json> decide_shift_swap_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const HrDecision decision = TAVORO_TRY(read_hr_decision_input(argument_at(args, 0)));
  const BranchScope scope = TAVORO_TRY(rota_scope(books));
  const StoredShiftSwap swap = TAVORO_TRY(get_shift_swap(books, decision.id));
  // Decided by the branch the requester is in on the day of the shift given up.
  const StoredShift shift = TAVORO_TRY(load_shift(books, swap.shift_id));
  const HrEmployee requester =
      TAVORO_TRY(load_leave_employee(books, swap.requester_employee_id, shift.date));
  // This must stay ahead of the command below, or a manager could decide a swap of a branch
  // outside their scope.
  if (!employee_in_branch_scope(scope, requester)) {
    return std::unexpected(core::branch_forbidden());
  }
  TAVORO_TRY(decide_shift_swap_command(books, swap, decision.approve, decision.note));
  // Read afresh, because the swap loaded above still holds its state from before the decision.
  return load_shift_swap_view(books, swap.id, false);
}

core::Result<core::Json> my_shift_swaps_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json>) {
  const HrEmployee employee = TAVORO_TRY(own_employee(books, SelfServiceMode::Read));
  // The numbered ?1 stands in both conditions, so one bound id finds the swaps the employee asked
  // for and those they were asked to take.
  const std::vector<StoredShiftSwap> swaps = TAVORO_TRY(swap_rows(
      books,
      "SELECT * FROM shift_swaps WHERE requester_employee_id=?1 OR colleague_employee_id=?1 "
      "ORDER BY created_at DESC,id LIMIT 200",
      {employee.id}));
  return shift_swaps_view(books, swaps, true);
}

// Works on its own built copy, so clearing the note keeps it out of the reply without touching the
// stored shift.
core::Result<core::Json> option_shift_json(const RotaLookups& lookups, const StoredShift& stored) {
  Shift shift = TAVORO_TRY(build_shift(lookups, stored));
  shift.stored.note.clear();
  return shift_to_json(shift);
}

// Replies with one entry for each eligible colleague, even when they have no shift to offer in
// return, since they may still be free to take the shift outright.
core::Result<core::Json> shift_swap_options_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::string shift_id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const HrEmployee me = TAVORO_TRY(own_employee(books, SelfServiceMode::Read));
  const StoredShift mine = TAVORO_TRY(load_own_shift_for_swap(books, me.id, shift_id));
  const std::string today = TAVORO_TRY(books_today(books));
  const std::string last = TAVORO_TRY(core::add_days(today, kOptionDaysAfterToday));
  const RotaLookups lookups = TAVORO_TRY(rota_lookups(books));
  const std::int64_t now = TAVORO_TRY(book_wall_minute_now(books));
  const std::vector<HrEmployee> employees = TAVORO_TRY(list_hr_employees(books));
  const std::string mine_only[] = {mine.id};
  core::Json out = core::Json::array();
  for (const HrEmployee& candidate : employees) {
    if (!eligible_colleague(me, candidate, mine)) continue;
    const std::vector<StoredShift> theirs = TAVORO_TRY(
        list_shifts_between(books, today, last, std::set<std::string>{candidate.id}, true));
    core::Json options = core::Json::array();
    for (const StoredShift& shift : theirs) {
      const ShiftSpan span = TAVORO_TRY(shift_span(shift));
      const Shift built = TAVORO_TRY(build_shift(lookups, shift));
      // Published is known only once the shift is built. A shift starting at this very minute
      // counts as begun: with now at 600, a start of 600 is skipped and 601 is kept.
      if (span.start <= now || !built.published) continue;
      const std::string this_one[] = {shift.id};
      // An exchange has to suit both sides: the candidate during my shift, then me during theirs.
      // The last argument names the shift that side would give up. A failed first check skips the
      // second, and the option is still listed, with fits false.
      bool fits = TAVORO_TRY(employee_free_during(books, candidate, mine, this_one));
      if (fits) fits = TAVORO_TRY(employee_free_during(books, me, shift, mine_only));
      core::Json option = core::Json::object();
      option["shift"] = TAVORO_TRY(option_shift_json(lookups, shift));
      option["fits"] = fits;
      options.push_back(std::move(option));
    }
    core::Json colleague = core::Json::object();
    colleague["id"] = candidate.id;
    colleague["name"] = candidate.input.name;
    // Here nothing is given back, so no shift is named as given up; free can therefore differ from
    // the fits of an option.
    colleague["free"] = TAVORO_TRY(employee_free_during(books, candidate, mine, {}));
    colleague["shifts"] = std::move(options);
    out.push_back(std::move(colleague));
  }
  return out;
}

core::Result<core::Json> request_shift_swap_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const ShiftSwapInput input = TAVORO_TRY(read_shift_swap_input(argument_at(args, 0)));
  const HrEmployee me = TAVORO_TRY(own_employee(books, SelfServiceMode::Write));
  // The employee id comes from the session's link and not from the argument, so nobody can ask in
  // another person's name.
  const std::string id = TAVORO_TRY(request_shift_swap(books, me.id, input));
  return load_shift_swap_view(books, id, true);
}

core::Result<core::Json> respond_shift_swap_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const ShiftSwapAnswer answer = TAVORO_TRY(read_shift_swap_answer(argument_at(args, 0)));
  const HrEmployee me = TAVORO_TRY(own_employee(books, SelfServiceMode::Write));
  TAVORO_TRY(respond_shift_swap(books, me.id, answer));
  // The command returns no swap, so the reply is loaded by the id in the answer.
  return load_shift_swap_view(books, answer.id, true);
}

core::Result<core::Json> withdraw_shift_swap_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  const HrEmployee me = TAVORO_TRY(own_employee(books, SelfServiceMode::Write));
  // The note is handed on as read; its absence is not refused at this level.
  TAVORO_TRY(withdraw_shift_swap(books, me.id, action.id, action.note));
  return load_shift_swap_view(books, action.id, true);
}

}  // namespace

BindingTable hr_swaps_bindings() {
  // Fetching the table also registers the approval hook, so this function does more than return
  // data.
  register_shift_swap_approval_hook();
  // Static storage keeps the rows alive after the function returns. They are kept in name order.
  static constexpr MethodBinding kBindings[] = {
      {"decideShiftSwap", decide_shift_swap_body},
      {"myShiftSwaps", my_shift_swaps_body},
      {"requestShiftSwap", request_shift_swap_body},
      {"respondShiftSwap", respond_shift_swap_body},
      {"shiftSwapOptions", shift_swap_options_body},
      {"shiftSwaps", shift_swaps_body},
      {"withdrawShiftSwap", withdraw_shift_swap_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
