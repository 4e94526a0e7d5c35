// The safety and health committee: its memberships, current or past by their
// dates, its meetings with the actions raised at each still open, and the two
// reminders the rules give: a business of the pack's size has a committee, and
// a committee meets at least every three months.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/schedule.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/safety/safety.hpp"
#include "db/hr/safety/safety_store.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/payroll/employees/employee_write_date.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrSafetyMemberSaved{"hr.safety.member_saved", FieldClass::General};
const AuditAction kAuditHrSafetyMeetingSaved{"hr.safety.meeting_saved", kAuditOpen};

// Matched exactly against the trigger keys in the HR pack; if the two differ, no headcount is
// found and the missing-committee warning never appears.
constexpr std::string_view kCommitteeTrigger = "safety_committee";
constexpr std::int64_t kCommitteeMeetingEveryMonths = 3;
constexpr std::size_t kMeetingAgendaMaxBytes = 4000;
constexpr std::size_t kMeetingMinutesMaxBytes = 20000;
constexpr std::size_t kMeetingMostAttendees = 100;

// Builds a membership from its row and works out whether it is current on the given day. A role or
// side outside the known words is a storage error, as saving refuses such words.
core::Result<SafetyMember> read_committee_member_row(const RowMap& row, std::string_view today) {
  SafetyMember member;
  member.id = TAVORO_TRY(row_string(row, "id"));
  SafetyMemberInput& input = member.input;
  input.id = member.id;
  input.employee_id = TAVORO_TRY(row_string(row, "employee_id"));
  input.role = TAVORO_TRY(row_string(row, "role"));
  input.represents = TAVORO_TRY(row_string(row, "represents"));
  if (!safety_word_known(kCommitteeRoleWords, input.role) ||
      !safety_word_known(kCommitteeSideWords, input.represents)) {
    return std::unexpected(core::storage_error());
  }
  input.from_on = TAVORO_TRY(row_date(row, "from_on"));
  input.until_on = TAVORO_TRY(row_optional_date(row, "until_on"));
  const std::optional<std::string> name = TAVORO_TRY(row_text(row, "name"));
  // An employee record without a name gives an empty name, not a failed read, so one incomplete
  // record does not block the whole committee view.
  member.name = name.value_or("");
  // A term that ends today still covers today.
  member.current = input.from_on <= today && (!input.until_on || *input.until_on >= today);
  return member;
}

// Reads a meeting row from kCommitteeMeetingSelect; a plain SELECT on the table would lack the
// open_actions column this needs.
core::Result<SafetyMeeting> read_committee_meeting_row(const RowMap& row) {
  SafetyMeeting meeting;
  meeting.id = TAVORO_TRY(row_string(row, "id"));
  SafetyMeetingInput& input = meeting.input;
  input.id = meeting.id;
  input.held_on = TAVORO_TRY(row_date(row, "held_on"));
  const std::string_view attendee_text = TAVORO_TRY(row_str(row, "attendee_ids_json"));
  // Attendees are stored as a JSON array of membership ids. Anything else, even a single element
  // that is not a string, fails the read instead of being skipped, so a meeting is never shown
  // with part of its attendance.
  const core::Json attendees = core::parse_json(attendee_text);
  if (!attendees.is_array()) return std::unexpected(core::storage_error());
  for (const core::Json& attendee : attendees) {
    if (!attendee.is_string()) return std::unexpected(core::storage_error());
    input.attendee_ids.push_back(attendee.get<std::string>());
  }
  input.agenda = TAVORO_TRY(row_string(row, "agenda"));
  input.minutes = TAVORO_TRY(row_string(row, "minutes"));
  meeting.open_actions = TAVORO_TRY(row_count32(row, "open_actions"));
  return meeting;
}

// The inner query counts open actions for each meeting as it is read, so finishing an action
// lowers the figure with no change to the meeting row. Matching source_kind as well as source_id
// keeps out actions raised from an incident or inspection.
constexpr std::string_view kCommitteeMeetingSelect =
    "SELECT m.*,(SELECT COUNT(*) FROM safety_actions a WHERE a.source_kind='meeting' AND "
    "a.source_id=m.id AND a.status='open') AS open_actions FROM safety_meetings m ";

