// Customer statement activity: five reads of the receivables, in a fixed order,
// each narrowed to the customers and to the dimension condition of its alias.
// A refund is recognised by the memo its receivables line carries and a credit
// use by a payment whose money account is receivables itself, so those texts
// must stay as the writers of customer credit spell them.
#include "db/sales/statements/customer_statement.hpp"

#include <array>
#include <functional>
#include <map>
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

// Listed in the order of StatementAdjustmentKind, CreditUsed then Refund. A new kind needs its
// word at the same position, because serialize_statement_activity turns the enum into text through
// this table.
constexpr std::array<std::string_view, 2> kAdjustmentKindWords{"credit_used", "refund"};

// The % stands for a table alias and is filled in by StatementQueries::make, so it may appear only
// once. ?1 is a numbered parameter, which lets one bound value serve both the null test and the
// list. A null ?1 admits every customer, while the JSON text [] admits none.
constexpr std::string_view kCustomersCondition =
    "(?1 IS NULL OR %.contact_id IN (SELECT value FROM json_each(?1)))";
// Indexed by the numeric value of DimensionKind, so the order must follow that enum. These names
// go straight into the SQL, so they must also exist on every table a read names as its dims_alias.
constexpr std::array<std::string_view, 3> kStatementKindColumns{"branch_id", "department_id",
                                                                "project_id"};

// One of the five reads: its columns, its tables and conditions up to the
// customers' and dimensions' conditions, then its grouping and order. `width`
// is the number of columns, after which a split read adds the row's column.
struct StatementRead {
  // The row functions fetch these columns by position, so moving or adding one means changing the
  // matching indexes there and width.
  std::string_view select;
  // Must already contain a WHERE with at least one condition, because make() continues the text
  // with AND.
  std::string_view from;
  // The table whose contact_id decides the customer: the invoice for most reads, but the credit
  // note or the journal line where those carry the contact themselves.
  std::string_view customers_alias;
  // The table whose dimension columns are filtered and split on. Reads of the journal use the
  // line, so one document can be divided between dimensions.
  std::string_view dims_alias;
  // Empty for a read that returns its rows ungrouped; make() then leaves out GROUP BY entirely,
  // even in a split.
  std::string_view group;
  std::string_view order;
  // Columns count from zero, so this is also the index of the split value: with 7 columns in
  // select they are 0 to 6 and the split value is 7. A wrong width would send rows to the wrong
  // activity or fail the read.
  int width = 0;
};

// The total is the sum of the receivables lines of the invoice's entry. With lines of 700 in one
// branch and 300 in another, the whole read gives one row of 1000, and a split by branch gives two
// rows, 700 and 300, for the same invoice. Statuses outside the three listed never reach the
// statement.
constexpr StatementRead kInvoicesRead{
    "i.id,i.contact_id,i.number,i.issue_date,i.due_date,i.status,SUM(l.amount) AS total",
    "invoices i JOIN entry_lines l ON l.entry_id=i.entry_id JOIN accounts a ON a.id=l.account_id "
    "WHERE a.role='receivables' AND i.status IN ('issued','partially_paid','paid')",
    "i",
    "l",
    "i.id",
    "i.issue_date,i.number",
    7};

// Receivables credits are negative in the journal, so the sum is negated to give a positive
// payment. The l.amount<0 condition matters when credit is used: both sides of that entry may sit
// on receivables, and +500 with -500 would sum to 0 instead of giving 500. Reversed payments and
// those of void invoices are left out, and rowid settles the order within a day.
constexpr StatementRead kPaymentsRead{
    "p.invoice_id,i.contact_id,i.number,p.date,-SUM(l.amount) AS amount,p.reference,"
    "p.money_account_id IN (SELECT id FROM accounts WHERE role='receivables') AS credit_used",
    "invoice_payments p JOIN invoices i ON i.id=p.invoice_id JOIN entry_lines l ON "
    "l.entry_id=p.entry_id JOIN accounts a ON a.id=l.account_id WHERE a.role='receivables' AND "
    "l.amount<0 AND p.reversal_entry_id IS NULL AND i.status<>'void'",
    "i",
    "l",
    "p.id",
    "p.date,p.rowid",
    7};

