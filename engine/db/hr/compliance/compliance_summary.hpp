// The duties the law attaches to the size of the workforce (the pack's headcount
// triggers), each checked against its evidence on a day: the compliance records
// for the cover and registration, the issued policies and their
// acknowledgements for the harassment and disciplinary rules.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr_links/reminder_sources.hpp"

namespace tavoro::db {

struct HrCompliance {
  std::uint32_t headcount = 0;
  std::vector<HrReminder> prompts;  // one per duty reached and not shown met, in pack order
  std::uint32_t outstanding_acknowledgements = 0;
};

// Needs hr.view.
core::Result<HrCompliance> hr_compliance(BooksContext& books, std::string_view day);

core::Json hr_compliance_json(const HrCompliance& compliance);

}  // namespace tavoro::db
