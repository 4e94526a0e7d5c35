// Staff requests: what an employee asks the business for (stock issued into
// their custody, goods to buy, an expense claim to repay), drafted, submitted
// for approval as the document kind "request", fulfilled from stock, by a
// purchase order or as a claim owed to the employee, then undone, returned,
// paid or settled through payroll. A request's row keeps only "draft" and
// "cancelled"; every other status is derived on reading from its approval state
// and its append-only events. It records stock, raises purchase orders and
// posts through the journal, so it sits above stock, purchases and payroll.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

enum class RequestKind : std::uint8_t { Purchase, Stock, Expense };
inline constexpr std::array<std::string_view, 3> kRequestKindWords = {"purchase", "stock",
                                                                      "expense"};

struct RequestLine {
  std::optional<std::string> item_id;
  std::string description;
  double quantity = 0;
  core::Amount estimated_cost = 0;

  bool operator==(const RequestLine&) const = default;
};

// What the requester fills in; stored whole in the request's row.
struct RequestInput {
  std::optional<std::string> id;
  RequestKind kind = RequestKind::Purchase;
  std::optional<std::string> employee_id;
  std::vector<RequestLine> lines;
  core::Amount amount = 0;
  std::optional<std::string> category_account_id;
  std::optional<std::string> receipt_attachment_id;
  std::optional<std::string> needed_by;
  std::optional<std::string> return_by;
  std::optional<std::string> branch_id;
  std::optional<std::string> department_id;
  std::optional<std::string> project_id;
  std::optional<std::string> note;

  bool operator==(const RequestInput&) const = default;
};

// Unknown members refused; INVALID_INPUT with the fields sentence.
core::Result<RequestInput> read_request_input(const core::Json& value);
core::Json request_input_json(const RequestInput& input);

// One fulfilment, kept in its "fulfil" event; the last five members are
// derived from the events and payroll on every read, never trusted as stored.
struct RequestFulfilment {
  std::string id;
  std::string request_id;
  RequestInput request_input;
  std::optional<core::Json> purchase_order;
  std::vector<std::string> entry_ids;
  std::vector<std::string> move_ids;
  std::optional<std::string> contact_id;
  std::optional<std::string> payable_account_id;
  core::Amount cost = 0;
  std::string date;
  bool returned = false;
  bool paid = false;
  std::optional<std::string> payroll_run_id;
  std::optional<std::string> deduction_run_id;
  bool in_payroll = false;
};
core::Json request_fulfilment_json(const RequestFulfilment& fulfilment);

// The documents of the request's events whose claim has not lost, in order.
core::Result<std::vector<core::Json>> request_event_documents(BooksContext& books,
                                                              std::string_view request_id);
// The live fulfilment with its derived members, or none.
core::Result<std::optional<RequestFulfilment>> load_request_events(BooksContext& books,
                                                                   std::string_view request_id);
// Appends an event inside the caller's write under its claim; the event's id.
core::Result<std::string> record_request_event(BooksContext& books, std::string_view request_id,
                                               core::Json document);

// ---- reads ---------------------------------------------------------------------

struct LoadedRequest {
  std::string requester_id;
  std::string status;  // the stored word, or "fulfilled" with a live fulfilment
  RequestInput input;  // the stored input, or the one the live fulfilment kept
};
core::Result<LoadedRequest> load_request(BooksContext& books, std::string_view id);

core::Status check_request_access(BooksContext& books, std::string_view requester_id, bool strict);
bool may_see_all_requests(const BooksContext& books);
core::Result<core::Amount> request_amount(const RequestInput& input);
core::Result<core::Json> request_view(BooksContext& books, std::string_view id);
core::Result<core::Json> list_requests(BooksContext& books);
// Whether a posted, unreversed payroll run deducts the request's recovery.
core::Result<bool> find_request_payroll_run(BooksContext& books, std::string_view id);

// ---- drafting and submission -----------------------------------------------------

core::Result<core::Json> save_request(BooksContext& books, RequestInput input);
core::Result<core::Json> submit_request(BooksContext& books, std::string_view id);
core::Result<core::Json> cancel_request(BooksContext& books, std::string_view id,
                                        const core::Json& reason);
core::Result<ApprovalDocument> describe_request_for_approval(BooksContext& books,
                                                             std::string_view id);
core::Status on_request_decision(BooksContext& books, std::string_view id, ApprovalStatus status);
std::string staff_request_fingerprint(const RequestInput& input);
core::Result<core::Dims> check_request_dims(const RequestInput& input);

struct RequestSettings {
  std::optional<std::string> staff_issue_account_id;
  std::optional<std::string> employee_claims_payable_account_id;
};
core::Result<RequestSettings> load_request_settings(BooksContext& books);
core::Result<RequestSettings> save_request_settings(BooksContext& books,
                                                    const RequestSettings& settings);
core::Json request_settings_json(const RequestSettings& settings);

// Passes with no member session, or when the member holds the grant.
core::Status require_request_grant(BooksContext& books, std::string_view grant);

// ---- fulfilment, undo, return, payment and payroll ---------------------------------

struct FulfilRequestInput {
  std::string request_id;
  std::string date;
  std::optional<std::string> note;
};
struct PayRequestInput {
  std::string request_id;
  std::string date;
  std::string money_account_id;
};
struct RequestRecoveryInput {
  std::string request_id;
  std::optional<core::Amount> amount;
  std::string note;
  bool enabled = false;
};
struct RequestReimbursementInput {
  std::string request_id;
  bool enabled = false;
  std::string note;
};

core::Result<RequestFulfilment> fulfil_request(BooksContext& books,
                                               const FulfilRequestInput& input);
core::Result<core::Json> undo_request_fulfilment(BooksContext& books,
                                                 const FulfilRequestInput& input);
core::Result<core::Json> return_request_stock(BooksContext& books, const FulfilRequestInput& input);
// The supplier contact of the employee, made on first use.
core::Result<std::string> employee_contact(BooksContext& books, std::string_view employee_id);

core::Result<core::Json> pay_request_claim(BooksContext& books, const PayRequestInput& input);
core::Result<core::Json> undo_request_payment(BooksContext& books, const FulfilRequestInput& input);
core::Status set_request_recovery(BooksContext& books, const RequestRecoveryInput& input);
core::Status set_request_reimbursement(BooksContext& books, const RequestReimbursementInput& input);

// Stock requests issued, past their return date, not returned and not deducted.
core::Result<core::Json> request_todos(BooksContext& books);

// ---- CSV -----------------------------------------------------------------------

core::Result<std::string> export_requests_csv(BooksContext& books);
core::Result<core::Json> import_requests_csv(BooksContext& books, std::string_view text);

// The methods staff requests serve; gathering them registers the request
// kind's approval hook and payroll's side of the requests.
std::span<const BindingTable> requests_bindings();

}  // namespace tavoro::db
