// How the assistant may be handed each member of an approval policy, declared
// beside the policy's own shape (db/base/record_members.hpp says how).
#pragma once

#include <span>

#include "db/base/record_members.hpp"

namespace tavoro::db {

std::span<const RecordMembers> approvals_record_members();

// The members of a document's approval state, as a record that carries its
// state (a staff request) nests it.
std::span<const RecordMember> approval_state_members();

}  // namespace tavoro::db
