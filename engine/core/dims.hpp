// The dimensions record a journal line or record may carry (branch, department,
// project), and its JSON form.
#pragma once

#include <optional>
#include <string>

#include "core/json.hpp"

namespace tavoro::core {

struct Dims {
  std::optional<std::string> branch;
  std::optional<std::string> department;
  std::optional<std::string> project;

  bool operator==(const Dims&) const = default;
};

// {"branch", "department", "project"} in that order, absent values left out; no
// values gives the empty object.
Json serialize_dims(const Dims& dims);

}  // namespace tavoro::core
