// The methods of staff requests: their argument records and bodies.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/command_input.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/data_export/data_export.hpp"
#include "db/payroll/items/request_pay_items.hpp"
#include "db/requests/requests_internal.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {

// Maps method names to bodies that read JSON arguments into typed values, call one request
// operation and hand its result back as JSON. The record_fields overloads name the JSON keys and
// readers that read_checked_record uses, while saveRequest has its own reader. A failed read
// returns at once through TAVORO_TRY, so the operation is not reached. Gathering the tables also
// installs the hooks through which approvals, payroll, stock and the data export reach requests.
const RequestPaySide& requests_pay_side();
const StockRequestSide& requests_stock_side();

// Shared by fulfilment, its undo, stock return and payment undo. The note is optional here because
// the operations differ: an undo without one passes the reader and is then refused by the
// operation with its own sentence. The overload stands in tavoro::db and not in the unnamed
// namespace, where argument-dependent lookup through the record type would not find it.
constexpr auto record_fields(core::RecordTag<FulfilRequestInput>) {
  using R = FulfilRequestInput;
  return core::fields(core::member<&R::request_id, core::as_identifier>("requestId"),
                      core::member<&R::date, core::as_date>("date"),
                      core::member<&R::note, core::as_text>("note"));
}

// The three members are plain strings, not optionals, so leaving out moneyAccountId is refused
// with the fields sentence before the claim is looked up.
constexpr auto record_fields(core::RecordTag<PayRequestInput>) {
  using R = PayRequestInput;
  return core::fields(core::member<&R::request_id, core::as_identifier>("requestId"),
                      core::member<&R::date, core::as_date>("date"),
                      core::member<&R::money_account_id, core::as_identifier>("moneyAccountId"));
}

// The amount may be left out, and set_request_recovery then takes the fulfilment's cost. An
// explicit 0 is a value and stays 0. The enabled flag must be a JSON boolean: the word "yes" is
// refused.
constexpr auto record_fields(core::RecordTag<RequestRecoveryInput>) {
  using R = RequestRecoveryInput;
  return core::fields(core::member<&R::request_id, core::as_identifier>("requestId"),
                      core::member<&R::amount, core::as_amount>("amount"),
                      core::member<&R::note, core::as_text>("note"),
                      core::member<&R::enabled, core::as_bool>("enabled"));
}

// A missing note is refused here with the fields sentence. A blank one gets through and is refused
// by require_note, so the two cases give different messages.
constexpr auto record_fields(core::RecordTag<RequestReimbursementInput>) {
  using R = RequestReimbursementInput;
  return core::fields(core::member<&R::request_id, core::as_identifier>("requestId"),
                      core::member<&R::enabled, core::as_bool>("enabled"),
                      core::member<&R::note, core::as_text>("note"));
}

// Both accounts are optional, but unknown keys are refused. Without that, a misspelt key such as
// "staffIssueAccount" would read as an account left unset.
constexpr auto record_fields(core::RecordTag<RequestSettings>) {
  using R = RequestSettings;
  return core::fields(
      core::member<&R::staff_issue_account_id, core::as_identifier>("staffIssueAccountId"),
      core::member<&R::employee_claims_payable_account_id, core::as_identifier>(
          "employeeClaimsPayableAccountId"));
}

namespace {

core::Result<core::Json> list_body(BooksContext& books, std::string_view,
                                   std::span<const core::Json>) {
  return list_requests(books);
}

// The id must be text and not empty: 7 and "" are refused here, while "r-404" goes on to the
// lookup and is refused there.
core::Result<core::Json> get_body(BooksContext& books, std::string_view,
                                  std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  return request_view(books, id);
}

// The command check is called here by hand because a request has nested lines and goes through
// read_request_input, not read_checked_record. It looks at the raw JSON, so it has to come before
// the conversion.
core::Result<core::Json> save_body(BooksContext& books, std::string_view,
                                   std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  TAVORO_TRY(core::check_command_input(argument));
  RequestInput input = TAVORO_TRY(read_request_input(argument));
  return save_request(books, std::move(input));
}

// The argument is the id alone, so what is submitted is the request as saved. Edits have to go
// through saveRequest first.
core::Result<core::Json> submit_body(BooksContext& books, std::string_view,
                                     std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  return submit_request(books, id);
}

// The reason is passed on as raw JSON without being read here, so cancel_request has to deal with
// one that is absent or of the wrong type.
core::Result<core::Json> cancel_body(BooksContext& books, std::string_view,
                                     std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  return cancel_request(books, id, argument_at(args, 1));
}

core::Result<core::Json> settings_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json>) {
  const RequestSettings settings = TAVORO_TRY(load_request_settings(books));
  return request_settings_json(settings);
}

