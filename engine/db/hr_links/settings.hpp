// The business's HR settings: one record per book (the one-row hr_settings
// table), with its JSON form, the reader that falls back to the defaults while
// nothing is stored, the checks a record passes before it is saved, and the save
// and seeding steps. The record's packOverrides are the owner's documented
// departures from the country pack; effective_hr_pack applies them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// One departure from a default: `field` is a path into the pack's JSON form,
// member names and list positions joined by full stops (overtimeBps.weekday,
// leaveTypes.0.entitlementMilli); `note` says why the default does not fit.
struct Override {
  std::string field;
  core::Json value;
  std::string note;

  bool operator==(const Override&) const = default;
};

inline constexpr std::size_t kMaxOverrideNoteBytes = 1000;

// Exactly the three members, `value` any JSON value, null included; anything
// else is INVALID_INPUT kCheckFields.
core::Result<Override> read_override(const core::Json& value);
core::Json override_json(const Override& item);

// A refused override, called by `name` (its field in quotes, or its place in
// the list); one already stored also says where it is changed, since every HR
// and payroll reader stops at it until then. INVALID_INPUT.
core::EngineError pack_override_refusal(std::string_view name, const core::EngineError& reason,
                                        bool stored);

// The refusal of the stored element at `position` of the overrides that does
// not read as one: named by its field where one can be read, else "number N".
core::EngineError unreadable_override_refusal(const core::Json& element, std::size_t position);

struct HrSettings {
  // Rest days, 1 = Monday to 7 = Sunday.
  std::vector<std::uint8_t> work_pattern{6, 7};
  std::uint32_t weekly_hours_milli = 45'000;
  // "calendar" or MM-DD.
  std::string leave_year = "calendar";
  std::uint32_t day_rate_divisor = 30;
  std::string deduction_day_basis = "working_days_in_month";
  std::string leave_pay_basis = "working_days_per_year";
  std::string severance_basis = "basic";
  // 0: leave never stops building up.
  std::uint32_t accrual_pause_after_days = 0;
  std::uint32_t retirement_age = 60;
  std::uint32_t approval_escalation_days = 3;
  bool anniversaries_on_home = true;
  std::uint32_t retention_years = 5;
  std::optional<std::string> privacy_notice_policy_id;
  std::vector<Override> pack_overrides;

  bool operator==(const HrSettings&) const = default;
};

// The fourteen keys in their fixed order; an unset privacy notice is null.
core::Json hr_settings_json(const HrSettings& settings);
// Every key required but privacyNoticePolicyId, none unknown, numbers within 32
// bits and rest days within 0 to 255; anything else is INVALID_INPUT
// kCheckFields. Ranges are the save checks' business, not the reader's.
core::Result<HrSettings> read_hr_settings(const core::Json& value);

// The defaults, the retirement age and retention taken from the Kenyan pack for
// a company on it. Never fails: an unreadable company record counts as none.
HrSettings default_hr_settings(BooksContext& books);

// The stored record, or the defaults while none is stored. A stored document
// that does not read is STORAGE_ERROR.
core::Result<HrSettings> load_hr_settings(BooksContext& books);

// The kind of the HR policy with the id, none when no policy has it. HR's
// policies install it when HR's methods are gathered; before that no policy
// exists.
using PolicyKindLookup = core::Result<std::optional<std::string>> (*)(BooksContext& books,
                                                                      std::string_view policy_id);
void install_policy_kind_lookup(PolicyKindLookup lookup);

// What a record must pass before it is saved, first failure only, all
// INVALID_INPUT but the NOT_FOUND of a missing privacy policy. Each range is one
// the readers of the settings honour as given, so nothing saved is later read as
// something else.
core::Status check_hr_settings(BooksContext& books, const HrSettings& settings);

// Inside the caller's write: replaces the stored record with the checked one and
// records hr.settings.saved.
core::Result<HrSettings> write_hr_settings_save(BooksContext& books, const HrSettings& settings);

// Inside the caller's write: stores the defaults unless a record exists, records
// hr.defaults.seeded and returns the settings as now stored. seedHrDefaults runs
// it in HR's write beside the default checklists, which are HR's own.
core::Result<HrSettings> write_hr_defaults_seed(BooksContext& books);

// The body of saveHrSettings: the argument read as a whole record (an object, or
// its fourteen values in order) after the command input check, then checked and
// saved in one write.
core::Result<HrSettings> save_hr_settings(BooksContext& books, const core::Json& argument);

}  // namespace tavoro::db
