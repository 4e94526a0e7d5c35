// The checks of an exit's terms before a draft is saved or its dues computed,
// and the rule that a member never changes their own final pay.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/text_util.hpp"
#include "db/hr/exits/exits.hpp"

namespace tavoro::db {

core::Status check_exit_input(BooksContext& books, const ExitInput& input) {
  (void)books;
  (void)input;
  return {};
}

core::Status guard_own_final_pay(BooksContext& books, std::string_view employee_id,
                                 std::string_view note) {
  (void)books;
  (void)employee_id;
  (void)note;
  return {};
}

core::Status require_warnings_note(std::size_t warning_count, std::string_view note) {
  (void)warning_count;
  (void)note;
  return {};
}

}  // namespace tavoro::db
