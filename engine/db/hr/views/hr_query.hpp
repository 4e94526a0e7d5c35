// The argument record of the HR list and report methods: every member optional,
// unknown members refused.
#pragma once

#include <optional>
#include <string>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

struct HrQuery {
  std::optional<std::string> employee_id;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  std::optional<std::string> as_at;
  std::optional<core::Dims> dims;  // only the dimensions present filter
  std::optional<std::string> status;
  std::optional<std::string> search;
};

// After the input check; JSON null reads as the empty query. A malformed
// argument is the fields error.
core::Result<HrQuery> parse_hr_query(const core::Json& argument);

}  // namespace tavoro::db
