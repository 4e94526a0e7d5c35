// How the assistant may be handed each member of a supplier's evidence from KRA and a fiscal
// document sent to it, declared beside the records' own shapes (db/base/record_members.hpp says
// how).
#pragma once

#include <span>

#include "db/base/record_members.hpp"

namespace tavoro::db {

std::span<const RecordMembers> tax_record_members();

}  // namespace tavoro::db
