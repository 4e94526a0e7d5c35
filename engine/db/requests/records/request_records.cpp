// The request records as stored and answered, the request events and the rule
// that turns a request's events into its live fulfilment.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/base/sync/claims.hpp"
#include "db/payroll/items/request_pay_items.hpp"
#include "db/requests/requests_internal.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {

// Takes integers and fractions alike as a double but refuses a number sent as text, such as "4".
// Whether the quantity is in a sensible range is not judged here.
inline core::Result<double> request_quantity_number(const core::Json& value) {
  if (!value.is_number()) return std::unexpected(core::fields_error());
  return value.get<double>();
}

// Pairs each member with its JSON name and the reader that checks it. The names must stay equal to
// those line_json writes, because a fulfilment's input is written by one and read back by the
// other.
constexpr auto record_fields(core::RecordTag<RequestLine>) {
  using R = RequestLine;
  return core::fields(core::member<&R::item_id, core::as_identifier>("itemId"),
                      core::member<&R::description, core::as_text>("description"),
                      core::member<&R::quantity, request_quantity_number>("quantity"),
                      core::member<&R::estimated_cost, core::as_amount>("estimatedCost"));
}

// The lines are read through the RequestLine table above. A member added here also needs a place
// in request_input_json, or it is lost when a fulfilment is written and read back, and a decision
// whether staff_request_fingerprint should count it.
constexpr auto record_fields(core::RecordTag<RequestInput>) {
  using R = RequestInput;
  return core::fields(
      core::member<&R::id, core::as_identifier>("id"),
      core::member<&R::kind, core::as_word<RequestKind, kRequestKindWords>>("kind"),
      core::member<&R::employee_id, core::as_identifier>("employeeId"),
      core::member<&R::lines, core::as_list<core::as_record<RequestLine>>>("lines"),
      core::member<&R::amount, core::as_amount>("amount"),
      core::member<&R::category_account_id, core::as_identifier>("categoryAccountId"),
      core::member<&R::receipt_attachment_id, core::as_identifier>("receiptAttachmentId"),
      core::member<&R::needed_by, core::as_date>("neededBy"),
      core::member<&R::return_by, core::as_date>("returnBy"),
      core::member<&R::branch_id, core::as_text>("branchId"),
      core::member<&R::department_id, core::as_text>("departmentId"),
      core::member<&R::project_id, core::as_text>("projectId"),
      core::member<&R::note, core::as_text>("note"));
}

