// A customer that is an appointed VAT withholding agent pays an invoice less
// the VAT it kept back: the payment, the customer's certificate and the request
// row are written together, and a retry under the same key finds them.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/account_role.hpp"
#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "core/stable_id.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/purchases/withholding/withholding_certificates.hpp"
#include "db/sales/contacts/contacts.hpp"
#include "db/sales/payments/invoice_payments.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditWithholdingCustomer{"withholding.customer", kAuditOpen};

// One sentence answers for three different failures in check_invoice_settlement, so the caller is
// not told whether the date, the taxable value or the balance was at fault.
constexpr std::string_view kCheckInvoiceSettlement =
    "Check the invoice date, taxable value and outstanding balance";

// Wraps the message as a failed Status. Functions returning a Result pass it through TAVORO_TRY,
// since a Status is not their return type.
core::Status refuse(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// A required text within the limit and not blank; one sentence for both.
core::Status require_given(std::string_view text, std::size_t max_bytes, std::string_view message) {
  // The limit is measured in bytes on the text as given, before trimming, so surrounding spaces
  // count towards it.
  if (text.size() > max_bytes || trim_white_space(text).empty()) return refuse(message);
  return {};
}

// The earlier request under the key, a live settlement before a reversed one.
core::Result<std::optional<std::string>> stored_request_input(BooksContext& books,
                                                              std::string_view key) {
  // The join does not ask for s.live=1, so a key whose entry was reversed is still found and
  // cannot be used for a second settlement. Ordering by entry_id last makes the pick the same on
  // each call.
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT r.* FROM customer_withholding_requests r JOIN entry_state s ON "
      "s.entry_id=r.entry_id WHERE r.request_key=? ORDER BY s.live DESC,r.entry_id LIMIT 1",
      {std::string(key)}));
  // An unknown key is an empty optional, not an error; a failed query has already left through
  // TAVORO_TRY.
  if (!row) return std::optional<std::string>();
  const std::string_view stored = TAVORO_TRY(row_str(*row, "input_json"));
  // Copied into a string of its own, because the view may point into the local row, which ends
  // with this call.
  return std::optional<std::string>(stored);
}

// What the customer withholds: the worked 2%, or an explained override.
core::Result<core::Amount> withheld_amount(const CustomerWithholdingInput& input) {
  // Zero cash is accepted, since the whole payment may be withheld, but a zero taxable value is
  // not.
  if (input.taxable <= 0 || input.cash < 0) {
    TAVORO_TRY(refuse("Enter a positive taxable value and non-negative cash payment"));
  }
  // At 2% a taxable 10,000 gives 200 and 25 gives 0.5, rounded to 1, while 24 gives 0.48, rounded
  // to 0.
  const core::Amount worked =
      TAVORO_TRY(core::apply_rate_bps(input.taxable, kCustomerVatWithholdingBps));
  const core::Amount withheld = input.amount_override.value_or(worked);
  // Compares values, not whether an override was given: an override equal to the worked amount
  // needs no note.
  if (withheld != worked) {
    TAVORO_TRY(require_given(input.note.value_or(""), kMostOverrideNoteBytes,
                             "Explain the VAT withholding override"));
  }
  // Runs on the worked amount too. A taxable 24 works out at 0 and is refused here unless an
  // explained override raises it to at least 1.
  if (withheld < 1 || withheld > input.taxable) {
    TAVORO_TRY(refuse("Check the VAT withholding amount"));
  }
  return withheld;
}

// The invoice's standard and reduced nets, less what live credit notes took
// back of them.
core::Result<core::Amount> vatable_base(BooksContext& books, const Invoice& invoice) {
  core::Amount base = 0;
  for (const InvoiceLineInput& line : invoice.lines) {
    const core::ClassedSaleLine classed = classed_sale_line(line);
    const core::TaxClass tax_class = core::effective_tax_class(classed);
    // Lines of other tax classes add nothing to the base, however large they are.
    if (tax_class != core::TaxClass::Standard && tax_class != core::TaxClass::Reduced) continue;
    const core::SaleLineAmounts amounts = TAVORO_TRY(core::compute_sale_line(classed.pricing));
    base = TAVORO_TRY(core::add_amounts(base, amounts.net));
  }
  // The LEFT JOIN keeps entries that have no credit note, which the second half of the OR needs to
  // reach negative rows posted under the invoice itself. Entries that are no longer live are left
  // out, so a reversed credit note gives its value back.
  const std::vector<RowMap> credited = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT v.net FROM entry_vat v JOIN entries e ON e.id=v.entry_id JOIN entry_state s ON "
      "s.entry_id=e.id AND s.live=1 LEFT JOIN credit_notes n ON n.entry_id=e.id WHERE "
      "v.kind='sale' AND v.tax_class IN ('standard','reduced') AND v.net<0 AND "
      "(n.invoice_id=?1 OR (e.source='invoice' AND e.source_ref=?2))",
      {invoice.id, invoice.id}));
  for (const RowMap& row : credited) {
    const std::int64_t net = TAVORO_TRY(row_int(row, "net"));
    // The nets selected are negative, so adding them lowers the base: 10,000 and -2,500 give
    // 7,500.
    base = TAVORO_TRY(core::add_amounts(base, net));
  }
  return base;
}

