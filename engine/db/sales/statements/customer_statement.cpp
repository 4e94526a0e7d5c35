// Customer statement activity: five reads of the receivables, in a fixed order,
// each narrowed to the customers and to the dimension condition of its alias.
// A refund is recognised by the memo its receivables line carries and a credit
// use by a payment whose money account is receivables itself, so those texts
// must stay as the writers of customer credit spell them.
#include "db/sales/statements/customer_statement.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/dimensions/dimension_store.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {
namespace {

constexpr std::array<std::string_view, 2> kAdjustmentKindWords{"credit_used", "refund"};

constexpr std::string_view kCustomersCondition =
    "(?1 IS NULL OR %.contact_id IN (SELECT value FROM json_each(?1)))";

constexpr std::string_view kInvoicesHead =
    "SELECT i.id,i.contact_id,i.number,i.issue_date,i.due_date,i.status,SUM(l.amount) AS total "
    "FROM invoices i JOIN entry_lines l ON l.entry_id=i.entry_id JOIN accounts a ON "
    "a.id=l.account_id WHERE a.role='receivables' AND i.status IN "
    "('issued','partially_paid','paid') AND ";
constexpr std::string_view kInvoicesTail = " GROUP BY i.id ORDER BY i.issue_date,i.number";

constexpr std::string_view kPaymentsHead =
    "SELECT p.invoice_id,i.contact_id,i.number,p.date,-SUM(l.amount) AS amount,p.reference,"
    "p.money_account_id IN (SELECT id FROM accounts WHERE role='receivables') AS credit_used "
    "FROM invoice_payments p JOIN invoices i ON i.id=p.invoice_id JOIN entry_lines l ON "
    "l.entry_id=p.entry_id JOIN accounts a ON a.id=l.account_id WHERE a.role='receivables' AND "
    "l.amount<0 AND p.reversal_entry_id IS NULL AND i.status<>'void' AND ";
constexpr std::string_view kPaymentsTail = " GROUP BY p.id ORDER BY p.date,p.rowid";

constexpr std::string_view kSignedCreditsHead =
    "SELECT o.invoice_id,i.contact_id,i.number,o.subtotal+o.tax AS amount,o.payload_json,"
    "o.signed_json FROM etims_outbox o JOIN invoices i ON i.id=o.invoice_id WHERE "
    "o.kind='credit_note' AND o.state='COMPLETED' AND coalesce(o.error_code,'')<>'unposted' AND ";
constexpr std::string_view kSignedCreditsTail = " ORDER BY o.seq";

constexpr std::string_view kBookCreditsHead =
    "SELECT n.invoice_id,n.contact_id,i.number,n.date,-SUM(l.amount) AS total,"
    "n.number AS credit_number FROM credit_notes n JOIN invoices i ON i.id=n.invoice_id JOIN "
    "entry_lines l ON l.entry_id=n.entry_id JOIN accounts a ON a.id=l.account_id WHERE "
    "a.role='receivables' AND EXISTS(SELECT 1 FROM entry_state s WHERE s.entry_id=n.entry_id AND "
    "s.live=1) AND ";
constexpr std::string_view kBookCreditsTail = " GROUP BY n.id ORDER BY n.date,n.number";

constexpr std::string_view kRefundsHead =
    "SELECT l.contact_id,e.date,l.amount FROM entry_lines l JOIN entries e ON e.id=l.entry_id "
    "JOIN accounts a ON a.id=l.account_id WHERE a.role='receivables' AND "
    "l.memo='Credit refunded' AND l.contact_id IS NOT NULL AND ";
constexpr std::string_view kRefundsTail = " ORDER BY e.date,e.seq";

// One of the five reads: the customers parameter first (?1), then the
// dimension condition's own parameters.
struct StatementQuery {
  std::string sql;
  std::vector<SqlValue> params;
};

class StatementQueries {
 public:
  StatementQueries(const std::optional<std::vector<std::string>>& contact_ids,
                   const DimensionFilter& filter, const std::optional<SplitColumn>& scope)
      : filter_(filter), scope_(scope) {
    if (contact_ids) customers_ = core::Json(*contact_ids).dump();
  }

