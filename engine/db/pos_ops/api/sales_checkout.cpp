// salesCheckout: a whole counter sale in one call for callers without a till
// screen (API keys, workflows). The sale is priced and issued as an ordinary
// invoice (or kept as a draft), paid by the given payments, and, with eTIMS on,
// its fiscal sale document is built and queued here. A repeated externalRef
// answers the first sale and writes nothing; the look-up runs again inside the
// write, so two callers with one reference still make one sale.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/dims.hpp"
#include "core/money.hpp"
#include "core/optional_json.hpp"
#include "core/raw_json.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/external_ref.hpp"
#include "db/base/input_records.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/pos/pos.hpp"
#include "db/pos_ops/checkout/till_sales.hpp"
#include "db/pos_ops/till_rules.hpp"
#include "db/sales/contacts/contacts.hpp"
#include "db/sales/invoices/create_invoice.hpp"
#include "db/sales/payments/invoice_payments.hpp"
#include "db/sales_links/sales_links.hpp"
#include "db/tax/outbox/etims_queue.hpp"
#include "db/tax_links/etims_outbox.hpp"
#include "pack-ke/purchase_evidence.hpp"

namespace tavoro::db {
namespace {

// Both limits are checked in sales_checkout_body before the write opens.
constexpr std::size_t kMostLines = 500;
constexpr std::size_t kMostPayments = 20;
constexpr std::string_view kPaymentsRule = "Send 1 to 20 payments, each above zero";

// The enumerator's position indexes both word arrays below, so Card, at 3, reads "card" in the
// request and "CARD" in the fiscal document. A new method needs its word at the same position in
// both.
enum class PaymentMethod { Cash, MobileMoney, Bank, Card };
constexpr std::array<std::string_view, 4> kPaymentMethodWords = {"cash", "mobile_money", "bank",
                                                                 "card"};
constexpr std::array<std::string_view, 4> kPaymentTypeWords = {"CASH", "MOBILE_MONEY", "BANK",
                                                               "CARD"};

// One line as the caller sends it. It carries a tax class and no rate; the rate is looked up for
// the sale's date and kept in CheckedCheckout.
struct CheckoutLine {
  std::optional<std::string> item_id;
  std::string description;
  double quantity = 0;
  core::Amount unit_price = 0;
  core::TaxClass tax_class = core::TaxClass::Standard;
  bool price_includes_vat = false;
  std::optional<core::Dims> dims;
};

constexpr auto record_fields(core::RecordTag<CheckoutLine>) {
  using R = CheckoutLine;
  return core::fields(
      core::member<&R::item_id, core::as_identifier>("itemId"),
      core::member<&R::description, core::as_text>("description"),
      core::member<&R::quantity, till_quantity>("quantity"),
      core::member<&R::unit_price, core::as_amount>("unitPrice"),
      core::member<&R::tax_class, core::as_word<core::TaxClass, core::kTaxClassWords>>("taxClass"),
      core::member<&R::price_includes_vat, core::as_bool>("priceIncludesVat"),
      core::member<&R::dims, core::as_record<core::Dims>>("dims"));
}

// Without a money account the payment goes to the account that holds the method's default role.
struct CheckoutPayment {
  PaymentMethod method = PaymentMethod::Cash;
  core::Amount amount = 0;
  std::optional<std::string> reference;
  std::optional<std::string> money_account_id;
};

constexpr auto record_fields(core::RecordTag<CheckoutPayment>) {
  using R = CheckoutPayment;
  return core::fields(
      core::member<&R::method, core::as_word<PaymentMethod, kPaymentMethodWords>>("method"),
      core::member<&R::amount, core::as_amount>("amount"),
      core::member<&R::reference, core::as_text>("reference"),
      core::member<&R::money_account_id, core::as_identifier>("moneyAccountId"));
}

// The request as read, before the rules that span several members are checked. A missing contact
// together with a missing or blank customer name makes it a walk-in sale.
struct SalesCheckoutInput {
  std::optional<std::string> contact_id;
  std::optional<std::string> customer_name;
  std::string date;
  std::vector<CheckoutLine> lines;
  std::optional<std::vector<CheckoutPayment>> payments;
  bool issue = false;
  std::optional<bool> confirm_oversell;
  std::optional<std::string> notes;
  std::optional<core::Dims> dims;
  std::optional<std::string> external_ref;
};

constexpr auto record_fields(core::RecordTag<SalesCheckoutInput>) {
  using R = SalesCheckoutInput;
  return core::list_fields(
      core::member<&R::contact_id, core::as_identifier>("contactId"),
      core::member<&R::customer_name, core::as_text>("customerName"),
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::lines, core::as_list<core::as_record<CheckoutLine>>>("lines"),
      core::member<&R::payments, core::as_list<core::as_record<CheckoutPayment>>>("payments"),
      core::member<&R::issue, core::as_bool>("issue"),
      core::member<&R::confirm_oversell, core::as_bool>("confirmOversell"),
      core::member<&R::notes, core::as_text>("notes"),
      core::member<&R::dims, core::as_record<core::Dims>>("dims"),
      core::member<&R::external_ref, core::as_text>("externalRef"));
}

// Bank and card payments share the Bank role: both cases leave the switch for the return below it.
core::AccountRole default_role(PaymentMethod method) {
  switch (method) {
    case PaymentMethod::Cash:
      return core::AccountRole::Cash;
    case PaymentMethod::MobileMoney:
      return core::AccountRole::MobileMoney;
    case PaymentMethod::Bank:
    case PaymentMethod::Card:
      break;
  }
  return core::AccountRole::Bank;
}

// Shapes an outbox document for the caller. A state other than Completed or Failed is reported as
// "queued", and the members that come from the signature stay null until there is signed data.
core::Json fiscal_doc_of(const EtimsDoc& doc) {
  const std::string_view state = doc.state == EtimsState::Completed ? "signed"
                                 : doc.state == EtimsState::Failed  ? "failed"
                                                                    : "queued";
  const std::optional<EtimsSigned>& signed_data = doc.signed_data;
  const core::Json signed_json =
      signed_data ? serialize_etims_signed(signed_data) : core::Json::object();
  // Answers null for a key that is absent or not text. Unsigned documents use an empty object, so
  // each look-up on them takes this path.
  const auto signed_text = [&](std::string_view key) {
    const auto found = signed_json.find(std::string(key));
    return found != signed_json.end() && found->is_string() ? *found : core::Json(nullptr);
  };
  core::Json out = core::Json::object();
  out["id"] = doc.id;
  out["kind"] = serialize_etims_doc_kind(doc.kind);
  out["state"] = state;
  out["reason"] = core::optional_json(doc.error);
  out["errorCode"] = core::optional_json(doc.error_code);
  out["cuInvoiceNumber"] = signed_text("invoiceNumber");
  out["receiptSignature"] = signed_text("receiptSignature");
  out["internalData"] = signed_text("internalData");
  // The signed URL wins; until there is one, the document's offline URL is given, or null when
  // that is missing too.
  const core::Json qr = signed_text("etimsUrl");
  out["qrUrl"] = qr.is_null() ? core::optional_json(doc.offline_url) : qr;
  out["receiptCounter"] = signed_text("receiptNumber");
  out["totalReceiptCounter"] = signed_text("totalReceiptNumber");
  out["signedAt"] = signed_text("signedAt");
  out["subtotal"] = doc.subtotal;
  out["tax"] = doc.tax;
  out["total"] = doc.total;
  return out;
}

// Builds the answer from what is stored and not from the request, so a first call and a replay
// have the same shape and differ in the replayed flag. A replay therefore shows the sale as it
// stands now, for example with a fiscal document that has been signed since.
core::Result<core::Json> read_checkout(BooksContext& books, const std::string& invoice_id,
                                       bool replayed) {
  const std::vector<EtimsDoc> documents = TAVORO_TRY(list_etims_outbox(books, invoice_id, false));
  core::Json fiscal = nullptr;
  // Takes the first document of kind Sale and passes over other kinds. Fiscal stays null for a
  // draft or when eTIMS was off.
  for (const EtimsDoc& doc : documents) {
    if (doc.kind == EtimsDocumentKind::Sale) {
      fiscal = fiscal_doc_of(doc);
      break;
    }
  }
  const Invoice invoice = TAVORO_TRY(get_invoice(books, invoice_id));
  // Payments of one checkout share the sale's date, so rowid settles their order.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT * FROM invoice_payments WHERE invoice_id=? ORDER BY date,rowid",
      {invoice_id}));
  core::Json payments = core::Json::array();
  for (const RowMap& row : rows) {
    const InvoicePayment payment = TAVORO_TRY(read_invoice_payment_row(row));
    payments.push_back(serialize_invoice_payment(payment));
  }
  core::Json out = core::Json::object();
  out["invoice"] = serialize_invoice(invoice);
  out["payments"] = std::move(payments);
  out["fiscal"] = std::move(fiscal);
  out["replayed"] = replayed;
  return out;
}

