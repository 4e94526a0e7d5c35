/*
 * Keeps a book's HR settings as one JSON document in row 1 of hr_settings and converts between
 * that document and HrSettings. A save reads its argument into a record first, then checks and
 * writes it inside one transaction; a load reads the row back, or builds defaults when there is no
 * row. The record_fields lists drive the reading while hr_settings_json writes by hand, so a key
 * added to one must be added to the other at the same place. The policy lookup is the one piece of
 * shared state: it is installed from outside and consulted during the checks.
 */
#include "db/hr_links/settings.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/company_pack.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/hr_links/leave_settings.hpp"
#include "pack-ke/hr_pack.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrSettingsSaved{"hr.settings.saved", kAuditOpen};
const AuditAction kAuditHrDefaultsSeeded{"hr.defaults.seeded", kAuditOpen};

using core::as_bool;
using core::as_text;
using core::member;
constexpr auto as_u32 = &core::as_int<std::uint32_t>;

constexpr std::string_view kSettingsRow = "SELECT data_json FROM hr_settings WHERE id=1";
constexpr std::size_t kMaxOverrides = 100;
constexpr std::size_t kMaxFieldBytes = 128;

// Takes the value as it stands, because an override may hold a number, a flag or null; whether it
// suits the pack is left to check_pack_overrides.
core::Result<core::Json> as_any(const core::Json& value) {
  return value;
}

// Lets as_list send each element through read_override, so its shape check also applies inside a
// whole settings record.
core::Result<Override> as_override(const core::Json& value) {
  return read_override(value);
}

// Why the stored settings do not read: an override that is not one is named,
// as the pack's readers name it; anything else is damaged storage.
core::EngineError stored_settings_refusal(const core::Json& stored) {
  // A stored value that is not an object yields end(), so the search below is skipped and the
  // general storage error is returned.
  const auto listed = stored.is_object() ? stored.find("packOverrides") : stored.end();
  if (listed != stored.end() && listed->is_array()) {
    for (std::size_t position = 0; position < listed->size(); ++position) {
      // Reads the list again one element at a time to find the first that fails. A bad override is
      // reported even when another key is damaged too.
      if (!read_override((*listed)[position])) {
        return unreadable_override_refusal((*listed)[position], position);
      }
    }
  }
  return core::storage_error();
}

core::Status refuse(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

bool rest_days_usable(const std::vector<std::uint8_t>& days) {
  // At most six entries means at least one weekday stays a working day. Entries are counted, not
  // distinct days, so {6, 6} passes.
  return !days.empty() && days.size() <= 6 &&
         std::ranges::all_of(days, [](std::uint8_t day) { return day >= 1 && day <= 7; });
}

bool leave_year_usable(std::string_view year) {
  if (year == "calendar") return true;
  // The length is tested first, so the digits used below are at fixed places. 2024 is a leap year,
  // so 02-29 parses as a date and is left to the day limit: 2 * 10 + 9 = 29.
  if (year.size() != 5 || !core::parse_iso_date("2024-" + std::string(year))) return false;
  return (year[3] - '0') * 10 + (year[4] - '0') <= static_cast<int>(kLastLeaveYearStartDay);
}

bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::ranges::find(words, word) != words.end();
}

core::Status check_overrides(const std::vector<Override>& overrides) {
  // The count comes first, so an overlong list is refused before any of its texts is looked at.
  if (overrides.size() > kMaxOverrides) return refuse("Too many overrides");
  for (const Override& item : overrides) {
    TAVORO_TRY(check_required_text(item.field, kMaxFieldBytes, "Name the default you override"));
    TAVORO_TRY(check_required_text(item.note, kMaxOverrideNoteBytes,
                                   "Add a note for each overridden default"));
  }
  return {};
}

// Starts null and is handed out by reference, so install_policy_kind_lookup writes the same
// pointer the privacy notice check reads.
PolicyKindLookup& policy_kind_lookup() {
  static PolicyKindLookup lookup = nullptr;
  return lookup;
}

