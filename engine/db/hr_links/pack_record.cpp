/*
 * Describes each record of the HR pack as a table that ties a struct member to its JSON name and
 * to the function that reads it. The core record reader walks a table, and nested records come
 * back through as_pack_record, so the check on array length is repeated at every level.
 * Enumerations, free-form values and pack defaults have readers of their own where the general
 * ones would accept too much or too little. The two functions at the end expose the empty pack and
 * the strict reader to the db layer.
 */
#include "db/hr_links/pack_record.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "core/arg_record.hpp"

namespace tavoro::pack_ke {
namespace {

using core::as_bool;
using core::as_text;
using core::member;
// Pointers to the integer reader at a fixed width, constexpr so that they can serve as template
// arguments in the tables. The width sets the range: as_u8 takes 255 and refuses 256.
constexpr auto as_u8 = &core::as_int<std::uint8_t>;
constexpr auto as_u32 = &core::as_int<std::uint32_t>;

// The written word only: the reader of enumerations would also take the
// {"word": null} form, which the pack never writes.
template <class Enum, std::string_view (*Word)(Enum), Enum... Values>
core::Result<Enum> as_pack_word(const core::Json& value) {
  // Compares the text with the word of each listed value and returns the first match. Text that
  // matches none, such as "fortnights" for a unit, and values that are not strings end in the same
  // fields error.
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    for (const Enum candidate : {Values...}) {
      if (Word(candidate) == text) return candidate;
    }
  }
  return std::unexpected(core::fields_error());
}
// The values have to be listed by hand, since C++ cannot enumerate an enum here. A value added to
// LeaveUnit but not to this list would be refused when read.
constexpr auto as_leave_unit = &as_pack_word<LeaveUnit, leave_unit_word, LeaveUnit::WorkingDays,
                                             LeaveUnit::CalendarDays, LeaveUnit::Months>;
constexpr auto as_leave_accrual =
    &as_pack_word<LeaveAccrual, leave_accrual_word, LeaveAccrual::Monthly, LeaveAccrual::Upfront,
                  LeaveAccrual::None>;

// Accepts every JSON value unchanged, null and nested lists included. It gives free-form members
// the same signature as the other readers.
core::Result<core::Json> as_any(const core::Json& value) {
  return value;
}

// The array form holds exactly one value per member, in table order, so a
// missing or extra value is refused even where the member may be null.
template <class Record>
bool holds_every_member(const core::Json& value) {
  // Objects pass straight through, because their members are checked by name in the record reader.
  // For an array the size must equal the table's: HolidayRules lists five members, so four or six
  // values are refused.
  return !value.is_array() ||
         value.size() == record_fields(core::RecordTag<Record>{}).fields.size();
}

// The reader to use for every record in the pack, nested ones too. Calling core::read_record
// directly for a nested record would skip the length check at that level.
template <class Record>
core::Result<Record> as_pack_record(const core::Json& value) {
  if (!holds_every_member<Record>(value)) return std::unexpected(core::fields_error());
  return core::read_record<Record>(value);
}

}  // namespace

// Found by the record reader through the pack's own namespace.
constexpr auto record_fields(core::RecordTag<PackPayTier>) {
  using R = PackPayTier;
  // The tables sit outside the unnamed namespace on purpose: the templates above find them by
  // argument-dependent lookup through the record type, and that lookup does not look inside an
  // unnamed namespace.
  return core::list_fields(member<&R::days_milli, as_u32>("daysMilli"),
                           member<&R::pay_bps, as_u32>("payBps"));
}