namespace {

core::Json line_json(const RequestLine& line) {
  core::Json out = core::Json::object();
  out["itemId"] = request_text(line.item_id);
  out["description"] = line.description;
  out["quantity"] = line.quantity;
  out["estimatedCost"] = line.estimated_cost;
  return out;
}

core::Json lines_json(const std::vector<RequestLine>& lines) {
  core::Json out = core::Json::array();
  for (const RequestLine& line : lines) out.push_back(line_json(line));
  return out;
}

// A missing key, a null and a value of another type all give nullopt. The caller decides whether
// that is an error: read_request_fulfilment refuses a missing id but accepts a missing contactId.
std::optional<std::string> optional_text_member(const core::Json& value, std::string_view key) {
  const auto found = value.find(key);
  if (found == value.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Stricter than optional_text_member: an empty array is fine, but a missing list or a single entry
// that is not text fails the read.
core::Result<std::vector<std::string>> id_list(const core::Json& value, std::string_view key) {
  const auto found = value.find(key);
  if (found == value.end() || !found->is_array()) return std::unexpected(core::storage_error());
  std::vector<std::string> ids;
  for (const core::Json& id : *found) {
    if (!id.is_string()) return std::unexpected(core::storage_error());
    ids.push_back(id.get<std::string>());
  }
  return ids;
}

// True for an event such as {"kind":"undo","target":"f-1"} when asked for "undo" and "f-1". An
// event with a missing or mistyped member simply does not match, so it cannot fail the derivation.
bool targets(const core::Json& document, std::string_view kind, std::string_view id) {
  if (!document.is_object()) return false;
  const auto found_kind = document.find("kind");
  const auto target = document.find("target");
  return found_kind != document.end() && found_kind->is_string() &&
         found_kind->get_ref<const std::string&>() == kind && target != document.end() &&
         target->is_string() && target->get_ref<const std::string&>() == id;
}

bool is_kind(const core::Json& document, std::string_view kind) {
  if (!document.is_object()) return false;
  const auto found = document.find("kind");
  return found != document.end() && found->is_string() &&
         found->get_ref<const std::string&>() == kind;
}

// Each live request's fulfilment as payroll reads it.
class RequestsPaySide final : public RequestPaySide {
 public:
  // Payroll sees the result of the full derivation, so an undone fulfilment gives nullopt and paid
  // already counts a live payroll run.
  core::Result<std::optional<RequestPayFulfilment>> live_fulfilment(
      BooksContext& books, std::string_view request_id) const override {
    const std::optional<RequestFulfilment> live =
        TAVORO_TRY(load_request_events(books, request_id));
    if (!live) return std::nullopt;
    return RequestPayFulfilment{live->move_ids, live->payable_account_id, live->cost,
                                live->returned, live->paid};
  }
};

// Whether a request's stock still counts as held for it.
class RequestsStockSide final : public StockRequestSide {
 public:
  // Asks the events and not the stored status, so undoing a fulfilment turns the answer back to
  // false.
  core::Result<bool> request_fulfilled(BooksContext& books,
                                       std::string_view request_id) const override {
    const std::optional<RequestFulfilment> live =
        TAVORO_TRY(load_request_events(books, request_id));
    return live.has_value();
  }
};

}  // namespace

// The object is built at the first call, once even if threads race for it, and lives to the end of
// the program, so the reference stays valid.
const StockRequestSide& requests_stock_side() {
  static const RequestsStockSide kSide;
  return kSide;
}

const RequestPaySide& requests_pay_side() {
  static const RequestsPaySide kSide;
  return kSide;
}

std::string_view request_kind_word(RequestKind kind) {
  return core::enum_word(kRequestKindWords, kind);
}

// The switch has no default, which lets a compiler warn when a new kind is added without a grant.
// A value outside the enumeration falls to the last return.
std::string_view request_kind_grant(RequestKind kind) {
  switch (kind) {
    case RequestKind::Purchase:
      return "purchases.edit";
    case RequestKind::Stock:
      return "stock.edit";
    case RequestKind::Expense:
      return "money.edit";
  }
  return "money.edit";
}

// Failures are returned as the record reader gives them. Callers that read stored text, such as
// load_request, replace them with a storage error.
core::Result<RequestInput> read_request_input(const core::Json& value) {
  return core::read_record<RequestInput>(value);
}

// Each member is written even when it has no value, as null, so readers find the same keys in each
// reply.
core::Json request_input_json(const RequestInput& input) {
  core::Json out = core::Json::object();
  out["id"] = request_text(input.id);
  out["kind"] = std::string(request_kind_word(input.kind));
  out["employeeId"] = request_text(input.employee_id);
  out["lines"] = lines_json(input.lines);
  out["amount"] = input.amount;
  out["categoryAccountId"] = request_text(input.category_account_id);
  out["receiptAttachmentId"] = request_text(input.receipt_attachment_id);
  out["neededBy"] = request_text(input.needed_by);
  out["returnBy"] = request_text(input.return_by);
  out["branchId"] = request_text(input.branch_id);
  out["departmentId"] = request_text(input.department_id);
  out["projectId"] = request_text(input.project_id);
  out["note"] = request_text(input.note);
  return out;
}

// Hashes what is being asked for, so equal requests give equal text. The id, the receipt
// attachment and the note are left out: two requests that differ only in their note share a
// fingerprint. Values are told apart by position, so reordering or adding one changes the
// fingerprint of every request. The order of the lines counts as well.
std::string staff_request_fingerprint(const RequestInput& input) {
  core::Json values = core::Json::array();
  values.push_back(std::string(request_kind_word(input.kind)));
  values.push_back(request_text(input.employee_id));
  core::Json lines = core::Json::array();
  for (const RequestLine& line : input.lines) {
    core::Json one = core::Json::object();
    one["itemId"] = request_text(line.item_id);
    one["description"] = line.description;
    one["quantity"] = line.quantity;  // always a floating-point number: 2 reads 2.0
    one["estimatedCost"] = line.estimated_cost;
    lines.push_back(std::move(one));
  }
  // The lines go in as one nested array, so their number cannot shift the position of the values
  // after them.
  values.push_back(std::move(lines));
  values.push_back(input.amount);
  values.push_back(request_text(input.category_account_id));
  values.push_back(request_text(input.needed_by));
  values.push_back(request_text(input.return_by));
  values.push_back(request_text(input.branch_id));
  values.push_back(request_text(input.department_id));
  values.push_back(request_text(input.project_id));
  // The digest is taken over the compact JSON text and returned as 64 lowercase hex characters.
  const core::Sha256Digest digest = core::sha256(values.dump());
  return core::to_hex_lower(digest);
}

// The derived members, such as returned, paid and the run ids, are written for whoever receives
// the reply; read_request_fulfilment does not take them back.
core::Json request_fulfilment_json(const RequestFulfilment& fulfilment) {
  core::Json out = core::Json::object();
  out["id"] = fulfilment.id;
  out["requestId"] = fulfilment.request_id;
  out["requestInput"] = request_input_json(fulfilment.request_input);
  out["purchaseOrder"] = fulfilment.purchase_order.value_or(core::Json(nullptr));
  out["entryIds"] = fulfilment.entry_ids;
  out["moveIds"] = fulfilment.move_ids;
  out["contactId"] = request_text(fulfilment.contact_id);
  out["payableAccountId"] = request_text(fulfilment.payable_account_id);
  out["cost"] = fulfilment.cost;
  out["date"] = fulfilment.date;
  out["returned"] = fulfilment.returned;
  out["paid"] = fulfilment.paid;
  out["payrollRunId"] = request_text(fulfilment.payroll_run_id);
  out["deductionRunId"] = request_text(fulfilment.deduction_run_id);
  out["inPayroll"] = fulfilment.in_payroll;
  return out;
}

// Members the record does not list are ignored; the derived ones are read
// again from the events, never from here.
core::Result<RequestFulfilment> read_request_fulfilment(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(core::storage_error());
  RequestFulfilment out;
  const std::optional<std::string> id = optional_text_member(value, "id");
  const std::optional<std::string> request_id = optional_text_member(value, "requestId");
  const std::optional<std::string> date = optional_text_member(value, "date");
  const auto input = value.find("requestInput");
  const auto cost = value.find("cost");
  // These five members are required, and the iterators must be checked here before they are
  // dereferenced below.
  if (!id || !request_id || !date || input == value.end() || cost == value.end()) {
    return std::unexpected(core::storage_error());
  }
  auto read_input = read_request_input(*input);
  auto read_cost = core::read_amount(*cost);
  if (!read_input || !read_cost) return std::unexpected(core::storage_error());
  out.id = *id;
  out.request_id = *request_id;
  out.date = *date;
  out.request_input = std::move(*read_input);
  out.cost = *read_cost;
  // Both id lists must be present too, though either may be empty.
  out.entry_ids = TAVORO_TRY(id_list(value, "entryIds"));
  out.move_ids = TAVORO_TRY(id_list(value, "moveIds"));
  out.contact_id = optional_text_member(value, "contactId");
  out.payable_account_id = optional_text_member(value, "payableAccountId");
  const auto order = value.find("purchaseOrder");
  // A fulfilment without an order is written with null here, which is not an object, so the member
  // stays empty on the way back.
  if (order != value.end() && order->is_object()) out.purchase_order = *order;
  return out;
}

// An event counts unless its claim is known to be lost. The left join keeps events whose claim has
// no row, and COALESCE reads those as pending. Sorting by rowid puts events in the order they were
// stored, which load_request_events needs to pick the last fulfilment.
core::Result<std::vector<core::Json>> request_event_documents(BooksContext& books,
                                                              std::string_view request_id) {
  std::vector<core::Json> documents;
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT e.data_json FROM request_events e LEFT JOIN doc_claims c ON c.id=e.claim_id WHERE "
      "e.request_id=? AND COALESCE(c.standing,'pending')<>'lost' ORDER BY e.rowid",
      {std::string(request_id)}, [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
        core::Json document = core::parse_json(text);
        // One unreadable document fails the whole read. Skipping it could drop an undo and bring a
        // fulfilment back to life.
        if (document.is_discarded()) return std::unexpected(core::storage_error());
        documents.push_back(std::move(document));
        return RowFlow::Continue;
      }));
  return documents;
}

