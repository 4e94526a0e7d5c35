// Reading the arguments of the lock and close methods and writing replies.
#include "db/books/company/close_commands.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/company/close_checklist.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/period_lock.hpp"

namespace tavoro::db {
namespace {

// Shared by the reading and the marking method, so both reply in the same shape.
core::Result<core::Json> checklist_reply(BooksContext& books, std::string_view period_end) {
  const CloseChecklist checklist = TAVORO_TRY(close_checklist(books, period_end));
  return serialize_close_checklist(checklist);
}

}  // namespace

// Both arguments are read before the change, so a reason of the wrong type is refused with the
// lock untouched. The reply is the company, whose lockDate shows the lock after the change.
static core::Result<core::Json> set_lock_date_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const std::optional<std::string> date = TAVORO_TRY(parse_optional_text_arg(argument_at(args, 0)));
  const std::optional<std::string> reason =
      TAVORO_TRY(parse_optional_text_arg(argument_at(args, 1)));
  const Company company = TAVORO_TRY(change_lock_date(books, date, reason));
  return serialize_company(company);
}

// The order is kept as lock_history gives it; a book without lock events replies with an empty
// array, not null.
static core::Result<core::Json> lock_history_command(BooksContext& books, std::string_view,
                                                     std::span<const core::Json>) {
  core::Json events = core::Json::array();
  const std::vector<LockEvent> history = TAVORO_TRY(lock_history(books));
  for (const LockEvent& event : history) {
    events.push_back(serialize_lock_event(event));
  }
  return events;
}

static core::Result<core::Json> close_checklist_command(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  const std::string period_end = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  return checklist_reply(books, period_end);
}

// The checklist is computed after the mark is written, so its taxesReviewed and its taxes check
// reflect the call. A failed mark returns its error and no checklist is read.
static core::Result<core::Json> mark_taxes_reviewed_command(BooksContext& books, std::string_view,
                                                            std::span<const core::Json> args) {
  const std::string period_end = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  // Only a JSON boolean passes; a text such as "yes" is refused before anything is written.
  const bool reviewed = TAVORO_TRY(core::read_checked_value<core::as_bool>(argument_at(args, 1)));
  TAVORO_TRY(mark_taxes_reviewed(books, period_end, reviewed));
  return checklist_reply(books, period_end);
}

// The array is static, so it outlives the call that returns it. Each name here is the one callers
// send, and changing it breaks them.
BindingTable close_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"setLockDate", set_lock_date_command},
      {"lockHistory", lock_history_command},
      {"closeChecklist", close_checklist_command},
      {"markTaxesReviewed", mark_taxes_reviewed_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
