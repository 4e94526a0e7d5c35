// How the assistant may be handed each member of an account of the chart, a posted entry, a
// branch, department or project and the company, declared beside the records' own shapes
// (db/base/record_members.hpp says how).
#pragma once

#include <span>

#include "db/base/record_members.hpp"

namespace tavoro::db {

std::span<const RecordMembers> books_record_members();

// A report's figure split by a branch, department or project: the dimension
// and the figure, as the balances' columns write them.
std::span<const RecordMember> dimension_column_members();

}  // namespace tavoro::db
