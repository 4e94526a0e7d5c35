// A bill line as the asset register weighs it for an acquisition, for the
// register below (install_asset_bill_side).
#pragma once

#include "db/assets/assets.hpp"

namespace tavoro::db {

const AssetBillSide& purchases_asset_bill_side();

}  // namespace tavoro::db
