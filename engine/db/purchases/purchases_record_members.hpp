// How the assistant may be handed each member of a bill, a supplier payment, a
// purchase order, a goods receipt and a withholding certificate, declared
// beside the records' own shapes (db/base/record_members.hpp says how).
#pragma once

#include <span>

#include "db/base/record_members.hpp"

namespace tavoro::db {

std::span<const RecordMembers> purchases_record_members();

// The members of a purchase order, as a record that carries one (a staff
// request fulfilled by an order) nests it.
std::span<const RecordMember> purchase_order_members();

}  // namespace tavoro::db
