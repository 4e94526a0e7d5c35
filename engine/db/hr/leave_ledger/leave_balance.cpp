#include "db/hr/leave_ledger/leave_balance.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/leave_count/leave_count.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {
namespace {

constexpr std::uint32_t kMaxUpfrontLeaveYears = 200;

struct LedgerMove {
  bool taken = false;  // a taken or reversal row
  std::int64_t days_milli = 0;
  std::string leave_year{};
  std::optional<std::string> expires_on{};  // an extension, which moves no days
};

// The expiry each extension gave a leave year's days, the latest one standing.
using Extensions = std::map<std::string, std::string, std::less<>>;

// What each leave year gave and what was used against it.
struct LeaveYearBucket {
  std::int64_t given = 0;     // accrual and positive rows
  std::int64_t consumed = 0;  // zero and negative rows, as a positive figure
};

using Buckets = std::map<std::string, LeaveYearBucket, std::less<>>;

// The first day of the rows a balance on the date reads: a later spell's own
// first day, so that a rehire's balance holds nothing of an earlier spell's
// accrual, leave taken or pay-out; the first spell reads every row, its
// opening balances too, whatever their date.
std::string spell_rows_from(const HrEmployee& employee, std::string_view as_at) {
  const ServiceSpell* spell = spell_on(employee.service, as_at);
  if (spell == nullptr) return {};
  const bool earlier = std::ranges::any_of(
      employee.service, [&](const ServiceSpell& other) { return other.start < spell->start; });
  return earlier ? spell->start : std::string();
}

// A ledger row, when it is in effect on the date and dated in the spell read.
core::Result<std::optional<LedgerMove>> move_in_effect(const RowMap& row, std::string_view as_at,
                                                       std::string_view from) {
  const std::string_view effective = TAVORO_TRY(row_str(row, "effective_date"));
  if (!core::text_le(effective, as_at) || effective < from) return std::optional<LedgerMove>{};
  const std::string_view kind = TAVORO_TRY(row_str(row, "kind"));
  const std::int64_t days = TAVORO_TRY(row_int(row, "days_milli"));
  const std::string_view year = TAVORO_TRY(row_str(row, "leave_year"));
  std::optional<std::string> expires_on = TAVORO_TRY(row_optional_date(row, "expires_on"));
  if ((kind == "extension") != expires_on.has_value())
    return std::unexpected(core::storage_error());
  return std::optional<LedgerMove>(LedgerMove{.taken = kind == "taken" || kind == "reversal",
                                              .days_milli = days,
                                              .leave_year = std::string(year),
                                              .expires_on = std::move(expires_on)});
}

core::Result<std::vector<LedgerMove>> moves_in_effect(BooksContext& books,
                                                      const HrEmployee& employee,
                                                      std::string_view type_id,
                                                      std::string_view as_at) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT kind,days_milli,effective_date,leave_year,expires_on FROM leave_ledger WHERE "
      "employee_id=? AND "
      "type_id=? ORDER BY effective_date,created_at,id",
      {SqlValue(employee.id), SqlValue(std::string(type_id))}));
  const std::string from = spell_rows_from(employee, as_at);
  std::vector<LedgerMove> moves;
  for (const RowMap& row : rows) {
    std::optional<LedgerMove> move = TAVORO_TRY(move_in_effect(row, as_at, from));
    if (move) moves.push_back(std::move(*move));
  }
  return moves;
}

// Every type the employee has ledger rows of (in effect on the date or not),
// with the moves of each in effect on the date, in the order of one type's read.
using MovesByType = std::map<std::string, std::vector<LedgerMove>, std::less<>>;

core::Result<MovesByType> employee_moves_in_effect(BooksContext& books, const HrEmployee& employee,
                                                   std::string_view as_at) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT type_id,kind,days_milli,effective_date,leave_year,expires_on FROM leave_ledger WHERE "
      "employee_id=? ORDER BY type_id,effective_date,created_at,id",
      {SqlValue(employee.id)}));
  const std::string from = spell_rows_from(employee, as_at);
  MovesByType moves;
  for (const RowMap& row : rows) {
    const std::string_view type_id = TAVORO_TRY(row_str(row, "type_id"));
    std::vector<LedgerMove>& own = moves[std::string(type_id)];
    std::optional<LedgerMove> move = TAVORO_TRY(move_in_effect(row, as_at, from));
    if (move) own.push_back(std::move(*move));
  }
  return moves;
}

