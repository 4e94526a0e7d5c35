// The payment records: the two inputs as they arrive and as they are kept, the
// payment read back with what it withheld and the credit it still holds, and
// the request key that makes a repeated request return the first payment.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/books/company/company.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/purchases/payments/payment_records.hpp"
#include "db/purchases/payments/payment_settlement.hpp"
#include "db/purchases/payments/supplier_payments.hpp"

namespace tavoro::db {

// The keys have to stay in step with serialize_bill_payment_input. A field read here but left out
// there would let two different payments pass as the same request.
constexpr auto record_fields(core::RecordTag<BillPaymentInput>) {
  using R = BillPaymentInput;
  return core::fields(
      core::member<&R::contact_id, core::as_identifier>("contactId"),
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::money_account_id, core::as_identifier>("moneyAccountId"),
      core::member<&R::amount, core::as_amount>("amount"),
      core::member<&R::allocations, core::as_list<core::as_record<BillAllocation>>>("allocations"),
      core::member<&R::reference, core::as_text>("reference"),
      core::member<&R::request_key, core::as_text>("requestKey"));
}

// A credit use names no amount and no money account of its own. The same pairing holds with
// serialize_apply_supplier_credit.
constexpr auto record_fields(core::RecordTag<ApplySupplierCredit>) {
  using R = ApplySupplierCredit;
  return core::fields(
      core::member<&R::payment_id, core::as_identifier>("paymentId"),
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::allocations, core::as_list<core::as_record<BillAllocation>>>("allocations"),
      core::member<&R::request_key, core::as_text>("requestKey"));
}

namespace {

// Used both for the stored input text and for the answer, so a change of shape here also changes
// how repeated requests compare. The order is kept, which makes the same allocations in another
// order a different input.
core::Json allocations_json(std::span<const BillAllocation> allocations) {
  core::Json out = core::Json::array();
  for (const BillAllocation& allocation : allocations) {
    core::Json row = core::Json::object();
    row["billId"] = allocation.bill_id;
    row["amount"] = allocation.amount;
    out.push_back(std::move(row));
  }
  return out;
}

// A stored amount; outside the safe range INVALID_AMOUNT.
core::Result<core::Amount> payment_row_amount(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  return core::safe_amount(value);
}

// The query has to turn an empty sum into 0 itself, as SUM over no rows is null and a null is
// answered here as a storage error.
core::Result<core::Amount> payment_sum(BooksContext& books, std::string_view sql,
                                       SqlParams params) {
  const SqlValue sum = TAVORO_TRY(query_scalar(books.connection, sql, params));
  if (!std::holds_alternative<std::int64_t>(sum)) return std::unexpected(core::storage_error());
  return core::safe_amount(std::get<std::int64_t>(sum));
}

// An entry without a state row counts as not live and is not an error.
core::Result<bool> payment_entry_live(BooksContext& books, std::string_view entry_id) {
  const SqlValue live = TAVORO_TRY(query_scalar(
      books.connection, "SELECT live FROM entry_state WHERE entry_id=?", {std::string(entry_id)}));
  return std::holds_alternative<std::int64_t>(live) && std::get<std::int64_t>(live) == 1;
}

// What live credit uses of the payment have spent of its credit: each use's
// allocations to bills that still stand, less the tax those uses withheld.
core::Result<core::Amount> credit_spent_by_uses(BooksContext& books, std::string_view payment_id) {
  // Uses whose own entry no longer stands drop out through the first live join. The bill's state
  // is joined loosely, so a bill without one still gives a row and counts as not live. The tax is
  // summed in a subquery because a bill can have several certificates, and joining them directly
  // would repeat the allocation.
  const auto rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT a.amount AS amount,COALESCE(bs.live,0) AS bill_live,"
      "COALESCE((SELECT SUM(c.amount) FROM withholding_certificates c "
      "WHERE c.entry_id=p.entry_id AND c.bill_id=a.bill_id),0) AS withheld "
      "FROM supplier_payments p JOIN entry_state s ON s.entry_id=p.entry_id AND s.live=1 "
      "JOIN bill_payments a ON a.payment_id=p.id JOIN bills b ON b.id=a.bill_id "
      "LEFT JOIN entry_state bs ON bs.entry_id=b.entry_id "
      "WHERE p.source_payment_id=? ORDER BY a.rowid",
      {std::string(payment_id)}));
  core::Amount spent = 0;
  for (const RowMap& row : rows) {
    const core::Amount amount = TAVORO_TRY(payment_row_amount(row, "amount"));
    const core::Amount withheld = TAVORO_TRY(payment_row_amount(row, "withheld"));
    const std::int64_t bill_live = TAVORO_TRY(row_int(row, "bill_live"));
    if (bill_live == 1) spent = TAVORO_TRY(core::add_amounts(spent, amount));
    // The tax comes off whether or not the bill stands. A use of 58,000 with 1,000 withheld spends
    // 57,000 while its bill is live; once the bill is void it counts as -1,000, so the source gets
    // back the full 58,000 settled.
    spent = TAVORO_TRY(core::safe_amount(core::Wide{spent} - withheld));
  }
  return spent;
}

