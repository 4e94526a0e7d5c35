// What the books ask of the fixed-asset register, which sits above them: the
// journal entries it posted, for the assets metric.
#pragma once

#include <string_view>

namespace tavoro::db {

// A statement of one column selecting the id of every journal entry the
// register posted (acquisitions, depreciation, disposals, transfers and the
// reversals of them): those with the source reference "assets". A bill's entry
// that acquired an asset is the bill's, not the register's.
std::string_view asset_entries_sql();

}  // namespace tavoro::db
