// Kenya's HR rules as one record: leave types, public holidays, working time
// and overtime, notice, probation, severance, leave pay, final-dues flags,
// casual workers, deduction caps, hiring checks, headcount to-dos, exit notices
// and the named defaults. Fixed in the program and built afresh on each call,
// so a caller that edits its copy (the owner's overrides) never changes the
// next one. Every rule names the law or practice it rests on.
//
// Units: names ending in Milli hold thousandths (21000 = 21 days), names ending
// in Bps basis points (15000 = 150%), default keys ending in _minor cents.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace tavoro::pack_ke {

enum class LeaveUnit : std::uint8_t { WorkingDays, CalendarDays, Months };
enum class LeaveAccrual : std::uint8_t { Monthly, Upfront, None };

std::string_view leave_unit_word(LeaveUnit unit);
std::string_view leave_accrual_word(LeaveAccrual accrual);

// The first `days_milli` of leave are paid at `pay_bps`; the next tier follows.
struct PackPayTier {
  std::uint32_t days_milli = 0;
  std::uint32_t pay_bps = 0;

  bool operator==(const PackPayTier&) const = default;
};

struct LeaveTypeSeed {
  std::string pack_key;
  std::string name;
  LeaveUnit unit = LeaveUnit::WorkingDays;
  std::uint32_t entitlement_milli = 0;
  LeaveAccrual accrual = LeaveAccrual::None;
  std::vector<PackPayTier> pay_tiers;
  std::uint32_t eligible_after_months = 0;
  // Absent: the entitlement never lapses.
  std::optional<std::uint32_t> expiry_months;
  // The most a leave year passes into the next; absent: no limit. Leave
  // granted per year or per event passes nothing on (0).
  std::optional<std::uint32_t> carry_over_max_milli;
  std::uint32_t statutory_min_milli = 0;
  bool requires_document = false;
  std::uint32_t min_notice_days = 0;
  bool health_class = false;
  bool pauses_accrual = false;
  bool statutory = false;
  bool verified = false;
  std::string source;

  bool operator==(const LeaveTypeSeed&) const = default;
};

struct FixedHoliday {
  // MM-DD.
  std::string month_day;
  std::string name;

  bool operator==(const FixedHoliday&) const = default;
};

struct EasterHoliday {
  // Days from Easter Sunday.
  std::int32_t offset_days = 0;
  std::string name;

  bool operator==(const EasterHoliday&) const = default;
};

struct GazettedHoliday {
  // YYYY-MM-DD.
  std::string date;
  std::string name;
  bool verified = false;

  bool operator==(const GazettedHoliday&) const = default;
};

struct HolidayRules {
  std::vector<FixedHoliday> fixed;
  std::vector<EasterHoliday> easter_offsets;
  // Only the years the program knows; other years' gazetted days are entered
  // as holiday records on the HR side.
  std::vector<GazettedHoliday> gazetted;
  bool sunday_to_monday = false;
  bool verified = false;

  bool operator==(const HolidayRules&) const = default;
};

// Basis points of the normal hourly rate.
struct OvertimeRates {
  std::uint32_t weekday = 0;
  std::uint32_t rest_day = 0;
  std::uint32_t holiday = 0;
  bool rest_day_verified = false;

  bool operator==(const OvertimeRates&) const = default;
};

struct NoticeRules {
  std::uint32_t daily_days = 0;
  bool shorter_than_month_one_period = false;
  std::uint32_t monthly_days = 0;
  bool longer_contract_prevails = false;
  bool waiver_pays_unserved = false;
  bool recovery_needs_consent_or_clause = false;
  bool recovery_counts_toward_cap = false;
  std::uint32_t redundancy_months = 0;
  bool non_union_months_verified = false;

  bool operator==(const NoticeRules&) const = default;
};

struct ProbationRule {
  std::uint32_t max_months = 0;
  std::uint32_t extension_months = 0;
  std::uint32_t notice_days = 0;
  bool written_only = false;
  bool extension_needs_agreement = false;
  bool hearing_recommended = false;
  bool hearing_verified = false;

  bool operator==(const ProbationRule&) const = default;
};