  StatementQuery make(std::string_view head, std::string_view customers_alias,
                      std::string_view dims_alias, std::string_view tail) const {
    StatementQuery query;
    query.params.push_back(customers_ ? SqlValue(*customers_) : SqlValue());
    std::string customers(kCustomersCondition);
    customers.replace(customers.find('%'), 1, customers_alias);
    query.sql = std::string(head) + customers + " AND " +
                dims_where_clause(filter_, dims_alias, query.params, scope_) + std::string(tail);
    return query;
  }

 private:
  std::optional<std::string> customers_;
  const DimensionFilter& filter_;
  const std::optional<SplitColumn>& scope_;
};

core::Result<std::string> statement_id(const ColumnRow& row, int column) {
  const std::string_view id = TAVORO_TRY(row.text(column));
  if (!core::check_identifier(id)) return std::unexpected(core::storage_error());
  return std::string(id);
}

core::Result<std::string> statement_date(const ColumnRow& row, int column) {
  const std::string_view date = TAVORO_TRY(row.text(column));
  if (!core::parse_iso_date(date)) return std::unexpected(core::storage_error());
  return std::string(date);
}

core::Result<core::Amount> statement_amount(const ColumnRow& row, int column) {
  const std::int64_t value = TAVORO_TRY(row.integer(column));
  const core::Amount amount = TAVORO_TRY(core::safe_amount(value));
  return amount;
}

core::Result<std::string> statement_text(const ColumnRow& row, int column) {
  const std::string_view text = TAVORO_TRY(row.text(column));
  return std::string(text);
}

core::Result<std::optional<std::string>> statement_optional_text(const ColumnRow& row, int column) {
  const std::optional<std::string_view> text = TAVORO_TRY(row.optional_text(column));
  if (!text) return std::optional<std::string>();
  return std::optional<std::string>(std::string(*text));
}

// Rows of the invoices read as statement invoices.
core::Result<StatementInvoice> statement_invoice_rows(const ColumnRow& row) {
  StatementInvoice invoice;
  invoice.id = TAVORO_TRY(statement_id(row, 0));
  invoice.contact_id = TAVORO_TRY(statement_id(row, 1));
  invoice.number = TAVORO_TRY(statement_text(row, 2));
  invoice.issue_date = TAVORO_TRY(statement_date(row, 3));
  invoice.due_date = TAVORO_TRY(statement_date(row, 4));
  invoice.status = TAVORO_TRY(statement_text(row, 5));
  if (!core::parse_enum_word<InvoiceStatus>(kInvoiceStatusWords, invoice.status)) {
    return std::unexpected(core::storage_error());
  }
  invoice.total = TAVORO_TRY(statement_amount(row, 6));
  return invoice;
}

core::Status read_statement_invoices(BooksContext& books, const StatementQueries& queries,
                                     StatementActivity& activity) {
  const StatementQuery query = queries.make(kInvoicesHead, "i", "l", kInvoicesTail);
  return query_each_column_row(books.connection, query.sql, query.params,
                               [&activity](const ColumnRow& row) -> core::Result<RowFlow> {
                                 StatementInvoice invoice = TAVORO_TRY(statement_invoice_rows(row));
                                 activity.invoices.push_back(std::move(invoice));
                                 return RowFlow::Continue;
                               });
}

core::Status read_statement_payments(BooksContext& books, const StatementQueries& queries,
                                     StatementActivity& activity) {
  const StatementQuery query = queries.make(kPaymentsHead, "i", "l", kPaymentsTail);
  return query_each_column_row(
      books.connection, query.sql, query.params,
      [&activity](const ColumnRow& row) -> core::Result<RowFlow> {
        StatementPayment payment;
        payment.invoice_id = TAVORO_TRY(statement_id(row, 0));
        payment.contact_id = TAVORO_TRY(statement_id(row, 1));
        payment.invoice_number = TAVORO_TRY(statement_text(row, 2));
        payment.date = TAVORO_TRY(statement_date(row, 3));
        payment.amount = TAVORO_TRY(statement_amount(row, 4));
        payment.reference = TAVORO_TRY(statement_optional_text(row, 5));
        const std::int64_t credit_used = TAVORO_TRY(row.integer(6));
        if (credit_used != 0) {
          activity.adjustments.push_back({payment.contact_id, payment.date, payment.amount,
                                          StatementAdjustmentKind::CreditUsed});
        }
        activity.payments.push_back(std::move(payment));
        return RowFlow::Continue;
      });
}

core::Result<core::Json> parse_etims_text(std::optional<std::string_view> text) {
  if (!text) return core::Json::object();
  core::Json parsed = core::Json::parse(*text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::unexpected(core::storage_error());
  return parsed;
}

// The payload's own date when it is one; else the day KRA signed it, which must
// be a date; else the books' today.
core::Result<std::string> signed_credit_date(BooksContext& books, const core::Json& payload,
                                             const core::Json& signature) {
  const auto date = payload.find("date");
  if (date != payload.end() && date->is_string() &&
      core::parse_iso_date(date->get<std::string>())) {
    return date->get<std::string>();
  }
  const auto signed_at = signature.find("signedAt");
  if (signed_at != signature.end() && signed_at->is_string()) {
    const std::string day = signed_at->get<std::string>().substr(0, 10);
    TAVORO_TRY(core::parse_iso_date(day));
    return day;
  }
  return books_today(books);
}

core::Status read_signed_credits(BooksContext& books, const StatementQueries& queries,
                                 StatementActivity& activity) {
  const StatementQuery query = queries.make(kSignedCreditsHead, "i", "i", kSignedCreditsTail);
  return query_each_column_row(
      books.connection, query.sql, query.params,
      [&books, &activity](const ColumnRow& row) -> core::Result<RowFlow> {
        StatementCredit credit;
        credit.invoice_id = TAVORO_TRY(statement_id(row, 0));
        credit.contact_id = TAVORO_TRY(statement_id(row, 1));
        credit.invoice_number = TAVORO_TRY(statement_text(row, 2));
        credit.amount = TAVORO_TRY(statement_amount(row, 3));
        const std::optional<std::string_view> payload_text = TAVORO_TRY(row.optional_text(4));
        if (!payload_text) return std::unexpected(core::storage_error());
        const core::Json payload = TAVORO_TRY(parse_etims_text(payload_text));
        const std::optional<std::string_view> signed_text = TAVORO_TRY(row.optional_text(5));
        const core::Json signature = TAVORO_TRY(parse_etims_text(signed_text));
        credit.date = TAVORO_TRY(signed_credit_date(books, payload, signature));
        const auto number = signature.find("invoiceNumber");
        if (number != signature.end() && number->is_string()) {
          credit.number = number->get<std::string>();
        }
        activity.credits.push_back(std::move(credit));
        return RowFlow::Continue;
      });
}

core::Status read_book_credits(BooksContext& books, const StatementQueries& queries,
                               StatementActivity& activity) {
  const StatementQuery query = queries.make(kBookCreditsHead, "n", "l", kBookCreditsTail);
  return query_each_column_row(books.connection, query.sql, query.params,
                               [&activity](const ColumnRow& row) -> core::Result<RowFlow> {
                                 StatementCredit credit;
                                 credit.invoice_id = TAVORO_TRY(statement_id(row, 0));
                                 credit.contact_id = TAVORO_TRY(statement_id(row, 1));
                                 credit.invoice_number = TAVORO_TRY(statement_text(row, 2));
                                 credit.date = TAVORO_TRY(statement_date(row, 3));
                                 credit.amount = TAVORO_TRY(statement_amount(row, 4));
                                 credit.number = TAVORO_TRY(statement_text(row, 5));
                                 activity.credits.push_back(std::move(credit));
                                 return RowFlow::Continue;
                               });
}

core::Status read_refunds(BooksContext& books, const StatementQueries& queries,
                          StatementActivity& activity) {
  const StatementQuery query = queries.make(kRefundsHead, "l", "l", kRefundsTail);
  return query_each_column_row(books.connection, query.sql, query.params,
                               [&activity](const ColumnRow& row) -> core::Result<RowFlow> {
                                 StatementAdjustment refund;
                                 refund.contact_id = TAVORO_TRY(statement_id(row, 0));
                                 refund.date = TAVORO_TRY(statement_date(row, 1));
                                 refund.amount = TAVORO_TRY(statement_amount(row, 2));
                                 refund.kind = StatementAdjustmentKind::Refund;
                                 activity.adjustments.push_back(std::move(refund));
                                 return RowFlow::Continue;
                               });
}

// The customers argument: null or absent for all, one contact id, or a list of
// them.
core::Result<std::optional<std::vector<std::string>>> read_statement_customers(
    const core::Json& argument) {
  TAVORO_TRY(core::check_command_input(argument));
  if (argument.is_null()) return std::optional<std::vector<std::string>>();
  if (argument.is_string()) {
    std::string id = TAVORO_TRY(core::as_identifier(argument));
    return std::optional(std::vector<std::string>{std::move(id)});
  }
  std::vector<std::string> ids = TAVORO_TRY(core::as_list<core::as_identifier>(argument));
  return std::optional(std::move(ids));
}

core::Result<core::Json> statement_activity_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const std::optional<std::vector<std::string>> customers =
      TAVORO_TRY(read_statement_customers(argument_at(args, 0)));
  const DimensionReportOptions options =
      TAVORO_TRY(parse_dimension_report_options(argument_at(args, 1)));
  const DimensionFilter filter = options.filter.value_or(DimensionFilter{});
  const StatementActivity whole = TAVORO_TRY(build_customer_statement(books, customers, filter));
  core::Json reply = serialize_statement_activity(whole);
  core::Json columns = core::Json::array();
  if (options.by_dimension) {
    const DimensionKind kind = *options.by_dimension;
    const std::vector<std::optional<Dimension>> split_columns =
        TAVORO_TRY(dimension_columns(books, kind));
    for (const std::optional<Dimension>& column : split_columns) {
      const std::optional<SplitColumn> scope =
          SplitColumn{kind, column ? std::optional(column->id) : std::nullopt};
      const StatementActivity value =
          TAVORO_TRY(build_customer_statement(books, customers, filter, scope));
      columns.push_back(
          core::Json{{"dimension", column ? serialize_dimension(*column) : core::Json(nullptr)},
                     {"value", serialize_statement_activity(value)}});
    }
  }
  reply["columns"] = std::move(columns);
  return reply;
}

}  // namespace

