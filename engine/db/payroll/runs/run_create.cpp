// A draft run for a pay period: its day range resolved from the payroll month,
// the frequency and whatever dates were given, its employees chosen, and the
// run inserted with one calculated line each in one write; and moving the pay
// date of a draft.
#include <nlohmann/json.hpp>
#include <set>

#include "core/arg_record.hpp"
#include "core/book_dates.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/business_profile.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/payroll/due/payroll_due.hpp"
#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/employees/reply_redaction.hpp"
#include "db/payroll/hr_feed/earlier_lines.hpp"
#include "db/payroll/hr_feed/spell_share.hpp"
#include "db/payroll/runs/payroll_runs.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"

namespace tavoro::db {

constexpr auto record_fields(core::RecordTag<CreatePayrollRun>) {
  using R = CreatePayrollRun;
  using core::member;
  return core::fields(
      member<&R::period, core::as_text>("period"),
      member<&R::frequency, core::as_word<PayFrequency, kPayFrequencyWords>>("frequency"),
      member<&R::pay_date, core::as_date>("payDate"),
      member<&R::kind, core::as_word<PayrollRunKind, kPayrollRunKindWords>>("kind"),
      member<&R::employee_ids, core::as_list<core::as_identifier>>("employeeIds"),
      member<&R::period_start, core::as_date>("periodStart"),
      member<&R::period_end, core::as_date>("periodEnd"));
}

namespace {

constexpr std::string_view kPeriodRange =
    "Choose a pay period of up to two months, ending after it starts";
constexpr std::string_view kPayDateReach =
    "Choose a pay date from the pay period's first day to a year after its last day";

// The same day a year on; 29 February becomes 28 February.
core::Result<std::string> a_year_after(std::string_view date) {
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(date));
  return core::clamped_date(std::int64_t{day.year} + 1, day.month, day.day);
}

// A leaver whose final pay another run holds was paid there from the first day
// of the final month to the last day, less what the runs it found paying
// those days paid; a regular run starting in that month leaves them out, and
// refuses them when named, unless such a run was reversed since and gave its
// days back. One starting before it pays them the days before the final month
// (the spell share).
core::Result<std::vector<const Employee*>> without_final_pay_elsewhere(
    BooksContext& books, const std::vector<const Employee*>& chosen, const PayPeriodDays& days,
    std::string_view run_id, bool named) {
  std::vector<const Employee*> kept;
  kept.reserve(chosen.size());
  for (const Employee* employee : chosen) {
    const bool closed =
        TAVORO_TRY(final_period_closed_to_run(books, employee->id, days.start, days.end, run_id));
    if (!closed) {
      kept.push_back(employee);
    } else if (named) {
      return std::unexpected(core::invalid_input(kFinalPayElsewhere));
    }
  }
  return kept;
}

}  // namespace

core::Result<CreatePayrollRun> create_payroll_run_from_json(const core::Json& value) {
  return core::read_checked_record<CreatePayrollRun>(value);
}

core::Result<PayPeriodDays> resolve_pay_period(const CreatePayrollRun& input) {
  const std::string month_end = TAVORO_TRY(parse_payroll_month(input.period));
  const std::string month_start = TAVORO_TRY(payroll_month_start(input.period));
  const auto span_days = [&]() -> std::int64_t {
    switch (input.frequency) {
      case PayFrequency::Weekly:
        return 6;
      case PayFrequency::Daily:
        return 0;
      default:
        return -1;  // the month's own end or start
    }
  }();
  PayPeriodDays days;
  if (input.period_start && input.period_end) {
    days = {*input.period_start, *input.period_end};
  } else if (input.period_start) {
    days.start = *input.period_start;
    days.end = month_end;
    if (span_days >= 0) days.end = TAVORO_TRY(core::add_days(days.start, span_days));
  } else {
    const std::string end = input.period_end.value_or(input.pay_date);
    if (span_days >= 0) {
      days.start = TAVORO_TRY(core::add_days(end, -span_days));
      days.end = end;
    } else {
      days = {month_start, input.period_end.value_or(month_end)};
    }
  }
  const std::int64_t covered = TAVORO_TRY(core::days_between(days.start, days.end));
  if (covered < 0 || covered > 62) return std::unexpected(core::invalid_input(kPeriodRange));
  if (!core::text_le(days.start, month_end) || !core::text_le(month_start, days.end)) {
    return std::unexpected(core::invalid_input("Choose pay days that fall in the payroll month"));
  }
  return days;
}

core::Status check_pay_date_reach(const PayPeriodDays& days, std::string_view pay_date) {
  const std::string last = TAVORO_TRY(a_year_after(days.end));
  if (!core::text_le(days.start, pay_date) || !core::text_le(pay_date, last)) {
    return std::unexpected(core::invalid_input(kPayDateReach));
  }
  return {};
}

