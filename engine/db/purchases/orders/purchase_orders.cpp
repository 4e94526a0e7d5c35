/*
 * Checks, stores and moves purchase orders through their statuses, and binds these operations to
 * the engine's method names. The bound bodies parse JSON arguments, call an operation and
 * serialize what it answers. A changing operation checks and writes inside one write_transaction,
 * then reads the order back, so the reply carries stored values with worked-out quantities. The
 * header row, its input JSON and the line rows overlap and must be written together. The stored
 * status goes from draft to approved or pending_approval, to sent, and to closed or cancelled;
 * received and billed statuses come from the reader and are not written here.
 */
#include "db/purchases/orders/purchase_orders.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/arg_record.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/company.hpp"
#include "db/purchases/bills/create_bill.hpp"
#include "db/purchases/matching/bill_match.hpp"
#include "db/sales/contacts/contacts.hpp"

namespace tavoro::db {
namespace {

// The policy lookup, the submission and its withdrawal must all use this same kind, or closing an
// order would not name the submission that approving it made.
constexpr std::string_view kOrderApprovalKind = "purchase_order";
// Counted in bytes, not characters: a reason of 4,096 bytes passes and one of 4,097 is refused.
constexpr std::size_t kMostOrderReasonBytes = 4'096;

// Has no success path, so wrapping it in TAVORO_TRY always leaves the calling function. That form
// lets functions answering a Result of another type pass the refusal on.
core::Status refuse_order(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// An order's input once checked: its dims resolved into it, its totals.
struct CheckedOrderInput {
  // A changed copy of the caller's input. The writes must take their values from here, because
  // only this copy has the resolved dims.
  PurchaseOrderInput input;
  PurchaseLinesTotals totals;
  // Subtotal plus tax. This is the figure the header row stores.
  core::Amount total = 0;
};

// A dims id trimmed; blank counts as absent, anything else must be an id.
core::Result<std::optional<std::string>> order_dim_id(const std::optional<std::string>& id) {
  // An empty optional is a success that means no value, while a malformed id is an error. An id
  // with spaces around it is checked and passed on without them, and one made of spaces alone
  // comes back absent.
  if (!id) return std::optional<std::string>();
  const std::string_view trimmed = trim_white_space(*id);
  if (trimmed.empty()) return std::optional<std::string>();
  TAVORO_TRY(core::check_identifier(trimmed));
  return std::optional<std::string>(trimmed);
}

// Create and update both call this inside their write, before they change a row, so a refused
// input leaves nothing behind and the checks see the same state the rows go into. The input is
// taken by value because its dims are rewritten on the way. The first failing step decides the
// message.
core::Result<CheckedOrderInput> check_order_input(BooksContext& books, PurchaseOrderInput input) {
  // Only the lookup's success matters here: an order cannot name a contact that does not exist.
  // The contact itself is dropped.
  TAVORO_TRY(get_contact(books, input.contact_id));
  core::Dims dims;
  dims.branch = TAVORO_TRY(order_dim_id(input.dims.branch_id));
  dims.department = TAVORO_TRY(order_dim_id(input.dims.department_id));
  dims.project = TAVORO_TRY(order_dim_id(input.dims.project_id));
  const core::Dims resolved = TAVORO_TRY(resolve_document_dimensions(books, dims));
  // From here on the resolved dims replace the ones sent in. The input JSON, the header columns
  // and the fallback for line dims are all taken from this input, so they agree.
  input.dims = PurchaseDims{resolved.branch, resolved.department, resolved.project};
  TAVORO_TRY(check_bill_lines(books, input.lines));
  for (const PurchaseLineInput& line : input.lines) {
    // Orders share PurchaseLineInput with bills, whose lines may point at an order or receipt
    // line. An order is where that chain starts, so either reference is refused.
    if (line.po_line_id || line.receipt_line_id) TAVORO_TRY(refuse_order(kOrderLinesReferOut));
  }
  CheckedOrderInput checked;
  checked.totals = TAVORO_TRY(check_purchase_lines(input.lines));
  // The sum is made in core::Wide and then passed through safe_amount, so a total that does not
  // fit becomes an error instead of overflowing. For example, a subtotal of 1,900 with tax of 304
  // gives 2,204.
  checked.total =
      TAVORO_TRY(core::safe_amount(core::Wide{checked.totals.subtotal} + checked.totals.tax));
  // The move comes last because the totals above are computed from input.lines.
  checked.input = std::move(input);
  return checked;
}

// Must run inside a write, after check_order_input, so that refused input reaches neither the id
// nor the number. Answers only the id, since the caller reads the whole order back.
core::Result<std::string> insert_purchase_order(BooksContext& books,
                                                const CheckedOrderInput& order) {
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string number =
      TAVORO_TRY(next_purchase_number(books, PurchaseNumberKind::PurchaseOrder));
  // The JSON keeps every field of the input. The columns beside it repeat the few that SQL needs
  // to reach, so a change to one has to be made to the other.
  const std::string input_json =
      TAVORO_TRY(compact_json_text(purchase_order_input_json(order.input)));
  const PurchaseDims& dims = order.input.dims;
  // The status is a literal in the SQL, so there are ten values for eleven columns. The values
  // follow the column list, which begins with requester_id and not with id.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO purchase_orders(requester_id,id,number,contact_id,date,status,input_json,total,"
      "branch_id,department_id,project_id) VALUES(?,?,?,?,?,'draft',?,?,?,?,?)",
      {current_actor(books).id, id, number, order.input.contact_id, order.input.date, input_json,
       order.total, sql_optional_text(dims.branch_id), sql_optional_text(dims.department_id),
       sql_optional_text(dims.project_id)}));
  // The lines take their ids and po_id from the order's id, so the header goes in first.
  TAVORO_TRY(write_purchase_order_lines(books, id, order.input));
  return id;
}

// Writes the stored status with no check of the move. Callers first test the current status inside
// the same write.
core::Status set_order_status(BooksContext& books, std::string_view order_id,
                              PurchaseOrderStatus status) {
  TAVORO_TRY(sql_execute(books.connection, "UPDATE purchase_orders SET status=? WHERE id=?",
                         {std::string(purchase_order_status_word(status)), std::string(order_id)}));
  return {};
}

// The write of approving: without a policy the order is approved at once;
// with one it is submitted and waits.
core::Status set_purchase_order_status(BooksContext& books, const PurchaseOrder& order) {
  const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::PurchaseOrder, order.id));
  core::Json effect = core::Json::object();
  effect["poId"] = order.id;
  // The claim is made before the policy is looked up or the status changed, so a refused claim
  // ends the approval with nothing submitted.
  TAVORO_TRY(claim_documents(books, {key}, "approve", effect));
  const std::optional<ApprovalPolicyRef> policy = TAVORO_TRY(
      find_approval_policy(books, kOrderApprovalKind, order.total, order.input.dims.branch_id));
  PurchaseOrderStatus status = PurchaseOrderStatus::Approved;
  if (policy) {
    // The submission and the pending_approval status belong to one write: either without the other
    // would leave an order waiting on nothing, or a submission for an order still in draft.
    TAVORO_TRY(submit_for_approval(books, kOrderApprovalKind, order.id, order.total,
                                   order.input.dims.branch_id));
    status = PurchaseOrderStatus::PendingApproval;
  }
  return set_order_status(books, order.id, status);
}

