// Reading certificates back with their filing state, numbering a filed one,
// the monthly totals, and the methods over them.
#include "db/purchases/withholding/withholding_certificates.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>
#include <utility>

#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditWithholdingFiled{"withholding.filed", kAuditOpen};

// Kept in the order of the CertificateStatus enumerators: Reversed, ToFile, Filed. A change to one
// list needs the same change to the other.
constexpr std::array<std::string_view, 3> kCertificateStatusWords{"reversed", "to_file", "filed"};

// The columns in the order the reader takes them, so a certificate is read in
// place without a map of names per row (the iTax worksheet reads every one).
constexpr std::string_view kListCertificatesSql =
    "SELECT c.id,c.contact_id,c.supplier_pin,c.supplier_name,c.date,c.code,c.kind,c.taxable,"
    "c.amount,c.rate_bps,c.entry_id,c.bill_id,c.invoice_id,c.certificate_number,"
    "c.payment_reference,s.live,c.note FROM withholding_certificates c JOIN entry_state s ON "
    "s.entry_id=c.entry_id";
// The id settles the order of certificates that share a date, so repeated reads list them alike.
constexpr std::string_view kCertificateOrderSql = " ORDER BY c.date,c.id";

// One row's columns taken one after another.
class ColumnsInOrder {
 public:
  // Keeps a reference to the row, so the reader must not outlive the row it was made from.
  explicit ColumnsInOrder(const ColumnRow& row) : row_(row) {}

  // Copies the text out of the row's view, so the certificate owns its strings.
  core::Result<std::string> text() {
    const std::string_view text = TAVORO_TRY(row_.text(next_++));
    return std::string(text);
  }
  // A column without a value becomes an empty optional, which stays distinct from an empty string.
  // The status rule relies on that for the certificate number.
  core::Result<std::optional<std::string>> optional_text() {
    const std::optional<std::string_view> text = TAVORO_TRY(row_.optional_text(next_++));
    if (!text) return std::optional<std::string>();
    return std::optional<std::string>(*text);
  }
  core::Result<std::int64_t> integer() { return row_.integer(next_++); }
  // Goes through core::safe_amount, so a stored integer outside the range it accepts is an error
  // and not an amount.
  core::Result<core::Amount> amount() {
    const std::int64_t amount = TAVORO_TRY(integer());
    return core::safe_amount(amount);
  }
  core::Result<std::int32_t> rate() {
    const std::int64_t rate = TAVORO_TRY(integer());
    // Tested before the cast, which would otherwise change the value silently: 3,000,000,000 does
    // not fit and would turn into a negative rate.
    if (rate < std::numeric_limits<std::int32_t>::min() ||
        rate > std::numeric_limits<std::int32_t>::max()) {
      return std::unexpected(core::storage_error());
    }
    return static_cast<std::int32_t>(rate);
  }

 private:
  const ColumnRow& row_;
  // Moves on with each read, whatever the column's type. A call left out or swapped shifts the
  // columns read after it, so the calls must follow the SELECT list exactly.
  int next_ = 0;
};

// The first argument chooses the certificates. When read_named_ids answers no list at all, the
// absent filter makes list_withholding_certificates return them all.
core::Result<core::Json> withholding_certificates_command(BooksContext& books, std::string_view,
                                                          std::span<const core::Json> args) {
  const std::optional<std::vector<std::string>> ids =
      TAVORO_TRY(read_named_ids(argument_at(args, 0)));
  const std::vector<WithholdingCertificate> certificates =
      TAVORO_TRY(list_withholding_certificates(books, ids));
  core::Json reply = core::Json::array();
  for (const WithholdingCertificate& certificate : certificates) {
    reply.push_back(serialize_withholding_certificate(certificate));
  }
  return reply;
}

