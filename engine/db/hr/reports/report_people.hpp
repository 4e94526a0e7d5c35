// The people as the reports read them: of each employee only what service,
// dimensions and the contract and probation ends are derived from, and only
// the events that change those. Reading the whole record and every pay change
// of thousands of people would cost the reports many times over what they use.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/events/employee_events.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

struct ReportPeople {
  // Each record holds its name, start and end dates, dims, contract and
  // probation ends, continuous service start and work permit expiry only.
  std::vector<StoredEmployee> employees;
  // Hires, rehires, exits, transfers, contract and probation changes and
  // reversals, by employee, in no particular order.
  std::map<std::string, std::vector<EmployeeEvent>, std::less<>> events;
  // Those with at least one event of any kind that stands (is neither a
  // reversal nor reversed).
  std::set<std::string, std::less<>> with_standing_events;
};

// Everyone, or the one employee named.
core::Result<ReportPeople> read_report_people(BooksContext& books,
                                              const std::optional<std::string>& employee_id);

}  // namespace tavoro::db
