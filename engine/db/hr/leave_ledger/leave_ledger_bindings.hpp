// The methods of leave balances and the leave ledger: balances, the ledger
// listing, manual movements, the opening import, reminders, the balances
// export and the leave liability.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_leave_ledger_bindings();

}  // namespace tavoro::db
