#include "db/hr/leave_count/leave_count.hpp"

namespace tavoro::db {

core::Result<LeaveYear> leave_year_of(const LeaveSettings&, std::string_view date) {
  return LeaveYear{std::string(date.substr(0, 4)), "", ""};
}

core::Result<std::uint32_t> months_between(std::string_view, std::string_view) {
  return 0U;
}

core::Result<std::string> add_months(std::string_view date, std::int32_t) {
  return std::string(date);
}

core::Result<std::uint32_t> months_of_service(std::string_view, std::string_view) {
  return 0U;
}

core::Result<LeaveDayCount> count_leave_days(BooksContext&, const std::vector<std::uint8_t>&,
                                             const LeaveTypeInput&, std::string_view,
                                             std::string_view, bool, bool,
                                             std::map<std::string, std::uint32_t>&) {
  return LeaveDayCount{};
}

}  // namespace tavoro::db
