// The count and the statutory and policy checks of a leave request, shared by
// the previews, submission and resubmission. Every warning is overridable:
// submission lets them pass only with a note.
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/text_util.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/leave_ledger/leave_balance.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/hr_links/leave_settings.hpp"
#include "db/payroll/attendance/attendance_pay.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {
namespace {

// Turns a leave request into a preview: days counted, their split over leave years and pay rates,
// the balance left, and the warnings raised. check_leave_request drives it, first gathering the
// days used by earlier requests, since these feed the count, then the balance, then one rule after
// another. The rules only add warnings; an error means something could not be read or worked out.
// Amounts are in thousandths of a day throughout. A request being checked again passes its own id,
// so that it is not counted against itself. Counting an already stored request uses the values
// frozen in it instead.
constexpr std::string_view kAnnualKey = "ke.annual";
constexpr std::string_view kSickKey = "ke.sick";
constexpr std::string_view kMaternityKey = "ke.maternity";
constexpr std::string_view kBlockWeeksDefault = "annual_uninterrupted_working_weeks";

// A negative b adds nothing and the sum stops at the 32-bit maximum instead of wrapping:
// 4'294'967'000 plus 1'000 gives 4'294'967'295.
std::uint32_t saturating_add(std::uint32_t a, std::int64_t b) {
  const std::int64_t sum = std::int64_t{a} + std::max<std::int64_t>(b, 0);
  return static_cast<std::uint32_t>(
      std::min<std::int64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

bool has_pack_key(const LeaveTypeInput& type, std::string_view key) {
  return type.pack_key && *type.pack_key == key;
}

HrWarning warning(std::string_view code, std::string text, std::optional<std::string> law) {
  return HrWarning{.code = std::string(code),
                   .text = std::move(text),
                   .law = std::move(law),
                   .overridable = true};
}

std::optional<std::string> law_if(bool applies, std::string_view law) {
  return applies ? std::optional<std::string>(law) : std::nullopt;
}

// A result that is not an integer, NULL included, is a storage error. SUM over no rows is NULL in
// SQL, so a query that sums needs COALESCE.
core::Result<std::int64_t> count_of(BooksContext& books, std::string_view sql, SqlParams params) {
  const SqlValue value = TAVORO_TRY(query_scalar(books.connection, sql, std::move(params)));
  const auto* count = std::get_if<std::int64_t>(&value);
  if (count == nullptr) return std::unexpected(core::storage_error());
  return *count;
}

// The pack's uninterrupted weeks of annual leave, 0 when it names none.
core::Result<std::uint32_t> block_weeks(BooksContext& books) {
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  for (const pack_ke::HrDefault& entry : pack.defaults) {
    if (entry.key != kBlockWeeksDefault) continue;
    // A value that is not an integer counts as no rule, while a negative or oversized one is
    // refused. The first entry with the key decides.
    if (!entry.value.is_number_integer()) return 0;
    const std::int64_t weeks = entry.value.get<std::int64_t>();
    if (weeks < 0 || weeks > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(core::invalid_input("Check the uninterrupted leave default"));
    }
    return static_cast<std::uint32_t>(weeks);
  }
  return 0;
}

// EA s.28(2): a year's leave must leave room for one block of the pack's weeks,
// counted with what the rest of the year still earns: a short leave in May
// leaves the months to come.
core::Result<std::optional<HrWarning>> two_week_block(
    BooksContext& books, const HrEmployee& employee, const LeaveTypeInput& type,
    const LeaveRequestInput& input, std::string_view as_at, std::int64_t available_now,
    std::int64_t balance_after, std::uint32_t days) {
  const std::uint32_t weeks = TAVORO_TRY(block_weeks(books));
  // Two rest days give a working week of 5. The floor of 1 keeps a week from shrinking to nothing
  // when all seven days are rest days.
  const std::int64_t working_days =
      std::max<std::int64_t>(7 - static_cast<std::int64_t>(employee.rest_days.size()), 1);
  std::int64_t block = 0;
  if (__builtin_mul_overflow(std::int64_t{weeks}, working_days * 1000, &block) || block < 0) {
    return std::unexpected(core::invalid_input("Check the uninterrupted leave default"));
  }
  // Nothing to warn about when the balance left still holds a block, or when this request is
  // itself one. With 2 weeks of 5 days the block is 10'000. A pack without the rule gives a block
  // of 0, which also ends here.
  if (!has_pack_key(type, kAnnualKey) || balance_after >= block || block <= days) {
    return std::nullopt;
  }
  const LeaveSettings settings = TAVORO_TRY(load_leave_settings(books));
  const LeaveYear year = TAVORO_TRY(leave_year_of(settings, input.start_date));
  // as_at can lie past the leave year when the leave is entered late; nothing more is then added
  // for that year.
  if (core::text_le(as_at, year.last_day)) {
    const LeaveBalance at_year_end =
        TAVORO_TRY(leave_balance(books, employee, type, year.last_day));
    // Only the growth up to the year's end is added, so the pending days and this request stay
    // deducted. With 3'000 available now, 2'000 left after the request and 15'000 at year end,
    // 12'000 is still to come, and 14'000 covers a block of 10'000.
    const std::int64_t still_earned = at_year_end.available_milli - available_now;
    if (balance_after + still_earned >= block) return std::nullopt;
  }
  // One submitted or approved request of at least a block, starting in the same leave year,
  // already meets the rule.
  const std::int64_t blocks =
      TAVORO_TRY(count_of(books,
                          "SELECT COUNT(*) FROM leave_requests WHERE employee_id=? AND type_id=? "
                          "AND status IN ('submitted','approved') AND days_milli>=? AND "
                          "start_date BETWEEN ? AND ?",
                          {employee.id, input.type_id, block, year.first_day, year.last_day}));
  if (blocks != 0) return std::nullopt;
  return warning("leave_no_two_week_block",
                 "Leave year " + year.label + " would have no block of " + std::to_string(weeks) +
                     " working weeks.",
                 "EA s.28(2)");
}

}  // namespace

// Sums, per leave year, the submitted and approved days of one type that come before the given
// start. Requests starting on the same day are ordered by id, and only when exclude_id is given,
// so of two such requests just one counts the other.
core::Result<LeaveUsedBefore> leave_days_used_before(BooksContext& books,
                                                     std::string_view employee_id,
                                                     std::string_view type_id,
                                                     std::string_view start_date,
                                                     const std::optional<std::string>& exclude_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM leave_requests WHERE employee_id=?1 AND type_id=?2 AND status IN "
      "('submitted','approved') AND (start_date<?3 OR (start_date=?3 AND ?4 IS NOT NULL AND "
      "id<?4)) AND id<>COALESCE(?4,'')",
      {std::string(employee_id), std::string(type_id), std::string(start_date),
       sql_optional_text(exclude_id)}));
  LeaveUsedBefore used;
  for (const RowMap& row : rows) {
    const StoredLeaveRequest request = TAVORO_TRY(read_leave_request_row(row));
    if (request.status == LeaveStatus::Approved) {
      // The ledger counts what shortenings, adjustments and reversals left.
      const LeaveDaysByYear booked = TAVORO_TRY(request_days_by_leave_year(books, request.id));
      for (const auto& [year, days] : booked) used[year] = saturating_add(used[year], days);
    } else {
      // A submitted request is counted from the split frozen when it was sent.
      for (const LeaveSplit& line : request.frozen.preview.split) {
        used[line.leave_year] = saturating_add(used[line.leave_year], line.days_milli);
      }
    }
  }
  return used;
}

