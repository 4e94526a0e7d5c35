/*
 * Answers reads about what is owed to suppliers: bills due by a date, one supplier's statement,
 * and balances per contact. The command functions parse JSON arguments into query records and hand
 * them to the public functions, which return JSON or, for the statement, a struct that is turned
 * into JSON separately. Bills due are worked out from standing bills and their open amounts, while
 * the statement and the balances are summed from journal entry lines. Those sums are negated, so a
 * positive figure is a debt to the supplier. Errors pass up through Result at every step, so a
 * failed read gives no partial answer.
 */
#include "db/purchases/payables/payables_reports.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/account_role.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/read_snapshot.hpp"
#include "db/base/store.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/company.hpp"
#include "db/books/dimensions/dimension_store.hpp"
#include "db/books/reports/report_inputs.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/sales/contacts/contacts.hpp"

namespace tavoro::db {
namespace {

// Sums arrive from SQL as plain integers; passing them through safe_amount here means one outside
// the accepted range ends the read as an error instead of entering the totals.
core::Result<core::Amount> statement_amount(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  const core::Amount amount = TAVORO_TRY(core::safe_amount(value));
  return amount;
}

// One supplier's owed amount, and when split its amount per column.
struct SupplierOwed {
  core::Amount owed = 0;
  // Stays empty without a split. With one, it has an entry for each split column in the order of
  // `split->dimensions()`, and the two are later walked by the same index.
  std::vector<core::Amount> columns;
};

// How the bills due are answered: whole, or for a reader that only counts and
// sums them (the home), one row per due date.
struct BillsDueForm {
  bool by_due_date = false;
};

// `byDueDate` may be left out, in which case the member keeps its default of false and the bills
// come back whole.
constexpr auto record_fields(core::RecordTag<BillsDueForm>) {
  return core::fields(core::member<&BillsDueForm::by_due_date, core::as_bool>(
      "byDueDate", core::Presence::Optional));
}

core::Result<core::Json> bills_due_command(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const PayablesQuery query =
      TAVORO_TRY(core::read_checked_record<PayablesQuery>(argument_at(args, 0)));
  const core::Json& form_argument = argument_at(args, 1);
  // A null form is accepted and means whole bills, so a caller can give the query alone.
  if (form_argument.is_null()) return bills_due(books, query);
  const BillsDueForm form = TAVORO_TRY(core::read_checked_record<BillsDueForm>(form_argument));
  if (form.by_due_date) return bills_due_by_date(books, query);
  return bills_due(books, query);
}

core::Result<core::Json> supplier_statement_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const SupplierStatementQuery query =
      TAVORO_TRY(core::read_checked_record<SupplierStatementQuery>(argument_at(args, 0)));
  const SupplierStatement statement = TAVORO_TRY(supplier_statement(books, query));
  return supplier_statement_json(statement);
}

core::Result<core::Json> supplier_balances_command(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const DimensionReportOptions options =
      TAVORO_TRY(parse_dimension_report_options(argument_at(args, 0)));
  return supplier_balances(books, options);
}

}  // namespace

namespace {

// Calls `emit(standing bill, its open share)` for each bill due by `asAt`, in due
// date then number order. Every bill's open amount comes from one pass over the
// bills and their payments, inside the caller's read snapshot.
template <class Emit>
core::Result<void> each_bill_due(BooksContext& books, const PayablesQuery& query, Emit&& emit) {
  // The session's branch scope is applied while the bills are gathered, so both forms of the
  // answer are limited to the same bills.
  const std::vector<StandingBill> standing = TAVORO_TRY(
      bills_standing_at(books, query.as_at, query.contact_id, session_branch_scope(books)));
  for (const StandingBill& standing_bill : standing) {
    // Dates compare as year-first text. A bill due on `asAt` itself is kept and later shows 0 days
    // overdue; one due the day after is skipped before its share is worked out.
    if (standing_bill.due_date > query.as_at) continue;
    const core::Amount share = TAVORO_TRY(
        bill_outstanding_for_dims(books, standing_bill.id, standing_bill.outstanding, query.dims));
    // With a dimension filter, a bill can be open as a whole and still have nothing on the chosen
    // dimensions, so the test is on the share and not on the bill's outstanding amount.
    if (share <= 0) continue;
    TAVORO_TRY(emit(standing_bill, share));
  }
  return {};
}

}  // namespace

core::Result<core::Json> bills_due(BooksContext& books, const PayablesQuery& query) {
  // Held until the function returns, so the open amounts and the bills read inside the callback
  // come from the same state of the books.
  const ReadSnapshot snapshot(books.connection);
  core::Json list = core::Json::array();
  // Only the bills shown are read whole.
  TAVORO_TRY(each_bill_due(
      books, query,
      [&](const StandingBill& standing_bill, core::Amount share) -> core::Result<void> {
        // Never negative, because bills due after `asAt` were already skipped: due 2024-02-05 and
        // asked as at 2024-02-14 gives 9.
        const std::int64_t days =
            TAVORO_TRY(core::days_between(standing_bill.due_date, query.as_at));
        // No date is passed to this read, so within the row only `outstandingAsAt` and
        // `daysOverdue` are tied to `asAt`.
        const Bill bill = TAVORO_TRY(get_bill(books, standing_bill.id));
        core::Json item = core::Json::object();
        item["bill"] = TAVORO_TRY(serialize_bill(bill));
        item["outstandingAsAt"] = share;
        item["daysOverdue"] = days;
        list.push_back(std::move(item));
        return {};
      }));
  return list;
}

