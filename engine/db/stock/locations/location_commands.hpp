// The methods of stock by location and of location documents.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable stock_location_bindings();

}  // namespace tavoro::db