// This read takes its amount from the outbox row, subtotal plus tax, and has no journal lines to
// draw on. Customer and dimensions therefore come from the invoice, and a signed credit falls
// whole into one column. The coalesce keeps rows whose error_code is null, since a comparison with
// null would otherwise drop them.
constexpr StatementRead kSignedCreditsRead{
    "o.invoice_id,i.contact_id,i.number,o.subtotal+o.tax AS amount,o.payload_json,o.signed_json",
    "etims_outbox o JOIN invoices i ON i.id=o.invoice_id WHERE o.kind='credit_note' AND "
    "o.state='COMPLETED' AND coalesce(o.error_code,'')<>'unposted'",
    "i",
    "i",
    "",
    "o.seq",
    6};

// Credit notes are few beside invoices, so they lead the join.
constexpr StatementRead kBookCreditsRead{
    "n.invoice_id,n.contact_id,i.number,n.date,-SUM(l.amount) AS total,n.number AS credit_number",
    "credit_notes n CROSS JOIN invoices i ON i.id=n.invoice_id JOIN entry_lines l ON "
    "l.entry_id=n.entry_id JOIN accounts a ON a.id=l.account_id WHERE a.role='receivables' AND "
    "EXISTS(SELECT 1 FROM entry_state s WHERE s.entry_id=n.entry_id AND s.live=1)",
    "n",
    "l",
    "n.id",
    "n.date,n.number",
    6};

// Takes the contact from the journal line, as no invoice is involved, and returns one row per
// matching line. The amount keeps its journal sign.
constexpr StatementRead kRefundsRead{
    "l.contact_id,e.date,l.amount",
    "entry_lines l JOIN entries e ON e.id=l.entry_id JOIN accounts a ON a.id=l.account_id WHERE "
    "a.role='receivables' AND l.memo='Credit refunded' AND l.contact_id IS NOT NULL",
    "l",
    "l",
    "",
    "e.date,e.seq",
    3};

// The parameters stand in the order of their placeholders, so sql and params must be used
// together, as make() built them.
struct StatementQuery {
  std::string sql;
  std::vector<SqlValue> params;
};

// The texts of the reads for one customer set and filter: the customers
// parameter first (?1), then the dimension condition's own. A scope keeps one
// column; a split kind reads every column at once, each row carrying its own.
class StatementQueries {
 public:
  StatementQueries(const std::optional<std::vector<std::string>>& contact_ids,
                   const DimensionFilter& filter, const std::optional<SplitColumn>& scope,
                   std::optional<DimensionKind> split_kind)
      : filter_(filter), scope_(scope), split_kind_(split_kind) {
    // The list becomes one JSON array for json_each, so the SQL text does not depend on how many
    // customers are asked for. An empty list is still a value and selects nobody; only an absent
    // one selects everybody.
    if (contact_ids) customers_ = core::Json(*contact_ids).dump();
  }

  // Builds the text in the order select, split value, tables, customers, dimensions, grouping,
  // order. It changes no member, so one object serves all five reads.
  StatementQuery make(const StatementRead& read) const {
    StatementQuery query;
    // Has to be pushed before dims_where_clause runs, because that call receives the same list for
    // its own parameters and ?1 must remain the customers. A null is bound when there is no list,
    // so the numbering stays the same either way.
    query.params.push_back(customers_ ? SqlValue(*customers_) : SqlValue());
    std::string customers(kCustomersCondition);
    customers.replace(customers.find('%'), 1, read.customers_alias);
    std::string split_value;
    if (split_kind_) {
      // A row without a dimension gets a text rather than null, so the sink can look it up in its
      // map like an id.
      split_value = "coalesce(" + std::string(read.dims_alias) + "." +
                    std::string(kStatementKindColumns[static_cast<std::size_t>(*split_kind_)]) +
                    ",'')";
    }
    // The condition from dims_where_clause follows an AND, so it has to be a complete condition
    // even when the filter is empty.
    query.sql = "SELECT " + std::string(read.select) +
                (split_value.empty() ? "" : "," + split_value) + " FROM " + std::string(read.from) +
                " AND " + customers + " AND " +
                dims_where_clause(filter_, read.dims_alias, query.params, scope_);
    if (!read.group.empty()) {
      query.sql += " GROUP BY " + std::string(read.group);
      // Without this, lines of one document in different dimensions would be summed together and
      // the whole sum credited to just one of them.
      if (!split_value.empty()) query.sql += "," + split_value;
    }
    query.sql += " ORDER BY " + std::string(read.order);
    return query;
  }