// Sums the taxable value, not the VAT withheld, over certificates whose entry is live. Reversing a
// settlement therefore frees its share of the base, and an invoice without certificates gives 0.
core::Result<core::Amount> already_withheld_taxable(BooksContext& books,
                                                    std::string_view invoice_id) {
  const SqlValue sum = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT COALESCE(SUM(c.taxable),0) FROM withholding_certificates c JOIN entry_state s ON "
      "s.entry_id=c.entry_id AND s.live=1 WHERE c.invoice_id=?",
      {std::string(invoice_id)}));
  const auto* taxable = std::get_if<std::int64_t>(&sum);
  if (taxable == nullptr) return std::unexpected(core::storage_error());
  return core::safe_amount(*taxable);
}

// Both the figure offered by customer_withholding_left and the check before a write come from
// here, so a change to the rule reaches both.
core::Result<CustomerWithholdingLeft> withholding_left_of(BooksContext& books,
                                                          const Invoice& invoice) {
  CustomerWithholdingLeft left;
  left.vatable_base = TAVORO_TRY(vatable_base(books, invoice));
  left.withheld_taxable = TAVORO_TRY(already_withheld_taxable(books, invoice.id));
  // A credit note made after a withholding can push the base below what was already used: 5,000
  // less 6,000 is reported as 0 left, not -1,000. The subtraction is done in the wider type before
  // narrowing.
  const core::Wide rest = core::Wide{left.vatable_base} - left.withheld_taxable;
  left.left = rest > 0 ? static_cast<core::Amount>(rest) : 0;
  return left;
}

core::Status check_invoice_settlement(BooksContext& books, const Invoice& invoice,
                                      const CustomerWithholdingInput& input,
                                      core::Amount settlement) {
  const CustomerWithholdingLeft left = TAVORO_TRY(withholding_left_of(books, invoice));
  // The taxable value is held against the base left, and cash plus VAT withheld against the
  // balance. With 11,600 owed, 11,400 cash and 200 withheld just fit; one more is refused. A
  // settlement dated on the issue date passes.
  if (input.taxable > left.left || settlement > invoice.outstanding ||
      input.date < invoice.issue_date) {
    return refuse(kCheckInvoiceSettlement);
  }
  return {};
}

core::Status check_settlement_money_account(BooksContext& books, std::string_view account_id) {
  const Account account = TAVORO_TRY(get_active_account(books, account_id));
  // An account without a role is not a money account, so the role is tested for presence before it
  // is read.
  const bool money = account.role && (*account.role == core::AccountRole::Cash ||
                                      *account.role == core::AccountRole::Bank ||
                                      *account.role == core::AccountRole::MobileMoney);
  if (!money) return refuse("Choose a money account");
  return {};
}

core::Result<std::vector<std::string>> settlement_claim_documents(
    const CustomerWithholdingInput& input) {
  std::string invoice = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Invoice, input.invoice_id));
  // The claim is named from the request key because the certificate has no id yet;
  // write_settlement creates that id only after claiming. The same key gives the same document
  // name.
  std::string certificate = TAVORO_TRY(claim_doc_by_kind(
      ClaimKind::Withholding, core::stable_id("customer-request:" + input.request_key)));
  return std::vector<std::string>{std::move(invoice), std::move(certificate)};
}

// Filled step by step in record_customer_withholding and handed to write_settlement only once each
// check has passed, so the writer does not check the figures again.
struct CheckedSettlement {
  std::string input_json;
  Invoice invoice;
  core::Amount withheld = 0;
  core::Amount total = 0;
};

