// How the assistant may be handed each member of a bill, a supplier payment, a
// purchase order, a goods receipt and a withholding certificate, declared
// beside the records' own shapes (db/base/record_members.hpp says how).
#pragma once

#include <span>

#include "db/base/record_members.hpp"

namespace tavoro::db {

std::span<const RecordMembers> purchases_record_members();

}  // namespace tavoro::db
