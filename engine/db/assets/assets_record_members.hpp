// How the assistant may be handed each member of an asset class, an asset and
// a depreciation run, declared beside their shapes (db/base/record_members.hpp
// says how).
#pragma once

#include <span>

#include "db/base/record_members.hpp"

namespace tavoro::db {

std::span<const RecordMembers> assets_record_members();

}  // namespace tavoro::db
