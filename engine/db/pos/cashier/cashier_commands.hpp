// The methods of the till's cashier: posTill, posSwitchCashier, posLockTill and
// posDiscountLimit.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

// posTill, posSwitchCashier and posLockTill.
BindingTable till_cashier_bindings();
// posDiscountLimit.
BindingTable discount_limit_bindings();

}  // namespace tavoro::db
