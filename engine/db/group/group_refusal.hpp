// The refusal every check of the group set-up, its rates and its runs answers:
// INVALID_INPUT with the check's own words.
#pragma once

#include <expected>
#include <string>

#include "core/error.hpp"

namespace tavoro::db {

inline core::Status refuse_group(std::string message) {
  return std::unexpected(core::invalid_input(message));
}

}  // namespace tavoro::db
