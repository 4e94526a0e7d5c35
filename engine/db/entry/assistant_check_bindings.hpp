// The assistant's book checks, bound in the entry, which answers what the
// business checks ask of the purchases, assets, budgets, stock, payroll and
// books domains.
#pragma once

#include <span>

#include "db/ai/checks.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// The 32 check methods and aiCheck.
std::span<const BindingTable> assistant_check_bindings();

// The module switches, the period resolver, the book's currency and the
// domains' figures, as the checks read them.
const AiCheckServices& assistant_check_services();

}  // namespace tavoro::db