core::Status check_order_approvable(const PurchaseOrder& order) {
  if (order.status != PurchaseOrderStatus::Draft) {
    return refuse_order("This purchase order is not a draft");
  }
  return {};
}

core::Status check_order_sendable(const PurchaseOrder& order) {
  if (order.status != PurchaseOrderStatus::Approved) {
    return refuse_order("Approve this purchase order before marking it sent");
  }
  return {};
}

// Nothing received may be left unbilled by posted bills when an order is
// cancelled: the goods would stay in account 2095 with no bill to clear them.
core::Status check_received_goods_billed(BooksContext& books, std::string_view order_id) {
  // Takes the lines of live receipts only: not undone, and either without a journal entry or with
  // one that is still live. An undone receipt therefore never blocks a cancellation.
  const std::vector<RowMap> lines = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.id,l.quantity FROM goods_receipt_lines l JOIN goods_receipts r ON "
      "r.id=l.receipt_id WHERE r.po_id=? AND r.reversal_entry_id IS NULL AND (r.entry_id IS NULL "
      "OR EXISTS(SELECT 1 FROM entry_state s WHERE s.entry_id=r.entry_id AND s.live=1)) "
      "ORDER BY r.date,r.rowid,l.rowid",
      {std::string(order_id)}));
  for (const RowMap& line : lines) {
    const std::string_view id = TAVORO_TRY(row_str(line, "id"));
    const double quantity = TAVORO_TRY(purchase_quantity_value(line.at("quantity")));
    const double billed =
        TAVORO_TRY(billed_quantity_of_receipt_line(books, id, std::nullopt, false));
    // Compared line by line, so a surplus billed on one receipt line cannot cover another. With 4
    // received and 3 billed, 4 is above 3.000001 and the order is refused; with 4 billed it
    // passes. The tolerance keeps rounding in REAL quantities from refusing a fully billed line.
    if (quantity > billed + kOrderQuantityTolerance) {
      return refuse_order("Undo or bill the received goods before cancelling this order");
    }
  }
  return {};
}

