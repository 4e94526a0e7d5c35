// The people block of the Home screen in one reply: the headcount, who is out
// today, the HR reminders falling due, the requests waiting for a decision, and
// whose work anniversary or birthday it is.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/views/employee_directory.hpp"
#include "db/hr_links/hr_reminder.hpp"

namespace tavoro::db {

struct HomePeople {
  std::uint32_t headcount = 0;
  std::vector<DirectoryEmployee> out_today{};
  std::vector<HrReminder> reminders{};
  std::uint32_t approvals_waiting = 0;
  std::vector<DirectoryEmployee> anniversaries{};
  std::vector<DirectoryEmployee> birthdays{};
};

// Needs hr.view. `day` is a date.
core::Result<HomePeople> home_people(BooksContext& books, std::string_view day);

core::Json home_people_json(const HomePeople& home);

}  // namespace tavoro::db
