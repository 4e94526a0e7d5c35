// The two controls on the money paid to staff: nobody changes their own pay or
// bank details unnoticed (a member not at all, the owner only with a note, the
// others with payroll access told), and new bank or M-PESA details wait for a
// second person before a payment file pays them. Both tell people through
// hr_notices, whose rows the host delivers.
#pragma once

#include <optional>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/notices/hr_notices.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/files/payroll_files.hpp"

namespace tavoro::db {

// The owner-self notice's texts.
inline constexpr std::string_view kOwnerChangedOwnPay = "The Owner changed their own pay.";
inline constexpr std::string_view kOwnerChangedOwnPaymentDetails =
    "The Owner changed their own payment details.";

// Tells the members holding payroll.edit that the owner touched their own pay.
core::Status notify_owner_self_change(BooksContext& books, std::string_view employee_id,
                                      std::string_view text);

// The device owner (no member session) or a session whose role is owner.
bool acting_as_owner(const BooksContext& books);

// Whether the change concerns the acting person's own record (by the session's
// employee claim or the record's linked login): a member is refused, the owner
// needs a note. True when the owner changes their own pay, so the others are
// told.
core::Result<bool> check_own_pay_change(BooksContext& books, const StoredEmployee& employee,
                                        std::string_view note);

// Kinds match, and the number or the bank, branch, account and account name.
bool same_payment_method(const PayrollPaymentMethod& a, const PayrollPaymentMethod& b);

// A change of the stored record's payment method to `changed`: the previous
// contact is told, and new bank or M-PESA details are held for a second person.
// The same method again records nothing. Inside the caller's write.
core::Status record_pay_detail_change(BooksContext& books, const StoredEmployee& stored,
                                      const PayrollPaymentMethod& changed, PayDetailSource source);

}  // namespace tavoro::db
