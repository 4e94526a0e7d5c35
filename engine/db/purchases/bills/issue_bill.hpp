// Issuing a bill: the checks that must hold when a draft (or approved) bill is
// posted — its lines against the chart as it is now, its withholding elections
// against its lines, its order and receipt links — then the posting of the bill
// entry, or its submission when an approval policy holds bills.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/purchases/bills/bill_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kBillAwaitingOrVoid = "This bill is awaiting approval or is void";

// The options of issuing a bill: the note that accepts the order-matching
// warnings.
struct IssueBillOptions {
  std::optional<std::string> override_note;

  bool operator==(const IssueBillOptions&) const = default;
};

// Null or absent is no options; otherwise an object of at most the one key
// (INVALID_INPUT with the standard fields sentence).
core::Result<IssueBillOptions> parse_issue_bill_options(const core::Json& argument);

// issueBill's body, in one write (nested inside the caller's): an open, partly
// paid or paid bill is answered as it is; a draft or approved bill is checked
// and posted (or submitted for approval); any other is refused with
// kBillAwaitingOrVoid.
core::Result<Bill> issue_bill_command(BooksContext& books, std::string_view bill_id,
                                      const IssueBillOptions& options);

// Posts the checked bill inside the caller's write, under the claim the caller
// opened: the entry, the bill row, its evidence, its file and the audit event;
// the bill read again. When an approval policy holds bills (and the bill is not
// approved yet) only the note is kept and the bill is submitted.
core::Result<Bill> issue_bill(BooksContext& books, const Bill& bill,
                              const std::optional<std::string>& override_note);

// issueBill, voidBill and replaceBill.
BindingTable bill_issue_bindings();

}  // namespace tavoro::db