// The longest of the nested tables. Its order gives the array positions, counted from 0: payTiers
// is 5 and expiryMonths is 7. A record may lack expiryMonths or carryOverMaxMilli and still read,
// while a missing source is refused. A new member has to be added here as well as to the struct,
// or the reader will not know it.
constexpr auto record_fields(core::RecordTag<LeaveTypeSeed>) {
  using R = LeaveTypeSeed;
  return core::list_fields(
      member<&R::pack_key, as_text>("packKey"), member<&R::name, as_text>("name"),
      member<&R::unit, as_leave_unit>("unit"),
      member<&R::entitlement_milli, as_u32>("entitlementMilli"),
      member<&R::accrual, as_leave_accrual>("accrual"),
      member<&R::pay_tiers, core::as_list<as_pack_record<PackPayTier>>>("payTiers"),
      member<&R::eligible_after_months, as_u32>("eligibleAfterMonths"),
      member<&R::expiry_months, as_u32>("expiryMonths"),
      member<&R::carry_over_max_milli, as_u32>("carryOverMaxMilli"),
      member<&R::statutory_min_milli, as_u32>("statutoryMinMilli"),
      member<&R::requires_document, as_bool>("requiresDocument"),
      member<&R::min_notice_days, as_u32>("minNoticeDays"),
      member<&R::health_class, as_bool>("healthClass"),
      member<&R::pauses_accrual, as_bool>("pausesAccrual"),
      member<&R::statutory, as_bool>("statutory"), member<&R::verified, as_bool>("verified"),
      member<&R::source, as_text>("source"));
}

constexpr auto record_fields(core::RecordTag<FixedHoliday>) {
  using R = FixedHoliday;
  return core::list_fields(member<&R::month_day, as_text>("monthDay"),
                           member<&R::name, as_text>("name"));
}

// The offset is signed, unlike the other whole numbers in the pack, because a holiday can fall
// before Easter: -3 has to read.
constexpr auto record_fields(core::RecordTag<EasterHoliday>) {
  using R = EasterHoliday;
  return core::list_fields(member<&R::offset_days, core::as_int<std::int32_t>>("offsetDays"),
                           member<&R::name, as_text>("name"));
}

// The date is read as plain text, so a string that is not a date passes this reader.
constexpr auto record_fields(core::RecordTag<GazettedHoliday>) {
  using R = GazettedHoliday;
  return core::list_fields(member<&R::date, as_text>("date"), member<&R::name, as_text>("name"),
                           member<&R::verified, as_bool>("verified"));
}

// The order matters most where neighbours share a type. Swapping sundayToMonday and verified would
// leave the object form working, but an array such as [fixed, easterOffsets, gazetted, true,
// false] would then read with the two flags exchanged and no error.
constexpr auto record_fields(core::RecordTag<HolidayRules>) {
  using R = HolidayRules;
  return core::list_fields(
      member<&R::fixed, core::as_list<as_pack_record<FixedHoliday>>>("fixed"),
      member<&R::easter_offsets, core::as_list<as_pack_record<EasterHoliday>>>("easterOffsets"),
      member<&R::gazetted, core::as_list<as_pack_record<GazettedHoliday>>>("gazetted"),
      member<&R::sunday_to_monday, as_bool>("sundayToMonday"),
      member<&R::verified, as_bool>("verified"));
}

// The first three members are the same type, so the array form tells them apart by position alone:
// weekday, rest day, holiday.
constexpr auto record_fields(core::RecordTag<OvertimeRates>) {
  using R = OvertimeRates;
  return core::list_fields(member<&R::weekday, as_u32>("weekday"),
                           member<&R::rest_day, as_u32>("restDay"),
                           member<&R::holiday, as_u32>("holiday"),
                           member<&R::rest_day_verified, as_bool>("restDayVerified"));
}

constexpr auto record_fields(core::RecordTag<NoticeRules>) {
  using R = NoticeRules;
  return core::list_fields(
      member<&R::daily_days, as_u32>("dailyDays"),
      member<&R::shorter_than_month_one_period, as_bool>("shorterThanMonthOnePeriod"),
      member<&R::monthly_days, as_u32>("monthlyDays"),
      member<&R::longer_contract_prevails, as_bool>("longerContractPrevails"),
      member<&R::waiver_pays_unserved, as_bool>("waiverPaysUnserved"),
      member<&R::recovery_needs_consent_or_clause, as_bool>("recoveryNeedsConsentOrClause"),
      member<&R::recovery_counts_toward_cap, as_bool>("recoveryCountsTowardCap"),
      member<&R::redundancy_months, as_u32>("redundancyMonths"),
      member<&R::non_union_months_verified, as_bool>("nonUnionMonthsVerified"));
}

constexpr auto record_fields(core::RecordTag<ProbationRule>) {
  using R = ProbationRule;
  return core::list_fields(
      member<&R::max_months, as_u32>("maxMonths"),
      member<&R::extension_months, as_u32>("extensionMonths"),
      member<&R::notice_days, as_u32>("noticeDays"),
      member<&R::written_only, as_bool>("writtenOnly"),
      member<&R::extension_needs_agreement, as_bool>("extensionNeedsAgreement"),
      member<&R::hearing_recommended, as_bool>("hearingRecommended"),
      member<&R::hearing_verified, as_bool>("hearingVerified"));
}

