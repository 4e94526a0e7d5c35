// The Employment Act's fair-procedure checks of an exit and the notice that
// applies. Warnings never stop anything here: the callers decide what a
// warning asks for (a note).
#include <nlohmann/json.hpp>

#include <algorithm>
#include <variant>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/store.hpp"
#include "db/hr/exits/exits.hpp"
#include "db/hr/leave_count/leave_count.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {
namespace {

constexpr std::uint32_t kMaxNoticeDays = 3650;
constexpr std::string_view kBadOverride = "Check the override's whole-number value and unit";

}  // namespace

// The first entry for a field wins and later duplicates are ignored. The pointer leads into the
// caller's vector, so it is good only while that vector lives unchanged; null means the field was
// not overridden.
const core::Json* find_override(const std::vector<ExitOverride>& overrides,
                                std::string_view field) {
  for (const ExitOverride& item : overrides) {
    if (item.field == field) return &item.value.value();
  }
  return nullptr;
}

// With no entry the fallback comes back without a range test. An entry must be a whole number
// within the bounds, ends included: with 0 to 3650, 3650 passes, while 3651, -1, 30.0 and the text
// "30" are each refused as invalid input.
core::Result<std::uint32_t> override_u32(const std::vector<ExitOverride>& overrides,
                                         std::string_view field, std::uint32_t fallback,
                                         std::uint32_t minimum, std::uint32_t maximum) {
  const core::Json* value = find_override(overrides, field);
  if (value == nullptr) return fallback;
  // The JSON library keeps signed and unsigned integers apart, so a value built from a signed
  // integer needs the second test. Negatives must go here, as reading -1 as unsigned would wrap to
  // a huge number.
  if (!value->is_number_unsigned() &&
      !(value->is_number_integer() && value->get<std::int64_t>() >= 0)) {
    return std::unexpected(core::invalid_input("Check the override's whole-number value and unit"));
  }
  const std::uint64_t number = value->get<std::uint64_t>();
  if (number < minimum || number > maximum) {
    return std::unexpected(core::invalid_input("Check the override's whole-number value and unit"));
  }
  return static_cast<std::uint32_t>(number);
}

core::Result<HrEmployee> employee_on_last_day(BooksContext& books, std::string_view employee_id,
                                              std::string_view last_day) {
  PayEmployeeAsOf state = TAVORO_TRY(pay_employee_as_of(books, employee_id, last_day));
  const PayLeaveSettings settings = TAVORO_TRY(payroll_leave_settings(books));
  // The status and the staff number are read out before state is moved from below; after that its
  // contents can't be relied on.
  const bool ended = state.status == EmploymentStatus::Exited;
  std::optional<std::string> staff_number = state.record.staff_number;
  HrEmployee leaver = hr_employee_from_state(std::move(state), std::move(staff_number), settings);
  // Active needs both: not exited, and a spell that had begun by the last day. A spell that starts
  // the day after leaves it false.
  leaver.input.active = !ended && leaver.spell_start <= last_day;
  // unique drops only equal neighbours, so the sort must come first: 6, 0, 6 becomes 0, 6, 6 and
  // then 0, 6. It returns the leftover tail, whose start is where the erase begins.
  std::ranges::sort(leaver.rest_days);
  leaver.rest_days.erase(std::ranges::unique(leaver.rest_days).begin(), leaver.rest_days.end());
  return leaver;
}