// Judges by the derived status, so a stored sent order whose bills cover it is refused as billed.
// Ended and billed orders are refused in both modes. After that, cancelling depends on unbilled
// goods alone, whatever the status, while closing short needs an order that has been sent.
core::Status check_order_closable(BooksContext& books, const PurchaseOrder& order, bool cancel) {
  switch (order.status) {
    case PurchaseOrderStatus::Closed:
    case PurchaseOrderStatus::Cancelled:
      return refuse_order("This order is already closed");
    case PurchaseOrderStatus::Billed:
      return refuse_order("This order is already billed. Void its bills before cancelling it");
    default:
      break;
  }
  // This has to come before the second switch, which would refuse to cancel a draft, pending or
  // approved order.
  if (cancel) return check_received_goods_billed(books, order.id);
  switch (order.status) {
    case PurchaseOrderStatus::Sent:
    case PurchaseOrderStatus::PartiallyReceived:
    case PurchaseOrderStatus::Received:
      return {};
    default:
      return refuse_order("Send the order before closing it short, or cancel it");
  }
}

core::Result<core::Json> create_purchase_order_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const PurchaseOrderInput input = TAVORO_TRY(parse_purchase_order_input(argument_at(args, 0)));
  const PurchaseOrder order = TAVORO_TRY(create_purchase_order(books, input));
  return serialize_purchase_order(order);
}

core::Result<core::Json> get_purchase_order_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const PurchaseOrder order = TAVORO_TRY(get_purchase_order(books, id));
  return serialize_purchase_order(order);
}

// Every order; or, given {"ids": [...]}, the orders a change names.
struct NamedOrders {
  std::optional<std::vector<std::string>> ids;
};

// Ties the "ids" key to NamedOrders::ids as a list of texts, for the read_checked_record call
// below.
constexpr auto record_fields(core::RecordTag<NamedOrders>) {
  return core::fields(core::member<&NamedOrders::ids, core::as_text_list>("ids"));
}

core::Result<core::Json> list_purchase_orders_body(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  NamedOrders named;
  // A null argument skips the record check and leaves ids unset, which lists every order. Any
  // other value has to pass as a NamedOrders record.
  if (!argument.is_null()) named = TAVORO_TRY(core::read_checked_record<NamedOrders>(argument));
  const std::vector<PurchaseOrder> orders = TAVORO_TRY(list_purchase_orders(books, named.ids));
  core::Json list = core::Json::array();
  for (const PurchaseOrder& order : orders) list.push_back(serialize_purchase_order(order));
  return list;
}

core::Result<core::Json> update_purchase_order_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const PurchaseOrderInput input = TAVORO_TRY(parse_purchase_order_input(argument_at(args, 1)));
  const PurchaseOrder order = TAVORO_TRY(update_purchase_order(books, id, input));
  return serialize_purchase_order(order);
}

core::Result<core::Json> approve_purchase_order_body(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const PurchaseOrder order = TAVORO_TRY(approve_purchase_order(books, id));
  return serialize_purchase_order(order);
}

core::Result<core::Json> send_purchase_order_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const PurchaseOrder order = TAVORO_TRY(send_purchase_order(books, id));
  return serialize_purchase_order(order);
}

core::Result<core::Json> close_purchase_order_body(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  // The flag must be a JSON boolean: a text such as "yes" is refused, not read as true.
  const bool cancel = TAVORO_TRY(core::read_checked_value<core::as_bool>(argument_at(args, 1)));
  const std::string reason = TAVORO_TRY(parse_text_arg(argument_at(args, 2)));
  const PurchaseOrder order = TAVORO_TRY(close_purchase_order(books, id, cancel, reason));
  return serialize_purchase_order(order);
}

