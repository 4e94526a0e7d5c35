// The posted-line query of a metric: every journal line the family, measure,
// period and filter select (reversals included), folded as it streams into
// group sums and a grand total, on the net or the VAT-inclusive basis.
#pragma once

#include <string>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/metrics/metric_groups.hpp"
#include "db/books/metrics/metric_selection.hpp"

namespace tavoro::db {

// The roles whose lines a caller without payroll.view may not see by contact.
inline constexpr std::string_view kPayrollRolesSql =
    "('salaries','employerStatutoryCosts','staffLoans','payePayable','nssfPayable','shifPayable',"
    "'housingLevyPayable','nitaPayable','voluntaryDeductionsPayable','netSalariesPayable')";

core::Result<MetricSums> sum_posted_lines(BooksContext& books, const MetricSelection& selection);

// What the VAT-inclusive basis adds to each group's net sum: the VAT shares of
// its counted lines. A line takes a share only in an entry with a line of a
// VAT account, so only those entries are read, off the account index.
core::Result<MetricSums> sum_vat_shares(BooksContext& books, const MetricSelection& selection);

}  // namespace tavoro::db