// Cleans and checks the arguments first, then does the lookup, the state checks and the update
// inside one write transaction. Success answers null, so a caller that wants the new state has to
// read the certificate again.
core::Result<core::Json> file_withholding_certificate_command(BooksContext& books, std::string_view,
                                                              std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string given = TAVORO_TRY(parse_text_arg(argument_at(args, 1)));
  // The text is checked as given and trimmed afterwards. The trimmed form is the one compared and
  // stored, so "KRA-1 " and "KRA-1" count as the same number.
  TAVORO_TRY(check_required_text(given, kMostCertificateNumberBytes,
                                 "Enter the certificate number from iTax"));
  const std::string number(trim_white_space(given));
  // The checks read the certificate as the write finds it, so two filings of
  // one certificate cannot both pass.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // Read through the list function and not by a statement of its own, so the status is derived
    // by the same rule as elsewhere. It uses the transaction's own context, inner.
    const std::vector<WithholdingCertificate> certificates =
        TAVORO_TRY(list_withholding_certificates(inner, std::vector<std::string>{id}));
    const auto found = std::find_if(
        certificates.begin(), certificates.end(),
        [&id](const WithholdingCertificate& certificate) { return certificate.id == id; });
    if (found == certificates.end()) {
      return std::unexpected(core::invalid_input("Certificate not found"));
    }
    // Comes before the number check, so a reversed certificate is refused even when the request
    // repeats the number it already holds.
    if (found->status == CertificateStatus::Reversed) {
      return std::unexpected(core::invalid_input("This withholding was reversed"));
    }
    if (found->certificate_number) {
      // Sending the same number again succeeds without an update or a second audit event, so a
      // repeated request does no harm. A different number is refused.
      if (*found->certificate_number == number) return {};
      return std::unexpected(core::invalid_input(
          "A filed certificate number is permanent; reverse the settlement to correct it"));
    }
    return file_withholding_certificate(inner, id, number);
  };
  TAVORO_TRY(write_transaction(books, body));
  return core::Json(nullptr);
}

// Takes no arguments and reports on the whole book. The toFile figure is a part of amount and not
// an addition to it, so the two must not be summed.
core::Result<core::Json> withholding_report_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json>) {
  const std::vector<WithholdingReportRow> rows = TAVORO_TRY(withholding_report(books));
  core::Json reply = core::Json::array();
  for (const WithholdingReportRow& row : rows) {
    core::Json out = core::Json::object();
    out["month"] = row.month;
    out["kind"] = row.kind;
    out["code"] = row.code;
    out["taxable"] = row.taxable;
    out["amount"] = row.amount;
    out["toFile"] = row.to_file;
    reply.push_back(std::move(out));
  }
  return reply;
}

// Only the shape of the query is read here; the order of the dates and the choice of kind are
// checked in withholding_itax_csv, so other callers of that function get the same checks.
core::Result<core::Json> withholding_itax_csv_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const WithholdingExportQuery query =
      TAVORO_TRY(read_withholding_export_query(argument_at(args, 0)));
  const BulkFile file = TAVORO_TRY(withholding_itax_csv(books, query));
  return serialize_bulk_file(file);
}

// Answers the three figures together, with the invoice id repeated from the request, so a reply
// can be matched to its invoice.
core::Result<core::Json> customer_withholding_left_command(BooksContext& books, std::string_view,
                                                           std::span<const core::Json> args) {
  const std::string invoice_id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const CustomerWithholdingLeft left = TAVORO_TRY(customer_withholding_left(books, invoice_id));
  core::Json out = core::Json::object();
  out["invoiceId"] = invoice_id;
  out["vatableBase"] = left.vatable_base;
  out["withheldTaxable"] = left.withheld_taxable;
  out["left"] = left.left;
  return out;
}

// The checks and the writing belong to record_customer_withholding, which runs its own write, so
// no transaction is opened here.
core::Result<core::Json> record_customer_withholding_command(BooksContext& books, std::string_view,
                                                             std::span<const core::Json> args) {
  const CustomerWithholdingInput input =
      TAVORO_TRY(read_customer_withholding_input(argument_at(args, 0)));
  const Invoice invoice = TAVORO_TRY(record_customer_withholding(books, input));
  return serialize_invoice(invoice);
}

}  // namespace

std::string_view certificate_status_word(CertificateStatus status) {
  return core::enum_word(kCertificateStatusWords, status);
}