// Replies with the settings that save_request_settings gives back, not with the argument, so the
// caller sees the outcome of the save.
core::Result<core::Json> save_settings_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const RequestSettings settings =
      TAVORO_TRY(core::read_checked_record<RequestSettings>(argument_at(args, 0)));
  const RequestSettings saved = TAVORO_TRY(save_request_settings(books, settings));
  return request_settings_json(saved);
}

core::Result<core::Json> todos_body(BooksContext& books, std::string_view,
                                    std::span<const core::Json>) {
  return request_todos(books);
}

// Replies with the fulfilment itself, unlike payRequestClaim, which replies with the whole request
// view.
core::Result<core::Json> fulfil_body(BooksContext& books, std::string_view,
                                     std::span<const core::Json> args) {
  const FulfilRequestInput input =
      TAVORO_TRY(core::read_checked_record<FulfilRequestInput>(argument_at(args, 0)));
  const RequestFulfilment fulfilment = TAVORO_TRY(fulfil_request(books, input));
  return request_fulfilment_json(fulfilment);
}

core::Result<core::Json> undo_body(BooksContext& books, std::string_view,
                                   std::span<const core::Json> args) {
  const FulfilRequestInput input =
      TAVORO_TRY(core::read_checked_record<FulfilRequestInput>(argument_at(args, 0)));
  return undo_request_fulfilment(books, input);
}

core::Result<core::Json> return_body(BooksContext& books, std::string_view,
                                     std::span<const core::Json> args) {
  const FulfilRequestInput input =
      TAVORO_TRY(core::read_checked_record<FulfilRequestInput>(argument_at(args, 0)));
  return return_request_stock(books, input);
}

core::Result<core::Json> pay_body(BooksContext& books, std::string_view,
                                  std::span<const core::Json> args) {
  const PayRequestInput input =
      TAVORO_TRY(core::read_checked_record<PayRequestInput>(argument_at(args, 0)));
  return pay_request_claim(books, input);
}

// Reuses the fulfilment record: here the date is the day the payment's entry is reversed on, and
// the note is the reason, which undo_request_payment insists on.
core::Result<core::Json> undo_payment_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const FulfilRequestInput input =
      TAVORO_TRY(core::read_checked_record<FulfilRequestInput>(argument_at(args, 0)));
  return undo_request_payment(books, input);
}

// The operation yields a status and no value, so success is answered with JSON null. A failure has
// already left through TAVORO_TRY.
core::Result<core::Json> recovery_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  const RequestRecoveryInput input =
      TAVORO_TRY(core::read_checked_record<RequestRecoveryInput>(argument_at(args, 0)));
  TAVORO_TRY(set_request_recovery(books, input));
  return nullptr;
}

core::Result<core::Json> reimbursement_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const RequestReimbursementInput input =
      TAVORO_TRY(core::read_checked_record<RequestReimbursementInput>(argument_at(args, 0)));
  TAVORO_TRY(set_request_reimbursement(books, input));
  return nullptr;
}

core::Result<core::Json> export_csv_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json>) {
  std::string text = TAVORO_TRY(export_requests_csv(books));
  return core::Json(std::move(text));
}

// A call with no argument is answered with "Enter a text value", so the importer does not see a
// missing text as an empty file.
core::Result<core::Json> import_csv_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json> args) {
  const std::string text = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  return import_requests_csv(books, text);
}

}  // namespace

// The installs are ordinary statements and run on each call, while the tables are built once. The
// tables are static because the returned span and the spans inside it only point at them. A new
// method needs a body above and a row in one of the three arrays.
std::span<const BindingTable> requests_bindings() {
  // Approvals know the document kind by this word. The first function describes a request for
  // approval and the second is told the decision.
  register_approval_hook(kRequestDocKind,
                         ApprovalHook{describe_request_for_approval, on_request_decision});
  install_request_pay_side(requests_pay_side());
  install_stock_request_side(requests_stock_side());
  // The export is handed request_view itself, so it reads a request through the same function as
  // getRequest.
  install_export_request_view(request_view);
  static constexpr MethodBinding kRecords[] = {
      {"listRequests", list_body},
      {"getRequest", get_body},
      {"saveRequest", save_body},
      {"submitRequest", submit_body},
      {"cancelRequest", cancel_body},
      {"requestSettings", settings_body},
      {"saveRequestSettings", save_settings_body},
      {"requestTodos", todos_body},
  };
  static constexpr MethodBinding kFulfilment[] = {
      {"fulfilRequest", fulfil_body},
      {"undoRequestFulfilment", undo_body},
      {"returnRequestStock", return_body},
      {"payRequestClaim", pay_body},
      {"undoRequestPayment", undo_payment_body},
      {"setRequestRecovery", recovery_body},
      {"setRequestReimbursement", reimbursement_body},
  };
  static constexpr MethodBinding kCsv[] = {
      {"requestsCsv", export_csv_body},
      {"importRequestsCsv", import_csv_body},
  };
  static const BindingTable kTables[] = {kRecords, kFulfilment, kCsv};
  return kTables;
}

}  // namespace tavoro::db