core::Result<StatementActivity> build_customer_statement(
    BooksContext& books, const std::optional<std::vector<std::string>>& contact_ids,
    const DimensionFilter& filter, const std::optional<SplitColumn>& scope) {
  const StatementQueries queries(contact_ids, filter, scope);
  StatementActivity activity;
  TAVORO_TRY(read_statement_invoices(books, queries, activity));
  TAVORO_TRY(read_statement_payments(books, queries, activity));
  TAVORO_TRY(read_signed_credits(books, queries, activity));
  TAVORO_TRY(read_book_credits(books, queries, activity));
  TAVORO_TRY(read_refunds(books, queries, activity));
  return activity;
}

core::Json serialize_statement_activity(const StatementActivity& activity) {
  core::Json invoices = core::Json::array();
  for (const StatementInvoice& i : activity.invoices) {
    invoices.push_back(core::Json{{"id", i.id},
                                  {"contactId", i.contact_id},
                                  {"number", i.number},
                                  {"issueDate", i.issue_date},
                                  {"dueDate", i.due_date},
                                  {"total", i.total},
                                  {"status", i.status}});
  }
  core::Json payments = core::Json::array();
  for (const StatementPayment& p : activity.payments) {
    payments.push_back(
        core::Json{{"invoiceId", p.invoice_id},
                   {"contactId", p.contact_id},
                   {"invoiceNumber", p.invoice_number},
                   {"date", p.date},
                   {"amount", p.amount},
                   {"reference", p.reference ? core::Json(*p.reference) : core::Json(nullptr)}});
  }
  core::Json credits = core::Json::array();
  for (const StatementCredit& c : activity.credits) {
    credits.push_back(core::Json{{"invoiceId", c.invoice_id},
                                 {"contactId", c.contact_id},
                                 {"invoiceNumber", c.invoice_number},
                                 {"date", c.date},
                                 {"amount", c.amount},
                                 {"number", c.number}});
  }
  core::Json adjustments = core::Json::array();
  for (const StatementAdjustment& a : activity.adjustments) {
    adjustments.push_back(
        core::Json{{"contactId", a.contact_id},
                   {"date", a.date},
                   {"amount", a.amount},
                   {"kind", std::string(core::enum_word(kAdjustmentKindWords, a.kind))}});
  }
  return core::Json{{"invoices", std::move(invoices)},
                    {"payments", std::move(payments)},
                    {"credits", std::move(credits)},
                    {"adjustments", std::move(adjustments)}};
}

BindingTable customer_statement_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"statementActivity", statement_activity_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