// Picks a default by reason, raises it to the contract's notice if the pack lets the longer one
// prevail, then lets a noticeDays override replace the result, even with a shorter one. Summary
// dismissal, death and probation end return early, so contract notice never reaches them.
core::Result<std::uint32_t> exit_notice_days(BooksContext& books, const ExitInput& input,
                                             PayFrequency frequency, const pack_ke::HrPack& pack) {
  std::uint32_t days = 0;
  switch (input.reason) {
    case ExitReason::SummaryDismissal:
    case ExitReason::Death:
      return override_u32(input.overrides, "noticeDays", 0, 0, kMaxNoticeDays);
    case ExitReason::ProbationEnd:
      return override_u32(input.overrides, "noticeDays", pack.probation.notice_days, 0,
                          kMaxNoticeDays);
    case ExitReason::Redundancy: {
      // Months become days through the pack's statutory day divisor: 1 month at a divisor of 26
      // gives 26 days. The product is taken in 64 bits so that the check below sees an overflow
      // before the cast to 32 bits could hide it.
      const std::uint64_t product =
          std::uint64_t{pack.notice.redundancy_months} * pack.leave_pay_basis.statutory_day_divisor;
      if (product > 0xFFFFFFFFu) {
        return std::unexpected(core::invalid_input("Check the redundancy notice default"));
      }
      days = static_cast<std::uint32_t>(product);
      break;
    }
    default:
      // Weekly pay has its 7 days set in code, and a frequency that is neither weekly nor daily is
      // treated as monthly.
      days = frequency == PayFrequency::Weekly  ? 7
             : frequency == PayFrequency::Daily ? pack.notice.daily_days
                                                : pack.notice.monthly_days;
  }
  if (pack.notice.longer_contract_prevails) {
    // Takes one contract: the latest to start by the last day, with the highest version breaking a
    // tie. Superseded contracts are eligible too.
    const auto contract = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT notice_days FROM employee_contracts WHERE employee_id=? AND start_date<=? "
        "AND status IN ('issued','signed','superseded') ORDER BY start_date DESC,version DESC "
        "LIMIT 1",
        {SqlValue(input.employee_id), SqlValue(input.last_day)}));
    if (contract) {
      const auto* notice = std::get_if<std::int64_t>(&contract->at("notice_days"));
      // A contract with no whole number stored leaves the default alone, and one with a number can
      // only raise it: 28 against 60 gives 60, against 14 stays 28. A number outside 32 bits is a
      // storage error, as it came from the database and not from the caller.
      if (notice != nullptr) {
        if (*notice < 0 || *notice > std::int64_t{0xFFFFFFFF}) {
          return std::unexpected(core::storage_error());
        }
        days = std::max(days, static_cast<std::uint32_t>(*notice));
      }
    }
  }
  return override_u32(input.overrides, "noticeDays", days, 0, kMaxNoticeDays);
}

namespace {

bool recorded(const std::optional<std::string>& text) {
  return text && !core::trim_ascii_blanks(*text).empty();
}

bool asks_fair_hearing(ExitReason reason) {
  return reason == ExitReason::Termination || reason == ExitReason::SummaryDismissal ||
         reason == ExitReason::Redundancy || reason == ExitReason::PoorPerformance ||
         reason == ExitReason::Incapacity;
}

// A notice is in time when given on or before the last day moved back by the
// pack's redundancy months.
core::Status redundancy_warnings(BooksContext& books, const ExitInput& input,
                                 std::vector<HrWarning>& warnings) {
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  const std::string from = TAVORO_TRY(
      add_months(input.last_day, -static_cast<std::int32_t>(pack.notice.redundancy_months)));
  // The months become a day count, so each notice can be judged by its distance from the last day.
  // For 2025-06-15 and 1 month the window starts on 2025-05-15 and is 31 days: a notice on 05-15
  // passes, one on 05-16 is 30 days ahead and warns.
  const std::int64_t window = TAVORO_TRY(core::days_between(from, input.last_day));
  const ProcedureRecord& p = input.procedure;
  struct RedundancyNotice {
    const std::optional<std::string>& date;
    std::string_view code;
    std::string_view text;
  };
  const RedundancyNotice notices[] = {
      {p.labour_officer_notified_on, "exit_labour_notice",
       "Notify the labour officer at least one month before redundancy."},
      {p.union_notified_on, "exit_union_notice",
       "Record the union notice, or note why it does not apply."},
      {p.employee_notified_on, "exit_employee_notice",
       "Record written notice to the employee, or note why it does not apply."},
  };
  for (const RedundancyNotice& notice : notices) {
    std::int64_t ahead = -1;
    if (notice.date) ahead = TAVORO_TRY(core::days_between(*notice.date, input.last_day));
    // A missing date and a late one give the same warning.
    const bool in_time = notice.date && ahead >= window;
    if (!in_time) warnings.push_back(overridable_warning(notice.code, notice.text, "EA s.40"));
  }
  if (!recorded(p.selection_basis)) {
    warnings.push_back(overridable_warning(
        "exit_selection",
        "Record seniority, skill, ability and reliability in the selection basis.", "EA s.40"));
  }
  return {};
}

// One contract is enough, by its kind or by a written clause that is not blank. Unlike the notice
// lookup, this goes through all the eligible contracts and not just the latest.
core::Result<bool> written_probation_on_file(BooksContext& books, const ExitInput& input) {
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT kind,particulars_json FROM employee_contracts WHERE employee_id=? AND "
                     "start_date<=? AND status IN ('issued','signed','superseded')",
                     {SqlValue(input.employee_id), SqlValue(input.last_day)}));
  for (const RowMap& row : rows) {
    const std::string_view kind = TAVORO_TRY(row_str(row, "kind"));
    if (kind == "probationary") return true;
    const std::string_view text = TAVORO_TRY(row_str(row, "particulars_json"));
    const core::Json particulars = core::parse_json(text);
    // Particulars that are not a JSON object are passed over, so one such row does not keep a
    // later contract from counting.
    if (!particulars.is_object()) continue;
    const auto clause = particulars.find("writtenProbationClause");
    if (clause != particulars.end() && clause->is_string() &&
        !core::trim_ascii_blanks(clause->get_ref<const std::string&>()).empty()) {
      return true;
    }
  }
  return false;
}