core::Status check_privacy_notice_policy(BooksContext& books,
                                         const std::optional<std::string>& policy_id) {
  if (!policy_id) return {};
  std::optional<std::string> kind;
  // With no lookup installed, kind stays empty and the id is refused as not found, just like an id
  // the lookup does not know.
  if (const PolicyKindLookup lookup = policy_kind_lookup()) {
    kind = TAVORO_TRY(lookup(books, *policy_id));
  }
  if (!kind) return std::unexpected(core::not_found("Policy not found"));
  if (*kind != "privacy_notice") return refuse("Choose a privacy notice policy");
  return {};
}

}  // namespace

constexpr auto record_fields(core::RecordTag<Override>) {
  using R = Override;
  // The value is optional here only because the record walk treats null as absent; read_override
  // does the presence check. The field must stay first, since unreadable_override_refusal takes
  // element 0 of the array form as the name.
  return core::list_fields(member<&R::field, as_text>("field"),
                           member<&R::value, as_any>("value", core::Presence::Optional),
                           member<&R::note, as_text>("note"));
}

constexpr auto record_fields(core::RecordTag<HrSettings>) {
  using R = HrSettings;
  // The order matters as well as the names: a record may arrive as a bare array of values, which
  // is matched by position and must follow hr_settings_json.
  return core::list_fields(
      member<&R::work_pattern, core::as_list<core::as_int<std::uint8_t>>>("workPattern"),
      member<&R::weekly_hours_milli, as_u32>("weeklyHoursMilli"),
      member<&R::leave_year, as_text>("leaveYear"),
      member<&R::day_rate_divisor, as_u32>("dayRateDivisor"),
      member<&R::deduction_day_basis, as_text>("deductionDayBasis"),
      member<&R::leave_pay_basis, as_text>("leavePayBasis"),
      member<&R::severance_basis, as_text>("severanceBasis"),
      member<&R::accrual_pause_after_days, as_u32>("accrualPauseAfterDays"),
      member<&R::retirement_age, as_u32>("retirementAge"),
      member<&R::approval_escalation_days, as_u32>("approvalEscalationDays"),
      member<&R::anniversaries_on_home, as_bool>("anniversariesOnHome"),
      member<&R::retention_years, as_u32>("retentionYears"),
      member<&R::privacy_notice_policy_id, as_text>("privacyNoticePolicyId"),
      member<&R::pack_overrides, core::as_list<as_override>>("packOverrides"));
}

core::Result<Override> read_override(const core::Json& value) {
  // A null value reads as absent in the record walk; the member must still be
  // there, and the array form must hold all three values.
  constexpr std::size_t kOverrideMembers = 3;
  // {"field": "a", "value": null, "note": "n"} passes, the same object without "value" does not,
  // and neither does an array of two. Names and types are left to read_record.
  const bool whole = value.is_object() ? value.contains("value")
                                       : value.is_array() && value.size() == kOverrideMembers;
  if (!whole) return std::unexpected(core::fields_error());
  return core::read_record<Override>(value);
}

core::EngineError pack_override_refusal(std::string_view name, const core::EngineError& reason,
                                        bool stored) {
  // Fits the reason into the middle of a sentence: a closing full stop is dropped and the first
  // letter lowered, so "Unknown country default." ends up as "can't be used: unknown country
  // default." An empty reason is left alone.
  std::string why = reason.message;
  if (why.ends_with('.')) why.pop_back();
  if (!why.empty()) why[0] = ascii_lower(why.substr(0, 1))[0];
  std::string message =
      "The country default override " + std::string(name) + " can't be used: " + why + ".";
  if (stored) {
    message +=
        " Change or remove it in People settings, under Departures from the pack's defaults.";
  }
  return core::invalid_input(message);
}