struct SeveranceRule {
  std::uint32_t days_per_completed_year = 0;
  std::string basis;
  bool redundancy_only = false;
  bool basis_verified = false;

  bool operator==(const SeveranceRule&) const = default;
};

struct LeavePayBasis {
  std::string basis;
  std::uint32_t statutory_day_divisor = 0;
  std::string deduction_basis;
  bool verified = false;

  bool operator==(const LeavePayBasis&) const = default;
};

// Whether one pay item of the final dues is taxed, bears the statutory
// contributions, and may be spread over past years for tax.
struct ComponentFlags {
  std::string item;
  bool taxable = false;
  bool nssf = false;
  bool shif = false;
  bool ahl = false;
  bool spreading = false;
  bool verified = false;

  bool operator==(const ComponentFlags&) const = default;
};

struct CasualRule {
  std::string one_month_equivalent;
  std::uint32_t working_days = 0;
  std::uint32_t full_terms_after_months = 0;
  std::uint32_t warn_days = 0;
  std::uint32_t artificial_break_max_days = 0;
  bool counts_rest_days = false;
  bool counts_public_holidays = false;
  std::uint32_t work_expected_months = 0;
  bool verified = false;

  bool operator==(const CasualRule&) const = default;
};

// The total cap is given both as basis points and as the exact fraction, so a
// check can be made without the rounding of 6667.
struct DeductionCaps {
  std::uint32_t total_bps = 0;
  std::uint32_t total_numerator = 0;
  std::uint32_t total_denominator = 1;
  std::uint32_t loan_bps = 0;
  std::uint32_t absence_days_per_day_milli = 0;

  bool operator==(const DeductionCaps&) const = default;
};

struct HireChecks {
  std::uint32_t minimum_age = 0;
  std::uint32_t light_work_until_age = 0;
  std::uint32_t hazardous_work_minimum_age = 0;
  bool permit_for_non_citizens = false;
  std::vector<std::uint32_t> permit_reminder_days;

  bool operator==(const HireChecks&) const = default;
};

// A compliance to-do that applies once the headcount reaches `minimum`.
struct HeadcountTrigger {
  std::string key;
  std::uint32_t minimum = 0;
  std::string text;
  std::string law;
  bool verified = false;

  bool operator==(const HeadcountTrigger&) const = default;
};

// A notice owed to an authority when someone leaves.
struct ExitNoticeRule {
  std::string key;
  std::uint32_t within_days = 0;
  std::uint32_t minimum_headcount = 0;
  bool permit_only = false;
  std::string law;
  bool verified = false;

  bool operator==(const ExitNoticeRule&) const = default;
};

// The value is any JSON value (number, text, boolean or array), as the owner's
// override of it may be.
struct HrDefault {
  std::string key;
  core::Json value;
  std::string source;
  bool verified = false;

  bool operator==(const HrDefault&) const = default;
};

struct HrPack {
  bool verified = false;
  std::vector<LeaveTypeSeed> leave_types;
  HolidayRules holidays;
  std::uint8_t rest_day_every = 0;
  std::uint32_t max_weekly_hours_milli = 0;
  std::uint32_t max_night_weekly_hours_milli = 0;
  OvertimeRates overtime_bps;
  NoticeRules notice;
  ProbationRule probation;
  SeveranceRule severance;
  bool service_pay_exempt_if_nssf = false;
  LeavePayBasis leave_pay_basis;
  std::vector<ComponentFlags> dues_component_flags;
  CasualRule casual;
  DeductionCaps deduction_caps;
  HireChecks hire_checks;
  std::uint8_t retirement_age = 0;
  std::vector<HeadcountTrigger> headcount_triggers;
  std::uint8_t retention_years_after_exit = 0;
  std::vector<ExitNoticeRule> exit_notices;
  std::vector<HrDefault> defaults;

  bool operator==(const HrPack&) const = default;
};

// The Kenyan pack, the same on every call, every list in its fixed order.
HrPack ke_hr_pack();

// The pack with its camelCase keys in their fixed order, every sub-record
// likewise; an absent `expiryMonths` is null.
core::Json serialize_hr_pack(const HrPack& pack);

}  // namespace tavoro::pack_ke
