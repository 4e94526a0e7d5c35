// Fulfilling an approved request (stock into the employee's custody, a draft
// purchase order, or a claim owed to the employee), undoing a fulfilment, and
// taking issued stock back.
#include <nlohmann/json.hpp>

#include "core/enum_words.hpp"
#include "core/line_amount.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/sync/claims.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/chart/create_account.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/orders/purchase_order_record.hpp"
#include "db/purchases/orders/purchase_orders.hpp"
#include "db/requests/requests_internal.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

// Carries an approved request through to its effect on the books and takes that effect back.
// Fulfil, undo and return share one path: read the request view, check the grant and the current
// state, then write inside claimed_request_write, where the view is read and tested again.
// Fulfilling picks a helper by request kind; the helper fills a RequestFulfilment with the ids of
// what it made, and that record is stored in a request event. Undo and return read it back through
// live_of and work from those ids, so an id left out at fulfilment would not be reversed later.
const AuditAction kAuditRequestFulfilled{"request.fulfilled", kAuditOpen};
const AuditAction kAuditRequestUndone{"request.undone", kAuditOpen};
const AuditAction kAuditRequestReturned{"request.returned", kAuditOpen};

// Doubles as the lookup key in claims_payable_account. With a different value, books that already
// hold this account would get a second one on the next claim.
constexpr std::string_view kClaimsCode = "EMP-CLAIMS";

// Gives nullopt when the view's fulfilment is null, which callers take as not currently fulfilled.
// The key itself must be present, since operator[] on a const json object does not allow a missing
// one.
std::optional<RequestFulfilment> live_of(const core::Json& view) {
  const core::Json& found = view["fulfilment"];
  if (found.is_null()) return std::nullopt;
  auto read = read_request_fulfilment(found);
  if (!read) return std::nullopt;
  // The returned and paid flags are taken from the view here, and undo and return base their
  // refusals on them.
  read->returned = found["returned"].get<bool>();
  read->paid = found["paid"].get<bool>();
  return std::move(*read);
}

// A word outside the known kinds counts as Purchase, so the grant check and the switch in
// fulfil_request still get a definite kind.
RequestKind kind_of(const core::Json& view) {
  const std::string& word = view["input"]["kind"].get_ref<const std::string&>();
  return core::parse_enum_word<RequestKind>(kRequestKindWords, word)
      .value_or(RequestKind::Purchase);
}

// Picks the account that stock issued to staff is booked against: the configured one if set,
// otherwise the one holding the stock adjustments role.
core::Result<std::string> staff_issue_account(BooksContext& books,
                                              const RequestSettings& settings) {
  if (settings.staff_issue_account_id) {
    const Account account = TAVORO_TRY(get_active_account(books, *settings.staff_issue_account_id));
    return account.id;
  }
  const Account account = TAVORO_TRY(account_for_role(books, core::AccountRole::StockAdjustments));
  // The account returned here is dropped; the call is made for the error it can give, which then
  // ends the fulfilment.
  if (account.is_archived()) TAVORO_TRY(get_active_account(books, account.id));
  return account.id;
}

// Tries three sources in order: the configured account, an account with the claims code, and last
// a newly created liability. The new id is not written to the settings, so later claims find the
// account again by its code.
core::Result<std::string> claims_payable_account(BooksContext& books,
                                                 const RequestSettings& settings) {
  if (settings.employee_claims_payable_account_id) {
    const Account account =
        TAVORO_TRY(get_active_account(books, *settings.employee_claims_payable_account_id));
    return account.id;
  }
  const std::optional<RowMap> found = TAVORO_TRY(query_first_row(
      books.connection, "SELECT id FROM accounts WHERE code=?", {std::string(kClaimsCode)}));
  if (found) {
    const std::string_view id = TAVORO_TRY(row_str(*found, "id"));
    return std::string(id);
  }
  CreateAccount input;
  input.code = std::string(kClaimsCode);
  input.name = "Employee claims payable";
  input.type = core::AccountType::Liability;
  input.archived = false;
  const Account created = TAVORO_TRY(create_account(books, input));
  return created.id;
}