// Replays the events to find the live fulfilment. Take fulfil f-1, undo f-1, fulfil f-2, return
// f-1: f-1 is skipped as undone, f-2 becomes live, and it is not marked returned because the
// return names f-1. Events of other kinds are passed over.
core::Result<std::optional<RequestFulfilment>> load_request_events(BooksContext& books,
                                                                   std::string_view request_id) {
  const std::vector<core::Json> documents = TAVORO_TRY(request_event_documents(books, request_id));
  std::optional<RequestFulfilment> live;
  for (const core::Json& document : documents) {
    if (!is_kind(document, "fulfil")) continue;
    const auto found = document.find("fulfilment");
    if (found == document.end()) return std::unexpected(core::storage_error());
    RequestFulfilment fulfilment = TAVORO_TRY(read_request_fulfilment(*found));
    // The whole list is searched, since the event that undoes a fulfilment is stored after it.
    const bool undone = std::ranges::any_of(
        documents, [&](const core::Json& d) { return targets(d, "undo", fulfilment.id); });
    if (undone) continue;
    fulfilment.returned = std::ranges::any_of(
        documents, [&](const core::Json& d) { return targets(d, "return", fulfilment.id); });
    // A payment counts until an undo_payment names that payment's own event id. After pay p-1,
    // undo_payment p-1 and pay p-2, the fulfilment is paid through p-2. A pay event without an id
    // cannot be named, so it stands.
    fulfilment.paid = std::ranges::any_of(documents, [&](const core::Json& pay) {
      if (!targets(pay, "pay", fulfilment.id)) return false;
      const auto pay_id = pay.find("id");
      if (pay_id == pay.end()) return true;
      return !std::ranges::any_of(documents, [&](const core::Json& undo) {
        if (!is_kind(undo, "undo_payment")) return false;
        const auto target = undo.find("target");
        return target != undo.end() && *target == *pay_id;
      });
    });
    // A later fulfilment replaces an earlier one, so the last that was not undone wins.
    live = std::move(fulfilment);
  }
  if (!live) return std::nullopt;
  // Two separate keys are looked up: a run found under "claim-" makes the fulfilment paid, while
  // one under "request-" is only recorded as the deduction run.
  live->payroll_run_id =
      TAVORO_TRY(find_live_payroll_run_for_item(books, "claim-" + live->request_id));
  live->deduction_run_id =
      TAVORO_TRY(find_live_payroll_run_for_item(books, "request-" + live->request_id));
  if (live->payroll_run_id) live->paid = true;
  live->in_payroll = false;
  // This must follow the last change to paid. The reimbursement row is looked up only while
  // nothing is paid, so paid and in_payroll are never both true.
  if (!live->paid) {
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT 1 AS found FROM request_reimbursements WHERE request_id=? AND enabled=1",
        {live->request_id}));
    live->in_payroll = row.has_value();
  }
  return live;
}

