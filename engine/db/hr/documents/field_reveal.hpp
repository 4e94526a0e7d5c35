// Showing one masked employee field in clear, and the record of who did: the
// reveal is audited (never the value), so the people who saw identity, health,
// pay or bank details can be listed later.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/views/hr_query.hpp"

namespace tavoro::db {

struct RevealEmployeeFieldInput {
  std::string employee_id;
  std::string field;
};

// The value of one sensitive field as text, once its reveal is audited. Only
// sensitive personal, identity, health, pay and bank fields are revealed; pay
// and bank need payroll.view beside hr.sensitive.
core::Result<std::string> reveal_employee_field(BooksContext& books,
                                                const RevealEmployeeFieldInput& input);

core::Result<RevealEmployeeFieldInput> read_reveal_input(const core::Json& argument);

// The audit event hr.field.revealed {employeeId, field}, and nothing else.
core::Status record_field_reveal(BooksContext& books, std::string_view employee_id,
                                 std::string_view field);

struct FieldReveal {
  std::string employee_id;
  std::string field;
  std::string actor_id;
  std::string actor_name;
  std::string at;
};

// The latest 5,000 reveals whose date lies in the query's range (inclusive,
// open ends unbounded), newest first, then those of the query's employee.
core::Result<std::vector<FieldReveal>> field_reveal_report(BooksContext& books,
                                                           const HrQuery& query);

core::Json serialize_field_reveal(const FieldReveal& reveal);

}  // namespace tavoro::db