// What issue_staff_stock needs for one movement in either direction. The defaults describe an
// issue, so fulfil_stock leaves kind and unit_cost alone, while a return must set both.
struct StaffMove {
  StockMoveKind kind = StockMoveKind::Issue;
  std::string item_id;
  double quantity = 0;
  // Read for a return only; an issue takes the item's current cost instead.
  core::Amount unit_cost = 0;
  std::string counter_account;
  std::string date;
  core::Dims dims;
  std::string employee_id;
  std::string request_id;
  std::optional<std::string> note;
};

// entry_id stays empty when the movement posted no journal entry. Undo treats such a move
// differently from a posted one.
struct RecordedMove {
  std::string id;
  std::optional<std::string> entry_id;
};

// One movement for a request, its custody marked with the employee, the
// request and the write's claim; once set, the custody cannot change.
core::Result<RecordedMove> issue_staff_stock(BooksContext& books, const StaffMove& staff) {
  const StockItem item = TAVORO_TRY(get_stock_item(books, staff.item_id));
  NewStockMove move;
  move.dims = staff.dims;
  move.date = staff.date;
  // A quantity that cannot be parsed ends the write before any movement is recorded.
  move.quantity = TAVORO_TRY(core::parse_quantity(staff.quantity));
  // An issue leaves at the moving average; a return comes back at the cost it left at.
  move.unit_cost = staff.kind == StockMoveKind::Issue ? item.cost : staff.unit_cost;
  move.note = staff.note;
  move.kind = staff.kind;
  // The movement has to exist before the custody columns can be filled in, because the update
  // below finds it by this id.
  const std::string id = TAVORO_TRY(record_stock_move(books, item, move, staff.counter_account));
  const std::string claim = TAVORO_TRY(current_write_claim(books));
  TAVORO_TRY(
      sql_execute(books.connection,
                  "UPDATE stock_moves SET employee_id=?,request_id=?,request_claim_id=? WHERE id=?",
                  {staff.employee_id, staff.request_id, claim, id}));
  // Read back because record_stock_move hands over just the id, and the caller also needs the
  // journal entry, if there is one.
  const StockMove recorded = TAVORO_TRY(get_stock_move(books, id));
  return RecordedMove{recorded.id, recorded.entry_id};
}

// Books the opposite of an earlier issue. Item, quantity, unit cost and counter account come from
// the stored movement, so later changes to the item's average or to the settings do not alter what
// is put back. Employee and dimensions come from the request as it was fulfilled; date and note
// belong to the return itself.
core::Status return_staff_stock_move(BooksContext& books, std::string_view move_id,
                                     const RequestInput& input, std::string_view request_id,
                                     std::string_view date,
                                     const std::optional<std::string>& note) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM stock_moves WHERE id=?", {std::string(move_id)}));
  if (!row) return std::unexpected(refuse(kStockMoveNotFound));
  // fulfil_stock refuses a request without an employee, so a missing one here points to damaged
  // data and is reported as a storage error, not as something the user can correct.
  if (!input.employee_id) return std::unexpected(core::storage_error());
  StaffMove staff;
  staff.kind = StockMoveKind::ReturnIn;
  const std::string_view item_id = TAVORO_TRY(row_str(*row, "item_id"));
  staff.item_id = std::string(item_id);
  const std::optional<std::string> counter = TAVORO_TRY(row_text(*row, "counter_account_id"));
  if (!counter) return std::unexpected(core::storage_error());
  staff.counter_account = *counter;
  // SQLite can hand back a numeric column as an integer or as a real, so both are accepted: a
  // stored 3 becomes 3.0 and 2.5 is taken as it is. Null or text is a storage error.
  const auto* quantity = std::get_if<double>(&row->at("quantity"));
  const auto* whole = std::get_if<std::int64_t>(&row->at("quantity"));
  if (quantity == nullptr && whole == nullptr) return std::unexpected(core::storage_error());
  staff.quantity = quantity != nullptr ? *quantity : static_cast<double>(*whole);
  const std::int64_t unit_cost = TAVORO_TRY(row_int(*row, "unit_cost"));
  staff.unit_cost = TAVORO_TRY(core::safe_amount(unit_cost));
  staff.date = std::string(date);
  staff.dims = TAVORO_TRY(check_request_dims(input));
  staff.employee_id = *input.employee_id;
  staff.request_id = std::string(request_id);
  staff.note = note;
  TAVORO_TRY(issue_staff_stock(books, staff));
  return {};
}

