/*
 * Copies the given texts into an HrWarning that owns them, so the caller's views may end after the
 * call, and writes such a warning out as JSON.
 */
#include "db/hr/employees/hr_warning.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {

HrWarning overridable_warning(std::string_view code, std::string_view text,
                              std::optional<std::string_view> law) {
  // An empty text given as law still counts as a law; only nullopt leaves it absent.
  return HrWarning{.code = std::string(code),
                   .text = std::string(text),
                   .law = law ? std::optional<std::string>(std::string(*law)) : std::nullopt,
                   .overridable = true};
}

core::Json hr_warning_to_json(const HrWarning& warning) {
  core::Json out = core::Json::object();
  out["code"] = warning.code;
  out["text"] = warning.text;
  out["law"] = warning.law ? core::Json(*warning.law) : core::Json(nullptr);
  out["overridable"] = warning.overridable;
  return out;
}

}  // namespace tavoro::db