// The fiscal sale document of an issued invoice, from its lines and the
// eTIMS item each line's name is registered as.
core::Result<core::Json> fiscal_sale_document(BooksContext& books, const Invoice& invoice,
                                              std::string_view payment_type) {
  core::Json customer = {{"name", std::string(trim_white_space(invoice.customer_name))}};
  const Contact contact = TAVORO_TRY(get_contact(books, invoice.contact_id));
  // The tax id is passed on only when it has the form of a KRA PIN; otherwise the customer goes
  // out with a name alone.
  if (contact.tax_id && pack_ke::is_kra_pin(*contact.tax_id)) customer["pin"] = *contact.tax_id;
  core::Json lines = core::Json::array();
  for (const InvoiceLineInput& line : invoice.lines) {
    const std::string name(trim_white_space(line.description));
    // Items are keyed by the trimmed, lower-cased name, so a line described as " Sugar 1KG " looks
    // for "sugar 1kg".
    const std::optional<RowMap> item = TAVORO_TRY(query_first_row(
        books.connection, "SELECT * FROM etims_items WHERE key=?", {core::to_unicode_lower(name)}));
    // One unregistered line fails the whole sale: the error leaves the write that already holds
    // the invoice and its payments, and they roll back with it. The reads of the item below rely
    // on this refusal returning an error.
    if (!item) {
      TAVORO_TRY(refuse_till("Choose what \"" + name +
                             "\" is on eTIMS in the app before selling it "
                             "at the till"));
    }
    // The document carries unit prices with VAT included. A price of 1000 without VAT at 1600
    // basis points gains 160 and goes out as 1160; a price that already includes VAT is left
    // alone.
    core::Amount unit_price = line.unit_price;
    if (!line.price_includes_vat.value_or(false)) {
      const core::Amount vat = TAVORO_TRY(core::apply_rate_bps(line.unit_price, line.tax_rate_bps));
      unit_price = TAVORO_TRY(core::add_amounts(unit_price, vat));
    }
    core::Json one = core::Json::object();
    one["name"] = name;
    one["itemClassCode"] = TAVORO_TRY(row_str(*item, "item_class_code"));
    one["packagingUnit"] = TAVORO_TRY(row_str(*item, "packaging_unit"));
    one["quantityUnit"] = TAVORO_TRY(row_str(*item, "quantity_unit"));
    one["taxType"] = TAVORO_TRY(row_str(*item, "tax_type"));
    one["quantity"] = line.quantity;
    one["unitPrice"] = unit_price;
    one["kind"] = TAVORO_TRY(row_str(*item, "kind"));
    // The item id and item code are left out when unknown, not sent as null.
    if (line.item_id) one["itemId"] = *line.item_id;
    const std::optional<std::string> code = TAVORO_TRY(row_text(*item, "item_code"));
    if (code) one["itemCode"] = *code;
    lines.push_back(std::move(one));
  }
  core::Json document = core::Json::object();
  document["customer"] = std::move(customer);
  document["lines"] = std::move(lines);
  // The same invoice id is the document's ref when it is queued, which ties the two together.
  document["traderInvoiceNumber"] = invoice.id;
  document["date"] = invoice.issue_date;
  document["paymentType"] = payment_type;
  return document;
}