// Issues one movement per request line and gathers the move ids, entry ids and total cost in the
// fulfilment. A failure on a later line leaves earlier lines already written, so this must run
// inside a write that is rolled back as a whole.
core::Status fulfil_stock(BooksContext& books, RequestFulfilment& fulfilment,
                          const FulfilRequestInput& input) {
  const RequestInput& request = fulfilment.request_input;
  if (!request.employee_id) return std::unexpected(refuse("Choose an employee"));
  fulfilment.contact_id = TAVORO_TRY(employee_contact(books, *request.employee_id));
  const RequestSettings settings = TAVORO_TRY(load_request_settings(books));
  const std::string counter = TAVORO_TRY(staff_issue_account(books, settings));
  const core::Dims dims = TAVORO_TRY(check_request_dims(request));
  for (const RequestLine& line : request.lines) {
    if (!line.item_id) return std::unexpected(core::storage_error());
    // Read again for each line because an earlier line may have drawn on the same item. With 10 on
    // hand and two lines of 6, the first passes, and the second sees 4 and needs a note.
    const StockItem item = TAVORO_TRY(get_stock_item(books, *line.item_id));
    // Issuing exactly what is on hand needs no note; going beyond it is allowed once a note is
    // given.
    if (line.quantity > item.quantity) {
      TAVORO_TRY(require_note(input.note, "Add a note to issue more than is on hand"));
    }
    StaffMove staff;
    staff.item_id = item.id;
    staff.quantity = line.quantity;
    staff.counter_account = counter;
    staff.date = input.date;
    staff.dims = dims;
    staff.employee_id = *request.employee_id;
    staff.request_id = fulfilment.request_id;
    staff.note = input.note;
    const RecordedMove recorded = TAVORO_TRY(issue_staff_stock(books, staff));
    fulfilment.move_ids.push_back(recorded.id);
    // A move without an entry is known by its move id alone, which is why undo walks both lists.
    if (recorded.entry_id) fulfilment.entry_ids.push_back(*recorded.entry_id);
    // Uses the average read before the issue, the same cost the movement leaves at: 3 units at 120
    // add 360.
    const core::Amount cost = TAVORO_TRY(core::line_amount(line.quantity, item.cost));
    fulfilment.cost = TAVORO_TRY(core::add_amounts(fulfilment.cost, cost));
  }
  return {};
}

// Raises an order against a placeholder supplier, since a request names none. No stock moves and
// nothing is posted here, so move_ids and entry_ids stay empty and undo has just the order to deal
// with.
core::Status fulfil_purchase(BooksContext& books, RequestFulfilment& fulfilment) {
  const RequestInput& request = fulfilment.request_input;
  const std::optional<Contact> supplier =
      TAVORO_TRY(find_or_create_supplier(books, std::nullopt, "Supplier to choose"));
  if (!supplier) return std::unexpected(core::storage_error());
  // The request's category applies to each order line; without one, the uncategorized expense
  // account stands in.
  std::optional<std::string> account = request.category_account_id;
  if (!account) {
    const Account fallback =
        TAVORO_TRY(account_for_role(books, core::AccountRole::UncategorizedExpense));
    account = fallback.id;
  }
  const core::Dims dims = TAVORO_TRY(check_request_dims(request));
  PurchaseOrderInput order;
  order.contact_id = supplier->id;
  order.date = fulfilment.date;
  order.dims = PurchaseDims{dims.branch, dims.department, dims.project};
  for (const RequestLine& line : request.lines) {
    PurchaseLineInput po_line;
    po_line.account_id = account;
    po_line.item_id = line.item_id;
    po_line.description = line.description;
    po_line.quantity = line.quantity;
    // The estimate is per unit, so 2 units at 2500 make a request cost of 5000.
    po_line.unit_price = line.estimated_cost;
    po_line.tax_class = core::TaxClass::NonVat;
    po_line.dims = order.dims;
    order.lines.push_back(std::move(po_line));
  }
  // Comes after the supplier step, so a refusal here relies on the surrounding write being rolled
  // back to remove a placeholder contact it has just created.
  TAVORO_TRY(feature_enabled(books, "purchase_orders"));
  const PurchaseOrder created = TAVORO_TRY(create_purchase_order(books, order));
  // This copy of the order is kept inside the fulfilment event and describes the moment of
  // creation. Its status remains "draft" whatever happens to the order later, so undo uses the id
  // to load the current order.
  core::Json lines = core::Json::array();
  for (const RequestLine& line : request.lines) {
    core::Json one = core::Json::object();
    one["itemId"] = request_text(line.item_id);
    one["description"] = line.description;
    one["quantity"] = line.quantity;
    one["estimatedCost"] = line.estimated_cost;
    lines.push_back(std::move(one));
  }
  core::Json recorded = core::Json::object();
  recorded["id"] = created.id;
  recorded["number"] = created.number;
  recorded["requestId"] = fulfilment.request_id;
  recorded["status"] = "draft";
  recorded["lines"] = std::move(lines);
  recorded["neededBy"] = request_text(request.needed_by);
  recorded["branchId"] = request_text(dims.branch);
  recorded["departmentId"] = request_text(dims.department);
  recorded["projectId"] = request_text(dims.project);
  fulfilment.purchase_order = std::move(recorded);
  fulfilment.cost = TAVORO_TRY(request_amount(request));
  return {};
}

