// Withholding certificates as the book keeps them: every amount of tax withheld
// from a supplier's payment or by a customer from an invoice's payment, read
// back with its filing state, numbered once filed, totalled by month and
// written out as the iTax worksheet; and the one write that records a
// customer's VAT withholding with the payment it belongs to. Rows are never
// deleted or edited beyond that number: a correction reverses the settlement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/purchases/runs/bank_file.hpp"
#include "db/sales/invoices/invoice_record.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMostCertificateNumberBytes = 256;
inline constexpr std::size_t kMostSettlementKeyBytes = 256;
inline constexpr std::size_t kMostPaymentReferenceBytes = 256;
inline constexpr std::size_t kMostOverrideNoteBytes = 4'096;
// Appointed VAT withholding agents keep back 2% of the taxable value.
inline constexpr std::int64_t kCustomerVatWithholdingBps = 200;

enum class CertificateStatus : std::uint8_t { Reversed, ToFile, Filed };

std::string_view certificate_status_word(CertificateStatus status);

struct WithholdingCertificate {
  std::string id;
  std::string contact_id;
  std::string supplier_pin;  // "" when the contact had none
  std::string supplier_name;
  std::string date;
  std::string code;
  std::string kind;  // income, vat or customer_vat
  core::Amount taxable = 0;
  core::Amount amount = 0;
  std::int32_t rate_bps = 0;
  std::string entry_id;
  std::optional<std::string> bill_id;
  std::optional<std::string> invoice_id;
  std::optional<std::string> certificate_number;
  std::optional<std::string> payment_reference;
  // Derived: reversed once the payment's entry is no longer live.
  CertificateStatus status = CertificateStatus::ToFile;
  std::optional<std::string> note;

  bool operator==(const WithholdingCertificate&) const = default;
};

struct WithholdingReportRow {
  std::string month;  // YYYY-MM
  std::string kind;
  std::string code;
  core::Amount taxable = 0;
  core::Amount amount = 0;
  core::Amount to_file = 0;

  bool operator==(const WithholdingReportRow&) const = default;
};

struct WithholdingExportQuery {
  std::string from;
  std::string to;
  std::string kind;  // income or vat; checked by the worksheet

  bool operator==(const WithholdingExportQuery&) const = default;
};

struct CustomerWithholdingInput {
  std::string invoice_id;
  std::string date;
  std::string money_account_id;
  core::Amount cash = 0;
  std::optional<std::string> payment_reference;
  core::Amount taxable = 0;
  std::optional<core::Amount> amount_override;
  std::optional<std::string> note;
  std::string certificate_number;
  std::string request_key;

  bool operator==(const CustomerWithholdingInput&) const = default;
};

// ---- records ----------------------------------------------------------------------

// Each an object or an array of its values in key order, after the command
// input check; anything else is INVALID_INPUT kCheckFields.
core::Result<CustomerWithholdingInput> read_customer_withholding_input(const core::Json& argument);
core::Result<WithholdingExportQuery> read_withholding_export_query(const core::Json& argument);
// The request as stored for comparing retries: all ten keys, absent ones null.
core::Result<std::string> customer_withholding_input_json(const CustomerWithholdingInput& input);

// ---- certificates -----------------------------------------------------------------

// One row of list_withholding_certificates' query (certificate columns and the
// entry's live flag, in the record's order); a mistyped column is STORAGE_ERROR,
// an amount beyond the safe range INVALID_AMOUNT, a bad date the date reader's
// error.
core::Result<WithholdingCertificate> read_withholding_row(const ColumnRow& row);
// Every certificate, or those of these ids each found by its key, by date then
// id; the first row that does not read fails all.
core::Result<std::vector<WithholdingCertificate>> list_withholding_certificates(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids);
// The certificates dated from `from` to `to` (ISO dates, both included), in the
// list's order, found by their dates' index.
core::Result<std::vector<WithholdingCertificate>> withholding_certificates_between(
    BooksContext& books, std::string_view from, std::string_view to);
core::Json serialize_withholding_certificate(const WithholdingCertificate& certificate);

// Inside the caller's write: the number and the audit event withholding.filed.
core::Status file_withholding_certificate(BooksContext& books, std::string_view id,
                                          std::string_view number);

// Suppliers' certificates not reversed, by month, kind and code.
core::Result<std::vector<WithholdingReportRow>> withholding_report(BooksContext& books);

// The unverified iTax worksheet of a kind's certificates in the period; reads only.
core::Result<BulkFile> withholding_itax_csv(BooksContext& books,
                                            const WithholdingExportQuery& query);

// What a customer may still withhold VAT on when paying the invoice: the
// VAT-able base (the standard and reduced lines' nets less what live credit
// notes took back of them), the taxable of its live certificates, and what is
// left of the one over the other, never below zero. The settlement's own check
// weighs a certificate against the same figure. Reads only.
struct CustomerWithholdingLeft {
  core::Amount vatable_base = 0;
  core::Amount withheld_taxable = 0;
  core::Amount left = 0;
};
core::Result<CustomerWithholdingLeft> customer_withholding_left(BooksContext& books,
                                                                std::string_view invoice_id);

// Every check and the payment, certificate, request row and audit event in one
// write; a retry of the same request records nothing. Answers the invoice after.
core::Result<Invoice> record_customer_withholding(BooksContext& books,
                                                  const CustomerWithholdingInput& input);

// withholdingCertificates, fileWithholdingCertificate, withholdingReport,
// withholdingItaxCsv, customerWithholdingLeft and recordCustomerWithholding.
BindingTable withholding_certificate_bindings();

}  // namespace tavoro::db
