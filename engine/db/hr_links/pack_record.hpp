// The HR country pack as the book keeps and checks it: the empty pack of a
// company whose pack has no HR rules, and the strict reader of the pack's JSON
// form (pack_ke::serialize_hr_pack writes it). The member names and list
// positions of that form are what the owner's overrides point at, so the reader
// holds every level to exactly the written members.
#pragma once

#include "core/error.hpp"
#include "core/json.hpp"
#include "pack-ke/hr_pack.hpp"

namespace tavoro::db {

// Every number 0, text empty, list empty and flag false, at every level.
pack_ke::HrPack empty_hr_pack();

// Every member present (only a leave type's expiryMonths may be absent, as
// null), none unknown, each of its type and integer width; anything else is
// INVALID_INPUT kCheckFields.
core::Result<pack_ke::HrPack> read_hr_pack(const core::Json& value);

}  // namespace tavoro::db