// Books the claim as a two-line journal entry: the expense category is debited and the claims
// account credited for the same amount, both lines carrying the employee's contact.
core::Status fulfil_expense(BooksContext& books, RequestFulfilment& fulfilment) {
  const RequestInput& request = fulfilment.request_input;
  if (!request.employee_id) return std::unexpected(refuse("Choose an employee"));
  // A missing category is treated as damaged data, whereas a missing employee is a refusal the
  // user can act on.
  if (!request.category_account_id) return std::unexpected(core::storage_error());
  fulfilment.contact_id = TAVORO_TRY(employee_contact(books, *request.employee_id));
  const RequestSettings settings = TAVORO_TRY(load_request_settings(books));
  const std::string payable = TAVORO_TRY(claims_payable_account(books, settings));
  fulfilment.payable_account_id = payable;
  const core::Dims dims = TAVORO_TRY(check_request_dims(request));
  EntryDraft draft;
  draft.date = fulfilment.date;
  draft.memo = "Employee expense claim";
  // Debits are positive and credits negative, so the two lines must sum to zero: a claim of 2500
  // gives 2500 here and -2500 on the payable.
  draft.lines.push_back(core::JournalLine{*request.category_account_id, request.amount,
                                          std::nullopt, fulfilment.contact_id, dims});
  draft.lines.push_back(
      core::JournalLine{payable, -request.amount, std::nullopt, fulfilment.contact_id, dims});
  // The claim's own approval covers its journal: offered to the journal
  // policy too, an approved claim could never be fulfilled under it.
  const JournalEntry entry = TAVORO_TRY(post_entry(books, std::move(draft)));
  fulfilment.entry_ids.push_back(entry.meta.id);
  fulfilment.cost = request.amount;
  return {};
}

}  // namespace

// Finds or creates the contact that stands for an employee. The id is derived from the employee
// id, so emp-1 gives employee-contact|emp-1 and repeated calls reach the same row. An existing
// contact is returned untouched, which means a later change of the employee's name is not copied
// to it.
core::Result<std::string> employee_contact(BooksContext& books, std::string_view employee_id) {
  const std::string id = "employee-contact|" + std::string(employee_id);
  const std::optional<RowMap> existing =
      TAVORO_TRY(query_first_row(books.connection, "SELECT id FROM contacts WHERE id=?", {id}));
  if (existing) return id;
  const std::optional<RowMap> employee = TAVORO_TRY(query_first_row(
      books.connection, "SELECT json_extract(data_json,'$.name') AS name FROM employees WHERE id=?",
      {std::string(employee_id)}));
  if (!employee) return std::unexpected(refuse("Employee not found"));
  const std::optional<std::string> name = TAVORO_TRY(row_text(*employee, "name"));
  // An employee without a stored name gets the employee id as the contact name.
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO contacts(id,kind,name) VALUES(?,'supplier',?)",
                         {id, name.value_or(std::string(employee_id))}));
  return id;
}