// Copies the stored columns, then derives the withheld tax, the cash part, the credit left and the
// reversal from other tables. Those figures are not kept on the row, so they follow later voids,
// undos and credit uses without the payment being rewritten.
core::Result<SupplierPayment> read_supplier_payment_row(BooksContext& books, const RowMap& row) {
  SupplierPayment payment;
  payment.id = TAVORO_TRY(row_str(row, "id"));
  payment.contact_id = TAVORO_TRY(row_str(row, "contact_id"));
  payment.date = TAVORO_TRY(row_str(row, "date"));
  payment.money_account_id = TAVORO_TRY(row_str(row, "money_account_id"));
  payment.amount = TAVORO_TRY(payment_row_amount(row, "amount"));
  payment.entry_id = TAVORO_TRY(row_str(row, "entry_id"));
  payment.reversal_entry_id = TAVORO_TRY(row_text(row, "reversal_entry_id"));
  payment.reference = TAVORO_TRY(row_text(row, "reference"));
  payment.source_payment_id = TAVORO_TRY(row_text(row, "source_payment_id"));
  payment.request_key = TAVORO_TRY(row_text(row, "request_key"));
  payment.input_json = TAVORO_TRY(row_str(row, "input_json"));

  payment.withholding_amount = TAVORO_TRY(payment_sum(
      books,
      "SELECT COALESCE(SUM(amount),0) FROM withholding_certificates WHERE entry_id=? AND "
      "bill_id IS NOT NULL",
      {payment.entry_id}));
  // The stored amount is the gross, so 58,000 with 1,000 withheld gives 57,000. For a credit use
  // this is the credit drawn and not money paid.
  payment.cash_amount =
      TAVORO_TRY(core::safe_amount(core::Wide{payment.amount} - payment.withholding_amount));

  const auto allocations = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT bill_id,amount FROM bill_payments WHERE payment_id=? ORDER BY rowid", {payment.id}));
  payment.allocations.reserve(allocations.size());
  for (const RowMap& allocation : allocations) {
    BillAllocation& read = payment.allocations.emplace_back();
    read.bill_id = TAVORO_TRY(row_str(allocation, "bill_id"));
    read.amount = TAVORO_TRY(payment_row_amount(allocation, "amount"));
  }

  const bool live = TAVORO_TRY(payment_entry_live(books, payment.entry_id));
  // A credit use, or a payment whose entry no longer stands, keeps the initial credit figure and
  // so has nothing to spend.
  if (live && !payment.source_payment_id) {
    // Allocations to bills that no longer stand are left out, which is how a voided bill gives its
    // settlement back. A payment of 1,000 fully allocated to such a bill has 1,000 - 0 = 1,000
    // left before uses are taken off.
    const core::Amount allocated_to_live_bills = TAVORO_TRY(payment_sum(
        books,
        "SELECT COALESCE(SUM(a.amount),0) FROM bill_payments a JOIN bills b ON b.id=a.bill_id "
        "JOIN entry_state s ON s.entry_id=b.entry_id AND s.live=1 WHERE a.payment_id=?",
        {payment.id}));
    const core::Amount spent = TAVORO_TRY(credit_spent_by_uses(books, payment.id));
    const core::Amount left =
        TAVORO_TRY(core::safe_amount(core::Wide{payment.amount} - allocated_to_live_bills));
    payment.available_credit = TAVORO_TRY(core::safe_amount(core::Wide{left} - spent));
  }

  // The reversal on the payment row wins; the ledger's own record fills it in when the row has
  // none.
  if (!payment.reversal_entry_id) {
    const SqlValue reversed_by = TAVORO_TRY(
        query_scalar(books.connection, "SELECT reversed_by FROM entry_state WHERE entry_id=?",
                     {payment.entry_id}));
    if (std::holds_alternative<std::string>(reversed_by)) {
      payment.reversal_entry_id = std::get<std::string>(reversed_by);
    }
  }
  return payment;
}

}  // namespace

core::Result<BillPaymentInput> read_bill_payment_input(const core::Json& argument) {
  return core::read_checked_record<BillPaymentInput>(argument);
}

core::Result<ApplySupplierCredit> read_apply_supplier_credit(const core::Json& argument) {
  return core::read_checked_record<ApplySupplierCredit>(argument);
}

// This text is stored with the payment and later compared whole with that of a repeated request.
// Changing a key, or how an absent value is written, would make a retry of an already stored
// payment look like a different one.
core::Result<std::string> serialize_bill_payment_input(const BillPaymentInput& input) {
  core::Json out = core::Json::object();
  out["contactId"] = input.contact_id;
  out["date"] = input.date;
  out["moneyAccountId"] = input.money_account_id;
  // This is the amount as entered, before withheld tax is added, so it can be lower than the
  // amount on the payment row.
  out["amount"] = input.amount;
  out["allocations"] = allocations_json(input.allocations);
  out["reference"] = optional_text_json(input.reference);
  out["requestKey"] = optional_text_json(input.request_key);
  return compact_json_text(out);
}

