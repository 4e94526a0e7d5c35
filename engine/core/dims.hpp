// The dimension tags a ledger line may carry: branch, department and project,
// each optional.
#pragma once

#include <optional>
#include <string>

namespace tavoro::core {

struct Dims {
  std::optional<std::string> branch, department, project;
  bool operator==(const Dims&) const = default;
};

}  // namespace tavoro::core