// Calendar days of approved leave of pausing types beyond the settings' limit,
// each request of the spell counted up to the as-at date.
core::Result<std::int64_t> paused_days(BooksContext& books, const LeaveSettings& settings,
                                       const HrEmployee& employee, std::string_view as_at) {
  if (settings.accrual_pause_after_days == 0) return std::int64_t{0};
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT r.* FROM leave_requests r JOIN leave_types t ON t.id=r.type_id WHERE "
      "r.employee_id=? AND r.status='approved' AND t.pauses_accrual=1 AND r.start_date<=? AND "
      "r.start_date>=?",
      {SqlValue(employee.id), SqlValue(std::string(as_at)),
       SqlValue(spell_rows_from(employee, as_at))}));
  const auto limit = static_cast<std::int64_t>(settings.accrual_pause_after_days);
  std::int64_t paused = 0;
  for (const RowMap& row : rows) {
    const std::string_view start = TAVORO_TRY(row_str(row, "start_date"));
    const std::optional<std::string> actual = TAVORO_TRY(row_text(row, "actual_end_date"));
    const std::string_view planned = TAVORO_TRY(row_str(row, "end_date"));
    std::string end = actual ? *actual : std::string(planned);
    if (!core::text_le(end, as_at)) end = std::string(as_at);
    const std::int64_t days = TAVORO_TRY(core::days_between(start, end));
    paused += std::max<std::int64_t>(days + 1 - limit, 0);
  }
  return paused;
}

core::Status add_monthly_accrual(const LeaveSettings& settings, const std::string& spell_start,
                                 std::uint32_t entitlement, const std::string& counting_end,
                                 std::string_view as_at, Buckets& buckets) {
  const std::uint32_t months = TAVORO_TRY(months_between(spell_start, counting_end));
  // Completed months and the last day of each leave year they fall in.
  std::map<std::string, std::pair<std::int64_t, std::string>> per_year;
  for (std::uint32_t month = 1; month <= months; ++month) {
    const std::string complete =
        TAVORO_TRY(add_months(spell_start, static_cast<std::int32_t>(month)));
    LeaveYear year = TAVORO_TRY(leave_year_of(settings, complete));
    auto& [count, last_day] = per_year[year.label];
    ++count;
    last_day = std::move(year.last_day);
  }
  const std::int64_t yearly = entitlement;
  for (const auto& [label, counted] : per_year) {
    const auto& [count, last_day] = counted;
    // A complete year gives exactly its share rounded half up; the running
    // year only whole monthly shares, so it never gives more than it will.
    const bool complete = core::text_le(last_day, as_at);
    buckets[label].given += complete ? (count * 2 * yearly + 12) / 24 : count * (yearly / 12);
  }
  return {};
}

core::Status add_upfront_accrual(const LeaveSettings& settings, const std::string& spell_start,
                                 std::uint32_t entitlement, std::string_view accrual_end,
                                 Buckets& buckets) {
  const LeaveYear hiring = TAVORO_TRY(leave_year_of(settings, spell_start));
  const core::CalendarDay hired = TAVORO_TRY(core::date_from_text(spell_start));
  std::string day = hiring.first_day;
  for (std::uint32_t step = 0; step < kMaxUpfrontLeaveYears && core::text_le(day, accrual_end);
       ++step) {
    const LeaveYear year = TAVORO_TRY(leave_year_of(settings, day));
    std::int64_t given = entitlement;
    if (year.label == hiring.label && spell_start > year.first_day) {
      const core::CalendarDay last = TAVORO_TRY(core::date_from_text(year.last_day));
      const std::int64_t months =
          std::clamp<std::int64_t>((std::int64_t{last.year} - hired.year) * 12 +
                                       (std::int64_t{last.month} - hired.month) + 1,
                                   0, 12);
      given = (months * 2 * entitlement + 12) / 24;
    }
    buckets[year.label].given += given;
    if (year.last_day == core::kLastDate) break;
    day = TAVORO_TRY(core::add_days(year.last_day, 1));
  }
  return {};
}

core::Status add_accrual(BooksContext& books, const LeaveSettings& settings,
                         const HrEmployee& employee, const LeaveTypeInput& type,
                         std::string_view as_at, Buckets& buckets) {
  // The spell of the date asked, whatever day the employee's view was brought to.
  const ServiceSpell* spell = spell_on(employee.service, as_at);
  if (type.entitlement_milli == 0 || spell == nullptr) return {};
  const std::optional<std::string>& end = spell->end;
  const std::string accrual_end = end && *end < as_at ? *end : std::string(as_at);
  if (type.accrual == "monthly") {
    const std::int64_t paused = TAVORO_TRY(paused_days(books, settings, employee, as_at));
    const std::string counting_end = TAVORO_TRY(core::add_days(accrual_end, -paused));
    return add_monthly_accrual(settings, spell->start, type.entitlement_milli, counting_end, as_at,
                               buckets);
  }
  if (type.accrual == "upfront") {
    return add_upfront_accrual(settings, spell->start, type.entitlement_milli, accrual_end,
                               buckets);
  }
  return {};
}