core::Result<LeavePreview> check_leave_request(BooksContext& books, const HrEmployee& employee,
                                               const LeaveTypeInput& type,
                                               const LeaveRequestInput& input,
                                               const std::optional<std::string>& exclude_id) {
  LeaveUsedBefore used = TAVORO_TRY(
      leave_days_used_before(books, employee.id, input.type_id, input.start_date, exclude_id));
  const LeaveDayCount count =
      TAVORO_TRY(count_leave_days(books, employee.rest_days, type, input.start_date, input.end_date,
                                  input.half_start, input.half_end, used));
  const std::string today = TAVORO_TRY(books_today(books));
  // Dates are compared as text, so the later one wins only while both are written year first at
  // fixed width. Future leave is measured against the balance on its first day, late entries
  // against today's.
  const std::string as_at = std::max(today, input.start_date);
  const LeaveBalance balance = TAVORO_TRY(leave_balance(books, employee, type, as_at));
  const std::int64_t pending = TAVORO_TRY(
      count_of(books,
               "SELECT COALESCE(SUM(days_milli),0) FROM leave_requests WHERE employee_id=? AND "
               "type_id=? AND status='submitted' AND id<>COALESCE(?,'')",
               {employee.id, input.type_id, sql_optional_text(exclude_id)}));
  LeavePreview preview;
  preview.days_milli = count.days_milli;
  preview.split = count.split;
  // Days awaiting a decision are held back as if granted: 10'000 available, 3'000 pending and
  // 5'000 requested leave 2'000. The result may be negative.
  preview.balance_after_milli = balance.available_milli - pending - count.days_milli;
  std::vector<HrWarning>& warnings = preview.warnings;

  // Service counts from the spell the leave falls in: a rehire starts again.
  const ServiceSpell* spell = spell_on(employee.service, input.start_date);
  // Without a spell on that day, service is measured from the leave's own start, so no earlier
  // service is credited.
  const std::uint32_t months = TAVORO_TRY(months_of_service(
      spell != nullptr ? std::string_view(spell->start) : input.start_date, input.start_date));
  if (months < type.eligible_after_months) {
    const std::string after = std::to_string(type.eligible_after_months);
    const bool sick = has_pack_key(type, kSickKey);
    warnings.push_back(warning("leave_not_eligible",
                               sick ? "Sick leave is paid after " + after + " months of service."
                                    : type.name + " starts after " + after + " months of service.",
                               law_if(sick, "EA s.30")));
  }
  if (type.requires_document && !input.attachment_id) {
    warnings.push_back(warning("leave_missing_certificate", "Attach the certificate.",
                               law_if(type.health_class, "EA s.30")));
  }
  // A balance of exactly 0 passes. The amount shown as available already has the other pending
  // requests taken off, but not this one.
  if (preview.balance_after_milli < 0 && type.accrual != "none" && !type.health_class) {
    warnings.push_back(warning("leave_balance_negative",
                               "Available " + leave_days_text(balance.available_milli - pending) +
                                   ", requesting " + leave_days_text(count.days_milli) + ".",
                               std::nullopt));
  }
  // For a type that does not accrue, the entitlement is a ceiling on this single request; earlier
  // requests are not added, and 0 means no ceiling.
  if (type.accrual == "none" && type.entitlement_milli != 0 &&
      count.days_milli > type.entitlement_milli) {
    warnings.push_back(warning(
        "leave_over_entitlement",
        type.name + " is usually up to " + leave_days_text(type.entitlement_milli) + " days.",
        std::nullopt));
  }
  // Only split lines paid at zero count, so a reduced rate raises no warning. Types without pay
  // tiers, or that pause accrual, are left out.
  std::int64_t unpaid = 0;
  for (const LeaveSplit& line : count.split) {
    if (line.pay_bps == 0) unpaid += line.days_milli;
  }
  if (unpaid > 0 && !type.pauses_accrual && !type.pay_tiers.empty()) {
    warnings.push_back(warning("leave_unpaid_days",
                               leave_days_text(unpaid) + " days are beyond paid " +
                                   ascii_lower(type.name) + " and will be unpaid.",
                               law_if(type.health_class, "EA s.30")));
  }
  // Leave of any type clashes, and both end days count: leave booked to the 7th overlaps a request
  // starting on the 7th. Once shortened to the 5th it no longer does.
  const std::int64_t overlaps = TAVORO_TRY(
      count_of(books,
               "SELECT COUNT(*) FROM leave_requests WHERE employee_id=? AND status IN "
               "('submitted','approved') AND id<>COALESCE(?,'') AND start_date<=? AND "
               "COALESCE(actual_end_date,end_date)>=?",
               {employee.id, sql_optional_text(exclude_id), input.end_date, input.start_date}));
  if (overlaps > 0) {
    warnings.push_back(
        warning("leave_overlap", "This overlaps other leave already booked.", std::nullopt));
  }
  if (type.min_notice_days != 0) {
    const std::int64_t notice = TAVORO_TRY(core::days_between(today, input.start_date));
    // Notice equal to the minimum is enough.
    if (notice < type.min_notice_days) {
      warnings.push_back(warning(
          "leave_short_notice",
          type.name + " needs " + std::to_string(type.min_notice_days) + " days' written notice.",
          law_if(has_pack_key(type, kMaternityKey), "EA s.29")));
    }
  }
  // Needs the balance after this request, so it follows the count and the pending sum.
  std::optional<HrWarning> block =
      TAVORO_TRY(two_week_block(books, employee, type, input, as_at, balance.available_milli,
                                preview.balance_after_milli, count.days_milli));
  if (block) warnings.push_back(std::move(*block));
  return preview;
}

// Only the last day and its half flag come from the caller. The type, rest days and earlier use
// are the frozen ones, so editing the leave type or the employee's rest days later does not change
// how a booked request is counted.
core::Result<LeaveDayCount> count_stored_leave_days(BooksContext& books,
                                                    const StoredLeaveRequest& request,
                                                    std::string_view last, bool half_last) {
  // The employee must still be there; what is counted is what was frozen.
  TAVORO_TRY(load_leave_employee(books, request.employee_id));
  LeaveUsedBefore used = request.frozen.used_before;
  return count_leave_days(books, request.frozen.rest_days, request.frozen.ty, request.start_date,
                          last, request.half_start, half_last, used);
}

}  // namespace tavoro::db
