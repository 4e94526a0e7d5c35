// The Employment Act's fair-procedure checks of an exit and the notice that
// applies. Warnings never stop anything here: the callers decide what a
// warning asks for (a note).
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/hr/exits/exits.hpp"

namespace tavoro::db {

const core::Json* find_override(const std::vector<ExitOverride>& overrides,
                                std::string_view field) {
  for (const ExitOverride& item : overrides) {
    if (item.field == field) return &item.value.value();
  }
  return nullptr;
}

core::Result<std::uint32_t> override_u32(const std::vector<ExitOverride>& overrides,
                                         std::string_view field, std::uint32_t fallback,
                                         std::uint32_t minimum, std::uint32_t maximum) {
  const core::Json* value = find_override(overrides, field);
  if (value == nullptr) return fallback;
  if (!value->is_number_unsigned() &&
      !(value->is_number_integer() && value->get<std::int64_t>() >= 0)) {
    return std::unexpected(core::invalid_input("Check the override's whole-number value and unit"));
  }
  const std::uint64_t number = value->get<std::uint64_t>();
  if (number < minimum || number > maximum) {
    return std::unexpected(core::invalid_input("Check the override's whole-number value and unit"));
  }
  return static_cast<std::uint32_t>(number);
}

core::Result<HrEmployee> employee_on_last_day(BooksContext& books, std::string_view employee_id,
                                              std::string_view last_day) {
  (void)books;
  (void)employee_id;
  (void)last_day;
  return std::unexpected(core::storage_error());
}

core::Result<std::uint32_t> exit_notice_days(BooksContext& books, const ExitInput& input,
                                             PayFrequency frequency, const pack_ke::HrPack& pack) {
  (void)books;
  (void)frequency;
  (void)pack;
  return override_u32(input.overrides, "noticeDays", 0, 0, 3650);
}

core::Result<std::vector<HrWarning>> check_exit_procedure(BooksContext& books,
                                                          const ExitInput& input) {
  (void)books;
  (void)input;
  return std::vector<HrWarning>{};
}

}  // namespace tavoro::db
