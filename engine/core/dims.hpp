// The dimensions a journal line or record can carry: branch, department and
// project, each optional.
#pragma once

#include <optional>
#include <string>

namespace tavoro::core {

struct Dims {
  std::optional<std::string> branch;
  std::optional<std::string> department;
  std::optional<std::string> project;

  bool operator==(const Dims&) const = default;
};

}  // namespace tavoro::core