// Has the same role for credit uses. Its keys differ from those of a payment, so the two kinds of
// input cannot produce the same text.
core::Result<std::string> serialize_apply_supplier_credit(const ApplySupplierCredit& input) {
  core::Json out = core::Json::object();
  out["paymentId"] = input.payment_id;
  out["date"] = input.date;
  out["allocations"] = allocations_json(input.allocations);
  out["requestKey"] = optional_text_json(input.request_key);
  return compact_json_text(out);
}

// The request key and the stored input text stay out of the answer; they serve
// check_payment_request_key.
core::Result<core::Json> serialize_supplier_payment(const SupplierPayment& payment) {
  core::Json out = core::Json::object();
  out["id"] = payment.id;
  out["contactId"] = payment.contact_id;
  out["date"] = payment.date;
  out["moneyAccountId"] = payment.money_account_id;
  out["amount"] = payment.amount;
  out["cashAmount"] = payment.cash_amount;
  out["withholdingAmount"] = payment.withholding_amount;
  out["allocations"] = allocations_json(payment.allocations);
  out["entryId"] = payment.entry_id;
  out["reversalEntryId"] = optional_text_json(payment.reversal_entry_id);
  out["reference"] = optional_text_json(payment.reference);
  out["sourcePaymentId"] = optional_text_json(payment.source_payment_id);
  out["availableCredit"] = payment.available_credit;
  return out;
}

// An unknown id is reported as invalid input and not as a storage error, since it comes from the
// request.
core::Result<SupplierPayment> get_supplier_payment(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM supplier_payments WHERE id=?", {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kSupplierPaymentNotFound));
  return read_supplier_payment_row(books, *row);
}

namespace {

// Each payment runs its own follow-up queries in read_supplier_payment_row, so the cost of a list
// grows with its length. The first failure ends it.
core::Result<std::vector<SupplierPayment>> payments_of_rows(BooksContext& books,
                                                            std::span<const RowMap> rows) {
  std::vector<SupplierPayment> payments;
  payments.reserve(rows.size());
  for (const RowMap& row : rows) {
    SupplierPayment payment = TAVORO_TRY(read_supplier_payment_row(books, row));
    payments.push_back(std::move(payment));
  }
  return payments;
}

}  // namespace

core::Result<std::vector<SupplierPayment>> list_supplier_payments(
    BooksContext& books, std::optional<std::string_view> contact_id) {
  // The numbered parameter is bound once and used twice: null makes the first test true for every
  // row, and an id leaves that supplier's payments. Payments of the same date come in the order
  // they were inserted.
  const auto rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM supplier_payments WHERE ?1 IS NULL OR contact_id=?1 ORDER BY date,rowid",
      {contact_id ? SqlValue(std::string(*contact_id)) : SqlValue()}));
  return payments_of_rows(books, rows);
}

// The ids travel as one JSON parameter, so the statement is the same for any number of them. The
// result follows date order and not the order of the ids; an id without a payment is left out, and
// a repeated one gives its payment once.
core::Result<std::vector<SupplierPayment>> list_supplier_payments_of_ids(
    BooksContext& books, std::span<const std::string> ids) {
  const SqlValue named = TAVORO_TRY(named_ids_param(ids));
  const auto rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM supplier_payments WHERE id IN (SELECT value FROM json_each(?)) ORDER BY "
      "date,rowid",
      {named}));
  return payments_of_rows(books, rows);
}

// Has to run inside the write that may insert the payment, or another writer could store the same
// key between the check and the insert.
core::Result<std::optional<SupplierPayment>> check_payment_request_key(
    BooksContext& books, const std::optional<std::string>& request_key,
    std::string_view input_json) {
  if (!request_key) return std::optional<SupplierPayment>();
  // The limit counts bytes, not characters, and applies to the key as sent, surrounding spaces
  // included.
  if (request_key->size() > kMostPaymentRequestKeyBytes) {
    return std::unexpected(core::invalid_input(core::kTextTooLong));
  }
  // Trimming only decides whether the key is blank. The lookup uses the untrimmed text, so keys
  // that differ in outer spaces are different keys.
  if (trim_white_space(*request_key).empty()) {
    return std::unexpected(core::invalid_input("Enter a payment request key"));
  }
  // Payments and credit uses share this table and so share their keys: one used for a payment
  // cannot be used again for a credit use.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT id,input_json FROM supplier_payments WHERE request_key=?",
      {*request_key}));
  if (!row) return std::optional<SupplierPayment>();
  const std::string_view stored = TAVORO_TRY(row_str(*row, "input_json"));
  if (stored != input_json) {
    return std::unexpected(core::invalid_input("This request key belongs to a different payment"));
  }
  const std::string_view id = TAVORO_TRY(row_str(*row, "id"));
  // The stored payment is read afresh, so a replay shows the credit left now, which may be less
  // than the first answer gave.
  SupplierPayment stored_payment = TAVORO_TRY(get_supplier_payment(books, id));
  return std::optional<SupplierPayment>(std::move(stored_payment));
}

}  // namespace tavoro::db