// Safe to repeat: a request that is already fulfilled answers with its existing fulfilment and
// writes nothing, even if the date or note differs this time.
core::Result<RequestFulfilment> fulfil_request(BooksContext& books,
                                               const FulfilRequestInput& input) {
  const core::Json view = TAVORO_TRY(request_view(books, input.request_id));
  const RequestKind kind = kind_of(view);
  // The grant depends on the kind, so the view has to be read first. It is checked before the
  // existing fulfilment is returned, so a repeat call needs the grant as well.
  TAVORO_TRY(require_request_grant(books, request_kind_grant(kind)));
  if (std::optional<RequestFulfilment> live = live_of(view)) return std::move(*live);
  if (view["status"] != "approved") return std::unexpected(core::approval_required());
  RequestFulfilment fulfilment;
  TAVORO_TRY(claimed_request_write(
      books, input.request_id, true, "request.fulfil", [&](BooksContext& inner) -> core::Status {
        // What was checked outside is read again under the write lock: a
        // second writer may have fulfilled, cancelled or withdrawn it since.
        const core::Json current = TAVORO_TRY(request_view(inner, input.request_id));
        if (std::optional<RequestFulfilment> done = live_of(current)) {
          // Hands the other writer's result to the outer variable, so this caller gets the stored
          // fulfilment instead of an empty one.
          fulfilment = std::move(*done);
          return {};
        }
        if (current["status"] != "approved") return std::unexpected(core::approval_required());
        // The helpers append to the id lists and add to the cost, so they must start from an empty
        // record.
        fulfilment = RequestFulfilment{};
        fulfilment.id = TAVORO_TRY(new_id(inner));
        fulfilment.request_id = input.request_id;
        fulfilment.request_input = TAVORO_TRY(read_request_input(current["input"]));
        fulfilment.date = input.date;
        switch (kind) {
          case RequestKind::Stock:
            TAVORO_TRY(fulfil_stock(inner, fulfilment, input));
            break;
          case RequestKind::Purchase:
            TAVORO_TRY(fulfil_purchase(inner, fulfilment));
            break;
          case RequestKind::Expense:
            TAVORO_TRY(fulfil_expense(inner, fulfilment));
            break;
        }
        // Built after the helper has run, because the event must carry the finished lists of ids.
        // This is the record that undo and return depend on.
        core::Json event = core::Json::object();
        event["kind"] = "fulfil";
        event["fulfilment"] = request_fulfilment_json(fulfilment);
        TAVORO_TRY(record_request_event(inner, input.request_id, std::move(event)));
        core::Json detail = core::Json::object();
        detail["id"] = input.request_id;
        detail["fulfilment"] = request_fulfilment_json(fulfilment);
        return write_audit_log(inner, kAuditRequestFulfilled, detail);
      }));
  return fulfilment;
}

// Takes back a fulfilment that has not been paid, returned or recovered through payroll, after
// which the request can be fulfilled anew. A reason is required, and the grant is the one that
// fulfilling this kind needs.
core::Result<core::Json> undo_request_fulfilment(BooksContext& books,
                                                 const FulfilRequestInput& input) {
  TAVORO_TRY(require_note(input.note, "Add a reason for undoing fulfilment"));
  const core::Json view = TAVORO_TRY(request_view(books, input.request_id));
  TAVORO_TRY(require_request_grant(books, request_kind_grant(kind_of(view))));
  // Shared by the early test and the one under the write lock, so both apply the same rules. The
  // reader is a parameter because the second run must query through the inner context.
  const auto check = [&](BooksContext& reader,
                         const core::Json& seen) -> core::Result<RequestFulfilment> {
    std::optional<RequestFulfilment> live = live_of(seen);
    if (!live) return std::unexpected(refuse("This request has not been fulfilled"));
    const bool in_run = TAVORO_TRY(find_request_payroll_run(reader, input.request_id));
    if (live->returned || live->paid || in_run) {
      return std::unexpected(
          refuse("Undo the payment or payroll recovery first; returned stock is already recorded"));
    }
    return std::move(*live);
  };
  // Run for its refusals; the fulfilment it returns is dropped and taken afresh inside the write.
  TAVORO_TRY(check(books, view));
  TAVORO_TRY(claimed_request_write(
      books, input.request_id, false, "request.undo", [&](BooksContext& inner) -> core::Status {
        const core::Json current = TAVORO_TRY(request_view(inner, input.request_id));
        const RequestFulfilment live = TAVORO_TRY(check(inner, current));
        if (live.purchase_order) {
          const std::string order_id = (*live.purchase_order)["id"].get<std::string>();
          const PurchaseOrder order = TAVORO_TRY(get_purchase_order(inner, order_id));
          // One received or billed line blocks the whole undo, and the lines are examined before
          // the order is closed.
          for (const PurchaseOrderLine& line : order.lines) {
            if (line.received_quantity > 0 || line.billed_quantity > 0) {
              return std::unexpected(
                  refuse("Undo the purchase order receipts and bills before undoing this request"));
            }
          }
          TAVORO_TRY(close_purchase_order(inner, order_id, true, *input.note));
        }
        // For a posted stock move this also puts the goods back, so the loop below must skip it.
        for (const std::string& entry : live.entry_ids) {
          TAVORO_TRY(reverse_entry(inner, entry, input.date));
        }
        for (const std::string& move : live.move_ids) {
          // Picks out moves that never had a journal entry, which the reversals above could not
          // reach. Returning a posted move here as well would bring its stock back twice.
          const std::optional<RowMap> unposted = TAVORO_TRY(query_first_row(
              inner.connection,
              "SELECT 1 AS found FROM stock_moves WHERE id=? AND entry_id IS NULL", {move}));
          if (unposted) {
            TAVORO_TRY(return_staff_stock_move(inner, move, live.request_input, input.request_id,
                                               input.date, input.note));
          }
        }
        core::Json event = core::Json::object();
        event["kind"] = "undo";
        // Ties the undo to one fulfilment by id, since a request can be fulfilled, undone and
        // fulfilled again.
        event["target"] = live.id;
        event["note"] = request_text(input.note);
        TAVORO_TRY(record_request_event(inner, input.request_id, std::move(event)));
        core::Json detail = core::Json::object();
        detail["id"] = input.request_id;
        detail["note"] = request_text(input.note);
        return write_audit_log(inner, kAuditRequestUndone, detail);
      }));
  return request_view(books, input.request_id);
}

