// The methods of till sessions: posOpenSession, posCurrentSession and posSessions.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable till_session_bindings();

}  // namespace tavoro::db
