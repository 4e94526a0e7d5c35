// The warning an HR check returns beside its result: a statutory rule the
// caller may go past with a note. Warnings are returned, never stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace tavoro::db {

struct HrWarning {
  std::string code{};
  std::string text{};
  std::optional<std::string> law{};
  bool overridable = true;

  bool operator==(const HrWarning&) const = default;
};

// An overridable warning with these texts.
HrWarning overridable_warning(std::string_view code, std::string_view text,
                              std::optional<std::string_view> law = std::nullopt);

// {code, text, law, overridable}, an absent law as null.
core::Json hr_warning_to_json(const HrWarning& warning);

}  // namespace tavoro::db
