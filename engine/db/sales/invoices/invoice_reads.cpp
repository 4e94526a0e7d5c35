/*
 * Answers three read calls: a list of invoices, one invoice, and the payments on one invoice.
 * Arguments become small option records, and a missing day is replaced by the books' own today, on
 * which overdue is then judged. The list filters issue dates in SQL, but branch scope and the
 * limit in code, row by row, so the limit counts the invoices the caller gets and not the rows
 * read.
 */
#include "db/sales/invoices/invoice_reads.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/books/company/books_today.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

// The day overdue is judged on, and for a list the issue dates it covers.
struct InvoiceListOptions {
  std::optional<std::string> today;
  std::optional<std::string> from;
  std::optional<std::string> to;
};

// The same given as an object, which may also say how many of the list's first
// invoices to answer (a screen's first page; all without). The array form keeps
// its three values.
struct InvoiceListPage {
  std::optional<std::string> today;
  std::optional<std::string> from;
  std::optional<std::string> to;
  // Absent means no limit, while 0 gives an empty list.
  std::optional<std::uint32_t> limit;
};

struct InvoiceTodayOptions {
  std::optional<std::string> today;
};

constexpr auto record_fields(core::RecordTag<InvoiceListOptions>) {
  using R = InvoiceListOptions;
  // The order is the position in the array form: today, from, to.
  return core::list_fields(core::member<&R::today, core::as_date>("today"),
                           core::member<&R::from, core::as_date>("from"),
                           core::member<&R::to, core::as_date>("to"));
}

constexpr auto record_fields(core::RecordTag<InvoiceListPage>) {
  using R = InvoiceListPage;
  // Uses core::fields and not list_fields, because the command sends arrays to InvoiceListOptions
  // and never to this record.
  return core::fields(core::member<&R::today, core::as_date>("today"),
                      core::member<&R::from, core::as_date>("from"),
                      core::member<&R::to, core::as_date>("to"),
                      core::member<&R::limit, core::as_int<std::uint32_t>>("limit"));
}

constexpr auto record_fields(core::RecordTag<InvoiceTodayOptions>) {
  return core::list_fields(core::member<&InvoiceTodayOptions::today, core::as_date>("today"));
}

namespace {

// An absent or null argument reads as no options.
template <class Options>
core::Result<Options> read_invoice_options(const core::Json& argument) {
  if (argument.is_null()) return Options{};
  return core::read_checked_value<read_whole_record<Options>>(argument);
}

// A given day wins; the books are asked only when there is none.
core::Result<std::string> invoice_day(BooksContext& books, const std::optional<std::string>& day) {
  if (day) return *day;
  return books_today(books);
}

core::Result<core::Json> list_invoices_command(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  InvoiceListPage options;
  // The two forms go to different records. An array has no limit to give, so it lists the whole
  // window; a null argument takes the other path and yields empty options.
  if (argument.is_array()) {
    auto period = TAVORO_TRY(read_invoice_options<InvoiceListOptions>(argument));
    options = {std::move(period.today), std::move(period.from), std::move(period.to), {}};
  } else {
    options = TAVORO_TRY(read_invoice_options<InvoiceListPage>(argument));
  }
  // Settled once before the query, so that all rows are judged on the same day.
  const std::string today = TAVORO_TRY(invoice_day(books, options.today));
  core::Json list = core::Json::array();
  // Read row by row, so a first page stops reading once it is full.
  const RowHandler add = [&](RowMap&& row) -> core::Result<RowFlow> {
    // Tested before the row is read: with a limit of 2 the third row stops the query, and with 0
    // the first one does.
    if (options.limit && list.size() >= *options.limit) return RowFlow::Stop;
    const Invoice invoice = TAVORO_TRY(read_invoice_row(row, today));
    // A row outside the branch scope is passed over without using up the limit. A LIMIT in the SQL
    // would count such rows and could leave the page short.
    if (branch_in_scope(books, invoice.dims.branch)) list.push_back(serialize_invoice(invoice));
    return RowFlow::Continue;
  };
  // Each bound is used twice through its numbered parameter. A null bound switches its side off,
  // and both ends are inclusive. The number settles the order within one day, which keeps first
  // pages the same from call to call.
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT * FROM invoices WHERE (?1 IS NULL OR issue_date>=?1) AND "
                            "(?2 IS NULL OR issue_date<=?2) ORDER BY issue_date DESC,number DESC",
                            {sql_optional_text(options.from), sql_optional_text(options.to)}, add));
  return list;
}

core::Result<core::Json> get_invoice_command(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const auto options = TAVORO_TRY(read_invoice_options<InvoiceTodayOptions>(argument_at(args, 1)));
  const std::string today = TAVORO_TRY(invoice_day(books, options.today));
  const std::optional<Invoice> invoice = TAVORO_TRY(find_invoice(books, id, today));
  // An id that is not found is answered with null and is not an error.
  if (!invoice) return core::Json(nullptr);
  return serialize_invoice(*invoice);
}

core::Result<core::Json> list_invoice_payments_command(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  // Payments of the same date are kept in a fixed order by rowid. An unknown invoice matches no
  // rows and gives an empty list.
  const auto rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT * FROM invoice_payments WHERE invoice_id=? ORDER BY date,rowid",
      {id}));
  core::Json list = core::Json::array();
  for (const RowMap& row : rows) {
    const InvoicePayment payment = TAVORO_TRY(read_invoice_payment_row(row));
    list.push_back(serialize_invoice_payment(payment));
  }
  return list;
}

}  // namespace

BindingTable invoice_read_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"listInvoices", list_invoices_command},
      {"getInvoice", get_invoice_command},
      {"listInvoicePayments", list_invoice_payments_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
