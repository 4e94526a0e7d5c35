// The profile of one employee on a date: the directory row, the state, every
// field of the record on that date shown in full, partly masked or hidden by its
// class and the caller's grants, the linked login and the statutory warnings.
// Identity numbers are always hidden here (they are shown only through the
// audited reveal), and bank details partly masked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/views/employee_directory.hpp"

namespace tavoro::db {

enum class MaskKind : std::uint8_t { Value, Partial, Hidden };

struct Masked {
  MaskKind kind = MaskKind::Hidden;
  core::Json value;  // the value in full, or the masked text; null when hidden

  bool operator==(const Masked&) const = default;
};

// {kind "value", value}, {kind "partial", value} or {kind "hidden"}.
core::Json masked_to_json(const Masked& masked);

// Three bullets, a space and the last three characters of the trimmed text.
Masked partly_masked(std::string_view text);

struct EmployeeProfile {
  DirectoryEmployee directory;
  EmployeeStateView state;
  std::vector<std::pair<std::string, Masked>> fields;  // in ascending key order
  std::optional<std::string> user_id;
  // Where the invitation nobody has taken up went; only for those who manage
  // the team, who may withdraw it.
  std::optional<std::string> invited_email;
  std::vector<HrWarning> warnings;
};

// The profile on the date, else on the books' today: NOT_FOUND "Employee not
// found"; a record on the date that is no JSON object is STORAGE_ERROR. The
// employee's own view (a signed-in member linked to the record) shows every
// field in full, with the pay state and the warnings.
core::Result<EmployeeProfile> employee_view(BooksContext& books, std::string_view employee_id,
                                            const std::optional<std::string>& date = std::nullopt);

core::Json employee_profile_to_json(const EmployeeProfile& profile);

}  // namespace tavoro::db