namespace {

// The new run; with `stored`, also the JSON each line's text was written from,
// in the run's order.
core::Result<PayrollRun> create_run(BooksContext& books, const CreatePayrollRun& input,
                                    std::vector<core::Json>* stored) {
  std::optional<PayrollRun> created;
  // Every check runs inside the write, so the lock date, the employees and the
  // settings the run copies stay as checked until its lines are stored.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    TAVORO_TRY(check_lock_date(ctx, input.pay_date));
    const PayPeriodDays days = TAVORO_TRY(resolve_pay_period(input));
    TAVORO_TRY(check_pay_date_reach(days, input.pay_date));
    // Named people are looked for among everyone; else those in service in the
    // period, as their dated events say, are paid.
    std::vector<Employee> registered;
    if (input.employee_ids) {
      registered = TAVORO_TRY(list_employee_pay_rows(ctx, days.end));
    } else {
      registered = TAVORO_TRY(employees_in_service(ctx, days.start, days.end));
    }
    std::vector<const Employee*> chosen;
    if (input.employee_ids) {
      const std::set<std::string> wanted(input.employee_ids->begin(), input.employee_ids->end());
      const bool all_known = input.employee_ids->size() <= 10'000 &&
                             std::all_of(wanted.begin(), wanted.end(), [&](const std::string& id) {
                               return std::any_of(registered.begin(), registered.end(),
                                                  [&](const Employee& e) { return e.id == id; });
                             });
      if (!all_known) return std::unexpected(core::invalid_input("Choose registered employees"));
      for (const Employee& employee : registered) {
        if (wanted.contains(employee.id)) chosen.push_back(&employee);
      }
    } else {
      for (const Employee& employee : registered) {
        if (employee.data.frequency == input.frequency) chosen.push_back(&employee);
      }
    }
    const std::string run_id = TAVORO_TRY(new_id(ctx));
    if (input.kind == PayrollRunKind::Regular) {
      chosen = TAVORO_TRY(
          without_final_pay_elsewhere(ctx, chosen, days, run_id, input.employee_ids.has_value()));
    }
    const PayrollSettings settings = TAVORO_TRY(load_payroll_settings(ctx));
    const Company company = TAVORO_TRY(require_company(ctx));
    const BusinessProfile profile = TAVORO_TRY(get_business_profile(ctx));
    const std::string settings_text =
        TAVORO_TRY(compact_json_text(payroll_settings_to_json(settings)));
    const std::string now = TAVORO_TRY(clock_now_text(ctx));
    TAVORO_TRY(sql_execute(
        ctx.connection,
        "INSERT INTO payroll_runs(id,period,frequency,pay_date,kind,status,totals_json,"
        "settings_json,business_name,business_pin,created_at,period_start,period_end) "
        "VALUES(?,?,?,?,?,'draft','{}',?,?,?,?,?,?)",
        {run_id, input.period,
         std::string(kPayFrequencyWords[static_cast<std::size_t>(input.frequency)]), input.pay_date,
         std::string(kPayrollRunKindWords[static_cast<std::size_t>(input.kind)]), settings_text,
         company.name, sql_optional_text(profile.tax_id), now, days.start, days.end}));
    const core::Actor actor = current_actor(ctx);
    TAVORO_TRY(sql_execute(ctx.connection, "UPDATE payroll_runs SET requester_id=? WHERE id=?",
                           {actor.id, run_id}));
    const PayrollRunContext context{.id = run_id,
                                    .period = input.period,
                                    .period_start = days.start,
                                    .period_end = days.end,
                                    .kind = input.kind,
                                    .frequency = input.frequency,
                                    .settings = settings};
    // The lines are kept as they are stored: the totals and the reply are made
    // from them instead of reading and parsing every line again.
    std::vector<PayrollLine> lines;
    lines.reserve(chosen.size());
    if (stored != nullptr) stored->assign(chosen.size(), core::Json());
    std::set<std::string, std::less<>> employees;
    for (const Employee* employee : chosen) employees.insert(employee->id);
    const EarlierLinesScope earlier_lines(ctx, context, std::move(employees));
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      core::Json* json = stored != nullptr ? &(*stored)[i] : nullptr;
      PayrollLine line = TAVORO_TRY(add_payroll_employee_line(ctx, context, *chosen[i], json));
      lines.push_back(std::move(line));
    }
    TAVORO_TRY(store_payroll_totals(ctx, run_id, lines));
    created = TAVORO_TRY(
        load_payroll_run_with_lines(ctx, run_id, std::move(lines), HrFigures::TakenInThisWrite));
    return {};
  }));
  return std::move(*created);
}

}  // namespace

core::Result<PayrollRun> check_pay_period(BooksContext& books, const CreatePayrollRun& input) {
  return create_run(books, input, nullptr);
}

core::Result<core::Json> create_payroll_run_reply(BooksContext& books,
                                                  const CreatePayrollRun& input) {
  std::vector<core::Json> stored;
  PayrollRun run = TAVORO_TRY(create_run(books, input, &stored));
  // Each line's reply is the JSON its text was written from with only the
  // employee, redacted by the caller's grants, written again: serializing 5,000
  // lines a second time was a tenth of the run's creation.
  const GrantQuestion holds = caller_grants(books);
  core::Json lines = core::Json::array();
  for (std::size_t i = 0; i < run.lines.size(); ++i) {
    redact_employee(run.lines[i].employee, holds);
    stored[i]["employee"] = employee_to_json(run.lines[i].employee);
    lines.push_back(std::move(stored[i]));
  }
  run.lines.clear();
  core::Json out = serialize_payroll_run(run);
  out["lines"] = std::move(lines);
  return out;
}

core::Result<PayrollRun> update_payroll_date(BooksContext& books, std::string_view run_id,
                                             std::string_view pay_date) {
  std::optional<PayrollRun> updated;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    const PayrollRun run = TAVORO_TRY(require_unposted_payroll_run(ctx, run_id));
    TAVORO_TRY(check_lock_date(ctx, pay_date));
    TAVORO_TRY(check_pay_date_reach({run.period_start, run.period_end}, pay_date));
    TAVORO_TRY(sql_execute(ctx.connection, "UPDATE payroll_runs SET pay_date=? WHERE id=?",
                           {std::string(pay_date), run.id}));
    TAVORO_TRY(clear_payroll_prepared(ctx, run));
    updated = TAVORO_TRY(load_payroll_run(ctx, run.id));
    return {};
  }));
  return std::move(*updated);
}

}  // namespace tavoro::db