 private:
  std::optional<std::string> customers_;
  // Held by reference, like scope_, so the caller's filter and scope must outlive this object.
  // Passing a temporary for either would leave it dangling once the constructor returns.
  const DimensionFilter& filter_;
  const std::optional<SplitColumn>& scope_;
  std::optional<DimensionKind> split_kind_;
};

// Where a read's rows go: the one activity, or in a split read the activity of
// the row's column (none for a dimension that has no column).
class StatementSink {
 public:
  explicit StatementSink(StatementActivity& whole) : whole_(&whole) {}
  // Keeps a pointer to the caller's vector, which must already have its final size. column_of maps
  // a dimension id to an index in it.
  StatementSink(std::vector<StatementActivity>& columns,
                std::map<std::string, std::size_t, std::less<>> column_of)
      : columns_(&columns), column_of_(std::move(column_of)) {}

  // Gives the activity a row belongs to, or null when the row is to be skipped. The pointer refers
  // to the caller's object and the sink owns nothing.
  core::Result<StatementActivity*> target(const ColumnRow& row, int width) const {
    // Must come first: a read that is not split has no column at index width.
    if (whole_ != nullptr) return whole_;
    const std::string_view value = TAVORO_TRY(row.text(width));
    const auto found = column_of_.find(value);
    // A dimension missing from the requested columns is no error; its rows are just left out of
    // the split. The map's transparent comparison lets the lookup use the row's text without
    // making a string.
    if (found == column_of_.end()) return nullptr;
    return &(*columns_)[found->second];
  }

 private:
  // Exactly one of whole_ and columns_ is set, by the constructor used, and target() tells the two
  // modes apart by this one.
  StatementActivity* whole_ = nullptr;
  std::vector<StatementActivity>* columns_ = nullptr;
  std::map<std::string, std::size_t, std::less<>> column_of_;
};

// A reply object built member by member in its final order: the activity of a
// whole book runs to hundreds of thousands of members, where building each
// object from a braced list would cost an array per member.
class StatementObject {
 public:
  // The count only reserves space; putting more members still works but costs a reallocation.
  // Reserving relies on the JSON object type being a vector of pairs that keeps insertion order.
  explicit StatementObject(std::size_t members) : json_(core::Json::value_t::object) {
    json_.get_ref<core::Json::object_t&>().reserve(members);
  }

  // Appends without looking for an existing key, which saves a search per member. The caller must
  // therefore put each key once, or the object would hold it twice.
  void put(std::string_view key, core::Json value) {
    json_.get_ref<core::Json::object_t&>().emplace_back(std::string(key), std::move(value));
  }

  // Moves the object out, so it is callable only on an rvalue and the builder is spent afterwards.
  core::Json json() && { return std::move(json_); }

 private:
  core::Json json_;
};

// Reads a required id. Text that is not a well-formed identifier becomes a storage error, which
// ends the read and with it the whole statement.
core::Result<std::string> statement_id(const ColumnRow& row, int column) {
  const std::string_view id = TAVORO_TRY(row.text(column));
  if (!core::check_identifier(id)) return std::unexpected(core::storage_error());
  return std::string(id);
}

// The parse serves only as a check; the stored text is returned unchanged.
core::Result<std::string> statement_date(const ColumnRow& row, int column) {
  const std::string_view date = TAVORO_TRY(row.text(column));
  if (!core::parse_iso_date(date)) return std::unexpected(core::storage_error());
  return std::string(date);
}

