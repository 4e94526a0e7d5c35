// How the assistant may be handed each member of the reads the assistant's
// own domain builds (the customers' receivables summed from the ledger),
// declared beside their shapes (db/base/record_members.hpp says how).
#pragma once

#include <span>

#include "db/base/record_members.hpp"

namespace tavoro::db {

std::span<const RecordMembers> ai_record_members();

}  // namespace tavoro::db
