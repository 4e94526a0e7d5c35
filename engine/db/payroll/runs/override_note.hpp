// The note an overridable HR warning asks for before a run is submitted or
// recorded: both steps ask alike, so they share one check.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/payroll/result/run_totals.hpp"

namespace tavoro::db {

// Refuses with the warnings' own words when one is overridable and the note says
// nothing; a note is at most 1,000 bytes.
core::Status require_override_note(const std::vector<PayrollWarning>& warnings,
                                   const std::optional<std::string>& note);

}  // namespace tavoro::db