// What sales_checkout_body works out before the write opens, for record_api_sale to use inside it.
// The entry rates[k] belongs to lines[k], so the rates must be pushed in line order, one for each
// line.
struct CheckedCheckout {
  bool walk_in = false;
  core::Amount paid = 0;
  std::vector<std::int32_t> rates;
};

// Prices the sale, checks the money against the total, inserts the invoice, records the payments
// and queues the fiscal document, in that order. It must run inside a write transaction, since a
// failure after the insert relies on the rollback to remove the invoice. Answers the new invoice's
// id.
core::Result<std::string> record_api_sale(BooksContext& books, const SalesCheckoutInput& input,
                                          const CheckedCheckout& checked) {
  InvoiceInput invoice_input;
  if (input.dims) invoice_input.dims = *input.dims;
  invoice_input.contact_id = input.contact_id;
  // A walk-in sale gets the fixed walk-in name. Otherwise the given name is used, which is empty
  // when the caller sent only a contact id.
  invoice_input.customer_name =
      checked.walk_in ? std::string(kWalkInCustomer) : input.customer_name.value_or("");
  invoice_input.issue_date = input.date;
  // A counter sale falls due on the day it is made.
  invoice_input.due_date = input.date;
  for (std::size_t k = 0; k < input.lines.size(); ++k) {
    const CheckoutLine& line = input.lines[k];
    InvoiceLineInput out;
    if (line.dims) out.dims = *line.dims;
    out.item_id = line.item_id;
    // The request has one oversell answer for the whole sale, so it is copied to each line.
    out.confirm_oversell = input.confirm_oversell;
    out.description = line.description;
    out.quantity = line.quantity;
    out.unit_price = line.unit_price;
    out.tax_rate_bps = checked.rates[k];
    out.tax_class = line.tax_class;
    out.price_includes_vat = line.price_includes_vat;
    invoice_input.lines.push_back(std::move(out));
  }
  invoice_input.notes = input.notes;
  invoice_input.draft = !input.issue;
  invoice_input.external_ref = input.external_ref;
  // Preparing comes before inserting so that the payments can be compared with the priced total
  // while no invoice has been written.
  const PreparedInvoice prepared = TAVORO_TRY(prepare_invoice(books, invoice_input));
  // For a sale of 1160 paid with a 2000 note, the payment to send is 1160; sending 2000 is refused
  // here, because the change was not kept.
  if (checked.paid > prepared.totals.total) {
    TAVORO_TRY(refuse_till(
        "Payments are more than the sale. Record what was kept, not the cash handed over"));
  }
  // Overpayment is already ruled out, so a difference here means too little was paid: 1000 towards
  // 1160 is refused. A draft is exempt, as it cannot carry payments yet.
  if (checked.walk_in && input.issue && checked.paid != prepared.totals.total) {
    TAVORO_TRY(refuse_till("A walk-in sale is paid in full. Name the customer to sell on credit"));
  }
  Invoice invoice = TAVORO_TRY(insert_invoice(books, prepared, !input.issue));
  const std::vector<CheckoutPayment> payments =
      input.payments ? *input.payments : std::vector<CheckoutPayment>();
  for (const CheckoutPayment& payment : payments) {
    std::string account;
    if (payment.money_account_id) {
      account = *payment.money_account_id;
    } else {
      // Reached only for payments without their own account; a book with no account for the role
      // fails the sale here if the look-up reports an error.
      const Account by_role = TAVORO_TRY(account_for_role(books, default_role(payment.method)));
      account = by_role.id;
    }
    const RecordedPayment paid =
        TAVORO_TRY(record_invoice_payment(books, invoice,
                                          InvoicePaymentInput{.date = input.date,
                                                              .money_account_id = account,
                                                              .amount = payment.amount,
                                                              .reference = payment.reference,
                                                              .external_ref = std::nullopt},
                                          0));
    // Each payment must start from the invoice the last one left. For 1160 paid as 500 and 660,
    // the second payment has to see 660 outstanding, and the payment type below reads the final
    // figure.
    invoice = paid.invoice;
  }
  // A draft stops here: no fiscal document is made for a sale that has not been issued.
  if (!input.issue) return invoice.id;
  const bool etims = TAVORO_TRY(module_enabled(books, "etims"));
  if (!etims) return invoice.id;
  // A sale with no payments or with something still outstanding is "CREDIT". A fully paid one
  // takes the word of its last payment, so cash followed by mobile money gives "MOBILE_MONEY".
  const std::string_view payment_type =
      payments.empty() || invoice.outstanding > 0
          ? std::string_view("CREDIT")
          : kPaymentTypeWords[static_cast<std::size_t>(payments.back().method)];
  core::Json document = TAVORO_TRY(fiscal_sale_document(books, invoice, payment_type));
  // Queued in the same write as the invoice, so an error here undoes the sale as well, and no
  // issued sale is left without its document while eTIMS is on.
  TAVORO_TRY(submit_etims_document(books, EtimsEnqueueInput{.kind = EtimsDocumentKind::Sale,
                                                            .invoice_id = invoice.id,
                                                            .ref = invoice.id,
                                                            .original_ref = std::nullopt,
                                                            .payload = core::RawJson(document),
                                                            .subtotal = invoice.subtotal,
                                                            .tax = invoice.tax}));
  return invoice.id;
}