// Answers the data for the document as JSON and renders nothing. The supplier is looked up by the
// order's contact id at the time of the call, so its details are the current ones and not those of
// the order's date.
core::Result<core::Json> purchase_order_pdf_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const PurchaseOrder order = TAVORO_TRY(get_purchase_order(books, id));
  const Company company = TAVORO_TRY(require_company(books));
  const Contact supplier = TAVORO_TRY(get_contact(books, order.input.contact_id));
  core::Json pdf = core::Json::object();
  pdf["company"] = serialize_company(company);
  pdf["supplier"] = contact_json(supplier);
  pdf["order"] = serialize_purchase_order(order);
  return pdf;
}

}  // namespace

// Positions count from 0, and each gives the row's id, so the same position meets the same row on
// a later call. The rows hold only quantity, price and dims; the other line fields live in the
// header's input JSON, which the caller must write in the same transaction.
core::Status write_purchase_order_lines(BooksContext& books, std::string_view order_id,
                                        const PurchaseOrderInput& input) {
  const PurchaseDims& order_dims = input.dims;
  for (std::size_t n = 0; n < input.lines.size(); ++n) {
    const PurchaseLineInput& line = input.lines[n];
    const PurchaseDims& own = line.dims;
    // An existing id turns the insert into an update, and the WHERE skips a row whose values are
    // the same. IS NOT is used because it compares NULL as a value: with <> a dim going from NULL
    // to an id would count as no change. Each dim falls back separately, so a line with its own
    // branch and no project gets its branch and the order's project.
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO purchase_order_lines(id,po_id,line_no,quantity,unit_price,branch_id,"
        "department_id,project_id) VALUES(?,?,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET "
        "quantity=excluded.quantity,unit_price=excluded.unit_price,branch_id=excluded.branch_id,"
        "department_id=excluded.department_id,project_id=excluded.project_id WHERE quantity IS NOT "
        "excluded.quantity OR unit_price IS NOT excluded.unit_price OR branch_id IS NOT "
        "excluded.branch_id OR department_id IS NOT excluded.department_id OR project_id IS NOT "
        "excluded.project_id",
        {purchase_order_line_id(order_id, n), std::string(order_id), static_cast<std::int64_t>(n),
         line.quantity, line.unit_price,
         sql_optional_text(own.branch_id ? own.branch_id : order_dims.branch_id),
         sql_optional_text(own.department_id ? own.department_id : order_dims.department_id),
         sql_optional_text(own.project_id ? own.project_id : order_dims.project_id)}));
  }
  // Line numbers start at 0, so the line count is the first position no longer in use. Going from
  // three lines to two deletes line_no 2; on a new order this matches nothing.
  TAVORO_TRY(sql_execute(books.connection,
                         "DELETE FROM purchase_order_lines WHERE po_id=? AND line_no>=?",
                         {std::string(order_id), static_cast<std::int64_t>(input.lines.size())}));
  return {};
}

core::Result<PurchaseOrder> create_purchase_order(BooksContext& books,
                                                  const PurchaseOrderInput& input) {
  // Declared outside the body so that the id outlives the transaction. It is read only after
  // write_transaction succeeds.
  std::string id;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const CheckedOrderInput checked = TAVORO_TRY(check_order_input(inner, input));
    id = TAVORO_TRY(insert_purchase_order(inner, checked));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return get_purchase_order(books, id);
}

core::Result<PurchaseOrder> update_purchase_order(BooksContext& books, std::string_view order_id,
                                                  const PurchaseOrderInput& input) {
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // Read inside the write, so the draft check and the rewrite below see the same state. The
    // order can't be approved between them.
    const PurchaseOrder order = TAVORO_TRY(get_purchase_order(inner, order_id));
    if (order.status != PurchaseOrderStatus::Draft) TAVORO_TRY(refuse_order(kOrderNotDraftEdit));
    const CheckedOrderInput checked = TAVORO_TRY(check_order_input(inner, input));
    const std::string input_json =
        TAVORO_TRY(compact_json_text(purchase_order_input_json(checked.input)));
    const PurchaseDims& dims = checked.input.dims;
    // The total and dims columns are rewritten together with the JSON they come from. An old total
    // would send the order to the wrong approval policy.
    TAVORO_TRY(sql_execute(
        inner.connection,
        "UPDATE purchase_orders SET contact_id=?,date=?,input_json=?,total=?,branch_id=?,"
        "department_id=?,project_id=? WHERE id=?",
        {checked.input.contact_id, checked.input.date, input_json, checked.total,
         sql_optional_text(dims.branch_id), sql_optional_text(dims.department_id),
         sql_optional_text(dims.project_id), order.id}));
    // Uses the checked input, not the caller's, because the line rows fall back on its resolved
    // dims.
    TAVORO_TRY(write_purchase_order_lines(inner, order.id, checked.input));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return get_purchase_order(books, order_id);
}

