// Shift templates, the shifts of the rota and its weeks. Shift times are
// wall-clock minutes of the book's own time zone; an overnight shift ends on
// the next date. A week is published for every branch or for one, and from then
// on every change of one of its shifts is marked and told to the person.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/compact_json.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/hr/attendance/branch_scope.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

// ---- time of day ------------------------------------------------------------------------
inline constexpr std::uint32_t kMinutesInDay = 1440;

enum class ShiftColour : std::uint8_t { Slate, Blue, Green, Amber, Red, Violet, Teal, Pink };
inline constexpr std::array<std::string_view, 8> kShiftColourWords{
    "slate", "blue", "green", "amber", "red", "violet", "teal", "pink"};

std::string_view shift_colour_word(ShiftColour colour);
std::optional<ShiftColour> shift_colour_from_word(std::string_view word);

// HH:MM, white space around it ignored; else INVALID_INPUT "Enter times as
// HH:MM, such as 07:30".
core::Result<std::uint32_t> parse_time_of_day(std::string_view text);
std::string format_time_of_day(std::uint32_t minutes);
// The length from start to end; a start equal to the end is a whole day when
// overnight. A length that does not fit the overnight flag is refused.
core::Result<std::uint32_t> shift_length_minutes(std::uint32_t start, std::uint32_t end,
                                                 bool overnight);
// The length less the break; a break of at least the length is refused.
core::Result<std::uint32_t> paid_minutes(std::uint32_t start, std::uint32_t end,
                                         std::uint32_t break_minutes, bool overnight);
// 8h, 7h05.
std::string minutes_as_hours(std::uint64_t minutes);

// ---- shift templates --------------------------------------------------------------------
struct ShiftTemplateInput {
  std::optional<std::string> id{};
  std::string name{};
  std::string start{};
  std::string end{};
  std::uint32_t break_minutes = 0;
  bool overnight = false;
  ShiftColour colour = ShiftColour::Slate;
  std::string label{};
  std::optional<std::string> branch_id{};
};

struct ShiftTemplate {
  std::string id{};
  std::string name{};
  std::uint32_t start_minute = 0;
  std::uint32_t end_minute = 0;
  std::uint32_t break_minutes = 0;
  bool overnight = false;
  ShiftColour colour = ShiftColour::Slate;
  std::string label{};
  std::optional<std::string> branch_id{};
  std::uint32_t paid_minutes = 0;
  bool archived = false;
};

// ---- shifts -----------------------------------------------------------------------------
struct StoredShift {
  std::string id{};
  std::string employee_id{};
  std::string date{};
  std::uint32_t start_minute = 0;
  std::uint32_t end_minute = 0;
  std::uint32_t break_minutes = 0;
  bool overnight = false;
  std::optional<std::string> template_id{};
  std::string label{};
  ShiftColour colour = ShiftColour::Slate;
  std::optional<std::string> branch_id{};
  std::string note{};
  bool active = true;
  bool changed_after_publish = false;
  std::optional<std::string> changed_at{};
  std::string created_by{};
  std::string created_at{};
  std::string updated_by{};
  std::string updated_at{};
};

// The reply record: the stored shift with the person's name, its paid minutes
// and whether its week is published for it.
struct Shift {
  StoredShift stored{};
  std::string employee_name{};
  std::uint32_t paid_minutes = 0;
  bool published = false;
};

struct ShiftInput {
  std::optional<std::string> id{};
  std::string employee_id{};
  std::string date{};
  std::optional<std::string> template_id{};
  std::optional<std::string> start{};
  std::optional<std::string> end{};
  std::optional<std::uint32_t> break_minutes{};
  std::optional<bool> overnight{};
  std::optional<ShiftColour> colour{};
  std::optional<std::string> label{};
  std::string note{};
};

// A shift a week operation did not create, and why.
struct SkippedShift {
  std::string employee_id{};
  std::string date{};
  std::string reason{};
};

// Employee names and the ids of the published weeks, read once per reply.
struct RotaLookups {
  std::map<std::string, std::string> names{};
  std::set<std::string> published_weeks{};
};

