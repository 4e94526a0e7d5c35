// Saving a leave type. A pack type keeps its pack key, its id "lt:" and the
// key, its legal floor and its health class whatever the caller sends, so a
// business can rename or retune a statutory type but not lower the law.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/leave_types/leave_type_row.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/attendance/attendance_pay.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrLeaveTypeSaved{"hr.leave_type.saved", kAuditOpen};

// Counted in bytes, not letters: 31 two-byte letters make 62 bytes and are refused.
constexpr std::size_t kMaxLeaveTypeNameBytes = 60;
// 366 whole units in thousandths, inclusive; it bounds the entitlement and also the length of each
// pay tier.
constexpr std::uint32_t kMaxEntitlementMilli = 366'000;
constexpr std::size_t kMaxPayTiers = 5;
// Basis points, so 10,000 is full pay and 5,000 is half.
constexpr std::uint32_t kFullPayBps = 10'000;
constexpr std::uint32_t kMaxEligibleMonths = 120;
constexpr std::uint32_t kMaxNoticeDays = 365;
constexpr std::uint32_t kMaxExpiryMonths = 120;

// Where a save writes, and what it writes over the caller's floor and health.
struct LeaveTypeTarget {
  std::string id{};
  // Empty for a company type.
  std::optional<std::string> pack_key{};
  std::uint32_t statutory_min_milli = 0;
  bool health_class = false;
  // Where the floor comes from, passed on to the warning; only pack_target sets it.
  std::optional<std::string> law{};
};

// The words must match exactly, case included: "Working_days" is refused.
core::Status check_words(const LeaveTypeInput& input) {
  const bool unit =
      input.unit == "working_days" || input.unit == "calendar_days" || input.unit == "months";
  const bool accrual =
      input.accrual == "monthly" || input.accrual == "upfront" || input.accrual == "none";
  if (unit && accrual) return {};
  return std::unexpected(core::invalid_input("Choose a unit and how the leave builds up"));
}

// All limits are inclusive, and an absent expiry counts as 0. The carry-over maximum is not
// limited here.
core::Status check_numbers(const LeaveTypeInput& input) {
  const bool tiers_fit =
      input.pay_tiers.size() <= kMaxPayTiers &&
      std::ranges::all_of(input.pay_tiers, [](const LeavePayTier& tier) {
        // Each tier is bounded by itself, not the sum: five tiers of 366,000 pass.
        return tier.pay_bps <= kFullPayBps && tier.days_milli <= kMaxEntitlementMilli;
      });
  if (input.entitlement_milli <= kMaxEntitlementMilli && tiers_fit &&
      input.eligible_after_months <= kMaxEligibleMonths &&
      input.min_notice_days <= kMaxNoticeDays &&
      input.expiry_months.value_or(0) <= kMaxExpiryMonths) {
    return {};
  }
  return std::unexpected(
      core::invalid_input("Check the entitlement, pay tiers, notice and expiry"));
}

// A company type has no law behind it, so the floor and health class are taken as sent.
core::Result<LeaveTypeTarget> company_target(BooksContext& books, const LeaveTypeInput& input) {
  LeaveTypeTarget target{.statutory_min_milli = input.statutory_min_milli,
                         .health_class = input.health_class};
  if (!input.id) {
    target.id = TAVORO_TRY(new_id(books));
    return target;
  }
  // An id that is not stored fails here, so a caller cannot pick the id of a new type.
  const LeaveTypeInput stored = TAVORO_TRY(load_leave_type(books, *input.id));
  // Without this check, leaving out the pack key would let a save replace the pack's floor and
  // health class.
  if (stored.pack_key) {
    return std::unexpected(core::invalid_input("Keep the country pack key on a pack leave type"));
  }
  target.id = *input.id;
  return target;
}

// The id in the input is ignored; the row is found through the pack key alone.
core::Result<LeaveTypeTarget> pack_target(BooksContext& books, const LeaveTypeInput& input) {
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  const auto seed =
      std::ranges::find(pack.leave_types, *input.pack_key, &pack_ke::LeaveTypeSeed::pack_key);
  if (seed == pack.leave_types.end()) {
    return std::unexpected(core::invalid_input("This country pack has no such leave type"));
  }
  // The pack's values are a minimum. With a pack floor of 14,000, a sent 0 becomes 14,000 while a
  // sent 16,000 stays; the health class can be switched on but not off.
  return LeaveTypeTarget{
      .id = pack_leave_type_id(seed->pack_key),
      .pack_key = seed->pack_key,
      .statutory_min_milli = std::max(input.statutory_min_milli, seed->statutory_min_milli),
      .health_class = input.health_class || seed->health_class,
      .law = seed->source};
}