// Serves salesCheckout. It answers a known reference first, then checks the request and works out
// rates and the paid sum outside the write, and opens the write last. A request refused by those
// checks has written nothing.
core::Result<core::Json> sales_checkout_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  SalesCheckoutInput input =
      TAVORO_TRY(core::read_checked_record<SalesCheckoutInput>(argument_at(args, 0)));
  // The parsed reference replaces the one sent, so both look-ups and the stored invoice use the
  // same form of it.
  input.external_ref = TAVORO_TRY(parse_external_ref(
      input.external_ref ? std::optional<std::string_view>(*input.external_ref) : std::nullopt));
  // Comes before the checks below, so a retry is answered even when its lines or tax class would
  // now be refused. The rest of the request is not compared with the first sale.
  if (input.external_ref) {
    const std::optional<std::string> first =
        TAVORO_TRY(invoice_id_by_external_ref(books, *input.external_ref));
    if (first) return read_checkout(books, *first, true);
  }
  if (input.lines.empty() || input.lines.size() > kMostLines) {
    TAVORO_TRY(refuse_till("A sale needs 1 to 500 lines"));
  }
  // A missing list and an empty one both count as 0, so a draft may send an empty payments list.
  const std::size_t payment_count = input.payments ? input.payments->size() : 0;
  if (!input.issue && payment_count > 0)
    TAVORO_TRY(refuse_till("A draft cannot be paid. Send issue: true"));
  if (payment_count > kMostPayments) TAVORO_TRY(refuse_till(kPaymentsRule));
  CheckedCheckout checked;
  if (input.payments) {
    for (const CheckoutPayment& payment : *input.payments) {
      // Amounts are whole units, so below 1 means zero or negative. Without this check a negative
      // payment could hide an excess in the sum.
      if (payment.amount < 1) TAVORO_TRY(refuse_till(kPaymentsRule));
    }
  }
  // A name of spaces alone counts as no name, while a contact id is enough to make the sale a
  // named one.
  checked.walk_in =
      !input.contact_id && (!input.customer_name || trim_white_space(*input.customer_name).empty());
  // The rate is the one in force on the sale's date, not today's. One line with a refused tax
  // class, such as reduced, ends the call here.
  for (const CheckoutLine& line : input.lines) {
    const std::int64_t rate = TAVORO_TRY(api_line_vat_rate(
        books, core::kTaxClassWords[static_cast<std::size_t>(line.tax_class)], input.date));
    checked.rates.push_back(static_cast<std::int32_t>(rate));
  }
  if (input.payments) {
    for (const CheckoutPayment& payment : *input.payments) {
      // The sum goes through add_amounts so that a failed addition ends the call and no wrong
      // total is compared with the sale.
      checked.paid = TAVORO_TRY(core::add_amounts(checked.paid, payment.amount));
    }
  }
  std::string invoice_id;
  bool replayed = false;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& c) -> core::Status {
    // Another caller may have stored the same reference since the first look-up. Asking again
    // inside the write keeps the check and the insert together, so the later caller finds the
    // first sale and does not make a second.
    if (input.external_ref) {
      const std::optional<std::string> first =
          TAVORO_TRY(invoice_id_by_external_ref(c, *input.external_ref));
      if (first) {
        // Leaves the write without changing anything; the answer below is then built from the
        // first caller's invoice.
        invoice_id = *first;
        replayed = true;
        return {};
      }
    }
    // An error from here leaves the lambda and fails the write, so the invoice, payments and
    // fiscal document are kept together or not at all.
    invoice_id = TAVORO_TRY(record_api_sale(c, input, checked));
    return {};
  }));
  // Read after the write has ended, so the answer describes what was committed.
  return read_checkout(books, invoice_id, replayed);
}

}  // namespace

BindingTable sales_checkout_bindings() {
  // Static, so the bindings outlive the call that hands them out.
  static constexpr MethodBinding kBindings[] = {
      {"salesCheckout", sales_checkout_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