// Stores one event and returns its new id. The kind is kept twice, in its column and inside the
// document; load_request_events goes by the document. A document without a text kind is refused
// before an id is drawn.
core::Result<std::string> record_request_event(BooksContext& books, std::string_view request_id,
                                               core::Json document) {
  const auto kind = document.find("kind");
  if (!document.is_object() || kind == document.end() || !kind->is_string()) {
    return std::unexpected(core::storage_error());
  }
  const std::string kind_text = kind->get<std::string>();
  const std::string id = TAVORO_TRY(new_id(books));
  // The id goes into the document as well, replacing any the caller put there, because an
  // undo_payment is matched against the id inside the pay document.
  document["id"] = id;
  // Ties the event to the current write's claim. If that claim's standing later becomes lost,
  // request_event_documents leaves the event out without the row being deleted.
  const std::string claim = TAVORO_TRY(current_write_claim(books));
  const std::string text = TAVORO_TRY(compact_json_text(document));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO request_events(id,request_id,kind,claim_id,data_json) VALUES(?,?,?,?,?)",
      {id, std::string(request_id), kind_text, claim, text}));
  return id;
}

// A missing note is treated as an empty one and refused with the caller's own message. Length is
// counted in bytes, so an accented letter may use two, and it is checked first: an overlong note
// of spaces is answered as too long, not blank.
core::Status require_note(const std::optional<std::string>& note, std::string_view blank) {
  const std::string text = note.value_or("");
  if (text.size() > kMaxNoteBytes) return std::unexpected(core::invalid_input(kTextTooLong));
  if (text.find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
    return std::unexpected(core::invalid_input(blank));
  }
  return {};
}

// Runs body in one write transaction with the request claimed, and with its approval submission
// claimed too when asked. The keys are worked out beforehand, so a failure there starts no
// transaction.
core::Status claimed_request_write(BooksContext& books, std::string_view request_id,
                                   bool with_submission, std::string_view action,
                                   const WriteBody& body) {
  std::vector<std::string> keys;
  std::string request_key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Request, request_id));
  keys.push_back(std::move(request_key));
  if (with_submission) {
    std::string submission_key = TAVORO_TRY(claim_doc_by_kind(
        ClaimKind::Approval, approval_submission_key(kRequestDocKind, request_id)));
    keys.push_back(std::move(submission_key));
  }
  core::Json effect = core::Json::object();
  effect["id"] = request_id;
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // The claims come before the body, and if they fail the body does not run. The body must use
    // the context it is handed, which is the one inside the transaction.
    TAVORO_TRY(claim_documents(inner, keys, action, effect));
    return body(inner);
  });
}

}  // namespace tavoro::db
