// The room an HR date must leave before the calendar ends. HR works dates out
// from the ones people enter: the day after a leaver's last day and the P9
// season of 1 March the year after, the next leave year a year on, probation a
// year at most from the start, a certificate's expiry months after a course, an
// inspection's next round. A date in the calendar's last year would be
// accepted and then break those later steps (an exit that can never be
// approved), so every HR write refuses it at entry instead, whatever the date
// is of: this is the one rule of which calendar days an HR write may take.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace tavoro::db {

// The last day an HR write may start or record something on.
inline constexpr std::string_view kLastHrDate = "9998-12-31";

// A date (already read as one) after kLastHrDate: INVALID_INPUT `lead` + " on
// or before 9998-12-31", the write naming the field in its own words where it
// takes more than one date ("Choose an expiry date", "Expiry must be"). Only
// writes call it: stored dates and the reads' "no end" of 9999-12-31 stay as
// they are.
core::Status check_hr_date_room(std::string_view date, std::string_view lead = "Choose a date");
// The same for a date the write may leave out: absent, it passes.
core::Status check_optional_hr_date_room(const std::optional<std::string>& date,
                                         std::string_view lead = "Choose a date");

}  // namespace tavoro::db