core::Result<PurchaseOrder> approve_purchase_order(BooksContext& books, std::string_view order_id) {
  const PurchaseOrder before = TAVORO_TRY(get_purchase_order(books, order_id));
  // Approving twice is harmless: the second call answers the order without opening a write. A
  // pending order does not count as approved and is refused below as not a draft.
  if (before.status == PurchaseOrderStatus::Approved) return before;
  TAVORO_TRY(check_order_approvable(before));
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // The first read was made outside the write, so the order may have moved since. This second
    // read and check are the ones that protect the change.
    const PurchaseOrder order = TAVORO_TRY(get_purchase_order(inner, order_id));
    TAVORO_TRY(check_order_approvable(order));
    return set_purchase_order_status(inner, order);
  };
  TAVORO_TRY(write_transaction(books, body));
  return get_purchase_order(books, order_id);
}

core::Result<PurchaseOrder> send_purchase_order(BooksContext& books, std::string_view order_id) {
  const PurchaseOrder before = TAVORO_TRY(get_purchase_order(books, order_id));
  // The status here is the derived one. A sent order with goods already received reads as
  // partially_received, so it misses this shortcut and is refused by the check below.
  if (before.status == PurchaseOrderStatus::Sent) return before;
  TAVORO_TRY(check_order_sendable(before));
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const PurchaseOrder order = TAVORO_TRY(get_purchase_order(inner, order_id));
    // Checked again inside the write for the same reason as in approving: the earlier answer may
    // be out of date.
    TAVORO_TRY(check_order_sendable(order));
    return set_order_status(inner, order.id, PurchaseOrderStatus::Sent);
  };
  TAVORO_TRY(write_transaction(books, body));
  return get_purchase_order(books, order_id);
}

core::Result<PurchaseOrder> close_purchase_order(BooksContext& books, std::string_view order_id,
                                                 bool cancel, std::string_view reason) {
  // The reason is checked before the order is read, so a blank or overlong one is reported even
  // for an order that does not exist. The length is that of the text as sent, spaces included.
  if (reason.size() > kMostOrderReasonBytes) TAVORO_TRY(refuse_order(core::kTextTooLong));
  if (trim_white_space(reason).empty()) {
    TAVORO_TRY(refuse_order("Explain why the order is being closed"));
  }
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const PurchaseOrder order = TAVORO_TRY(get_purchase_order(inner, order_id));
    TAVORO_TRY(check_order_closable(inner, order, cancel));
    // A pending order still has a submission waiting. It is withdrawn in the same write that ends
    // the order, so no one is left to approve a closed one.
    TAVORO_TRY(withdraw_approval_submission(inner, kOrderApprovalKind, order.id, true));
    const PurchaseOrderStatus status =
        cancel ? PurchaseOrderStatus::Cancelled : PurchaseOrderStatus::Closed;
    // Sets status and note in one statement, which is why set_order_status is not used. The reason
    // is stored as sent, without trimming, and replaces the order's note.
    TAVORO_TRY(sql_execute(
        inner.connection, "UPDATE purchase_orders SET status=?,note=? WHERE id=?",
        {std::string(purchase_order_status_word(status)), std::string(reason), order.id}));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return get_purchase_order(books, order_id);
}

BindingTable purchase_order_bindings() {
  // Static storage keeps the array alive after the function returns, for a table that refers to
  // it.
  static constexpr MethodBinding kBindings[] = {
      {"createPurchaseOrder", create_purchase_order_body},
      {"getPurchaseOrder", get_purchase_order_body},
      {"listPurchaseOrders", list_purchase_orders_body},
      {"updatePurchaseOrder", update_purchase_order_body},
      {"approvePurchaseOrder", approve_purchase_order_body},
      {"sendPurchaseOrder", send_purchase_order_body},
      {"closePurchaseOrder", close_purchase_order_body},
      {"purchaseOrderPdf", purchase_order_pdf_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
