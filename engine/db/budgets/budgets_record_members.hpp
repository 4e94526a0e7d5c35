// How the assistant may be handed each member of a budget version, declared
// beside its shape (db/base/record_members.hpp says how).
#pragma once

#include <span>

#include "db/base/record_members.hpp"

namespace tavoro::db {

std::span<const RecordMembers> budgets_record_members();

}  // namespace tavoro::db