// A stored shift on the book's wall clock, in minutes since 1970-01-01 00:00.
struct ShiftSpan {
  std::string id{};
  std::string employee_id{};
  std::string date{};
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::uint32_t paid_minutes = 0;
};

// One `SELECT *` row of shifts.
core::Result<StoredShift> read_shift_row(const RowMap& row);
// NOT_FOUND "Shift not found".
core::Result<StoredShift> load_shift(BooksContext& books, std::string_view id);
// Dated from `from` to `to`, by date, start and id; only the given people when
// a set is given.
core::Result<std::vector<StoredShift>> list_shifts_between(
    BooksContext& books, std::string_view from, std::string_view to,
    const std::optional<std::set<std::string>>& employee_ids, bool active_only);

core::Result<RotaLookups> rota_lookups(BooksContext& books);
// The ids of the published rota weeks, as the lookups hold them.
core::Result<std::set<std::string>> published_rota_weeks(BooksContext& books);
core::Result<Shift> build_shift(const RotaLookups& lookups, const StoredShift& shift);
core::Json shift_to_json(const Shift& shift);
core::Json skipped_shift_to_json(const SkippedShift& skipped);

core::Result<ShiftSpan> shift_span(const StoredShift& shift);
core::Result<std::vector<ShiftSpan>> shift_spans(const std::vector<StoredShift>& shifts);

// The book's wall clock now, in the minutes of ShiftSpan: the host clock read
// in the book's time zone.
core::Result<std::int64_t> book_wall_minute_now(BooksContext& books);
// Whether the shift starts at or before the book's wall clock now.
core::Result<bool> shift_has_started(BooksContext& books, const StoredShift& shift);

// ---- weeks ------------------------------------------------------------------------------
// The Monday on or before the date.
core::Result<std::string> week_start_of(std::string_view date);
// INVALID_INPUT "A rota week starts on a Monday"; the date error for a bad date.
core::Status check_week_start(std::string_view date);
// The week's row id for the branch key: "*" every branch (also when none is
// given), "-" the people without a branch, else a branch id.
std::string shift_week_id(std::string_view week_start,
                          std::optional<std::string_view> branch_key = std::nullopt);
// The branch key of a shift's own branch.
std::string_view shift_branch_key(const std::optional<std::string>& branch_id);
// The earlier publication of the week for every branch and for the branch.
core::Result<std::optional<std::string>> week_published_at(
    BooksContext& books, std::string_view week_start, const std::optional<std::string>& branch_id);

// ---- writes, each inside the caller's write ----------------------------------------------
// Marks the shift changed and tells its person when its week is published;
// `change` completes "Your shift on {date} ...".
core::Status mark_changed_after_publish(BooksContext& books, const StoredShift& shift,
                                        std::string_view change);
// Cancels the shift (it stays, removed, so staff see it gone), with its open
// swaps, and tells its person when the week is published.
core::Status remove_shift(BooksContext& books, const StoredShift& shift, std::string_view note);

// The swaps' side: open swaps of the shift cancelled with the reason. Defined
// by the swaps area of HR.
core::Status cancel_open_shift_swaps(BooksContext& books, std::string_view shift_id,
                                     std::string_view reason);

// ---- access and arguments ----------------------------------------------------------------
// attendance.record, then the caller's branch scope with the branch asked for.
core::Result<BranchScope> require_rota_access(BooksContext& books,
                                              const std::optional<std::string>& requested);

struct RotaQuery {
  std::string week_start{};
  std::optional<std::string> branch_id{};
};

struct CopyWeekInput {
  std::string from_week{};
  std::string to_week{};
  std::optional<std::string> branch_id{};
  bool replace = false;
};

// The command input check, then the record; else the fields error.
core::Result<ShiftTemplateInput> read_shift_template_input(const core::Json& argument);
core::Result<ShiftInput> read_shift_input(const core::Json& argument);
core::Result<RotaQuery> read_rota_query(const core::Json& argument);
core::Result<CopyWeekInput> read_copy_week_input(const core::Json& argument);

// ---- templates ----------------------------------------------------------------------------
core::Result<ShiftTemplate> read_shift_template_row(const RowMap& row);
// NOT_FOUND "Shift type not found".
core::Result<ShiftTemplate> load_shift_template(BooksContext& books, std::string_view id);
// Active ones first, then by start, name without regard to case, and id; those
// of other branches left out for a caller held to one.
core::Result<std::vector<ShiftTemplate>> list_shift_templates(BooksContext& books,
                                                              const BranchScope& scope);
