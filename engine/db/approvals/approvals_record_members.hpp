// How the assistant may be handed each member of an approval policy, declared
// beside the policy's own shape (db/base/record_members.hpp says how).
#pragma once

#include <span>

#include "db/base/record_members.hpp"

namespace tavoro::db {

std::span<const RecordMembers> approvals_record_members();

}  // namespace tavoro::db
