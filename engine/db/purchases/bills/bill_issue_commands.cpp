// issueBill, voidBill and replaceBill: each reads its arguments by position
// and answers the resulting bill.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/purchases/bills/issue_bill.hpp"
#include "db/purchases/bills/void_bill.hpp"

namespace tavoro::db {
namespace {

// Takes the id and then the issue options. It runs the same issue_bill_command that final approval
// of a bill runs; there the override note comes from the stored bill, here from the caller's
// options.
core::Result<core::Json> issue_bill_method(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const IssueBillOptions options = TAVORO_TRY(parse_issue_bill_options(argument_at(args, 1)));
  const Bill bill = TAVORO_TRY(issue_bill_command(books, id, options));
  return serialize_bill(bill);
}

// Takes the id, the date of the voiding and the reason, in that order. Date and reason are both
// read as plain text, so swapping them would not be noticed at this step; the date goes to
// void_bill as it was sent.
core::Result<core::Json> void_bill_method(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string date = TAVORO_TRY(parse_text_arg(argument_at(args, 1)));
  const std::string reason = TAVORO_TRY(parse_text_arg(argument_at(args, 2)));
  const Bill bill = TAVORO_TRY(void_bill(books, id, date, reason));
  return serialize_bill(bill);
}

// The id names the bill being replaced and the second argument carries its replacement. The answer
// is the bill that replace_bill returns.
core::Result<core::Json> replace_bill_method(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const ReplaceBillInput replacement = TAVORO_TRY(parse_replace_bill_input(argument_at(args, 1)));
  const Bill bill = TAVORO_TRY(replace_bill(books, id, replacement));
  return serialize_bill(bill);
}

}  // namespace

// A table of its own beside bill_bindings, so the two have to be registered together for the full
// set of bill methods. The names must not repeat those listed there.
BindingTable bill_issue_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"issueBill", issue_bill_method},
      {"voidBill", void_bill_method},
      {"replaceBill", replace_bill_method},
  };
  return kBindings;
}

}  // namespace tavoro::db