constexpr auto record_fields(core::RecordTag<SeveranceRule>) {
  using R = SeveranceRule;
  return core::list_fields(member<&R::days_per_completed_year, as_u32>("daysPerCompletedYear"),
                           member<&R::basis, as_text>("basis"),
                           member<&R::redundancy_only, as_bool>("redundancyOnly"),
                           member<&R::basis_verified, as_bool>("basisVerified"));
}

// Both bases are free text here, not a checked list of words. load_leave_settings uses them, and
// the divisor, wherever the stored settings give none of their own.
constexpr auto record_fields(core::RecordTag<LeavePayBasis>) {
  using R = LeavePayBasis;
  return core::list_fields(member<&R::basis, as_text>("basis"),
                           member<&R::statutory_day_divisor, as_u32>("statutoryDayDivisor"),
                           member<&R::deduction_basis, as_text>("deductionBasis"),
                           member<&R::verified, as_bool>("verified"));
}

constexpr auto record_fields(core::RecordTag<ComponentFlags>) {
  using R = ComponentFlags;
  return core::list_fields(
      member<&R::item, as_text>("item"), member<&R::taxable, as_bool>("taxable"),
      member<&R::nssf, as_bool>("nssf"), member<&R::shif, as_bool>("shif"),
      member<&R::ahl, as_bool>("ahl"), member<&R::spreading, as_bool>("spreading"),
      member<&R::verified, as_bool>("verified"));
}

constexpr auto record_fields(core::RecordTag<CasualRule>) {
  using R = CasualRule;
  return core::list_fields(member<&R::one_month_equivalent, as_text>("oneMonthEquivalent"),
                           member<&R::working_days, as_u32>("workingDays"),
                           member<&R::full_terms_after_months, as_u32>("fullTermsAfterMonths"),
                           member<&R::warn_days, as_u32>("warnDays"),
                           member<&R::artificial_break_max_days, as_u32>("artificialBreakMaxDays"),
                           member<&R::counts_rest_days, as_bool>("countsRestDays"),
                           member<&R::counts_public_holidays, as_bool>("countsPublicHolidays"),
                           member<&R::work_expected_months, as_u32>("workExpectedMonths"),
                           member<&R::verified, as_bool>("verified"));
}

// The total is held both as totalBps and as a fraction, and nothing here compares the two. A
// totalDenominator of 0 is accepted, which the empty pack needs in order to read back.
constexpr auto record_fields(core::RecordTag<DeductionCaps>) {
  using R = DeductionCaps;
  return core::list_fields(
      member<&R::total_bps, as_u32>("totalBps"),
      member<&R::total_numerator, as_u32>("totalNumerator"),
      member<&R::total_denominator, as_u32>("totalDenominator"),
      member<&R::loan_bps, as_u32>("loanBps"),
      member<&R::absence_days_per_day_milli, as_u32>("absenceDaysPerDayMilli"));
}

// permitReminderDays is a list of bare numbers, so its items go through as_u32 directly and not
// through a record reader.
constexpr auto record_fields(core::RecordTag<HireChecks>) {
  using R = HireChecks;
  return core::list_fields(
      member<&R::minimum_age, as_u32>("minimumAge"),
      member<&R::light_work_until_age, as_u32>("lightWorkUntilAge"),
      member<&R::hazardous_work_minimum_age, as_u32>("hazardousWorkMinimumAge"),
      member<&R::permit_for_non_citizens, as_bool>("permitForNonCitizens"),
      member<&R::permit_reminder_days, core::as_list<as_u32>>("permitReminderDays"));
}

constexpr auto record_fields(core::RecordTag<HeadcountTrigger>) {
  using R = HeadcountTrigger;
  return core::list_fields(member<&R::key, as_text>("key"), member<&R::minimum, as_u32>("minimum"),
                           member<&R::text, as_text>("text"), member<&R::law, as_text>("law"),
                           member<&R::verified, as_bool>("verified"));
}

