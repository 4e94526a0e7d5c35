#include "db/hr_links/date_room.hpp"

#include <string>

namespace tavoro::db {

core::Status check_hr_date_room(std::string_view date) {
  if (date > kLastHrDate) {
    return std::unexpected(
        core::invalid_input("Choose a date on or before " + std::string(kLastHrDate)));
  }
  return {};
}

}  // namespace tavoro::db
