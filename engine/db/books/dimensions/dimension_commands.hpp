// The bodies of branchScope, listDimensions, saveDimension, importDimensionsCsv
// and exportDimensionsCsv.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

// The methods of this file and their bodies.
BindingTable dimension_bindings();

}  // namespace tavoro::db