core::EngineError unreadable_override_refusal(const core::Json& element, std::size_t position) {
  const core::Json* field = nullptr;
  if (element.is_object() && element.contains("field")) field = &element["field"];
  if (element.is_array() && !element.empty()) field = &element[0];
  // The quotes are added here because pack_override_refusal inserts the name as given. Positions
  // count from 0 and the message from 1, so an element at position 2 whose field is not text is
  // called "number 3".
  const std::string name = field != nullptr && field->is_string()
                               ? "\"" + field->get<std::string>() + "\""
                               : "number " + std::to_string(position + 1);
  return pack_override_refusal(name, core::invalid_input("Check the country default override"),
                               true);
}

core::Json override_json(const Override& item) {
  core::Json out = core::Json::object();
  out["field"] = item.field;
  out["value"] = item.value;
  out["note"] = item.note;
  return out;
}

core::Json hr_settings_json(const HrSettings& settings) {
  core::Json overrides = core::Json::array();
  for (const Override& item : settings.pack_overrides) overrides.push_back(override_json(item));
  core::Json out = core::Json::object();
  out["workPattern"] = settings.work_pattern;
  out["weeklyHoursMilli"] = settings.weekly_hours_milli;
  out["leaveYear"] = settings.leave_year;
  out["dayRateDivisor"] = settings.day_rate_divisor;
  out["deductionDayBasis"] = settings.deduction_day_basis;
  out["leavePayBasis"] = settings.leave_pay_basis;
  out["severanceBasis"] = settings.severance_basis;
  out["accrualPauseAfterDays"] = settings.accrual_pause_after_days;
  out["retirementAge"] = settings.retirement_age;
  out["approvalEscalationDays"] = settings.approval_escalation_days;
  out["anniversariesOnHome"] = settings.anniversaries_on_home;
  out["retentionYears"] = settings.retention_years;
  // Written as null rather than left out, so the document has the same keys and positions whether
  // or not a policy is chosen.
  out["privacyNoticePolicyId"] = settings.privacy_notice_policy_id
                                     ? core::Json(*settings.privacy_notice_policy_id)
                                     : core::Json(nullptr);
  out["packOverrides"] = std::move(overrides);
  return out;
}

core::Result<HrSettings> read_hr_settings(const core::Json& value) {
  return core::read_record<HrSettings>(value);
}

HrSettings default_hr_settings(BooksContext& books) {
  HrSettings settings;
  const core::Result<std::optional<std::string>> pack = company_pack_id(books);
  // A failed pack lookup and any other pack both fall through to the initial values in HrSettings.
  if (pack && *pack == "ke") {
    const pack_ke::HrPack kenya = pack_ke::ke_hr_pack();
    settings.retirement_age = kenya.retirement_age;
    settings.retention_years = kenya.retention_years_after_exit;
  }
  return settings;
}

core::Result<HrSettings> load_hr_settings(BooksContext& books) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(books.connection, kSettingsRow, {}));
  // The defaults are worked out on each load and not stored, so they follow the company's pack
  // until a record is saved or seeded.
  if (!row) return default_hr_settings(books);
  const std::string_view text = TAVORO_TRY(row_str(*row, "data_json"));
  const core::Json stored = core::parse_json(text);
  core::Result<HrSettings> settings = read_hr_settings(stored);
  // The reader's own error speaks of bad input, but here the input is the book's storage, so it is
  // replaced.
  if (!settings) return std::unexpected(stored_settings_refusal(stored));
  return settings;
}

void install_policy_kind_lookup(PolicyKindLookup lookup) {
  policy_kind_lookup() = lookup;
}

