// The people block of the home screen: how many are in service on a day, how
// many joined and left since the first of its month, and who is away on
// approved leave that day.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct PersonOnLeave {
  std::string employee_id{};
  std::string name{};
  std::string leave_type{};  // "Leave" for health leave the caller may not see
  std::string until{};

  bool operator==(const PersonOnLeave&) const = default;
};

struct PeopleToday {
  std::uint32_t headcount = 0;
  std::uint32_t joiners_this_month = 0;
  std::uint32_t leavers_this_month = 0;
  std::vector<PersonOnLeave> on_leave{};

  bool operator==(const PeopleToday&) const = default;
};

// Needs hr.view; with a filter, only the people whose dimensions on the day
// match it are counted and listed.
core::Result<PeopleToday> people_summary(BooksContext& books, std::string_view date,
                                         const std::optional<core::Dims>& filter);

core::Json people_today_to_json(const PeopleToday& today);

}  // namespace tavoro::db
