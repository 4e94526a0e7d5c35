// The dated HR events falling due within a horizon of a day: contracts and
// probations ending, documents and work permits expiring, and leave requests
// waiting for a decision, of the people in service that day. Events already
// past are listed too: there is no lower bound.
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

inline constexpr std::uint32_t kMostAlertDays = 366;
inline constexpr std::string_view kAlertHorizonTooLong = "Choose a horizon of up to 366 days";

struct PeopleAlert {
  std::string kind{};  // leave_request, contract_end, probation_end, document_expiry
  std::string employee_id{};
  std::string name{};
  std::string date{};
  std::string label{};
  std::optional<std::string> doc_id{};

  bool operator==(const PeopleAlert&) const = default;
};

// Needs hr.view; sorted by date, employee id, then label.
core::Result<std::vector<PeopleAlert>> people_alerts(BooksContext& books, std::string_view as_at,
                                                     std::uint32_t horizon_days,
                                                     const std::optional<core::Dims>& filter);

core::Json people_alerts_to_json(const std::vector<PeopleAlert>& alerts);

}  // namespace tavoro::db
