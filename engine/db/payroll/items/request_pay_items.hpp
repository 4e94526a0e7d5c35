// Pay items that settle staff requests: the unreturned stock of a request taken
// back from pay ("request-" and the request id) and an expense claim repaid
// with it ("claim-" and the request id). The rows that switch them on and the
// requests' fulfilments are the requests domain's, which sits above payroll: it
// installs its side once per process when its methods are gathered.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/items/pay_items.hpp"

namespace tavoro::db {

// What payroll reads of a request's live fulfilment.
struct RequestPayFulfilment {
  std::vector<std::string> move_ids;
  std::optional<std::string> payable_account_id;
  core::Amount cost = 0;
  bool returned = false;
  bool paid = false;
};

class RequestPaySide {
 public:
  // The request's live fulfilment, or none.
  virtual core::Result<std::optional<RequestPayFulfilment>> live_fulfilment(
      BooksContext& books, std::string_view request_id) const = 0;

 protected:
  RequestPaySide() = default;
  RequestPaySide(const RequestPaySide&) = default;
  RequestPaySide& operator=(const RequestPaySide&) = default;
  ~RequestPaySide() = default;
};

// Kept for the life of the process; a later install replaces it.
void install_request_pay_side(const RequestPaySide& side);

// The run carrying a line item of that definition id that counts: not
// reversed, and its payroll entry live (approved and posted). None otherwise.
core::Result<std::optional<std::string>> find_live_payroll_run_for_item(BooksContext& books,
                                                                        std::string_view item_id);

// The pay items of one employee's staff requests for the run being prepared:
// the recoveries still due, then the reimbursements still due. It only reads, so a
// run's load may ask it; the writes that store a line save the definitions with
// save_request_pay_item_definitions. With no side installed there are no
// requests, so nothing is due.
core::Result<std::vector<PayrollItem>> request_recovery_items(BooksContext& books,
                                                              std::string_view employee_id,
                                                              std::string_view run_id);

// The request's live fulfilment as the requests side reads it; none with no
// side installed.
core::Result<std::optional<RequestPayFulfilment>> request_live_fulfilment(
    BooksContext& books, std::string_view request_id);

// Saves into the catalogue the definitions of the staff-request items among a
// line's items, on the caller's write.
core::Status save_request_pay_item_definitions(BooksContext& books,
                                               std::span<const PayrollItem> items);

}  // namespace tavoro::db
