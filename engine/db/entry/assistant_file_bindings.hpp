// The assistant's file methods: the review of a change's file by a person
// (aiChangeFile) and the payroll file step (aiPayrollFile), bound in the entry,
// which hands them the engine's dispatcher and the books' module switches.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

std::span<const BindingTable> assistant_file_bindings();

}  // namespace tavoro::db