// Brings back the full quantity of each issued move; there is no partial return. Unlike undo, it
// leaves the original entries standing and records new return movements, and the fulfilment stays
// in place marked as returned. No note is demanded.
core::Result<core::Json> return_request_stock(BooksContext& books,
                                              const FulfilRequestInput& input) {
  TAVORO_TRY(require_request_grant(books, "stock.edit"));
  // Nothing to write (already returned) answers the view as it stands.
  const auto check = [&](BooksContext& reader,
                         const core::Json& seen) -> core::Result<std::optional<RequestFulfilment>> {
    std::optional<RequestFulfilment> live = live_of(seen);
    if (!live) return std::unexpected(refuse("Issue the items first"));
    if (kind_of(seen) != RequestKind::Stock) {
      return std::unexpected(refuse("Only stock can be returned"));
    }
    // Tested before the payroll run, so repeating a finished return succeeds whether or not the
    // request is in a run.
    if (live->returned) return std::nullopt;
    const bool in_run = TAVORO_TRY(find_request_payroll_run(reader, input.request_id));
    if (in_run) {
      return std::unexpected(refuse("Reverse the payroll recovery before returning these items"));
    }
    return live;
  };
  const core::Json view = TAVORO_TRY(request_view(books, input.request_id));
  const std::optional<RequestFulfilment> first = TAVORO_TRY(check(books, view));
  if (!first) return view;
  TAVORO_TRY(claimed_request_write(
      books, input.request_id, false, "request.return", [&](BooksContext& inner) -> core::Status {
        const core::Json current = TAVORO_TRY(request_view(inner, input.request_id));
        const std::optional<RequestFulfilment> live = TAVORO_TRY(check(inner, current));
        // Another writer may have returned the goods since the first check. Stopping here keeps
        // them from being counted in twice.
        if (!live) return {};
        // Posted and unposted moves are treated alike, because no entry is reversed on this path.
        for (const std::string& move : live->move_ids) {
          TAVORO_TRY(return_staff_stock_move(inner, move, live->request_input, input.request_id,
                                             input.date, input.note));
        }
        // Switches off the request's recoveries in the same write, so the return and this change
        // succeed or fail together.
        TAVORO_TRY(sql_execute(inner.connection,
                               "UPDATE request_recoveries SET enabled=0 WHERE request_id=?",
                               {input.request_id}));
        core::Json event = core::Json::object();
        event["kind"] = "return";
        event["target"] = live->id;
        event["note"] = request_text(input.note);
        TAVORO_TRY(record_request_event(inner, input.request_id, std::move(event)));
        core::Json detail = core::Json::object();
        detail["id"] = input.request_id;
        detail["note"] = request_text(input.note);
        return write_audit_log(inner, kAuditRequestReturned, detail);
      }));
  return request_view(books, input.request_id);
}

}  // namespace tavoro::db