// An integer outside the range safe_amount accepts is an error, never a rounded or clipped amount.
core::Result<core::Amount> statement_amount(const ColumnRow& row, int column) {
  const std::int64_t value = TAVORO_TRY(row.integer(column));
  const core::Amount amount = TAVORO_TRY(core::safe_amount(value));
  return amount;
}

core::Result<std::string> statement_text(const ColumnRow& row, int column) {
  const std::string_view text = TAVORO_TRY(row.text(column));
  return std::string(text);
}

// Keeps a stored null apart from an empty text, so that serialization can write null for the
// former.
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
  // The status is kept as its stored word; parsing it here only makes an unknown word fail the
  // read.
  if (!core::parse_enum_word<InvoiceStatus>(kInvoiceStatusWords, invoice.status)) {
    return std::unexpected(core::storage_error());
  }
  invoice.total = TAVORO_TRY(statement_amount(row, 6));
  return invoice;
}

// Runs one of the reads and hands each row that falls in a wanted column to
// `fill` with that column's activity.
template <class Fill>
core::Status for_each_statement_row(BooksContext& books, const StatementQueries& queries,
                                    const StatementRead& read, const StatementSink& sink,
                                    const Fill& fill) {
  const StatementQuery query = queries.make(read);
  return query_each_column_row(books.connection, query.sql, query.params,
                               [&](const ColumnRow& row) -> core::Result<RowFlow> {
                                 // In a split read this uses the extra column after the read's
                                 // own; in a whole read it does not touch the row.
                                 StatementActivity* activity =
                                     TAVORO_TRY(sink.target(row, read.width));
                                 // A skipped row is not examined further, so a malformed value in
                                 // it does not fail the call. An error from fill leaves the lambda
                                 // at once and no later row is read.
                                 if (activity != nullptr) TAVORO_TRY(fill(row, *activity));
                                 return RowFlow::Continue;
                               });
}

core::Status read_statement_invoices(BooksContext& books, const StatementQueries& queries,
                                     const StatementSink& sink) {
  return for_each_statement_row(
      books, queries, kInvoicesRead, sink,
      [](const ColumnRow& row, StatementActivity& activity) -> core::Status {
        StatementInvoice invoice = TAVORO_TRY(statement_invoice_rows(row));
        activity.invoices.push_back(std::move(invoice));
        return {};
      });
}

// Fills two lists in one pass: payments gets a record for each row, and adjustments gets one more
// for rows where credit was used.
core::Status read_statement_payments(BooksContext& books, const StatementQueries& queries,
                                     const StatementSink& sink) {
  return for_each_statement_row(
      books, queries, kPaymentsRead, sink,
      [](const ColumnRow& row, StatementActivity& activity) -> core::Status {
        StatementPayment payment;
        payment.invoice_id = TAVORO_TRY(statement_id(row, 0));
        payment.contact_id = TAVORO_TRY(statement_id(row, 1));
        payment.invoice_number = TAVORO_TRY(statement_text(row, 2));
        payment.date = TAVORO_TRY(statement_date(row, 3));
        payment.amount = TAVORO_TRY(statement_amount(row, 4));
        payment.reference = TAVORO_TRY(statement_optional_text(row, 5));
        const std::int64_t credit_used = TAVORO_TRY(row.integer(6));
        // A payment of 500 made from credit is recorded twice on purpose, as a payment of 500 on
        // the invoice and as a CreditUsed adjustment of 500. The adjustment copies its fields, so
        // this must run before payment is moved away below.
        if (credit_used != 0) {
          activity.adjustments.push_back({payment.contact_id, payment.date, payment.amount,
                                          StatementAdjustmentKind::CreditUsed});
        }
        activity.payments.push_back(std::move(payment));
        return {};
      });
}

// Null gives an empty object, so callers can search the result without a special case. Text that
// is present must parse to a JSON object; an array, a number or broken JSON is a storage error.
core::Result<core::Json> parse_etims_text(std::optional<std::string_view> text) {
  if (!text) return core::Json::object();
  core::Json parsed = core::parse_json(*text);
  if (parsed.is_discarded() || !parsed.is_object()) return std::unexpected(core::storage_error());
  return parsed;
}

