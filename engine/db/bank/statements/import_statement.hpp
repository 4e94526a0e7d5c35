// Statement import: the lines of one statement file, already read by the
// interface, become a statement and new waiting lines of one money account.
// Everything is worked out by reads first; one write then inserts the rows and
// records the import, so a failure anywhere leaves the books unchanged.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

// importStatement.
BindingTable statement_import_bindings();

}  // namespace tavoro::db
