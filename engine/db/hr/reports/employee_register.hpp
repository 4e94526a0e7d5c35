// The register of employees as CSV: one row per listed employee with the
// particulars a statutory register needs and the statutory numbers still
// missing. Sex needs hr.sensitive and basic pay payroll.view; without them the
// cells are empty.
#pragma once

#include <string>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/views/hr_query.hpp"

namespace tavoro::db {

// Needs hr.view. The register date is the query's asAt, else the books' today;
// the rows are the directory's for the query. Every row ends with CR LF.
core::Result<std::string> employee_register_csv(BooksContext& books, const HrQuery& query);

// 4,550,000 as "45500.00", a minus sign in front when negative.
std::string register_amount_text(core::Amount amount);

}  // namespace tavoro::db
