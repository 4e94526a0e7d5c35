// The methods that carry a candidate from a written offer to a hire: the offer
// saved, sent and answered, its letter printed, and the hire.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_hiring_bindings();

}  // namespace tavoro::db