// Reads the columns strictly in the order of kListCertificatesSql. Two text columns swapped in one
// place but not in the other would still read without an error and put values in the wrong fields.
core::Result<WithholdingCertificate> read_withholding_row(const ColumnRow& row) {
  ColumnsInOrder columns(row);
  WithholdingCertificate read;
  read.id = TAVORO_TRY(columns.text());
  read.contact_id = TAVORO_TRY(columns.text());
  read.supplier_pin = TAVORO_TRY(columns.text());
  read.supplier_name = TAVORO_TRY(columns.text());
  const std::string date = TAVORO_TRY(columns.text());
  // A row whose date does not parse fails here. Later code depends on this: the report cuts the
  // month out of the date by position, and the worksheet does the same with day, month and year.
  read.date = TAVORO_TRY(core::parse_iso_date(date));
  read.code = TAVORO_TRY(columns.text());
  read.kind = TAVORO_TRY(columns.text());
  read.taxable = TAVORO_TRY(columns.amount());
  read.amount = TAVORO_TRY(columns.amount());
  read.rate_bps = TAVORO_TRY(columns.rate());
  read.entry_id = TAVORO_TRY(columns.text());
  read.bill_id = TAVORO_TRY(columns.optional_text());
  read.invoice_id = TAVORO_TRY(columns.optional_text());
  read.certificate_number = TAVORO_TRY(columns.optional_text());
  read.payment_reference = TAVORO_TRY(columns.optional_text());
  // The live flag stands before the note in the SELECT, so it has to be read before the note.
  const std::int64_t live = TAVORO_TRY(columns.integer());
  // Reversal outranks the number: a certificate numbered KRA-1 whose entry is no longer live is
  // Reversed, not Filed. With a live entry, a number means Filed and no number means ToFile. The
  // number must therefore have been read by this point.
  read.status = live == 0                 ? CertificateStatus::Reversed
                : read.certificate_number ? CertificateStatus::Filed
                                          : CertificateStatus::ToFile;
  read.note = TAVORO_TRY(columns.optional_text());
  return read;
}

namespace {

// The certificates the list's statement finds with `sql` (" WHERE ..." or
// nothing) after it.
core::Result<std::vector<WithholdingCertificate>> certificates_where(
    BooksContext& books, std::string_view where, const std::vector<SqlValue>& params) {
  std::vector<WithholdingCertificate> certificates;
  // Hands a row's read error back to the query instead of skipping the row, so a caller does not
  // get a list with certificates silently left out.
  const auto add = [&certificates](const ColumnRow& row) -> core::Result<RowFlow> {
    WithholdingCertificate read = TAVORO_TRY(read_withholding_row(row));
    certificates.push_back(std::move(read));
    return RowFlow::Continue;
  };
  // The `where` text becomes part of the statement as it stands, so it may hold fixed SQL and
  // placeholders only. Values belong in params.
  const std::string sql =
      std::string(kListCertificatesSql) + std::string(where) + std::string(kCertificateOrderSql);
  TAVORO_TRY(query_each_column_row(books.connection, sql, params, add));
  return certificates;
}

}  // namespace

core::Result<std::vector<WithholdingCertificate>> list_withholding_certificates(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids) {
  // Without ids both stay empty and the statement runs with no filter. The id column is written
  // c.id because the statement joins a second table.
  std::string where;
  std::vector<SqlValue> params;
  if (ids) TAVORO_TRY(where_id_in(where, params, "c.id", *ids));
  return certificates_where(books, where, params);
}

core::Result<std::vector<WithholdingCertificate>> withholding_certificates_between(
    BooksContext& books, std::string_view from, std::string_view to) {
  // BETWEEN includes both ends and compares the dates as text, which works for ISO dates. The
  // values must stand in the order of the placeholders, from before to.
  return certificates_where(books, " WHERE c.date BETWEEN ? AND ?",
                            {std::string(from), std::string(to)});
}

