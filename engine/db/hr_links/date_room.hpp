// The room an HR date must leave before the calendar ends. HR works dates out
// from the ones people enter: the day after a leaver's last day and the P9
// season of 1 March the year after, the next leave year a year on, probation a
// year at most from the start. A date in the calendar's last year would be
// accepted and then break those later steps (an exit that can never be
// approved), so the writes refuse it at entry instead.
#pragma once

#include <string_view>

#include "core/error.hpp"

namespace tavoro::db {

// The last day an HR write may start or record something on.
inline constexpr std::string_view kLastHrDate = "9998-12-31";

// A date (already read as one) after kLastHrDate: INVALID_INPUT "Choose a date
// on or before 9998-12-31". Only writes call it: stored dates and the reads'
// "no end" of 9999-12-31 stay as they are.
core::Status check_hr_date_room(std::string_view date);

}  // namespace tavoro::db
