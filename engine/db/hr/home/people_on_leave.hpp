// The part of the people summary the home block uses: the headcount on a day
// and who is away on approved leave. Until the people summary lands it counts
// the people in service itself, and nobody is on leave since leave requests
// have not landed either.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct PersonOnLeave {
  std::string employee_id{};
  std::string name{};
  std::string leave_type{};
  std::string until{};
};

struct PeopleOnDay {
  std::uint32_t headcount = 0;
  std::vector<PersonOnLeave> on_leave{};
};

core::Result<PeopleOnDay> people_on_day(BooksContext& books, std::string_view day);

}  // namespace tavoro::db