// An entitlement equal to the floor gives no warning, and neither does an archived type, which may
// stay below it.
std::vector<HrWarning> save_warnings(const LeaveTypeInput& input, const LeaveTypeTarget& target) {
  std::vector<HrWarning> warnings;
  if (!input.archived && input.entitlement_milli < target.statutory_min_milli) {
    warnings.push_back(overridable_warning("leave_type_below_statutory",
                                           input.name + " is below the statutory minimum of " +
                                               format_milli(target.statutory_min_milli) + " days.",
                                           target.law));
  }
  return warnings;
}

core::Json audit_warnings(const std::vector<HrWarning>& warnings) {
  core::Json out = core::Json::array();
  for (const HrWarning& warning : warnings) out.push_back(hr_warning_to_json(warning));
  return out;
}

core::Result<LeaveTypeInput> write_leave_type(BooksContext& books, const LeaveTypeInput& input,
                                              const LeaveTypeTarget& target,
                                              const std::vector<HrWarning>& warnings) {
  // Start from everything the caller sent, then overwrite the fields that the target decides.
  LeaveTypeInput row = input;
  row.id = target.id;
  row.pack_key = target.pack_key;
  row.name = std::string(trim_white_space(input.name));
  row.statutory_min_milli = target.statutory_min_milli;
  row.health_class = target.health_class;
  // Colleagues never see that someone's leave is a health matter.
  row.show_type_to_team = input.show_type_to_team && !target.health_class;
  // Update also serves a new type: with no row of that id, the statement simply inserts.
  TAVORO_TRY(put_leave_type_row(books, row, LeaveTypeRowConflict::Update));
  // The row has no column for the override note or the warnings, so this event is their only
  // record.
  TAVORO_TRY(write_audit_log(
      books, kAuditHrLeaveTypeSaved,
      core::Json{
          {"id", target.id},
          {"name", input.name},
          {"entitlementMilli", input.entitlement_milli},
          {"warnings", audit_warnings(warnings)},
          {"note", input.override_note ? core::Json(*input.override_note) : core::Json(nullptr)}}));
  // Read back from the table, so the caller gets the trimmed name and the enforced values.
  return load_leave_type(books, target.id);
}

// The order decides which message a caller sees when several things are wrong: permission, name,
// words, numbers, target, then the note. Nothing is written until all have passed.
core::Result<LeaveTypeInput> save_in_write(BooksContext& books, const LeaveTypeInput& input) {
  TAVORO_TRY(require_hr_permission(books, "hr.edit"));
  TAVORO_TRY(check_required_text(input.name, kMaxLeaveTypeNameBytes,
                                 "Name the leave type (up to 60 characters)"));
  TAVORO_TRY(check_words(input));
  TAVORO_TRY(check_numbers(input));
  // The presence of a pack key alone chooses the path.
  const LeaveTypeTarget target =
      TAVORO_TRY(input.pack_key ? pack_target(books, input) : company_target(books, input));
  // Measured against the target's floor, so sending a floor of 0 for a pack type does not silence
  // the warning.
  const std::vector<HrWarning> warnings = save_warnings(input, target);
  TAVORO_TRY(require_override_note(warnings, input.override_note));
  return write_leave_type(books, input, target, warnings);
}

}  // namespace

// Seeding and saving both build the id here, so "ke.sick" leads both to the row "lt:ke.sick".
std::string pack_leave_type_id(std::string_view pack_key) {
  return "lt:" + std::string(pack_key);
}

// The row and its audit event share one transaction. The callback returns only a status, so the
// stored type leaves through the captured variable.
core::Result<LeaveTypeInput> save_leave_type(BooksContext& books, const LeaveTypeInput& input) {
  LeaveTypeInput saved;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    saved = TAVORO_TRY(save_in_write(inner, input));
    return {};
  }));
  return saved;
}

}  // namespace tavoro::db
