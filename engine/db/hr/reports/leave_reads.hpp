// What the people reports read of leave: approved leave on a day and the
// requests waiting for a decision. While the leave module is off there is no
// leave to report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct LeaveOnDay {
  std::string employee_id{};
  std::string type_name{};
  bool health_class = false;
  std::string until{};  // the actual end when cut short, else the planned end
};

struct WaitingLeave {
  std::string id{};
  std::string employee_id{};
  std::string start_date{};
};

// The leave module is on.
core::Result<bool> leave_kept(BooksContext& books);

// Approved leave covering the day, by employee then request id; none when
// leave is not kept.
core::Result<std::vector<LeaveOnDay>> approved_leave_on(BooksContext& books, std::string_view date);

// Submitted requests starting on or before the day, by employee then start;
// none when leave is not kept.
core::Result<std::vector<WaitingLeave>> waiting_leave_until(BooksContext& books,
                                                            std::string_view last_day);

}  // namespace tavoro::db
