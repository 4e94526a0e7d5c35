// The register of casual workers: for each, the current run of continuous work
// read from the attendance days, when the law turns it into monthly terms and
// then full terms, and the warnings the employer should see; and the move of a
// casual worker to term or permanent terms with a new contract.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/contracts/contracts.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/views/hr_query.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "pack-ke/hr_pack.hpp"

namespace tavoro::db {

struct CasualRegisterRow {
  HrEmployee employee{};
  std::uint32_t continuous_days = 0;
  std::uint32_t days_last_three_months_milli = 0;
  std::optional<std::string> converts_on{};
  bool converted_by_law = false;
  std::optional<std::string> full_terms_on{};
  std::vector<HrWarning> warnings{};
};

// One casual employee's row as at the date, from up to 400 days of marks.
core::Result<CasualRegisterRow> casual_register_row(BooksContext& books, const HrEmployee& employee,
                                                    const pack_ke::HrPack& pack,
                                                    std::string_view as_at);

// The casualRegister body: attendance.record; the casual workers employed on
// the as-at date inside the caller's scope, in name order.
core::Result<std::vector<CasualRegisterRow>> casual_register(BooksContext& books,
                                                             const HrQuery& query);

core::Json casual_register_to_json(const std::vector<CasualRegisterRow>& rows);

struct ConvertCasualInput {
  std::string employee_id{};
  std::string effective_date{};
  ContractInput contract{};
  std::string note{};

  bool operator==(const ConvertCasualInput&) const = default;
};

core::Result<ConvertCasualInput> read_convert_casual_input(const core::Json& value);

// The convertCasual body after hr.edit: the checks, then in one write the
// contract's draft, the employment change and the refreshed record.
core::Status convert_casual(BooksContext& books, const ConvertCasualInput& input);

}  // namespace tavoro::db
