#include "db/hr/approval_descriptions/hr_approval_descriptions.hpp"

namespace tavoro::db {

core::Result<std::optional<std::string>> describe_hr_approval(BooksContext&, std::string_view,
                                                              std::string_view, bool) {
  return std::nullopt;
}

bool approval_waits_on_person(const ApprovalState&, std::string_view) {
  return false;
}

std::string swap_person_name(const RotaLookups&, const StoredShiftSwap&, std::string_view) {
  return {};
}

}  // namespace tavoro::db
