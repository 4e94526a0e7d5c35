/*
 * Builds the settings in layers: struct defaults first, then the effective pack's values, then
 * whichever stored members have a usable type and range. The small readers turn a missing or
 * mistyped member into "no value", and the loader decides what replaces it. With no stored row the
 * JSON stays null, which those readers treat like an object without members, so both cases share
 * one path.
 */
#include "db/hr_links/leave_settings.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "core/json.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr_links/effective_pack.hpp"

namespace tavoro::db {
namespace {

constexpr std::uint64_t kMaxAccrualPauseDays = 3'660;
constexpr std::uint32_t kMinLeaveWeeklyHoursMilli = 1'000;

const core::Json* member_of(const core::Json& settings, std::string_view key) {
  if (!settings.is_object()) return nullptr;
  const auto found = settings.find(key);
  return found == settings.end() ? nullptr : &*found;
}

// The parser marks only non-negative whole numbers as unsigned, so -1, 1.5 and "26" all count as
// not set. A stored 0 is a value and does not fall back.
std::optional<std::uint64_t> unsigned_member(const core::Json& settings, std::string_view key) {
  const core::Json* value = member_of(settings, key);
  if (value == nullptr || !value->is_number_unsigned()) return std::nullopt;
  return value->get<std::uint64_t>();
}

std::string text_member(const core::Json& settings, std::string_view key, std::string fallback) {
  const core::Json* value = member_of(settings, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::move(fallback);
}

std::vector<std::uint8_t> rest_days_of(const core::Json& settings) {
  std::vector<std::uint8_t> days;
  const core::Json* pattern = member_of(settings, "workPattern");
  if (pattern != nullptr && pattern->is_array()) {
    for (const core::Json& day : *pattern) {
      if (day.is_number_unsigned() && day.get<std::uint64_t>() >= 1 &&
          day.get<std::uint64_t>() <= 7) {
        days.push_back(static_cast<std::uint8_t>(day.get<std::uint64_t>()));
      }
    }
  }
  // Seven rest days would leave no working day, so [1,2,3,4,5,6,7] becomes {6, 7}, as does a list
  // with nothing usable. Repeated days are kept and count toward the six.
  if (days.empty() || days.size() > 6) return {6, 7};
  return days;
}

// Needs at least two characters. The -1 for a non-digit fails the caller's lower bounds on month
// and day.
int two_digits(std::string_view text) {
  if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return -1;
  return (text[0] - '0') * 10 + (text[1] - '0');
}

void read_leave_year(const core::Json& settings, LeaveSettings& out) {
  const std::string year = text_member(settings, "leaveYear", "");
  // The length check comes first because the index and both substrings rely on five characters.
  // "07-01" gives month 7 and day 1; each early return leaves the calendar year in place.
  if (year.size() != 5 || year[2] != '-') return;
  const int month = two_digits(std::string_view(year).substr(0, 2));
  const int day = two_digits(std::string_view(year).substr(3, 2));
  if (month < 1 || month > 12 || day < 1 || day > static_cast<int>(kLastLeaveYearStartDay)) return;
  // January 1 is the calendar year itself, so it is not flagged as custom.
  if (month == 1 && day == 1) return;
  out.custom_leave_year = true;
  out.leave_year_month = static_cast<std::uint32_t>(month);
  out.leave_year_day = static_cast<std::uint32_t>(day);
}

// Returns the first unsigned entry under the key. Without one the result is 0, which means no
// pause.
std::uint64_t pack_accrual_pause(const pack_ke::HrPack& pack) {
  for (const pack_ke::HrDefault& item : pack.defaults) {
    if (item.key == "accrual_pause_after_days" && item.value.is_number_unsigned()) {
      return item.value.get<std::uint64_t>();
    }
  }
  return 0;
}

}  // namespace

core::Result<LeaveSettings> load_leave_settings(BooksContext& books) {
  const std::shared_ptr<const pack_ke::HrPack> pack = TAVORO_TRY(shared_effective_hr_pack(books));
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT data_json FROM hr_settings WHERE id=1", {}));
  core::Json settings;
  if (row) {
    const std::string_view text = TAVORO_TRY(row_str(*row, "data_json"));
    settings = core::parse_json(text);
    if (settings.is_discarded()) return std::unexpected(core::storage_error());
  }
  LeaveSettings out;
  out.rest_days = rest_days_of(settings);
  out.deduction_day_basis =
      text_member(settings, "deductionDayBasis", pack->leave_pay_basis.deduction_basis);
  out.leave_pay_basis = text_member(settings, "leavePayBasis", pack->leave_pay_basis.basis);
  read_leave_year(settings, out);
  const std::optional<std::uint64_t> hours = unsigned_member(settings, "weeklyHoursMilli");
  // Both bounds are inclusive: 1'000 and 100'000 are taken, while 999 keeps the 45'000 already in
  // the struct.
  if (hours && *hours >= kMinLeaveWeeklyHoursMilli && *hours <= kMaxLeaveWeeklyHoursMilli) {
    out.weekly_hours_milli = static_cast<std::uint32_t>(*hours);
  }
  // The cap applies to the pack's value as well as the stored one: 5'000 becomes 3'660. A stored 0
  // overrides the pack and turns the pause off.
  out.accrual_pause_after_days = std::min(
      unsigned_member(settings, "accrualPauseAfterDays").value_or(pack_accrual_pause(*pack)),
      kMaxAccrualPauseDays);
  const std::optional<std::uint64_t> divisor = unsigned_member(settings, "dayRateDivisor");
  // Checked before the narrowing cast, which would turn 4'294'967'296 into 0.
  if (divisor && *divisor > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::invalid_input("Check the day-rate divisor"));
  }
  out.day_rate_divisor =
      divisor ? static_cast<std::uint32_t>(*divisor) : pack->leave_pay_basis.statutory_day_divisor;
  return out;
}

}  // namespace tavoro::db
