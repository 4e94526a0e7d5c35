// The written form of the list query and the requested period, for a read
// that passes them on as JSON (the report reads): keys in declaration order,
// the id lists and flags always written, every other absent field left out.
#pragma once

#include "core/json.hpp"
#include "db/ai/read_period.hpp"
#include "db/ai/read_queries.hpp"

namespace tavoro::db {

core::Json write_list_query(const ListQuery& query);

// {preset, from, to}, each only when set.
core::Json write_read_period(const ReadPeriod& period);

}  // namespace tavoro::db
