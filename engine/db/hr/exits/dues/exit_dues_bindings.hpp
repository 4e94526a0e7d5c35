// The methods of an exit's money and papers: the final dues preview, the final
// dues letter, and the certificate of service (its data, its PDF, its issue).
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_exit_dues_bindings();

}  // namespace tavoro::db