// Each opens its own write.
core::Result<ShiftTemplate> save_shift_template(BooksContext& books,
                                                const ShiftTemplateInput& input,
                                                const BranchScope& scope);
core::Result<ShiftTemplate> archive_shift_template(BooksContext& books, std::string_view id,
                                                   const BranchScope& scope);
core::Json shift_template_to_json(const ShiftTemplate& shift_template);

// ---- conflicts ---------------------------------------------------------------------------
struct RotaConflict {
  std::string employee_id{};
  std::string date{};
  std::vector<std::string> shift_ids{};
  std::string code{};
  std::string text{};
};

// (employee id, date) of every day of approved leave.
using LeaveDaySet = std::set<std::pair<std::string, std::string>>;
core::Result<LeaveDaySet> approved_leave_days(BooksContext& books,
                                              const std::vector<HrEmployee>& employees,
                                              std::string_view first, std::string_view last);

using EmploymentTest = std::function<bool(const std::string& employee_id, const std::string& date)>;
// Overlaps and double bookings pair by pair, then leave and employment, person
// by person in id order; reads nothing and never fails.
std::vector<RotaConflict> rota_conflicts(const std::vector<ShiftSpan>& spans,
                                         const LeaveDaySet& leave_days,
                                         const EmploymentTest& employed);
core::Json rota_conflict_to_json(const RotaConflict& conflict);

// ---- planning ----------------------------------------------------------------------------
struct ShiftSaved {
  Shift shift{};
  std::vector<HrWarning> warnings{};
};
// Checks, then one write; the warnings are the conflicts of the saved shift.
core::Result<ShiftSaved> plan_shift(BooksContext& books, const ShiftInput& input,
                                    const BranchScope& scope);

// ---- the week ----------------------------------------------------------------------------
struct RotaDay {
  std::string employee_id{};
  std::string date{};
};

struct RotaHours {
  std::string employee_id{};
  std::uint32_t planned_minutes = 0;
  bool over_limit = false;
};

struct RotaWeek {
  std::string week_start{};
  std::vector<std::string> days{};
  BranchScope scope{};
  std::vector<HrEmployee> employees{};
  std::vector<Shift> shifts{};
  std::vector<RotaDay> leave{};
  std::vector<RotaDay> rest_days{};
  std::vector<std::string> holidays{};
  std::vector<RotaConflict> conflicts{};
  std::vector<RotaHours> hours{};
  std::uint32_t max_weekly_minutes = 0;
  std::optional<std::string> published_at{};
  std::uint32_t changed_since_publish = 0;
};

// Takes the rota access itself.
core::Result<RotaWeek> rota_week_view(BooksContext& books, const RotaQuery& query);
core::Json rota_week_to_json(const RotaWeek& week);
// The same reply as the host sends it, written straight: its people, rest days
// and hours run to thousands, and their tree cost more than all the rest.
core::WrittenJson rota_week_text(const RotaWeek& week);

struct WeekChange {
  std::uint32_t created = 0;
  std::uint32_t removed = 0;
  std::vector<SkippedShift> skipped{};
};
core::Json week_change_to_json(const WeekChange& change);

struct PublishedWeek {
  std::string week_start{};
  std::optional<std::string> branch_id{};
  std::string published_at{};
  std::uint32_t shifts = 0;
  std::uint32_t people = 0;
  std::vector<RotaConflict> conflicts{};
};
core::Json published_week_to_json(const PublishedWeek& published);

// Each opens its own write; the scope is the rota access with the branch asked.
core::Result<WeekChange> copy_shift_week(BooksContext& books, const CopyWeekInput& input,
                                         const BranchScope& scope);
core::Result<WeekChange> clear_shift_week(BooksContext& books, const RotaQuery& query,
                                          const BranchScope& scope);
core::Result<PublishedWeek> publish_shift_week(BooksContext& books, const RotaQuery& query,
                                               const BranchScope& scope);

}  // namespace tavoro::db