// The payload's own date when it is one; else the day KRA signed it, which must
// be a date; else the books' today.
core::Result<std::string> signed_credit_date(BooksContext& books, const core::Json& payload,
                                             const core::Json& signature) {
  const auto date = payload.find("date");
  // A payload date that is missing, not a string or not a date is passed over without an error,
  // and the signature is tried next.
  if (date != payload.end() && date->is_string() &&
      core::parse_iso_date(date->get<std::string>())) {
    return date->get<std::string>();
  }
  const auto signed_at = signature.find("signedAt");
  if (signed_at != signature.end() && signed_at->is_string()) {
    // Keeps the day of a timestamp: 2025-03-14T10:22:05 gives 2025-03-14. A shorter text is taken
    // as it is and then fails the parse below, so it does not fall back to today.
    const std::string day = signed_at->get<std::string>().substr(0, 10);
    TAVORO_TRY(core::parse_iso_date(day));
    return day;
  }
  return books_today(books);
}

// Takes ids and amount from columns, but date and credit number from the two JSON texts.
core::Status read_signed_credits(BooksContext& books, const StatementQueries& queries,
                                 const StatementSink& sink) {
  return for_each_statement_row(
      books, queries, kSignedCreditsRead, sink,
      [&books](const ColumnRow& row, StatementActivity& activity) -> core::Status {
        StatementCredit credit;
        credit.invoice_id = TAVORO_TRY(statement_id(row, 0));
        credit.contact_id = TAVORO_TRY(statement_id(row, 1));
        credit.invoice_number = TAVORO_TRY(statement_text(row, 2));
        credit.amount = TAVORO_TRY(statement_amount(row, 3));
        const std::optional<std::string_view> payload_text = TAVORO_TRY(row.optional_text(4));
        // Has to be tested here because parse_etims_text accepts null. A signature may be null and
        // then counts as empty; a payload may not.
        if (!payload_text) return std::unexpected(core::storage_error());
        const core::Json payload = TAVORO_TRY(parse_etims_text(payload_text));
        const std::optional<std::string_view> signed_text = TAVORO_TRY(row.optional_text(5));
        const core::Json signature = TAVORO_TRY(parse_etims_text(signed_text));
        credit.date = TAVORO_TRY(signed_credit_date(books, payload, signature));
        // The number stays empty when the signature has none or holds something other than a
        // string; that is no error.
        const auto number = signature.find("invoiceNumber");
        if (number != signature.end() && number->is_string()) {
          credit.number = number->get<std::string>();
        }
        activity.credits.push_back(std::move(credit));
        return {};
      });
}

// Unlike the signed credits, these take date and number from the credit note itself and the amount
// from its receivables lines, where -580 becomes 580. Only notes whose entry is live are returned.
core::Status read_book_credits(BooksContext& books, const StatementQueries& queries,
                               const StatementSink& sink) {
  return for_each_statement_row(
      books, queries, kBookCreditsRead, sink,
      [](const ColumnRow& row, StatementActivity& activity) -> core::Status {
        StatementCredit credit;
        credit.invoice_id = TAVORO_TRY(statement_id(row, 0));
        credit.contact_id = TAVORO_TRY(statement_id(row, 1));
        credit.invoice_number = TAVORO_TRY(statement_text(row, 2));
        credit.date = TAVORO_TRY(statement_date(row, 3));
        credit.amount = TAVORO_TRY(statement_amount(row, 4));
        credit.number = TAVORO_TRY(statement_text(row, 5));
        activity.credits.push_back(std::move(credit));
        return {};
      });
}

core::Status read_refunds(BooksContext& books, const StatementQueries& queries,
                          const StatementSink& sink) {
  return for_each_statement_row(
      books, queries, kRefundsRead, sink,
      [](const ColumnRow& row, StatementActivity& activity) -> core::Status {
        StatementAdjustment refund;
        refund.contact_id = TAVORO_TRY(statement_id(row, 0));
        refund.date = TAVORO_TRY(statement_date(row, 1));
        refund.amount = TAVORO_TRY(statement_amount(row, 2));
        // Set explicitly, because a new StatementAdjustment starts as CreditUsed.
        refund.kind = StatementAdjustmentKind::Refund;
        activity.adjustments.push_back(std::move(refund));
        return {};
      });
}