constexpr auto record_fields(core::RecordTag<ExitNoticeRule>) {
  using R = ExitNoticeRule;
  return core::list_fields(
      member<&R::key, as_text>("key"), member<&R::within_days, as_u32>("withinDays"),
      member<&R::minimum_headcount, as_u32>("minimumHeadcount"),
      member<&R::permit_only, as_bool>("permitOnly"), member<&R::law, as_text>("law"),
      member<&R::verified, as_bool>("verified"));
}

// `value` may be null, which the record reader treats as absent; its presence
// is checked by as_hr_default.
constexpr auto record_fields(core::RecordTag<HrDefault>) {
  using R = HrDefault;
  return core::list_fields(
      member<&R::key, as_text>("key"), member<&R::value, as_any>("value", core::Presence::Optional),
      member<&R::source, as_text>("source"), member<&R::verified, as_bool>("verified"));
}

namespace {

// The table marks value as optional so that null can pass, which would also let a missing one
// through. This check separates the two for objects: {"value": null} goes on, no "value" key is
// refused. Arrays need no such check, as the length test already refuses ["key"], one value where
// four are due.
core::Result<HrDefault> as_hr_default(const core::Json& value) {
  if (value.is_object() && !value.contains("value")) return std::unexpected(core::fields_error());
  return as_pack_record<HrDefault>(value);
}

}  // namespace

// The root table, through which every other one is reached. The defaults list names as_hr_default
// and not as_pack_record<HrDefault>; with the latter, an entry without its value would be
// accepted. restDayEvery, retirementAge and retentionYearsAfterExit are 8-bit, so 256 is refused
// there although the neighbouring numbers take it.
constexpr auto record_fields(core::RecordTag<HrPack>) {
  using R = HrPack;
  using core::as_list;
  return core::list_fields(
      member<&R::verified, as_bool>("verified"),
      member<&R::leave_types, as_list<as_pack_record<LeaveTypeSeed>>>("leaveTypes"),
      member<&R::holidays, as_pack_record<HolidayRules>>("holidays"),
      member<&R::rest_day_every, as_u8>("restDayEvery"),
      member<&R::max_weekly_hours_milli, as_u32>("maxWeeklyHoursMilli"),
      member<&R::max_night_weekly_hours_milli, as_u32>("maxNightWeeklyHoursMilli"),
      member<&R::overtime_bps, as_pack_record<OvertimeRates>>("overtimeBps"),
      member<&R::notice, as_pack_record<NoticeRules>>("notice"),
      member<&R::probation, as_pack_record<ProbationRule>>("probation"),
      member<&R::severance, as_pack_record<SeveranceRule>>("severance"),
      member<&R::service_pay_exempt_if_nssf, as_bool>("servicePayExemptIfNssf"),
      member<&R::leave_pay_basis, as_pack_record<LeavePayBasis>>("leavePayBasis"),
      member<&R::dues_component_flags, as_list<as_pack_record<ComponentFlags>>>(
          "duesComponentFlags"),
      member<&R::casual, as_pack_record<CasualRule>>("casual"),
      member<&R::deduction_caps, as_pack_record<DeductionCaps>>("deductionCaps"),
      member<&R::hire_checks, as_pack_record<HireChecks>>("hireChecks"),
      member<&R::retirement_age, as_u8>("retirementAge"),
      member<&R::headcount_triggers, as_list<as_pack_record<HeadcountTrigger>>>(
          "headcountTriggers"),
      member<&R::retention_years_after_exit, as_u8>("retentionYearsAfterExit"),
      member<&R::exit_notices, as_list<as_pack_record<ExitNoticeRule>>>("exitNotices"),
      member<&R::defaults, as_list<as_hr_default>>("defaults"));
}

}  // namespace tavoro::pack_ke

namespace tavoro::db {

// Code that uses the total deduction fraction must test the denominator before dividing, since
// this pack sets it to 0.
pack_ke::HrPack empty_hr_pack() {
  pack_ke::HrPack pack;
  // The record's own default keeps a usable fraction; the empty pack has none.
  pack.deduction_caps.total_denominator = 0;
  return pack;
}

// The root follows the same rules as the nested records, so the whole pack may also come as an
// array of all its values in table order.
core::Result<pack_ke::HrPack> read_hr_pack(const core::Json& value) {
  return pack_ke::as_pack_record<pack_ke::HrPack>(value);
}

}  // namespace tavoro::db