// 31 December for a calendar year's label; else the day before the label's
// date one year on.
core::Result<std::string> leave_year_last_day(std::string_view label) {
  if (label.size() == 4) {
    int year = 0;  // a damaged row's label is a storage fault, not a date error
    const auto [end, failure] = std::from_chars(label.data(), label.data() + label.size(), year);
    if (failure != std::errc() || end != label.data() + label.size()) {
      return std::unexpected(core::storage_error());
    }
    return core::parse_iso_date(std::string(label) + "-12-31");
  }
  const std::string first = TAVORO_TRY(core::parse_iso_date(label));
  // A year that starts in the calendar's last year ends with the calendar.
  if (first.starts_with(std::to_string(core::kLastDateYear))) return std::string(core::kLastDate);
  const std::string next = TAVORO_TRY(add_months(first, 12));
  return core::add_days(next, -1);
}

// The last day of the months after a leave year's end. Days that would expire
// only past the calendar's last day never expire within it: none.
core::Result<std::optional<std::string>> expiry_day(std::string_view last_day,
                                                    std::uint32_t months) {
  if (months == 0) return std::optional<std::string>(std::string(last_day));
  if (last_day == core::kLastDate) return std::optional<std::string>();
  const std::string after = TAVORO_TRY(core::add_days(last_day, 1));
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(after));
  const std::int64_t month = std::int64_t{day.year} * 12 + (day.month - 1) + months;
  const std::int64_t past_end = (std::int64_t{core::kLastDateYear} + 1) * 12;
  if (month >= past_end) {
    // The first of January after the calendar's end is the one such day whose
    // eve is still in it.
    if (month == past_end && day.day == 1) {
      return std::optional<std::string>(std::string(core::kLastDate));
    }
    return std::optional<std::string>();
  }
  const std::string moved = TAVORO_TRY(add_months(after, static_cast<std::int32_t>(months)));
  std::string eve = TAVORO_TRY(core::add_days(moved, -1));
  return std::optional<std::string>(std::move(eve));
}

// What is left of each leave year after use, oldest used first. A leave year's
// use is drawn from the oldest years still holding days, itself included; what
// they cannot cover is drawn from the years after. Once a leave year is over,
// what all the years up to it still hold beyond the type's carry-over cap does
// not pass into the next one: the oldest days lapse first, as they are the
// nearest to expiring. Gives the days that lapsed so, by leave year.
core::Result<std::vector<LeaveLapse>> use_first_in_first_out(
    const std::optional<std::uint32_t>& cap, std::string_view as_at,
    std::map<std::string, std::int64_t>& left, const Buckets& buckets) {
  std::int64_t owed = 0;
  std::vector<LeaveLapse> lapses;
  for (const auto& [label, bucket] : buckets) {
    left[label] = std::max<std::int64_t>(bucket.given, 0);
    owed += bucket.consumed;
    for (auto& [older, days] : left) {
      const std::int64_t used = std::min(owed, days);
      days -= used;
      owed -= used;
    }
    if (!cap) continue;
    const std::string last_day = TAVORO_TRY(leave_year_last_day(label));
    if (!(last_day < as_at)) continue;
    std::int64_t held = 0;
    for (const auto& [older, days] : left) held += days;
    std::int64_t over = held - static_cast<std::int64_t>(*cap);
    std::int64_t lapsed = 0;
    for (auto& [older, days] : left) {
      if (over <= 0) break;
      const std::int64_t cut = std::min(over, days);
      days -= cut;
      over -= cut;
      lapsed += cut;
    }
    if (lapsed > 0) lapses.push_back(LeaveLapse{.date = last_day, .days_milli = lapsed});
  }
  return lapses;
}

core::Result<std::vector<LeaveExpiring>> expiring_of(
    const LeaveTypeInput& type, const std::map<std::string, std::int64_t>& left,
    const Extensions& extensions) {
  std::vector<LeaveExpiring> expiring;
  if (!type.expiry_months) return expiring;
  for (const auto& [label, days] : left) {
    if (days <= 0) continue;
    std::optional<std::string> date;
    if (const auto extended = extensions.find(label); extended != extensions.end()) {
      date = extended->second;
    } else {
      const std::string last_day = TAVORO_TRY(leave_year_last_day(label));
      date = TAVORO_TRY(expiry_day(last_day, *type.expiry_months));
    }
    if (!date) continue;
    expiring.push_back(
        LeaveExpiring{.date = std::move(*date), .days_milli = days, .leave_year = label});
  }
  // An extended year's days may now expire after a later year's.
  std::ranges::stable_sort(expiring, {}, &LeaveExpiring::date);
  return expiring;
}

}  // namespace