core::Result<core::Json> bills_due_by_date(BooksContext& books, const PayablesQuery& query) {
  struct DueDay {
    std::string due_date;
    std::int64_t count = 0;
    core::Amount outstanding = 0;
  };
  const ReadSnapshot snapshot(books.connection);
  std::vector<DueDay> days;
  // The bills come in due date order, so a date's bills are one run of them.
  TAVORO_TRY(each_bill_due(
      books, query,
      [&](const StandingBill& standing_bill, core::Amount share) -> core::Result<void> {
        // Comparing with the last day alone is enough while equal dates are adjacent: bills due on
        // the 5th, 5th and 9th give two rows, with counts 2 and 1. If the order were lost, a date
        // could appear in several rows.
        if (days.empty() || days.back().due_date != standing_bill.due_date) {
          days.push_back(DueDay{standing_bill.due_date});
        }
        DueDay& day = days.back();
        // The addition can fail, and that error stops the pass and becomes the answer.
        TAVORO_TRY(add_to(day.outstanding, share));
        day.count += 1;
        return {};
      }));
  core::Json list = core::Json::array();
  for (const DueDay& day : days) {
    core::Json row = core::Json::object();
    row["dueDate"] = day.due_date;
    row["count"] = day.count;
    row["outstandingAsAt"] = day.outstanding;
    row["daysOverdue"] = TAVORO_TRY(core::days_between(day.due_date, query.as_at));
    list.push_back(std::move(row));
  }
  return list;
}

core::Result<SupplierStatement> supplier_statement(BooksContext& books,
                                                   const SupplierStatementQuery& query) {
  // Equal dates pass and give a one-day statement.
  if (query.to < query.from) {
    return std::unexpected(core::invalid_input(kStatementEndBeforeStart));
  }
  const Contact contact = TAVORO_TRY(get_contact(books, query.contact_id));
  // The statement follows the single account that holds the payables role, whereas
  // supplier_balances sums over every account with that role.
  const Account payables = TAVORO_TRY(account_for_role(books, core::AccountRole::Payables));
  SupplierStatement statement;
  statement.contact_id = query.contact_id;
  statement.supplier_name = contact.name;
  // Strictly before `from`, while the lines below include both `from` and `to`, so an entry falls
  // in the opening or in the lines but not in both. COALESCE makes the opening 0 when the supplier
  // has no earlier lines.
  const SqlValue opening = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT COALESCE(-SUM(l.amount),0) AS opening FROM entry_lines l JOIN entries e ON "
      "e.id=l.entry_id WHERE l.account_id=? AND l.contact_id=? AND e.date<?",
      {payables.id, query.contact_id, query.from}));
  const auto* opening_amount = std::get_if<std::int64_t>(&opening);
  if (opening_amount == nullptr) return std::unexpected(core::storage_error());
  statement.opening = TAVORO_TRY(core::safe_amount(*opening_amount));
  core::Amount balance = statement.opening;
  // Runs once per row and carries `balance` from one to the next, so it depends on the rows
  // arriving in the query's order.
  const auto add_line = [&](RowMap&& row) -> core::Result<RowFlow> {
    SupplierStatementLine line;
    const std::string_view date = TAVORO_TRY(row_str(row, "date"));
    const std::string_view entry_id = TAVORO_TRY(row_str(row, "id"));
    const std::string_view memo = TAVORO_TRY(row_str(row, "memo"));
    line.date = std::string(date);
    line.entry_id = std::string(entry_id);
    line.description = std::string(memo);
    line.bill_id = TAVORO_TRY(row_text(row, "bill_id"));
    line.payment_id = TAVORO_TRY(row_text(row, "payment_id"));
    line.amount = TAVORO_TRY(statement_amount(row, "amount"));
    // Added in the wider type first, so the sum is checked before it is narrowed. From an opening
    // of 0, amounts of 116,000, 600 and -58,000 leave balances of 116,000, 116,600 and 58,600.
    balance = TAVORO_TRY(core::safe_amount(core::Wide{balance} + line.amount));
    line.balance = balance;
    statement.lines.push_back(std::move(line));
    return RowFlow::Continue;
  };
  // Grouping by entry folds several payables lines of one entry into a single statement line; an
  // entry whose lines cancel out still shows, with amount 0. The subqueries match a posting or a
  // reversal, so undoing a bill or payment links to the same document. `seq` settles the order
  // within a day.
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT e.id,e.date,e.memo,-SUM(l.amount) AS amount,"
      "(SELECT b.id FROM bills b WHERE b.entry_id=e.id OR b.reversal_entry_id=e.id LIMIT 1) AS "
      "bill_id,(SELECT p.id FROM supplier_payments p WHERE p.entry_id=e.id OR "
      "p.reversal_entry_id=e.id LIMIT 1) AS payment_id FROM entry_lines l JOIN entries e ON "
      "e.id=l.entry_id WHERE l.account_id=? AND l.contact_id=? AND e.date BETWEEN ? AND ? "
      "GROUP BY e.id ORDER BY e.date,e.seq",
      {payables.id, query.contact_id, query.from, query.to}, add_line));
  // With no lines in the period this equals the opening.
  statement.closing = balance;
  // Reported beside the closing balance and not taken off it. An unallocated payment of 1,000 has
  // already lowered the balance by 1,000, so subtracting the credit as well would count it twice.
  statement.available_credit =
      TAVORO_TRY(available_supplier_credit(books, query.contact_id, query.to));
  return statement;
}