// Lists memberships past and present, chair first, then secretary, then the rest, each group by
// name. The inner join leaves out a membership whose employee row is gone.
core::Result<std::vector<SafetyMember>> committee_members(BooksContext& books,
                                                          std::string_view today) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT m.*,json_extract(e.data_json,'$.name') AS name FROM safety_committee_members m "
      "JOIN employees e ON e.id=m.employee_id ORDER BY CASE m.role WHEN 'chair' THEN 0 "
      "WHEN 'secretary' THEN 1 ELSE 2 END,coalesce(name,''),m.id"));
  return safety_records_of(
      rows, [&](const RowMap& row) { return read_committee_member_row(row, today); });
}

// Newest first is a rule here, not just a matter of display: the next due date is taken from the
// front of this list. It also means the limit drops the oldest meetings.
core::Result<std::vector<SafetyMeeting>> committee_meetings(BooksContext& books) {
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection, std::string(kCommitteeMeetingSelect) +
                                                      "ORDER BY m.held_on DESC,m.id LIMIT 200"));
  return safety_records_of(rows, read_committee_meeting_row);
}

// The headcount from which the pack asks for a committee, when it names one.
core::Result<std::optional<std::uint32_t>> committee_required_from(BooksContext& books) {
  const auto pack = TAVORO_TRY(shared_effective_hr_pack(books));
  for (const pack_ke::HeadcountTrigger& trigger : pack->headcount_triggers) {
    // The first trigger with the key decides. A pack without one gives no value, which the
    // warnings treat as no committee being required.
    if (trigger.key == kCommitteeTrigger) return trigger.minimum;
  }
  return std::nullopt;
}

// Three months after the latest meeting; before the first meeting, today once
// someone sits on the committee.
core::Result<std::optional<std::string>> committee_next_meeting_due(
    const SafetyCommittee& committee, std::string_view today) {
  // The list is newest first, so front() is the latest meeting. One held on 2024-01-15 makes the
  // next due on 2024-04-15, whether or not anyone is still a current member.
  if (!committee.meetings.empty()) {
    std::string next = TAVORO_TRY(core::add_schedule_months(
        committee.meetings.front().input.held_on, kCommitteeMeetingEveryMonths));
    return next;
  }
  // With no meeting yet, one current member is enough to make today the due day. A committee of
  // past members only, or of none, has no due day.
  for (const SafetyMember& member : committee.members) {
    if (member.current) return std::string(today);
  }
  return std::nullopt;
}

// Derives the reminders from a committee already filled in; it reads nothing from the books
// itself. Both can appear together, as when the last member's term has ended and the last meeting
// is long past.
std::vector<HrWarning> committee_warnings(const SafetyCommittee& committee,
                                          std::string_view today) {
  std::vector<HrWarning> warnings;
  bool anyone_current = false;
  // Past memberships do not count as having a committee, so the reminder returns once the last
  // current term runs out.
  for (const SafetyMember& member : committee.members) anyone_current |= member.current;
  // The minimum itself is included: with required_from at 12, a headcount of 12 warns and 11 does
  // not.
  if (committee.required_from && committee.headcount >= *committee.required_from &&
      !anyone_current) {
    warnings.push_back(overridable_warning(
        kCommitteeMissingWarning, "With more than 20 staff, form a safety and health committee.",
        "OSHA 2007 s.9"));
  }
  // Strictly before today, so a meeting due today raises nothing yet. This also keeps a new
  // committee without meetings quiet, because its due day is today.
  if (committee.next_meeting_due && *committee.next_meeting_due < today) {
    warnings.push_back(overridable_warning(
        "safety_meeting_due", "The committee is due to meet: it meets at least every three months.",
        "Safety and Health Committees Rules 2004"));
  }
  return warnings;
}