// Amounts go out as the stored integers and the rate in basis points, unlike the worksheet, which
// formats both for reading. The status goes out as its word, not as the enumerator's number.
core::Json serialize_withholding_certificate(const WithholdingCertificate& certificate) {
  core::Json out = core::Json::object();
  out["id"] = certificate.id;
  out["contactId"] = certificate.contact_id;
  out["supplierPin"] = certificate.supplier_pin;
  out["supplierName"] = certificate.supplier_name;
  out["date"] = certificate.date;
  out["code"] = certificate.code;
  out["kind"] = certificate.kind;
  out["taxable"] = certificate.taxable;
  out["amount"] = certificate.amount;
  out["rateBps"] = certificate.rate_bps;
  out["entryId"] = certificate.entry_id;
  out["billId"] = core::optional_json(certificate.bill_id);
  out["invoiceId"] = core::optional_json(certificate.invoice_id);
  out["certificateNumber"] = core::optional_json(certificate.certificate_number);
  out["paymentReference"] = core::optional_json(certificate.payment_reference);
  out["status"] = certificate_status_word(certificate.status);
  out["note"] = core::optional_json(certificate.note);
  return out;
}

// Makes no checks of its own: the caller must already know that the certificate exists, is not
// reversed and has no number. Both statements need the caller's transaction, so that a number is
// not kept without its audit event.
core::Status file_withholding_certificate(BooksContext& books, std::string_view id,
                                          std::string_view number) {
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE withholding_certificates SET certificate_number=? WHERE id=?",
                         {std::string(number), std::string(id)}));
  return write_audit_log(books, kAuditWithholdingFiled,
                         core::Json{{"id", std::string(id)}, {"number", std::string(number)}});
}

// Reads all the certificates and groups them in memory, so reversal is judged by the derived
// status and not by a second rule in SQL.
core::Result<std::vector<WithholdingReportRow>> withholding_report(BooksContext& books) {
  const std::vector<WithholdingCertificate> certificates =
      TAVORO_TRY(list_withholding_certificates(books, std::nullopt));
  // Byte-wise ordered keys give the report's order.
  std::map<std::tuple<std::string, std::string, std::string>, WithholdingReportRow> groups;
  for (const WithholdingCertificate& certificate : certificates) {
    // A customer's VAT is the business's to claim, not to file.
    if (certificate.invoice_id || certificate.status == CertificateStatus::Reversed) continue;
    // The first seven characters are the year and month: 2024-02-01 falls in 2024-02.
    std::string month = certificate.date.substr(0, 7);
    // The first certificate of a group creates its row with zero amounts. The key takes a copy of
    // month, which is why month can still be moved into the row below.
    WithholdingReportRow& row = groups[{month, certificate.kind, certificate.code}];
    // An empty month marks a row that was just created, since a parsed date gives a month that is
    // not empty.
    if (row.month.empty()) {
      row.month = std::move(month);
      row.kind = certificate.kind;
      row.code = certificate.code;
    }
    row.taxable = TAVORO_TRY(core::add_amounts(row.taxable, certificate.taxable));
    row.amount = TAVORO_TRY(core::add_amounts(row.amount, certificate.amount));
    // Counts the tax a second time, as the part still to be filed. With 2,000 filed and 3,000 not
    // yet filed in one group, amount is 5,000 and to_file is 3,000.
    if (certificate.status == CertificateStatus::ToFile) {
      row.to_file = TAVORO_TRY(core::add_amounts(row.to_file, certificate.amount));
    }
  }
  std::vector<WithholdingReportRow> rows;
  rows.reserve(groups.size());
  // The map yields its rows by month, then kind, then code, so no sort is needed. The rows are
  // moved out, leaving the groups spent.
  for (auto& [key, row] : groups) rows.push_back(std::move(row));
  return rows;
}

BindingTable withholding_certificate_bindings() {
  // Static storage keeps the array alive after the call, so the returned table may refer to it.
  static constexpr MethodBinding kBindings[] = {
      {"withholdingCertificates", withholding_certificates_command},
      {"fileWithholdingCertificate", file_withholding_certificate_command},
      {"withholdingReport", withholding_report_command},
      {"withholdingItaxCsv", withholding_itax_csv_command},
      {"customerWithholdingLeft", customer_withholding_left_command},
      {"recordCustomerWithholding", record_customer_withholding_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