// The five reads in their order into the sink.
core::Status read_statement(BooksContext& books, const StatementQueries& queries,
                            const StatementSink& sink) {
  // The calls share one sink and append to it, so their order is the order inside the credits and
  // adjustments lists. The first failure ends the sequence and leaves the sink partly filled; both
  // callers then return the error and drop what was gathered.
  TAVORO_TRY(read_statement_invoices(books, queries, sink));
  TAVORO_TRY(read_statement_payments(books, queries, sink));
  TAVORO_TRY(read_signed_credits(books, queries, sink));
  TAVORO_TRY(read_book_credits(books, queries, sink));
  TAVORO_TRY(read_refunds(books, queries, sink));
  return {};
}

// The customers argument: null or absent for all, one contact id, or a list of
// them.
core::Result<std::optional<std::vector<std::string>>> read_statement_customers(
    const core::Json& argument) {
  TAVORO_TRY(core::check_command_input(argument));
  // Null gives no list, "c1" gives a list of one, and an empty array gives an empty list. The last
  // is not the same as null: it matches no customer.
  if (argument.is_null()) return std::optional<std::vector<std::string>>();
  if (argument.is_string()) {
    std::string id = TAVORO_TRY(core::as_identifier(argument));
    return std::optional(std::vector<std::string>{std::move(id)});
  }
  std::vector<std::string> ids = TAVORO_TRY(core::as_list<core::as_identifier>(argument));
  return std::optional(std::move(ids));
}

// Takes the customers as the first argument and the report options as the second. The reply always
// holds the whole activity, with the split added beside it on request.
core::Result<core::Json> statement_activity_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const std::optional<std::vector<std::string>> customers =
      TAVORO_TRY(read_statement_customers(argument_at(args, 0)));
  const DimensionReportOptions options =
      TAVORO_TRY(parse_dimension_report_options(argument_at(args, 1)));
  const DimensionFilter filter = options.filter.value_or(DimensionFilter{});
  // Built without the split, so rows whose dimension has no column still count here. For that
  // reason the whole is not derived by adding up the columns.
  StatementActivity whole = TAVORO_TRY(build_customer_statement(books, customers, filter));
  core::Json reply = serialize_statement_activity(std::move(whole));
  core::Json columns = core::Json::array();
  if (options.by_dimension) {
    const DimensionKind kind = *options.by_dimension;
    const std::vector<std::optional<Dimension>> split_columns =
        TAVORO_TRY(dimension_columns(books, kind));
    std::vector<StatementActivity> values =
        TAVORO_TRY(build_customer_statement_columns(books, customers, filter, kind, split_columns));
    // values was sized from split_columns, so the same index joins a dimension to its activity.
    // The column without a dimension is sent with a null dimension.
    for (std::size_t i = 0; i < split_columns.size(); ++i) {
      const std::optional<Dimension>& column = split_columns[i];
      columns.push_back(
          core::Json{{"dimension", column ? serialize_dimension(*column) : core::Json(nullptr)},
                     {"value", serialize_statement_activity(std::move(values[i]))}});
    }
  }
  // Set even when no split was asked for, as an empty array, so readers of the reply find the
  // member in both cases.
  reply["columns"] = std::move(columns);
  return reply;
}

}  // namespace

core::Result<StatementActivity> build_customer_statement(
    BooksContext& books, const std::optional<std::vector<std::string>>& contact_ids,
    const DimensionFilter& filter, const std::optional<SplitColumn>& scope) {
  const StatementQueries queries(contact_ids, filter, scope, std::nullopt);
  StatementActivity activity;
  // The sink is a temporary holding a pointer to activity, which is enough because nothing keeps
  // it after the call.
  TAVORO_TRY(read_statement(books, queries, StatementSink(activity)));
  return activity;
}

