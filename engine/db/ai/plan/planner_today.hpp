// The date planners give a movement, a conversion or an undo when the person
// names none: today in the book's own time zone, read with the host clock.
#pragma once

#include <string>

#include "core/error.hpp"
#include "db/ai/plan/change_planner.hpp"

namespace tavoro::db {

// "YYYY-MM-DD" of the host clock in the zone of the assistant's book context
// (the book's business.timezone, else its pack's zone). Not a precondition:
// a plan made again the next day differs by its dates alone.
core::Result<std::string> plan_book_today(PlannerContext& context);

}  // namespace tavoro::db