// Checks a membership before it is written, for both new and edited ones. It runs inside the
// save's transaction, so the rows it looks up are the ones the write meets.
core::Status check_committee_member_input(BooksContext& books, const SafetyMemberInput& input) {
  // A term starts while the member works for the business; it may run on
  // past a last day the committee has yet to replace them by.
  TAVORO_TRY(check_employee_write_days(books, input.employee_id, input.from_on, input.from_on,
                                       kNotEmployedOnDate));
  TAVORO_TRY(check_optional_hr_date_room(input.until_on, "Choose an end date"));
  if (!safety_word_known(kCommitteeRoleWords, input.role)) {
    return std::unexpected(core::invalid_input("Choose chair, secretary or member"));
  }
  if (!safety_word_known(kCommitteeSideWords, input.represents)) {
    return std::unexpected(
        core::invalid_input("Choose whether they represent management or workers"));
  }
  // A term may start and end on the same day. No end date means the term is open-ended.
  if (input.until_on && *input.until_on < input.from_on) {
    return std::unexpected(core::invalid_input("The end date must be on or after the start date"));
  }
  // An edit must name a stored membership and keep its employee. The upsert does not write
  // employee_id on conflict, so without this test a changed employee would be dropped silently
  // while the save appeared to succeed.
  if (input.id) {
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books.connection, "SELECT employee_id FROM safety_committee_members WHERE id=?",
        {SqlValue(*input.id)}));
    if (!row) return std::unexpected(core::not_found("Member not found"));
    const std::string_view stored_employee = TAVORO_TRY(row_str(*row, "employee_id"));
    if (stored_employee != input.employee_id) {
      return std::unexpected(core::invalid_input("Add the new person as a new member"));
    }
    // An edit stops here, before the overlap query. That query does not exclude the row being
    // edited, so it would find an open-ended membership itself and refuse the change.
    return {};
  }
  // A new term is refused while the person has one that is open-ended or ends on or after the new
  // start. With a term until 2024-06-30, a new one from 2024-06-30 is refused and one from
  // 2024-07-01 is accepted.
  const bool overlapping =
      TAVORO_TRY(safety_row_exists(books,
                                   "SELECT 1 FROM safety_committee_members WHERE employee_id=? AND "
                                   "(until_on IS NULL OR until_on>=?)",
                                   {SqlValue(input.employee_id), SqlValue(input.from_on)}));
  if (overlapping) {
    return std::unexpected(core::invalid_input("This person is already on the committee"));
  }
  return {};
}

core::Status check_committee_meeting_input(BooksContext& books, const SafetyMeetingInput& input) {
  TAVORO_TRY(check_hr_date_room(input.held_on));
  const std::string today = TAVORO_TRY(books_today(books));
  // A meeting held today is accepted; only later days are refused. Since the latest meeting sets
  // the next due date, a future one would push the reminder back before anyone had met.
  if (input.held_on > today) {
    return std::unexpected(core::invalid_input("Record a meeting once it has been held"));
  }
  TAVORO_TRY(check_text_limit(input.agenda, kMeetingAgendaMaxBytes));
  TAVORO_TRY(check_text_limit(input.minutes, kMeetingMinutesMaxBytes));
  // Between 1 and 100 attendees are accepted, and both ends fail with the same message.
  if (input.attendee_ids.empty() || input.attendee_ids.size() > kMeetingMostAttendees) {
    return std::unexpected(core::invalid_input("Mark who attended"));
  }
  // These are membership ids, not employee ids. The term's dates are not tested, so a past member
  // can still be marked on an older meeting recorded late.
  for (const std::string& attendee : input.attendee_ids) {
    const bool member = TAVORO_TRY(safety_row_exists(
        books, "SELECT 1 FROM safety_committee_members WHERE id=?", {SqlValue(attendee)}));
    if (!member) return std::unexpected(core::invalid_input("Attendees are committee members"));
  }
  // Without this check an unknown id would pass through to the upsert and create a new meeting
  // under it.
  if (input.id) {
    const bool found = TAVORO_TRY(safety_row_exists(
        books, "SELECT 1 FROM safety_meetings WHERE id=?", {SqlValue(*input.id)}));
    if (!found) return std::unexpected(core::not_found("Meeting not found"));
  }
  return {};
}

}  // namespace

// Gathers the whole committee page from one reading of today. The order of the steps matters: the
// next due date needs the members and meetings, and the warnings need the headcount, the required
// number and that due date.
core::Result<SafetyCommittee> safety_committee_view(BooksContext& books) {
  const std::string today = TAVORO_TRY(books_today(books));
  SafetyCommittee committee;
  committee.members = TAVORO_TRY(committee_members(books, today));
  committee.meetings = TAVORO_TRY(committee_meetings(books));
  committee.headcount = TAVORO_TRY(headcount_on(books, today));
  committee.required_from = TAVORO_TRY(committee_required_from(books));
  committee.next_meeting_due = TAVORO_TRY(committee_next_meeting_due(committee, today));
  committee.warnings = committee_warnings(committee, today);
  return committee;
}

