// How the assistant may be handed each member of a contact, an invoice, a
// credit note, a payment against an invoice and a quote, declared beside the
// records' own shapes (db/base/record_members.hpp says how).
#pragma once

#include <span>

#include "db/base/record_members.hpp"

namespace tavoro::db {

std::span<const RecordMembers> sales_record_members();

}  // namespace tavoro::db
