// Every record kind whose members its domain declares, gathered from the
// domains for the assistant's projection, which may not depend on them.
#pragma once

#include <span>

#include "db/base/record_members.hpp"

namespace tavoro::db {

std::span<const RecordMembers> declared_record_members();

}  // namespace tavoro::db