// Adds a membership or edits one, then returns it as the committee list would show it.
core::Result<SafetyMember> save_safety_member(BooksContext& books, const SafetyMemberInput& input) {
  return write_transaction_returning<SafetyMember>(
      books, [&](BooksContext& inner) -> core::Result<SafetyMember> {
        TAVORO_TRY(check_committee_member_input(inner, input));
        // An id in the input has already been matched to a stored row by the check above, so the
        // upsert updates that row; with no id, a new one makes it insert.
        const std::string id = TAVORO_TRY(safety_id_or_new(inner, input.id));
        const std::string now = TAVORO_TRY(clock_now_text(inner));
        // The employee of a membership never changes: a new person is a new row.
        TAVORO_TRY(sql_execute(
            inner.connection,
            "INSERT INTO safety_committee_members(id,employee_id,role,represents,from_on,until_on,"
            "created_at) VALUES(?,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET role=excluded.role,"
            "represents=excluded.represents,from_on=excluded.from_on,until_on=excluded.until_on",
            {SqlValue(id), SqlValue(input.employee_id), SqlValue(input.role),
             SqlValue(input.represents), SqlValue(input.from_on), sql_optional_text(input.until_on),
             SqlValue(now)}));
        TAVORO_TRY(
            write_audit_log(inner, kAuditHrSafetyMemberSaved,
                            core::Json{{"employeeId", input.employee_id}, {"memberId", id}}));
        const std::string today = TAVORO_TRY(books_today(inner));
        // The saved row is found by reading the whole list again, which fills in the name and the
        // current flag through the same query and reader as the committee view.
        const std::vector<SafetyMember> members = TAVORO_TRY(committee_members(inner, today));
        for (const SafetyMember& member : members) {
          if (member.id == id) return member;
        }
        // Reached when the row just written is not in the list, which the join to employees would
        // cause if the employee had no row.
        return std::unexpected(core::storage_error());
      });
}

// Records a meeting or corrects one already recorded. On a correction the attendee list is
// replaced as a whole, not merged, so the input must carry everyone who attended.
core::Result<SafetyMeeting> save_safety_meeting(BooksContext& books,
                                                const SafetyMeetingInput& input) {
  return write_transaction_returning<
      SafetyMeeting>(books, [&](BooksContext& inner) -> core::Result<SafetyMeeting> {
    TAVORO_TRY(check_committee_meeting_input(inner, input));
    const std::string id = TAVORO_TRY(safety_id_or_new(inner, input.id));
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    // Written as a JSON array of strings, the one form the row reader accepts.
    const std::string attendees = TAVORO_TRY(compact_json_text(core::Json(input.attendee_ids)));
    TAVORO_TRY(sql_execute(
        inner.connection,
        "INSERT INTO safety_meetings(id,held_on,attendee_ids_json,agenda,minutes,created_by,"
        "created_at) VALUES(?,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET "
        "held_on=excluded.held_on,attendee_ids_json=excluded.attendee_ids_json,"
        "agenda=excluded.agenda,minutes=excluded.minutes",
        {SqlValue(id), SqlValue(input.held_on), SqlValue(attendees),
         SqlValue(safety_trimmed(input.agenda)), SqlValue(safety_trimmed(input.minutes)),
         SqlValue(current_actor(inner).id), SqlValue(now)}));
    TAVORO_TRY(write_audit_log(inner, kAuditHrSafetyMeetingSaved, core::Json{{"meetingId", id}}));
    // Read back through the shared SELECT so that the reply carries open_actions: zero for a new
    // meeting, and the live count for one that already has actions raised from it.
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        inner.connection, std::string(kCommitteeMeetingSelect) + "WHERE m.id=?", {SqlValue(id)}));
    if (!row) return std::unexpected(core::storage_error());
    return read_committee_meeting_row(*row);
  });
}

}  // namespace tavoro::db
