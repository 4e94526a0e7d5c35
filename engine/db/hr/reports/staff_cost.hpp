// What posted payroll cost the business, month by month and by reporting
// dimension: the employees' gross pay and the employer's own statutory cost on
// top of it. Only pay runs posted to the books and not reversed count, and of
// them only the lines still in the run.
#pragma once

#include <string>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/views/hr_query.hpp"

namespace tavoro::db {

struct StaffCostRow {
  std::string period{};  // "YYYY-MM"
  core::Dims dims{};
  core::Amount gross = 0;
  core::Amount employer_cost = 0;

  bool operator==(const StaffCostRow&) const = default;
};

// Needs payroll.view. Only the months of startDate and endDate matter; rows by
// period, then by their dimensions' JSON text.
core::Result<std::vector<StaffCostRow>> staff_cost_report(BooksContext& books,
                                                          const HrQuery& query);

core::Json staff_cost_rows_to_json(const std::vector<StaffCostRow>& rows);

}  // namespace tavoro::db
