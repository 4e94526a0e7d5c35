/*
 * Builds the Kenyan HR rule set as plain data and turns a rule set of the same shape into JSON.
 * Small builder functions each return one group of rules, ke_hr_pack gathers them into a single
 * HrPack, and serialize_hr_pack walks that pack through one writer per rule type. Nothing is
 * cached or shared: each call builds its result afresh, so the calls may come in any order.
 * Amounts are whole numbers in scaled units, where milli means thousandths (21000 is 21 days) and
 * bps means hundredths of a percent (10000 is 100%). Many rules carry their own verified flag,
 * which the writers copy out unchanged.
 */
#include "pack-ke/hr_pack.hpp"

#include <array>
#include <initializer_list>
#include <utility>

#include "core/enum_words.hpp"

namespace tavoro::pack_ke {
namespace {

// Keeps the caller's order, so {6, 1} becomes the array [6, 1]. Starting from an explicit array
// also means that an empty list gives an empty array and not some other empty value.
core::Json int_list(std::initializer_list<std::int32_t> values) {
  core::Json out = core::Json::array();
  for (std::int32_t value : values) out.push_back(value);
  return out;
}

// Built one by one: a braced list of texts would read pairs as object members.
core::Json text_list(std::initializer_list<std::string_view> values) {
  core::Json out = core::Json::array();
  // Each view is copied into a string of its own before it is stored, so the JSON does not depend
  // on how long the caller's text lives.
  for (std::string_view value : values) out.push_back(std::string(value));
  return out;
}

// Makes one row of the defaults table. The value arrives as finished JSON because the rows differ
// in type: a number, a text, a flag or a list. It is taken by value and moved, so a list is not
// copied again on its way into the row.
HrDefault hr_default(std::string_view key, core::Json value, std::string_view source,
                     bool verified) {
  // The views need explicit std::string conversions, as a string_view does not turn into a string
  // by itself.
  return HrDefault{.key = std::string(key),
                   .value = std::move(value),
                   .source = std::string(source),
                   .verified = verified};
}

// The leave types that the pack starts with. In every row the pay tiers add up to the entitlement:
// sick leave has 7000 at 10000 bps and then 7000 at 5000 bps, which is 14 days, the first 7 on
// full pay and the next 7 on half pay. Rows with no entitlement have no tiers. Rows marked
// statutory have a statutory minimum equal to the entitlement, and the others have a minimum of 0.
// Keep these sums in step when changing a figure.
std::vector<LeaveTypeSeed> ke_leave_types() {
  // Read each amount in the row's own unit: 3000 on maternity leave is 3 months, and its tier of
  // 3000 is also in months although the tier's field speaks of days. A carry-over of 0 and an
  // absent one are different values and stay different in the JSON, as 0 and null.
  return {
      LeaveTypeSeed{
          .pack_key = "ke.annual",
          .name = "Annual leave",
          .unit = LeaveUnit::WorkingDays,
          .entitlement_milli = 21000,
          .accrual = LeaveAccrual::Monthly,
          .pay_tiers = {{21000, 10000}},
          .eligible_after_months = 0,
          .expiry_months = 18,
          .carry_over_max_milli = std::nullopt,
          .statutory_min_milli = 21000,
          .requires_document = false,
          .min_notice_days = 0,
          .health_class = false,
          .pauses_accrual = false,
          .statutory = true,
          .verified = true,
          .source = "EA s.28",
      },
      LeaveTypeSeed{
          .pack_key = "ke.sick",
          .name = "Sick leave",
          .unit = LeaveUnit::WorkingDays,
          .entitlement_milli = 14000,
          .accrual = LeaveAccrual::Upfront,
          .pay_tiers = {{7000, 10000}, {7000, 5000}},
          .eligible_after_months = 2,
          .expiry_months = std::nullopt,
          .carry_over_max_milli = 0,
          .statutory_min_milli = 14000,
          .requires_document = true,
          .min_notice_days = 0,
          .health_class = true,
          .pauses_accrual = false,
          .statutory = true,
          .verified = false,
          .source = "EA s.30; working-day unit uncertain",
      },
      LeaveTypeSeed{
          .pack_key = "ke.maternity",
          .name = "Maternity leave",
          .unit = LeaveUnit::Months,
          .entitlement_milli = 3000,
          .accrual = LeaveAccrual::Upfront,
          .pay_tiers = {{3000, 10000}},
          .eligible_after_months = 0,
          .expiry_months = std::nullopt,
          .carry_over_max_milli = 0,
          .statutory_min_milli = 3000,
          .requires_document = false,
          .min_notice_days = 7,
          .health_class = true,
          .pauses_accrual = false,
          .statutory = true,
          .verified = true,
          .source = "EA s.29 [S]",
      },
      LeaveTypeSeed{
          .pack_key = "ke.paternity",
          .name = "Paternity leave",
          .unit = LeaveUnit::CalendarDays,
          .entitlement_milli = 14000,
          .accrual = LeaveAccrual::Upfront,
          .pay_tiers = {{14000, 10000}},
          .eligible_after_months = 0,
          .expiry_months = std::nullopt,
          .carry_over_max_milli = 0,
          .statutory_min_milli = 14000,
          .requires_document = false,
          .min_notice_days = 0,
          .health_class = false,
          .pauses_accrual = false,
          .statutory = true,
          .verified = true,
          .source = "EA s.29 [S]",
      },
      LeaveTypeSeed{
          .pack_key = "ke.pre_adoptive",
          .name = "Pre-adoptive leave",
          .unit = LeaveUnit::Months,
          .entitlement_milli = 1000,
          .accrual = LeaveAccrual::Upfront,
          .pay_tiers = {{1000, 10000}},
          .eligible_after_months = 0,
          .expiry_months = std::nullopt,
          .carry_over_max_milli = 0,
          .statutory_min_milli = 1000,
          .requires_document = false,
          .min_notice_days = 0,
          .health_class = false,
          .pauses_accrual = false,
          .statutory = true,
          .verified = true,
          .source = "EA s.29A [S]",
      },
      LeaveTypeSeed{
          .pack_key = "ke.compassionate",
          .name = "Compassionate leave",
          .unit = LeaveUnit::WorkingDays,
          .entitlement_milli = 3000,
          .accrual = LeaveAccrual::None,
          .pay_tiers = {{3000, 10000}},
          .eligible_after_months = 0,
          .expiry_months = std::nullopt,
          .carry_over_max_milli = std::nullopt,
          .statutory_min_milli = 0,
          .requires_document = false,
          .min_notice_days = 0,
          .health_class = false,
          .pauses_accrual = false,
          .statutory = false,
          .verified = true,
          .source = "Company practice",
      },
      LeaveTypeSeed{
          .pack_key = "ke.study",
          .name = "Study leave",
          .unit = LeaveUnit::WorkingDays,
          .entitlement_milli = 0,
          .accrual = LeaveAccrual::None,
          .pay_tiers = {},
          .eligible_after_months = 0,
          .expiry_months = std::nullopt,
          .carry_over_max_milli = std::nullopt,
          .statutory_min_milli = 0,
          .requires_document = false,
          .min_notice_days = 0,
          .health_class = false,
          .pauses_accrual = false,
          .statutory = false,
          .verified = true,
          .source = "Company practice; entitlement chosen by employer",
      },
      LeaveTypeSeed{
          .pack_key = "ke.unpaid",
          .name = "Unpaid leave",
          .unit = LeaveUnit::WorkingDays,
          .entitlement_milli = 0,
          .accrual = LeaveAccrual::None,
          .pay_tiers = {},
          .eligible_after_months = 0,
          .expiry_months = std::nullopt,
          .carry_over_max_milli = std::nullopt,
          .statutory_min_milli = 0,
          .requires_document = false,
          .min_notice_days = 0,
          .health_class = false,
          .pauses_accrual = true,
          .statutory = false,
          .verified = true,
          .source = "Company practice",
      },
      LeaveTypeSeed{
          .pack_key = "ke.marriage",
          .name = "Marriage leave",
          .unit = LeaveUnit::WorkingDays,
          .entitlement_milli = 0,
          .accrual = LeaveAccrual::None,
          .pay_tiers = {},
          .eligible_after_months = 0,
          .expiry_months = std::nullopt,
          .carry_over_max_milli = std::nullopt,
          .statutory_min_milli = 0,
          .requires_document = false,
          .min_notice_days = 0,
          .health_class = false,
          .pauses_accrual = false,
          .statutory = false,
          .verified = true,
          .source = "Company practice; entitlement chosen by employer",
      },
  };
}

// Three kinds of holiday need three kinds of date. Fixed ones are month and day with no year,
// Easter ones are days counted from Easter Sunday, and gazetted ones are full dates because the
// Idd days move from year to year.
HolidayRules ke_holidays() {
  // With Easter Sunday on 5 April 2026, the offset -2 gives Friday 3 April and 1 gives Monday 6
  // April. The gazetted dates cover particular years only, so a further year needs new rows. Each
  // of those rows has its own verified flag, apart from the one for the whole set.
  return HolidayRules{
      .fixed = {{"01-01", "New Year"},
                {"05-01", "Labour Day"},
                {"06-01", "Madaraka Day"},
                {"10-10", "Mazingira Day"},
                {"10-20", "Mashujaa Day"},
                {"12-12", "Jamhuri Day"},
                {"12-25", "Christmas Day"},
                {"12-26", "Boxing Day"}},
      .easter_offsets = {{-2, "Good Friday"}, {1, "Easter Monday"}},
      .gazetted = {{"2026-03-20", "Idd ul Fitr", true},
                   {"2026-05-27", "Idd ul Adha", true},
                   {"2027-03-10", "Idd ul Fitr", false}},
      .sunday_to_monday = true,
      .verified = false,
  };
}

// One contributory argument fills the nssf, shif and ahl flags together, so a row made here cannot
// have them differ. An item that counts for one fund but not another has to set the fields itself.
// Every row leaves here with verified false.
ComponentFlags dues_flags(std::string_view item, bool taxable, bool contributory, bool spreading) {
  return ComponentFlags{.item = std::string(item),
                        .taxable = taxable,
                        .nssf = contributory,
                        .shif = contributory,
                        .ahl = contributory,
                        .spreading = spreading,
                        .verified = false};
}

// The flags for each kind of final payment. The order of the rows is the order in which they reach
// the JSON.
std::vector<ComponentFlags> ke_dues_component_flags() {
  // These names stand in for bare true and false in the calls below, where three flags in a row
  // would be easy to swap. A leading ! gives the opposite: severance is taxable, is outside all
  // three contributions and has spreading set.
  constexpr bool kTaxable = true;
  constexpr bool kContributory = true;
  constexpr bool kSpread = true;
  return {
      dues_flags("salary", kTaxable, kContributory, !kSpread),
      dues_flags("leave_pay", kTaxable, kContributory, !kSpread),
      dues_flags("notice_pay", kTaxable, kContributory, !kSpread),
      dues_flags("severance", kTaxable, !kContributory, kSpread),
      dues_flags("loss_of_office", kTaxable, !kContributory, kSpread),
      dues_flags("service_pay", kTaxable, !kContributory, !kSpread),
      dues_flags("overtime", kTaxable, kContributory, !kSpread),
      dues_flags("reimbursements", !kTaxable, !kContributory, !kSpread),
      dues_flags("recoveries", !kTaxable, !kContributory, !kSpread),
  };
}

// Duties tied to the number of staff. The fields are given by position: key, minimum, text, law,
// verified. Two of them are texts side by side, so a swap of text and law would still compile.
std::vector<HeadcountTrigger> ke_headcount_triggers() {
  // The minimum is the first headcount that counts, so a duty for more than 20 employees is stored
  // as 21, while one that starts at 20 is stored as 20. The rows run from the lowest minimum to
  // the highest.
  return {
      {"wiba", 1, "Keep work-injury insurance on file", "WIBA s.7", true},
      {"doshs", 1, "Keep workplace registration on file", "OSHA 2007", true},
      {"harassment", 20, "Issue the harassment policy and record acknowledgements", "EA s.6", true},
      {"disability_quota", 20, "Check the 5% disability employment requirement",
       "PWD Act 2025; commencement uncertain", false},
      {"safety_committee", 21, "Form a safety committee", "OSHA; more than 20 employees", true},
      {"employment_register", 25, "Keep the Part X register and notify exits",
       "EA s.76-79; enforcement uncertain", false},
      {"disciplinary_code", 50, "Issue disciplinary rules", "EA s.12", true},
  };
}

// Notices to send when someone leaves, by position: key, days allowed, minimum headcount, permit
// holders only, law, verified.
std::vector<ExitNoticeRule> ke_exit_notices() {
  // The 25 for the employment office is the same figure as the employment_register minimum in
  // ke_headcount_triggers. They are separate literals, so a change to one has to be made in the
  // other. The immigration row uses 0, which sets no lower limit on headcount, and is narrowed by
  // its permit flag instead.
  return {
      {"employment_office", 14, 25, false, "EA s.78; enforcement uncertain", false},
      {"immigration", 15, 0, true, "KCIA 2011 [S]", true},
  };
}

// Settings kept as key and value pairs, for rules that have no field of their own in HrPack. The
// key is the only handle on a row, so renaming one breaks whoever looks it up, and adding a key
// twice would give two rows, since nothing here merges them.
std::vector<HrDefault> ke_hr_defaults() {
  // The suffix of a key gives its unit. The monthly accrual of 1750 milli is 1.75 days, and twelve
  // months of it make the 21000 of ke.annual, so those two figures must change together. Likewise
  // 45000 is 45 hours and 1500 bps is 15%. Weekly hours here are the company's usual week, apart
  // from the 52000 limit in ke_hr_pack.
  return {
      hr_default("annual_accrual_milli_per_month", core::Json(1750), "EA s.28", true),
      hr_default("annual_exit_eligible_months", core::Json(2), "EA s.28", true),
      hr_default("annual_uninterrupted_working_weeks", core::Json(2),
                 "EA s.28(2); split with consent", true),
      hr_default("accrual_pause_after_days", core::Json(0),
                 "Practice; accrual continues during paid leave", false),
      hr_default("sick_pay_basis", core::Json("basic"), "EA s.30", true),
      hr_default("rest_warning_consecutive_days", core::Json(6), "EA s.27 [S]", true),
      hr_default("weekly_hours_milli", core::Json(45000),
                 "Company default; distinct from overtime threshold", true),
      hr_default("work_pattern_rest_days", int_list({6, 7}), "Company default: ISO weekdays", true),
      hr_default("leave_year", core::Json("calendar"), "Company default", true),
      hr_default("maternity_return_to_same_or_suitable_job", core::Json(true), "EA s.29 [S]", true),
      hr_default("notice_day_rate_divisor", core::Json(30), "Practice [S]", true),
      hr_default("service_pay_exempt_schemes",
                 text_list({"nssf", "registered_pension", "cba_gratuity", "better_scheme"}),
                 "EA s.35(5)-(6)", true),
      hr_default("fixed_term_renewal_warning_number", core::Json(3), "Case law [S]", true),
      hr_default("redundancy_selection",
                 text_list({"seniority", "skill", "ability", "reliability"}), "EA s.40", true),
      hr_default("housing_allowance_bps", core::Json(1500), "Wage orders; confirm scope and rate",
                 false),
      hr_default("housing_options", text_list({"housed", "allowance", "consolidated"}),
                 "EA s.31; PAYE housing benefit in P2", true),
      hr_default("written_contract_required_months", core::Json(3), "EA s.9", true),
      hr_default("contract_particulars_due_months", core::Json(2), "EA s.10", true),
      hr_default("contract_change_notice_months", core::Json(1), "EA s.13; confirm interpretation",
                 false),
      hr_default("minimum_retention_years", core::Json(3), "EA s.90", true),
      hr_default("labour_inspection_months", core::Json(36), "EA s.74(2)", true),
      hr_default("tax_retention_years", core::Json(5), "Tax Procedures Act; confirm applicability",
                 false),
      hr_default("purge_skip_open_cases", core::Json(true), "Record-retention policy", true),
      hr_default("certificate_minimum_weeks", core::Json(4), "EA s.51", true),
      hr_default("certificate_include_wages", core::Json(false), "EA s.51; optional", true),
      hr_default("certificate_hold_for_clearance", core::Json(false), "EA s.51", true),
      hr_default("nita_monthly_minor", core::Json(5000),
                 "Industrial Training Act; confirm current rate", false),
      hr_default("nita_due_day", core::Json(9), "Industrial Training Act; confirm", false),
      hr_default("helb_penalty_monthly_minor", core::Json(300000), "HELB Act; confirm", false),
      hr_default("helb_repayment_basis", core::Json("fixed_monthly_per_borrower"), "HELB; confirm",
                 false),
      hr_default("minimum_wage_general_increase_bps", core::Json(1200),
                 "2026 wage orders; Legal Notice pending", false),
      hr_default("minimum_wage_agriculture_increase_bps", core::Json(1500),
                 "2026 wage orders; Legal Notice pending", false),
      hr_default("minimum_wage_effective_on", core::Json("2026-05-01"),
                 "2026 wage orders; Legal Notice pending", false),
      hr_default("permit_class", core::Json("D"), "KCIA 2011 [S]; before work starts", true),
      hr_default("death_notice_days", core::Json(0), "EA s.18(4); wording uncertain", false),
      hr_default("summary_dismissal_notice_days", core::Json(0), "EA s.18(4); wording uncertain",
                 false),
      hr_default("birthday_on_home", core::Json("ask"),
                 "Company privacy default; hidden until opt-in", true),
      hr_default("retirement_reminder_months", int_list({6, 1}),
                 "Company practice; never automatic exit", true),
      hr_default("probation_reminder_days", int_list({30, 14, 7}), "Company practice", true),
      hr_default("contract_expiry_reminder_days", int_list({60, 30, 7}), "Company practice", true),
      hr_default("compliance_expiry_reminder_days", int_list({60, 30}), "Company practice", true),
      hr_default("onboarding_items",
                 text_list({"NSSF registration", "SHA registration", "KRA PIN check",
                            "Add to WIBA cover", "Contract issued", "Privacy notice given"}),
                 "Company checklist", true),
  };
}

// One step of a leave's pay scale. The first sick leave tier becomes daysMilli 7000 with payBps
// 10000.
core::Json pay_tier_json(const PackPayTier& tier) {
  core::Json out = core::Json::object();
  out["daysMilli"] = tier.days_milli;
  out["payBps"] = tier.pay_bps;
  return out;
}

// The leave's tiers are written first into a separate array, then moved into the object. Their
// order matters, because a tier holds only its own length and not where it starts: the half-pay
// sick days are the second week only by coming second.
core::Json leave_type_json(const LeaveTypeSeed& leave) {
  core::Json tiers = core::Json::array();
  for (const PackPayTier& tier : leave.pay_tiers) tiers.push_back(pay_tier_json(tier));
  core::Json out = core::Json::object();
  out["packKey"] = leave.pack_key;
  out["name"] = leave.name;
  // Unit and accrual go out as words and not as enum numbers, so readers of the JSON do not depend
  // on how the enums are numbered.
  out["unit"] = leave_unit_word(leave.unit);
  out["entitlementMilli"] = leave.entitlement_milli;
  out["accrual"] = leave_accrual_word(leave.accrual);
  out["payTiers"] = std::move(tiers);
  out["eligibleAfterMonths"] = leave.eligible_after_months;
  // The test asks whether a value is present, not whether it is zero. Both branches are wrapped as
  // Json because a number and nullptr have no common type. Annual leave writes 18 here and the
  // other Kenyan types write null.
  out["expiryMonths"] =
      leave.expiry_months ? core::Json(*leave.expiry_months) : core::Json(nullptr);
  // A stored 0 is present, so sick leave writes 0, while annual leave, which has no value, writes
  // null. Readers must not treat the two alike.
  out["carryOverMaxMilli"] =
      leave.carry_over_max_milli ? core::Json(*leave.carry_over_max_milli) : core::Json(nullptr);
  out["statutoryMinMilli"] = leave.statutory_min_milli;
  out["requiresDocument"] = leave.requires_document;
  out["minNoticeDays"] = leave.min_notice_days;
  out["healthClass"] = leave.health_class;
  out["pausesAccrual"] = leave.pauses_accrual;
  out["statutory"] = leave.statutory;
  out["verified"] = leave.verified;
  out["source"] = leave.source;
  return out;
}

// Each of the three lists has its own row shape, so they stay separate arrays and a reader need
// not guess the kind of date. Only gazetted rows carry a verified flag; the fixed and Easter rows
// are covered by the one on the whole object.
core::Json holidays_json(const HolidayRules& holidays) {
  core::Json fixed = core::Json::array();
  for (const FixedHoliday& day : holidays.fixed) {
    core::Json row = core::Json::object();
    row["monthDay"] = day.month_day;
    row["name"] = day.name;
    // The row is moved because it is rebuilt from an empty object on the next turn of the loop.
    fixed.push_back(std::move(row));
  }
  core::Json easter = core::Json::array();
  for (const EasterHoliday& day : holidays.easter_offsets) {
    core::Json row = core::Json::object();
    row["offsetDays"] = day.offset_days;
    row["name"] = day.name;
    easter.push_back(std::move(row));
  }
  core::Json gazetted = core::Json::array();
  for (const GazettedHoliday& day : holidays.gazetted) {
    core::Json row = core::Json::object();
    row["date"] = day.date;
    row["name"] = day.name;
    row["verified"] = day.verified;
    gazetted.push_back(std::move(row));
  }
  core::Json out = core::Json::object();
  out["fixed"] = std::move(fixed);
  out["easterOffsets"] = std::move(easter);
  out["gazetted"] = std::move(gazetted);
  out["sundayToMonday"] = holidays.sunday_to_monday;
  out["verified"] = holidays.verified;
  return out;
}

// The rates are in bps of normal pay, so 15000 is one and a half times. The flag speaks for the
// rest day rate alone, not for the other two.
core::Json overtime_json(const OvertimeRates& rates) {
  core::Json out = core::Json::object();
  out["weekday"] = rates.weekday;
  out["restDay"] = rates.rest_day;
  out["holiday"] = rates.holiday;
  out["restDayVerified"] = rates.rest_day_verified;
  return out;
}

// The pack's monthly notice is in days while its redundancy notice is in months, and the key names
// are what tells them apart. The closing flag concerns only the redundancy months for staff
// outside a union.
core::Json notice_json(const NoticeRules& notice) {
  core::Json out = core::Json::object();
  out["dailyDays"] = notice.daily_days;
  out["shorterThanMonthOnePeriod"] = notice.shorter_than_month_one_period;
  out["monthlyDays"] = notice.monthly_days;
  out["longerContractPrevails"] = notice.longer_contract_prevails;
  out["waiverPaysUnserved"] = notice.waiver_pays_unserved;
  out["recoveryNeedsConsentOrClause"] = notice.recovery_needs_consent_or_clause;
  out["recoveryCountsTowardCap"] = notice.recovery_counts_toward_cap;
  out["redundancyMonths"] = notice.redundancy_months;
  out["nonUnionMonthsVerified"] = notice.non_union_months_verified;
  return out;
}

// The extension is a length of its own and not a new total: with 6 and 6, a probation that is
// extended in full reaches 12 months.
core::Json probation_json(const ProbationRule& probation) {
  core::Json out = core::Json::object();
  out["maxMonths"] = probation.max_months;
  out["extensionMonths"] = probation.extension_months;
  out["noticeDays"] = probation.notice_days;
  out["writtenOnly"] = probation.written_only;
  out["extensionNeedsAgreement"] = probation.extension_needs_agreement;
  out["hearingRecommended"] = probation.hearing_recommended;
  out["hearingVerified"] = probation.hearing_verified;
  return out;
}

// The figure counts per completed year, so at 15 days four completed years stand for 60 days and a
// part year adds nothing. The flag covers the basis only, not the number of days.
core::Json severance_json(const SeveranceRule& severance) {
  core::Json out = core::Json::object();
  out["daysPerCompletedYear"] = severance.days_per_completed_year;
  out["basis"] = severance.basis;
  out["redundancyOnly"] = severance.redundancy_only;
  out["basisVerified"] = severance.basis_verified;
  return out;
}

// Both bases are words that name a method of calculation, not formulas to evaluate. A reader has
// to know each word, so a new one needs support there as well.
core::Json leave_pay_basis_json(const LeavePayBasis& basis) {
  core::Json out = core::Json::object();
  out["basis"] = basis.basis;
  out["statutoryDayDivisor"] = basis.statutory_day_divisor;
  out["deductionBasis"] = basis.deduction_basis;
  out["verified"] = basis.verified;
  return out;
}

// The three contribution flags are written one by one, although dues_flags sets them alike, so the
// JSON can also carry a row in which they differ.
core::Json component_flags_json(const ComponentFlags& flags) {
  core::Json out = core::Json::object();
  out["item"] = flags.item;
  out["taxable"] = flags.taxable;
  out["nssf"] = flags.nssf;
  out["shif"] = flags.shif;
  out["ahl"] = flags.ahl;
  out["spreading"] = flags.spreading;
  out["verified"] = flags.verified;
  return out;
}

// The limits here mix working days, calendar terms and months, so each key names its own unit. In
// the Kenyan pack the warning at 21 days comes before the 26 working days that make a month.
core::Json casual_json(const CasualRule& casual) {
  core::Json out = core::Json::object();
  out["oneMonthEquivalent"] = casual.one_month_equivalent;
  out["workingDays"] = casual.working_days;
  out["fullTermsAfterMonths"] = casual.full_terms_after_months;
  out["warnDays"] = casual.warn_days;
  out["artificialBreakMaxDays"] = casual.artificial_break_max_days;
  out["countsRestDays"] = casual.counts_rest_days;
  out["countsPublicHolidays"] = casual.counts_public_holidays;
  out["workExpectedMonths"] = casual.work_expected_months;
  out["verified"] = casual.verified;
  return out;
}

// The total cap is written both in bps and as a fraction because two thirds has no exact value in
// bps. On 100000 the rounded 6667 gives 66670, while 2/3 gives 66666 and a remainder, so the
// fraction is the exact form. Change all three numbers together.
core::Json deduction_caps_json(const DeductionCaps& caps) {
  core::Json out = core::Json::object();
  out["totalBps"] = caps.total_bps;
  out["totalNumerator"] = caps.total_numerator;
  out["totalDenominator"] = caps.total_denominator;
  out["loanBps"] = caps.loan_bps;
  out["absenceDaysPerDayMilli"] = caps.absence_days_per_day_milli;
  return out;
}

core::Json hire_checks_json(const HireChecks& checks) {
  core::Json reminders = core::Json::array();
  // The reminder days are copied in stored order, which for the Kenyan pack runs from the earliest
  // warning to the last: 90, 60, 30.
  for (std::uint32_t days : checks.permit_reminder_days) reminders.push_back(days);
  core::Json out = core::Json::object();
  out["minimumAge"] = checks.minimum_age;
  out["lightWorkUntilAge"] = checks.light_work_until_age;
  out["hazardousWorkMinimumAge"] = checks.hazardous_work_minimum_age;
  out["permitForNonCitizens"] = checks.permit_for_non_citizens;
  out["permitReminderDays"] = std::move(reminders);
  return out;
}

// The key is for programs and the text is for people, so the wording may change without breaking a
// lookup by key.
core::Json headcount_trigger_json(const HeadcountTrigger& trigger) {
  core::Json out = core::Json::object();
  out["key"] = trigger.key;
  out["minimum"] = trigger.minimum;
  out["text"] = trigger.text;
  out["law"] = trigger.law;
  out["verified"] = trigger.verified;
  return out;
}

// Headcount and permit are separate conditions, and both are written even when they do not narrow
// anything, as 0 and false. A reader therefore finds the same six keys on every row.
core::Json exit_notice_json(const ExitNoticeRule& notice) {
  core::Json out = core::Json::object();
  out["key"] = notice.key;
  out["withinDays"] = notice.within_days;
  out["minimumHeadcount"] = notice.minimum_headcount;
  out["permitOnly"] = notice.permit_only;
  out["law"] = notice.law;
  out["verified"] = notice.verified;
  return out;
}

core::Json hr_default_json(const HrDefault& entry) {
  core::Json out = core::Json::object();
  out["key"] = entry.key;
  // The value is already JSON and goes in as it is, so its type changes from row to row: 1750,
  // "basic", true or [6, 7]. A reader has to know from the key which type to expect.
  out["value"] = entry.value;
  out["source"] = entry.source;
  out["verified"] = entry.verified;
  return out;
}

// Turns any list of rules into a JSON array by calling the given writer once per row, in order. It
// is a template because every row type has a writer with a different parameter type. An empty list
// gives an empty array, so the key is still there for the reader.
template <typename Row, typename Write>
core::Json json_rows(const std::vector<Row>& rows, Write write) {
  core::Json out = core::Json::array();
  for (const Row& row : rows) out.push_back(write(row));
  return out;
}

}  // namespace

namespace {

// A word is tied to its enumerator by position alone, so the order here has to follow LeaveUnit. A
// new unit needs a new word and a larger size: the fixed size stops a surplus word from compiling,
// but a word too few would only leave an empty text at the end.
constexpr std::array<std::string_view, 3> kLeaveUnitWords{"working_days", "calendar_days",
                                                          "months"};
// The same rule of position holds here for LeaveAccrual. Note that "none" is a real accrual word
// for leave that does not build up, not a sign of a missing value.
constexpr std::array<std::string_view, 3> kLeaveAccrualWords{"monthly", "upfront", "none"};

}  // namespace

// leave_type_json calls this further up, so its declaration has to come before that point even
// though the body stands here, next to its table.
std::string_view leave_unit_word(LeaveUnit unit) {
  return core::enum_word(kLeaveUnitWords, unit);
}

std::string_view leave_accrual_word(LeaveAccrual accrual) {
  return core::enum_word(kLeaveAccrualWords, accrual);
}

// Puts the groups above together with the single rules that need no list. The fields are named,
// and C++ requires them in the order HrPack declares them, so a field moved there must be moved
// here too.
HrPack ke_hr_pack() {
  // The verified flag of the pack is set by hand and not worked out from the parts: it is false
  // here although many rows inside are true. Hours are in thousandths, so 52000 is 52 hours a week
  // and 60000 is 60.
  return HrPack{
      .verified = false,
      .leave_types = ke_leave_types(),
      .holidays = ke_holidays(),
      .rest_day_every = 7,
      .max_weekly_hours_milli = 52000,
      .max_night_weekly_hours_milli = 60000,
      .overtime_bps = {.weekday = 15000,
                       .rest_day = 20000,
                       .holiday = 20000,
                       .rest_day_verified = false},
      .notice = {.daily_days = 0,
                 .shorter_than_month_one_period = true,
                 .monthly_days = 28,
                 .longer_contract_prevails = true,
                 .waiver_pays_unserved = true,
                 .recovery_needs_consent_or_clause = true,
                 .recovery_counts_toward_cap = true,
                 .redundancy_months = 1,
                 .non_union_months_verified = false},
      .probation = {.max_months = 6,
                    .extension_months = 6,
                    .notice_days = 7,
                    .written_only = true,
                    .extension_needs_agreement = true,
                    .hearing_recommended = true,
                    .hearing_verified = false},
      .severance = {.days_per_completed_year = 15,
                    .basis = "basic",
                    .redundancy_only = true,
                    .basis_verified = false},
      .service_pay_exempt_if_nssf = true,
      .leave_pay_basis = {.basis = "basic_times_12_over_working_days_per_year",
                          .statutory_day_divisor = 30,
                          .deduction_basis = "working_days_in_month",
                          .verified = false},
      .dues_component_flags = ke_dues_component_flags(),
      .casual = {.one_month_equivalent = "calendar_month",
                 .working_days = 26,
                 .full_terms_after_months = 2,
                 .warn_days = 21,
                 .artificial_break_max_days = 2,
                 .counts_rest_days = true,
                 .counts_public_holidays = true,
                 .work_expected_months = 3,
                 .verified = false},
      .deduction_caps = {.total_bps = 6667,
                         .total_numerator = 2,
                         .total_denominator = 3,
                         .loan_bps = 5000,
                         .absence_days_per_day_milli = 1000},
      .hire_checks = {.minimum_age = 13,
                      .light_work_until_age = 16,
                      .hazardous_work_minimum_age = 18,
                      .permit_for_non_citizens = true,
                      .permit_reminder_days = {90, 60, 30}},
      .retirement_age = 60,
      .headcount_triggers = ke_headcount_triggers(),
      .retention_years_after_exit = 5,
      .exit_notices = ke_exit_notices(),
      .defaults = ke_hr_defaults(),
  };
}

// Reads the pack without changing it and writes it as one object. The keys are the contract with
// whoever reads the JSON, so renaming a C++ field is harmless as long as its key stays. A new
// HrPack field does not appear until a line is added here. No value is checked on the way out.
core::Json serialize_hr_pack(const HrPack& pack) {
  core::Json out = core::Json::object();
  out["verified"] = pack.verified;
  // Lists go through json_rows with the writer for their row type, while single rules call their
  // writer directly. The Kenyan pack's nine leave types become an array of nine objects in the
  // same order.
  out["leaveTypes"] = json_rows(pack.leave_types, leave_type_json);
  out["holidays"] = holidays_json(pack.holidays);
  out["restDayEvery"] = pack.rest_day_every;
  out["maxWeeklyHoursMilli"] = pack.max_weekly_hours_milli;
  out["maxNightWeeklyHoursMilli"] = pack.max_night_weekly_hours_milli;
  out["overtimeBps"] = overtime_json(pack.overtime_bps);
  out["notice"] = notice_json(pack.notice);
  out["probation"] = probation_json(pack.probation);
  out["severance"] = severance_json(pack.severance);
  // The same exemption also appears as "nssf" in the service_pay_exempt_schemes default, so a
  // change to one of them should be matched in the other.
  out["servicePayExemptIfNssf"] = pack.service_pay_exempt_if_nssf;
  out["leavePayBasis"] = leave_pay_basis_json(pack.leave_pay_basis);
  out["duesComponentFlags"] = json_rows(pack.dues_component_flags, component_flags_json);
  out["casual"] = casual_json(pack.casual);
  out["deductionCaps"] = deduction_caps_json(pack.deduction_caps);
  out["hireChecks"] = hire_checks_json(pack.hire_checks);
  out["retirementAge"] = pack.retirement_age;
  out["headcountTriggers"] = json_rows(pack.headcount_triggers, headcount_trigger_json);
  out["retentionYearsAfterExit"] = pack.retention_years_after_exit;
  out["exitNotices"] = json_rows(pack.exit_notices, exit_notice_json);
  // The defaults go out as an array of rows and not as one object with a member per key, which
  // keeps the source and the verified flag beside each value.
  out["defaults"] = json_rows(pack.defaults, hr_default_json);
  return out;
}

}  // namespace tavoro::pack_ke
