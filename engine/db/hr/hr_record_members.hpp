// How the assistant may be handed each member of an employee, declared
// beside the records' own shapes (db/base/record_members.hpp says how).
#pragma once

#include <span>

#include "db/base/record_members.hpp"

namespace tavoro::db {

std::span<const RecordMembers> hr_record_members();

}  // namespace tavoro::db
