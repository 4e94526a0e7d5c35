// The names an assistant change's status is written under, in the status
// type's order.
#pragma once

#include <cstddef>
#include <string_view>

#include "changes/proposal_records.hpp"

namespace tavoro::db {

constexpr std::string_view change_status_name(changes::ChangeStatus status) {
  return changes::kChangeStatusWords[static_cast<std::size_t>(status)];
}

}  // namespace tavoro::db
