// How the assistant may be handed each member of a stock item and a movement of stock, declared
// beside the records' own shapes (db/base/record_members.hpp says how).
#pragma once

#include <span>

#include "db/base/record_members.hpp"

namespace tavoro::db {

std::span<const RecordMembers> stock_record_members();

}  // namespace tavoro::db