// Must run inside the caller's write transaction. Documents are claimed first, then the payment is
// recorded, because the certificate and the request row both need its entry id.
core::Status write_settlement(BooksContext& books, const CustomerWithholdingInput& input,
                              const CheckedSettlement& checked) {
  std::vector<std::string> keys = TAVORO_TRY(settlement_claim_documents(input));
  TAVORO_TRY(
      claim_documents(books, std::move(keys), "pay", core::Json{{"invoiceId", input.invoice_id}}));
  const Contact customer = TAVORO_TRY(get_contact(books, checked.invoice.contact_id));

  InvoicePaymentInput payment;
  payment.date = input.date;
  payment.money_account_id = input.money_account_id;
  // The amount is cash plus VAT withheld, so the invoice is cleared by the full sum. The withheld
  // part is passed separately below, and the money account receives only the rest: 11,600 less 200
  // is 11,400.
  payment.amount = checked.total;
  payment.reference = input.payment_reference;
  const RecordedPayment recorded = TAVORO_TRY(record_invoice_payment_with_fee(
      books, checked.invoice, payment, 0, checked.withheld, MoneyAccounts::MoneyRoles));
  const std::string& entry_id = recorded.entry.meta.id;

  const std::string certificate_id = TAVORO_TRY(new_id(books));
  // The supplier columns hold the customer's PIN and name here, with an empty PIN when there is
  // none. The rate stays 200 basis points even under an override, so amount need not equal taxable
  // times rate. The certificate number is trimmed only here; the request JSON keeps it as
  // received.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO withholding_certificates(id,contact_id,supplier_pin,supplier_name,date,code,"
      "kind,taxable,amount,rate_bps,entry_id,invoice_id,certificate_number,note,"
      "payment_reference) VALUES(?,?,?,?,?,'vat','customer_vat',?,?,200,?,?,?,?,?)",
      {certificate_id, customer.id, customer.tax_id.value_or(""), customer.name, input.date,
       input.taxable, checked.withheld, entry_id, input.invoice_id,
       std::string(trim_white_space(input.certificate_number)), sql_optional_text(input.note),
       sql_optional_text(input.payment_reference)}));
  // This exact JSON is what a later retry is compared with, and entry_id is what
  // stored_request_input joins on to find it.
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO customer_withholding_requests(request_key,input_json,"
                         "invoice_id,entry_id) VALUES(?,?,?,?)",
                         {input.request_key, checked.input_json, input.invoice_id, entry_id}));
  return write_audit_log(
      books, kAuditWithholdingCustomer,
      core::Json{{"invoiceId", input.invoice_id},
                 {"amount", checked.withheld},
                 {"note", input.note ? core::Json(*input.note) : core::Json(nullptr)}});
}

}  // namespace

core::Result<CustomerWithholdingLeft> customer_withholding_left(BooksContext& books,
                                                                std::string_view invoice_id) {
  const Invoice invoice = TAVORO_TRY(get_invoice(books, invoice_id));
  return withholding_left_of(books, invoice);
}

core::Result<Invoice> record_customer_withholding(BooksContext& books,
                                                  const CustomerWithholdingInput& input) {
  // Every check reads the invoice, its certificates and the request keys as the
  // write finds them: another payment may land between a check made outside
  // and the write.
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // The key comes first because the lookup below depends on it.
    TAVORO_TRY(require_given(input.request_key, kMostSettlementKeyBytes,
                             "Enter a settlement request key"));
    if (input.payment_reference) {
      TAVORO_TRY(check_text_limit(*input.payment_reference, kMostPaymentReferenceBytes));
    }
    CheckedSettlement checked;
    // Built before the lookup so that old and new requests are compared in the same serialised
    // form.
    checked.input_json = TAVORO_TRY(customer_withholding_input_json(input));
    const std::optional<std::string> stored =
        TAVORO_TRY(stored_request_input(inner, input.request_key));
    // A match must be exact: even an extra space in the certificate number makes it a different
    // settlement. An equal request ends the body successfully with nothing written.
    if (stored) {
      if (*stored != checked.input_json) {
        return refuse("This key belongs to a different settlement");
      }
      return {};
    }
    // From here on only new keys are checked. A retry must not get this far: its own first run may
    // have paid the invoice, and the balance check would then refuse it.
    TAVORO_TRY(require_given(input.certificate_number, kMostCertificateNumberBytes,
                             "Enter the VAT withholding certificate number"));
    checked.withheld = TAVORO_TRY(withheld_amount(input));
    checked.invoice = TAVORO_TRY(get_invoice(inner, input.invoice_id));
    checked.total = TAVORO_TRY(core::add_amounts(input.cash, checked.withheld));
    TAVORO_TRY(check_invoice_settlement(inner, checked.invoice, input, checked.total));
    // Comes before the account's role is checked, so a locked period is reported even when the
    // account is also unsuitable.
    TAVORO_TRY(check_posting_allowed(inner, input.money_account_id, input.date));
    TAVORO_TRY(check_settlement_money_account(inner, input.money_account_id));
    return write_settlement(inner, input, checked);
  };
  TAVORO_TRY(write_transaction(books, body));
  // Read again after the write, so a new settlement returns the updated invoice and a retry
  // returns it as it stands now, including any later reversal.
  return get_invoice(books, input.invoice_id);
}

}  // namespace tavoro::db