core::Json supplier_statement_json(const SupplierStatement& statement) {
  core::Json lines = core::Json::array();
  for (const SupplierStatementLine& line : statement.lines) {
    core::Json json = core::Json::object();
    json["date"] = line.date;
    json["entryId"] = line.entry_id;
    // An entry tied to no bill, or below to no payment, gives null here, so the key is present on
    // each line.
    json["billId"] = optional_text_json(line.bill_id);
    json["paymentId"] = optional_text_json(line.payment_id);
    json["description"] = line.description;
    json["amount"] = line.amount;
    json["balance"] = line.balance;
    lines.push_back(std::move(json));
  }
  core::Json json = core::Json::object();
  json["contactId"] = statement.contact_id;
  json["supplierName"] = statement.supplier_name;
  json["opening"] = statement.opening;
  json["lines"] = std::move(lines);
  json["closing"] = statement.closing;
  json["availableCredit"] = statement.available_credit;
  return json;
}

core::Result<core::Json> supplier_balances(BooksContext& books,
                                           const DimensionReportOptions& options) {
  const std::optional<SplitColumns> split = TAVORO_TRY(load_split_columns(books, options));
  std::vector<SqlValue> params;
  // Adds its bind values to `params`, so the clause and `params` must go to the query together.
  // "l" has to match the alias of entry_lines in the SQL below.
  const std::string where =
      dims_where_clause(options.filter.value_or(DimensionFilter{}), "l", params);
  // Grouping by the dimensions as well as the contact can return several rows per supplier; they
  // are added up below, and each row belongs to one combination of dimensions, so it can be placed
  // in a column.
  const std::string sql =
      "SELECT l.contact_id,l.branch_id,l.department_id,l.project_id,-SUM(l.amount) AS owed FROM "
      "entry_lines l JOIN accounts a ON a.id=l.account_id WHERE a.role='payables' AND "
      "l.contact_id IS NOT NULL AND " +
      where + " GROUP BY l.contact_id,l.branch_id,l.department_id,l.project_id";
  std::map<std::string, SupplierOwed, std::less<>> suppliers;
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view contact_id = TAVORO_TRY(row_str(row, "contact_id"));
    const core::Amount owed = TAVORO_TRY(statement_amount(row, "owed"));
    auto found = suppliers.find(contact_id);
    if (found == suppliers.end()) {
      found = suppliers.emplace(std::string(contact_id), SupplierOwed{}).first;
      // Sized once, when the supplier is first met, so that the indexed additions below stay in
      // bounds and later rows do not reset the amounts.
      if (split) found->second.columns.assign(split->size(), 0);
    }
    SupplierOwed& supplier = found->second;
    TAVORO_TRY(add_to(supplier.owed, owed));
    if (split) {
      const core::Dims dims = TAVORO_TRY(row_dims(row));
      const std::optional<std::size_t> column = split->index_of(dims);
      // A row that matches no column still counts in `owed`, which was added to above.
      if (column) TAVORO_TRY(add_to(supplier.columns[*column], owed));
    }
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, sql, params, add));
  core::Json list = core::Json::array();
  // The map is ordered by its key, which is what puts the list in contact id order. Suppliers
  // whose balance is zero or negative are listed too.
  for (const auto& [contact_id, supplier] : suppliers) {
    const Contact contact = TAVORO_TRY(get_contact(books, contact_id));
    core::Json columns = core::Json::array();
    if (split) {
      for (std::size_t i = 0; i < split->size(); ++i) {
        columns.push_back(dimension_column_json(split->dimensions()[i], supplier.columns[i]));
      }
    }
    core::Json row = core::Json::object();
    row["contactId"] = contact_id;
    row["name"] = contact.name;
    row["phone"] = optional_text_json(contact.phone);
    row["owed"] = supplier.owed;
    row["columns"] = std::move(columns);
    list.push_back(std::move(row));
  }
  return list;
}

// The array is static, so it outlives the call and a table that only refers to it stays valid.
BindingTable payables_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"billsDue", bills_due_command},
      {"supplierStatement", supplier_statement_command},
      {"supplierBalances", supplier_balances_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
