// The method of the session close: posCloseSession.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable session_close_bindings();

}  // namespace tavoro::db
