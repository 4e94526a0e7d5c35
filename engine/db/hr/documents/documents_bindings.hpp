// The methods of employee documents, people files and field reveals.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_documents_bindings();

}  // namespace tavoro::db
