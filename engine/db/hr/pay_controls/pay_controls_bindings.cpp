/*
 * Exposes the command by which a second person confirms changed payment details. It reads and
 * checks the arguments, then in one write transaction loads the employee, applies the own-pay
 * rule, notifies the others where needed and confirms the change.
 */
#include "db/hr/pay_controls/pay_controls_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/pay_controls/pay_controls.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {
namespace {

// Measured in bytes, so a note in a non-Latin script reaches the limit with fewer characters.
constexpr std::size_t kMaxConfirmNoteBytes = 1000;

struct PayDetailRelease {
  std::string id{};
  std::string note{};
};

constexpr auto record_fields(core::RecordTag<PayDetailRelease>) {
  using R = PayDetailRelease;
  return core::list_fields(core::member<&R::id, core::as_identifier>("id"),
                           core::member<&R::note, core::as_text>("note"));
}

// Payroll's confirmation holds the second-person rule; HR adds the own-pay
// guard of a claimed record and tells the others when the owner releases a
// payment to their own new details.
core::Status release_pay_details(BooksContext& books, const PayDetailRelease& release) {
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, release.id));
  // Runs before the held state is looked at, so a member is refused on their own record, and the
  // owner asked for a note, even when nothing is held.
  const bool owner_self = TAVORO_TRY(check_own_pay_change(books, employee, release.note));
  const bool held = TAVORO_TRY(pay_details_held(books, employee.id));
  // The held state is read before the confirmation below, which acts on it. With nothing held
  // there is no release to report, so no notice goes out.
  if (owner_self && held) {
    TAVORO_TRY(notify_owner_self_change(
        books, employee.id, "The Owner released a payment to their own new account details."));
  }
  return confirm_pay_detail_change(books, employee.id, release.note);
}

core::Result<core::Json> confirm_body(BooksContext& books, std::string_view,
                                      std::span<const core::Json> args) {
  const auto release =
      TAVORO_TRY(core::read_checked_record<PayDetailRelease>(argument_at(args, 0)));
  TAVORO_TRY(core::check_text_length(release.note.size(), kMaxConfirmNoteBytes));
  TAVORO_TRY(write_transaction(
      books, [&](BooksContext& ctx) -> core::Status { return release_pay_details(ctx, release); }));
  return core::Json(nullptr);
}

}  // namespace

BindingTable hr_pay_controls_bindings() {
  static constexpr MethodBinding kBindings[] = {{"confirmPayDetailChange", confirm_body}};
  return kBindings;
}

}  // namespace tavoro::db