namespace {

core::Result<LeaveBalance> balance_of_moves(BooksContext& books, const LeaveSettings& settings,
                                            const HrEmployee& employee, const LeaveTypeInput& type,
                                            std::string_view as_at,
                                            const std::vector<LedgerMove>& moves) {
  Buckets buckets;
  TAVORO_TRY(add_accrual(books, settings, employee, type, as_at, buckets));
  LeaveBalance balance;
  balance.type_id = type.id.value_or("");
  for (const auto& [label, bucket] : buckets) balance.accrued_milli += bucket.given;
  Extensions extensions;
  for (const LedgerMove& move : moves) {
    if (move.expires_on) {
      extensions[move.leave_year] = *move.expires_on;
      continue;
    }
    if (move.taken) {
      balance.taken_milli -= move.days_milli;
    } else {
      balance.adjusted_milli += move.days_milli;
    }
    LeaveYearBucket& bucket = buckets[move.leave_year];
    if (move.days_milli > 0) {
      bucket.given += move.days_milli;
    } else {
      bucket.consumed -= move.days_milli;
    }
  }
  std::map<std::string, std::int64_t> left;
  balance.lapses =
      TAVORO_TRY(use_first_in_first_out(type.carry_over_max_milli, as_at, left, buckets));
  for (const LeaveLapse& lapse : balance.lapses) balance.lapsed_milli += lapse.days_milli;
  balance.expiring = TAVORO_TRY(expiring_of(type, left, extensions));
  balance.available_milli =
      balance.accrued_milli + balance.adjusted_milli - balance.taken_milli - balance.lapsed_milli;
  return balance;
}

}  // namespace

core::Result<LeaveBalance> leave_balance(BooksContext& books, const HrEmployee& employee,
                                         const LeaveTypeInput& type, std::string_view as_at) {
  const LeaveSettings settings = TAVORO_TRY(load_leave_settings(books));
  const std::vector<LedgerMove> moves =
      TAVORO_TRY(moves_in_effect(books, employee, type.id.value_or(""), as_at));
  return balance_of_moves(books, settings, employee, type, as_at, moves);
}

core::Result<std::vector<LeaveBalance>> employee_leave_balances(BooksContext& books,
                                                                const HrEmployee& employee,
                                                                std::string_view as_at) {
  const std::vector<LeaveTypeInput> types = TAVORO_TRY(list_leave_types(books));
  return employee_leave_balances(books, employee, as_at, types);
}

core::Result<std::vector<LeaveBalance>> employee_leave_balances(
    BooksContext& books, const HrEmployee& employee, std::string_view as_at,
    const std::vector<LeaveTypeInput>& types) {
  const LeaveSettings settings = TAVORO_TRY(load_leave_settings(books));
  // One read of the employee's rows serves every type.
  const MovesByType moves = TAVORO_TRY(employee_moves_in_effect(books, employee, as_at));
  static const std::vector<LedgerMove> kNone;
  std::vector<LeaveBalance> balances;
  for (const LeaveTypeInput& type : types) {
    const auto own = moves.find(type.id.value_or(""));
    const bool rows = own != moves.end();
    const bool included = rows || (!type.archived && type.accrual != "none");
    if (!included) continue;
    LeaveBalance balance = TAVORO_TRY(
        balance_of_moves(books, settings, employee, type, as_at, rows ? own->second : kNone));
    balances.push_back(std::move(balance));
  }
  return balances;
}

core::Json leave_balance_json(const LeaveBalance& balance) {
  core::Json expiring = core::Json::array();
  for (const LeaveExpiring& entry : balance.expiring) {
    expiring.push_back(core::Json::array({entry.date, entry.days_milli}));
  }
  core::Json lapses = core::Json::array();
  for (const LeaveLapse& lapse : balance.lapses) {
    lapses.push_back(core::Json::array({lapse.date, lapse.days_milli}));
  }
  core::Json out = core::Json::object();
  out["typeId"] = balance.type_id;
  out["accruedMilli"] = balance.accrued_milli;
  out["takenMilli"] = balance.taken_milli;
  out["adjustedMilli"] = balance.adjusted_milli;
  out["lapsedMilli"] = balance.lapsed_milli;
  out["availableMilli"] = balance.available_milli;
  out["expiring"] = std::move(expiring);
  out["lapses"] = std::move(lapses);
  return out;
}

core::Json leave_balances_json(const std::vector<LeaveBalance>& balances) {
  core::Json out = core::Json::array();
  for (const LeaveBalance& balance : balances) out.push_back(leave_balance_json(balance));
  return out;
}

}  // namespace tavoro::db
