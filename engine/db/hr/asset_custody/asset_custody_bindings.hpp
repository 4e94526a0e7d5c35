// The asset custody methods HR serves: handoverAsset and assetHandovers.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_asset_custody_bindings();

}  // namespace tavoro::db