// A grievance or a protected complaint raised in the 90 days up to the last
// day, or a maternity request made in them.
core::Result<bool> protected_matter_raised(BooksContext& books, const ExitInput& input) {
  // The case search takes in both ends: for a last day of 2025-06-30 it runs from 2025-04-01.
  const std::string from = TAVORO_TRY(core::add_days(input.last_day, -90));
  const auto matter = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 FROM hr_cases WHERE employee_id=? AND opened_on>=? AND opened_on<=? AND "
      "(kind='grievance' OR category IN ('pregnancy','union','complaint')) LIMIT 1",
      {SqlValue(input.employee_id), SqlValue(from), SqlValue(input.last_day)}));
  if (matter) return true;
  const auto maternity = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT 1 FROM leave_requests r JOIN leave_types t ON t.id=r.type_id WHERE "
                      "r.employee_id=? AND t.pack_key='ke.maternity' AND r.created_at>=? AND "
                      "r.status<>'cancelled' LIMIT 1",
                      {SqlValue(input.employee_id), SqlValue(from)}));
  return maternity.has_value();
}

}  // namespace

// A gap in the record adds a warning and never an error; only a failed read ends the call early.
// Warnings come in a steady order: the hearing ones, those of the reason, then the protected
// matter.
core::Result<std::vector<HrWarning>> check_exit_procedure(BooksContext& books,
                                                          const ExitInput& input) {
  const ProcedureRecord& p = input.procedure;
  std::vector<HrWarning> warnings;
  const auto warn = [&](bool gap, std::string_view code, std::string_view text,
                        std::optional<std::string_view> law) {
    if (gap) warnings.push_back(overridable_warning(code, text, law));
  };
  if (asks_fair_hearing(input.reason)) {
    warn(!p.reason_given || !recorded(p.language), "exit_reason_language",
         "Record the reason and the language the employee understands.", "EA s.41");
    warn(!p.hearing_on || !p.representative_allowed, "exit_hearing",
         "Record the hearing and that a representative was allowed.", "EA s.41");
  }
  // Read for every reason, though only the contract-end case looks at it, so a failed employee
  // read ends the check whatever the reason.
  const HrEmployee leaver =
      TAVORO_TRY(employee_on_last_day(books, input.employee_id, input.last_day));
  switch (input.reason) {
    case ExitReason::Redundancy:
      TAVORO_TRY(redundancy_warnings(books, input, warnings));
      break;
    case ExitReason::ContractEnd:
      // A contract that ends on the last day itself gives no warning, nor does one with no end
      // date.
      warn(leaver.input.contract_end && *leaver.input.contract_end > input.last_day,
           "fixed_term_early_end",
           "Ending early: the balance of the term or the contract's early-end clause may be due.",
           std::nullopt);
      break;
    case ExitReason::ProbationEnd: {
      const bool written = TAVORO_TRY(written_probation_on_file(books, input));
      warn(!written, "probation_not_written",
           "No written probation clause is on file; the probation notice rule may not apply.",
           "EA s.42");
      warn(!p.reason_given || !p.hearing_on, "probation_hearing_recommended",
           "A reason and hearing are recommended. Check the current court position.",
           "EA s.42; unverified court position");
      break;
    }
    case ExitReason::PoorPerformance:
      warn(!p.performance_warning_on || !recorded(p.improvement_period), "performance_procedure",
           "Record the performance warning and a chance to improve.", "EA s.41");
      break;
    case ExitReason::Incapacity:
      warn(!p.medical_report_on_file || !recorded(p.alternatives_considered),
           "incapacity_procedure", "Record the medical report and alternatives considered.",
           "EA s.41");
      break;
    case ExitReason::Abandonment:
      warn(p.contact_attempts.empty() || !p.show_cause_on, "abandonment_contact",
           "Record attempts to contact the employee and a show-cause notice.", std::nullopt);
      break;
    default:
      break;
  }
  const bool protected_matter = TAVORO_TRY(protected_matter_raised(books, input));
  warn(protected_matter, "exit_protected_reason",
       "Review protected-reason safeguards before proceeding.", "EA s.46");
  return warnings;
}

}  // namespace tavoro::db
