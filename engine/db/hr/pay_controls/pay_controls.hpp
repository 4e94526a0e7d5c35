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
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/files/payroll_files.hpp"

namespace tavoro::db {

enum class HrNoticeChannel : std::uint8_t { Phone, Email, Members };

// The owner-self notice's texts.
inline constexpr std::string_view kOwnerChangedOwnPay = "The Owner changed their own pay.";
inline constexpr std::string_view kOwnerChangedOwnPaymentDetails =
    "The Owner changed their own payment details.";

// Inserts one unsent notice with a new id, inside the caller's write. A kind,
// recipient or text outside the table's lengths fails the insert.
core::Status insert_hr_notice(BooksContext& books, std::string_view kind,
                              const std::optional<std::string>& employee_id,
                              HrNoticeChannel channel, std::string_view recipient,
                              std::string_view text);

// Tells the employee at the contact their record gives (an e-mail address
// first, else a phone); with none, the audit says no contact was found.
core::Status post_hr_notice(BooksContext& books, const EmployeeInput& record,
                            std::string_view employee_id, std::string_view kind,
                            std::string_view text);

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
