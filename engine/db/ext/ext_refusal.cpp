/*
 * Turns the extension layer's refusal codes into engine errors, finding each code's name by its
 * position in one table.
 */
#include "db/ext/ext.hpp"

namespace tavoro::db {
namespace {

// Indexed by the enum's value, so the order must match ExtRefusalCode: TransitionRefused is 4 and
// gives "TRANSITION_REFUSED". A new code needs its name at the same position.
constexpr std::string_view kRefusalNames[] = {
    "PACKAGE_UNSIGNED",   "PACKAGE_INVALID", "PACKAGE_EXPIRED",      "EXT_CAP_REACHED",
    "TRANSITION_REFUSED", "BUDGET_EXCEEDED", "ACTIVATOR_REVOKED",    "BINDING_CHANGED",
    "MEMBERSHIP_STALE",   "CATALOGUE_BREAK", "ENGINE_TOO_OLD",       "UNDO_PAST_PIVOT",
    "UNDO_BLOCKED",       "RUN_PAUSED",      "CONDITION_UNREADABLE", "INJECTED_ERROR",
};

}  // namespace

std::string_view ext_refusal_code(ExtRefusalCode code) {
  return kRefusalNames[static_cast<std::size_t>(code)];
}

core::EngineError ext_refusal(ExtRefusalCode code, std::string_view message) {
  return {std::string(ext_refusal_code(code)), std::string(message)};
}

core::EngineError ext_refusal(std::string_view package_invalid_message) {
  return ext_refusal(ExtRefusalCode::PackageInvalid, package_invalid_message);
}

}  // namespace tavoro::db