// The plain range checks come first and those that need the book last; the order decides which
// message a record with several faults gets.
core::Status check_hr_settings(BooksContext& books, const HrSettings& settings) {
  if (!rest_days_usable(settings.work_pattern)) {
    return refuse(
        "Rest days are weekday numbers from 1 (Monday) to 7 (Sunday), with at least one working "
        "day");
  }
  // Hours are held in thousandths, so 45'000 is 45 hours and 1'000 is the least accepted. The
  // message spells out the limits, so it must change along with the constant.
  if (settings.weekly_hours_milli < 1'000 ||
      settings.weekly_hours_milli > kMaxLeaveWeeklyHoursMilli) {
    return refuse("Weekly hours must be from 1 to 100");
  }
  if (!leave_year_usable(settings.leave_year)) {
    return refuse("Choose a calendar leave year or a common date as MM-DD");
  }
  if (settings.day_rate_divisor < 1 || settings.day_rate_divisor > 31) {
    return refuse("The day-rate divisor must be from 1 to 31");
  }
  // Words are compared exactly, capitals included. "divisor" is a choice for the first two fields
  // but not for severance.
  if (!one_of(settings.deduction_day_basis,
              {"working_days_in_month", "calendar_days_in_month", "divisor"}) ||
      !one_of(settings.leave_pay_basis, {"working_days_per_year", "divisor"}) ||
      !one_of(settings.severance_basis, {"basic", "basic_plus_housing", "gross"})) {
    return refuse("Choose one of the listed day-rate bases");
  }
  if (settings.retirement_age < 40 || settings.retirement_age > 80) {
    return refuse("Retirement age must be from 40 to 80");
  }
  if (settings.retention_years < 3 || settings.retention_years > 50) {
    return refuse("Keep records at least 3 years after exit, the claims window (s.90)");
  }
  // Both are unsigned and may be 0, so only the upper ends are tested: 366 and 90 still pass.
  if (settings.accrual_pause_after_days > 366 || settings.approval_escalation_days > 90) {
    return refuse("Check the days before leave stops building up and before approvals move on");
  }
  // Runs before the pack check, which therefore gets at most 100 overrides, each with a field and
  // a note.
  TAVORO_TRY(check_overrides(settings.pack_overrides));
  TAVORO_TRY(check_pack_overrides(books, settings.pack_overrides));
  return check_privacy_notice_policy(books, settings.privacy_notice_policy_id);
}

// Does no checking of its own, so the caller must have passed the record through
// check_hr_settings. The document is built once and used for both the row and the audit entry,
// which keeps the two the same.
core::Result<HrSettings> write_hr_settings_save(BooksContext& books, const HrSettings& settings) {
  const core::Json document = hr_settings_json(settings);
  std::string text = TAVORO_TRY(compact_json_text(document));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO hr_settings(id,data_json) VALUES(1,?) "
                         "ON CONFLICT(id) DO UPDATE SET data_json=excluded.data_json",
                         {SqlValue(std::move(text))}));
  core::Json detail = core::Json::object();
  detail["settings"] = document;
  TAVORO_TRY(write_audit_log(books, kAuditHrSettingsSaved, detail));
  return settings;
}

core::Result<HrSettings> write_hr_defaults_seed(BooksContext& books) {
  // Asks only whether the row exists. A damaged record therefore counts as present and is not
  // overwritten; the load at the end reports it.
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, "SELECT 1 FROM hr_settings WHERE id=1", {}));
  if (!row) {
    std::string text = TAVORO_TRY(compact_json_text(hr_settings_json(default_hr_settings(books))));
    TAVORO_TRY(sql_execute(books.connection, "INSERT INTO hr_settings(id,data_json) VALUES(1,?)",
                           {SqlValue(std::move(text))}));
  }
  // Recorded on each successful pass, including one that found a record and inserted nothing.
  TAVORO_TRY(write_audit_log(books, kAuditHrDefaultsSeeded, core::Json::object()));
  return load_hr_settings(books);
}

core::Result<HrSettings> save_hr_settings(BooksContext& books, const core::Json& argument) {
  // Read before the transaction opens, so a malformed argument is refused without starting a
  // write.
  const HrSettings settings = TAVORO_TRY(core::read_checked_record<HrSettings>(argument));
  // Declared outside because the callback can return only a status; it is filled in there and
  // returned once the transaction has succeeded.
  HrSettings saved;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    // Checked inside the write, so the pack and policy consulted belong to the same transaction as
    // the record stored.
    TAVORO_TRY(check_hr_settings(ctx, settings));
    saved = TAVORO_TRY(write_hr_settings_save(ctx, settings));
    return {};
  }));
  return saved;
}

}  // namespace tavoro::db
