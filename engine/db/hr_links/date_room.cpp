/*
 * Compares dates as text, which matches calendar order for the YYYY-MM-DD form: 9998-12-31 passes,
 * while 9999-01-01 is refused with the caller's lead opening the message.
 */
#include "db/hr_links/date_room.hpp"

#include <string>

namespace tavoro::db {

core::Status check_hr_date_room(std::string_view date, std::string_view lead) {
  if (date > kLastHrDate) {
    return std::unexpected(
        core::invalid_input(std::string(lead) + " on or before " + std::string(kLastHrDate)));
  }
  return {};
}

core::Status check_optional_hr_date_room(const std::optional<std::string>& date,
                                         std::string_view lead) {
  if (!date) return {};
  return check_hr_date_room(*date, lead);
}

}  // namespace tavoro::db
