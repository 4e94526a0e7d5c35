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
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

constexpr std::array<std::string_view, 3> kCertificateStatusWords{"reversed", "to_file", "filed"};

constexpr std::string_view kListCertificatesSql =
    "SELECT c.*,s.live FROM withholding_certificates c JOIN entry_state s ON "
    "s.entry_id=c.entry_id ORDER BY c.date,c.id";

core::Json text_or_null(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

core::Result<std::string> row_owned(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  return std::string(text);
}

core::Result<core::Amount> row_amount(const RowMap& row, std::string_view column) {
  const std::int64_t amount = TAVORO_TRY(row_int(row, column));
  return core::safe_amount(amount);
}

core::Result<std::int32_t> row_rate(const RowMap& row) {
  const std::int64_t rate = TAVORO_TRY(row_int(row, "rate_bps"));
  if (rate < std::numeric_limits<std::int32_t>::min() ||
      rate > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  return static_cast<std::int32_t>(rate);
}

core::Result<core::Json> withholding_certificates_command(BooksContext& books, std::string_view,
                                                          std::span<const core::Json>) {
  const std::vector<WithholdingCertificate> certificates =
      TAVORO_TRY(list_withholding_certificates(books));
  core::Json reply = core::Json::array();
  for (const WithholdingCertificate& certificate : certificates) {
    reply.push_back(serialize_withholding_certificate(certificate));
  }
  return reply;
}

core::Result<core::Json> file_withholding_certificate_command(BooksContext& books, std::string_view,
                                                              std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string given = TAVORO_TRY(parse_text_arg(argument_at(args, 1)));
  TAVORO_TRY(check_required_text(given, kMostCertificateNumberBytes,
                                 "Enter the certificate number from iTax"));
  const std::string number(trim_white_space(given));
  // The checks read the certificate as the write finds it, so two filings of
  // one certificate cannot both pass.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const std::vector<WithholdingCertificate> certificates =
        TAVORO_TRY(list_withholding_certificates(inner));
    const auto found = std::find_if(
        certificates.begin(), certificates.end(),
        [&id](const WithholdingCertificate& certificate) { return certificate.id == id; });
    if (found == certificates.end()) {
      return std::unexpected(core::invalid_input("Certificate not found"));
    }
    if (found->status == CertificateStatus::Reversed) {
      return std::unexpected(core::invalid_input("This withholding was reversed"));
    }
    if (found->certificate_number) {
      if (*found->certificate_number == number) return {};
      return std::unexpected(core::invalid_input(
          "A filed certificate number is permanent; reverse the settlement to correct it"));
    }
    return file_withholding_certificate(inner, id, number);
  };
  TAVORO_TRY(write_transaction(books, body));
  return core::Json(nullptr);
}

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

core::Result<core::Json> withholding_itax_csv_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const WithholdingExportQuery query =
      TAVORO_TRY(read_withholding_export_query(argument_at(args, 0)));
  const BulkFile file = TAVORO_TRY(withholding_itax_csv(books, query));
  return serialize_bulk_file(file);
}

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

core::Result<WithholdingCertificate> read_withholding_row(const RowMap& row) {
  WithholdingCertificate read;
  read.id = TAVORO_TRY(row_owned(row, "id"));
  read.contact_id = TAVORO_TRY(row_owned(row, "contact_id"));
  read.supplier_pin = TAVORO_TRY(row_owned(row, "supplier_pin"));
  read.supplier_name = TAVORO_TRY(row_owned(row, "supplier_name"));
  const std::string_view date = TAVORO_TRY(row_str(row, "date"));
  read.date = TAVORO_TRY(core::parse_iso_date(date));
  read.code = TAVORO_TRY(row_owned(row, "code"));
  read.kind = TAVORO_TRY(row_owned(row, "kind"));
  read.taxable = TAVORO_TRY(row_amount(row, "taxable"));
  read.amount = TAVORO_TRY(row_amount(row, "amount"));
  read.rate_bps = TAVORO_TRY(row_rate(row));
  read.entry_id = TAVORO_TRY(row_owned(row, "entry_id"));
  read.bill_id = TAVORO_TRY(row_text(row, "bill_id"));
  read.invoice_id = TAVORO_TRY(row_text(row, "invoice_id"));
  read.certificate_number = TAVORO_TRY(row_text(row, "certificate_number"));
  read.payment_reference = TAVORO_TRY(row_text(row, "payment_reference"));
  const std::int64_t live = TAVORO_TRY(row_int(row, "live"));
  read.status = live == 0                 ? CertificateStatus::Reversed
                : read.certificate_number ? CertificateStatus::Filed
                                          : CertificateStatus::ToFile;
  read.note = TAVORO_TRY(row_text(row, "note"));
  return read;
}

core::Result<std::vector<WithholdingCertificate>> list_withholding_certificates(
    BooksContext& books) {
  std::vector<WithholdingCertificate> certificates;
  const auto add = [&certificates](RowMap&& row) -> core::Result<RowFlow> {
    WithholdingCertificate read = TAVORO_TRY(read_withholding_row(row));
    certificates.push_back(std::move(read));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, kListCertificatesSql, {}, add));
  return certificates;
}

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
  out["billId"] = text_or_null(certificate.bill_id);
  out["invoiceId"] = text_or_null(certificate.invoice_id);
  out["certificateNumber"] = text_or_null(certificate.certificate_number);
  out["paymentReference"] = text_or_null(certificate.payment_reference);
  out["status"] = certificate_status_word(certificate.status);
  out["note"] = text_or_null(certificate.note);
  return out;
}

core::Status file_withholding_certificate(BooksContext& books, std::string_view id,
                                          std::string_view number) {
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE withholding_certificates SET certificate_number=? WHERE id=?",
                         {std::string(number), std::string(id)}));
  return write_audit_log(books, "withholding.filed",
                         core::Json{{"id", std::string(id)}, {"number", std::string(number)}});
}

core::Result<std::vector<WithholdingReportRow>> withholding_report(BooksContext& books) {
  const std::vector<WithholdingCertificate> certificates =
      TAVORO_TRY(list_withholding_certificates(books));
  // Byte-wise ordered keys give the report's order.
  std::map<std::tuple<std::string, std::string, std::string>, WithholdingReportRow> groups;
  for (const WithholdingCertificate& certificate : certificates) {
    // A customer's VAT is the business's to claim, not to file.
    if (certificate.invoice_id || certificate.status == CertificateStatus::Reversed) continue;
    std::string month = certificate.date.substr(0, 7);
    WithholdingReportRow& row = groups[{month, certificate.kind, certificate.code}];
    if (row.month.empty()) {
      row.month = std::move(month);
      row.kind = certificate.kind;
      row.code = certificate.code;
    }
    row.taxable = TAVORO_TRY(core::add_amounts(row.taxable, certificate.taxable));
    row.amount = TAVORO_TRY(core::add_amounts(row.amount, certificate.amount));
    if (certificate.status == CertificateStatus::ToFile) {
      row.to_file = TAVORO_TRY(core::add_amounts(row.to_file, certificate.amount));
    }
  }
  std::vector<WithholdingReportRow> rows;
  rows.reserve(groups.size());
  for (auto& [key, row] : groups) rows.push_back(std::move(row));
  return rows;
}

BindingTable withholding_certificate_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"withholdingCertificates", withholding_certificates_command},
      {"fileWithholdingCertificate", file_withholding_certificate_command},
      {"withholdingReport", withholding_report_command},
      {"withholdingItaxCsv", withholding_itax_csv_command},
      {"recordCustomerWithholding", record_customer_withholding_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
