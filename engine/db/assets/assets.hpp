// The fixed-asset register as other parts of the engine see it: which journal
// entries it posted. Until the register lands it has posted none.
#pragma once

#include <string_view>

namespace tavoro::db {

// A statement of one column that selects the id of every journal entry the
// asset register posted (acquisitions, depreciation, disposals), for a reader
// to use as a subquery; empty while the register has posted none.
std::string_view asset_entries_sql();

}  // namespace tavoro::db
