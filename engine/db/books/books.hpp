// The books domain as other parts of the engine see it: the general ledger
// (chart, company, dimensions, journal, set-up, attachments, money, rules,
// reports and metrics). The entry binds its methods from here.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/books/dimensions/dimension_store.hpp"
#include "db/books/dimensions/save_dimension.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/money/record_money.hpp"
#include "db/books/rules/category_rule.hpp"
#include "db/books/rules/rule_application.hpp"
#include "db/books/rules/rule_list.hpp"
#include "db/books/rules/statement_line.hpp"

namespace tavoro::db {

// Every method the books serve, one table per family of methods.
std::span<const BindingTable> books_bindings();

}  // namespace tavoro::db