core::Result<std::vector<StatementActivity>> build_customer_statement_columns(
    BooksContext& books, const std::optional<std::vector<std::string>>& contact_ids,
    const DimensionFilter& filter, DimensionKind kind,
    const std::vector<std::optional<Dimension>>& columns) {
  // Sized before the sink is made and not resized later, as the sink hands out pointers to its
  // elements. A column without rows keeps an empty activity in its place.
  std::vector<StatementActivity> activities(columns.size());
  std::map<std::string, std::size_t, std::less<>> column_of;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // For the columns A, B and none, the map sends A to 0, B to 1 and rows without a dimension to
    // 2. If an id came twice, emplace would keep the first index and the later column would stay
    // empty.
    column_of.emplace(columns[i] ? columns[i]->id : std::string(), i);
  }
  // A named variable because StatementQueries stores a reference to it; it must live until
  // read_statement has finished.
  const std::optional<SplitColumn> no_scope;
  const StatementQueries queries(contact_ids, filter, no_scope, kind);
  TAVORO_TRY(read_statement(books, queries, StatementSink(activities, std::move(column_of))));
  return activities;
}

// Takes the activity by value so its strings can be moved into the reply. Callers that are done
// with theirs should move it in, as the command does, to avoid copying every row.
core::Json serialize_statement_activity(StatementActivity activity) {
  core::Json invoices = core::Json::array();
  invoices.get_ref<core::Json::array_t&>().reserve(activity.invoices.size());
  for (StatementInvoice& i : activity.invoices) {
    StatementObject item(7);
    item.put("id", std::move(i.id));
    item.put("contactId", std::move(i.contact_id));
    item.put("number", std::move(i.number));
    item.put("issueDate", std::move(i.issue_date));
    item.put("dueDate", std::move(i.due_date));
    item.put("total", i.total);
    item.put("status", std::move(i.status));
    invoices.push_back(std::move(item).json());
  }
  core::Json payments = core::Json::array();
  payments.get_ref<core::Json::array_t&>().reserve(activity.payments.size());
  for (StatementPayment& p : activity.payments) {
    StatementObject item(6);
    item.put("invoiceId", std::move(p.invoice_id));
    item.put("contactId", std::move(p.contact_id));
    item.put("invoiceNumber", std::move(p.invoice_number));
    item.put("date", std::move(p.date));
    item.put("amount", p.amount);
    // A missing reference is written as null, so the key is present in every payment.
    item.put("reference", p.reference ? core::Json(std::move(*p.reference)) : core::Json(nullptr));
    payments.push_back(std::move(item).json());
  }
  core::Json credits = core::Json::array();
  for (StatementCredit& c : activity.credits) {
    StatementObject item(6);
    item.put("invoiceId", std::move(c.invoice_id));
    item.put("contactId", std::move(c.contact_id));
    item.put("invoiceNumber", std::move(c.invoice_number));
    item.put("date", std::move(c.date));
    item.put("amount", c.amount);
    item.put("number", std::move(c.number));
    credits.push_back(std::move(item).json());
  }
  core::Json adjustments = core::Json::array();
  for (StatementAdjustment& a : activity.adjustments) {
    StatementObject item(4);
    item.put("contactId", std::move(a.contact_id));
    item.put("date", std::move(a.date));
    item.put("amount", a.amount);
    item.put("kind", std::string(core::enum_word(kAdjustmentKindWords, a.kind)));
    adjustments.push_back(std::move(item).json());
  }
  // Four members are put here; the fifth place is for the columns that statement_activity_command
  // adds, which saves a reallocation.
  StatementObject reply(5);
  reply.put("invoices", std::move(invoices));
  reply.put("payments", std::move(payments));
  reply.put("credits", std::move(credits));
  reply.put("adjustments", std::move(adjustments));
  return std::move(reply).json();
}

BindingTable customer_statement_bindings() {
  // Static, so the entries outlive this call and the returned table can refer to them.
  static constexpr MethodBinding kBindings[] = {
      {"statementActivity", statement_activity_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
