// Till checkout: one paid sale rung up against an open session. The sale is an
// ordinary issued invoice (its journal entry, stock movements and fiscal
// document are the sales and tax domains'); the till adds its own rules around
// it (session, discount limits or a manager's proof, tenders, change from cash
// only, full payment), one pos_sales row and its audit events. Every check runs
// inside the write, so a sale id repeated by two connections at once still
// makes one sale: the second finds the first's row and answers it.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/optional_json.hpp"
#include "core/raw_json.hpp"
#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/pos/pos.hpp"
#include "db/pos_ops/checkout/till_sales.hpp"
#include "db/pos_ops/pos_ops.hpp"
#include "db/pos_ops/till_rules.hpp"
#include "db/sales/invoices/create_invoice.hpp"
#include "db/sales/payments/invoice_payments.hpp"
#include "db/stock/stock.hpp"
#include "db/tax/outbox/etims_queue.hpp"

namespace tavoro::db {
namespace {

// Written once for a new sale, inside the same write as the sale, so a repeated id adds no second
// entry.
const AuditAction kAuditPosSale{"pos.sale", kAuditOpen};

// check_sale spells this limit out in its refusal as "1 to 10 tenders", so the number and the
// wording have to change together.
constexpr std::size_t kMostTenders = 10;
// Also written out as "10-character" in the refusal in check_tenders.
constexpr std::size_t kMpesaCodeChars = 10;
// Applied to the reference before trimming, so surrounding spaces count towards it.
constexpr std::size_t kMostCardReferenceBytes = 64;
constexpr std::int64_t kDefaultSaleLimit = 50;
// Also named in the refusal text of pos_sales_body.
constexpr std::int64_t kMostSales = 500;
// Applied after trimming, unlike the card reference limit, and counted in bytes rather than
// characters.
constexpr std::size_t kMostSearchBytes = 100;

constexpr auto as_tax_class = core::as_word<core::TaxClass, core::kTaxClassWords>;

// A sale line as the caller sends it, with money in minor units and the tax rate in basis points.
// The optional members keep "not sent" apart from a value: a missing price_includes_vat becomes
// true in invoice_line_of, and a missing discount is treated like zero.
struct PosLineInput {
  std::optional<std::string> item_id;
  std::string description;
  double quantity = 0;
  core::Amount unit_price = 0;
  std::int32_t tax_rate_bps = 0;
  std::optional<core::TaxClass> tax_class;
  std::optional<bool> price_includes_vat;
  std::optional<core::Amount> discount;
  std::optional<std::string> batch_id;
  std::optional<std::string> batch_note;
  std::optional<std::string> unit;
};

// Ties the JSON names to the members and picks the reader that checks each value. The record
// reader selects this overload by its tag type, so a new member of the struct stays unread until
// it is listed here.
constexpr auto record_fields(core::RecordTag<PosLineInput>) {
  using R = PosLineInput;
  return core::list_fields(core::member<&R::item_id, core::as_identifier>("itemId"),
                           core::member<&R::description, core::as_text>("description"),
                           core::member<&R::quantity, till_quantity>("quantity"),
                           core::member<&R::unit_price, core::as_amount>("unitPrice"),
                           core::member<&R::tax_rate_bps, core::as_int<std::int32_t>>("taxRateBps"),
                           core::member<&R::tax_class, as_tax_class>("taxClass"),
                           core::member<&R::price_includes_vat, core::as_bool>("priceIncludesVat"),
                           core::member<&R::discount, core::as_amount>("discount"),
                           core::member<&R::batch_id, core::as_identifier>("batchId"),
                           core::member<&R::batch_note, core::as_text>("batchNote"),
                           core::member<&R::unit, core::as_text>("unit"));
}

// The whole request. The id is chosen by the caller and is the key that makes a retry harmless:
// pos_checkout_body looks it up before any rule is applied.
struct PosCheckoutInput {
  std::string id;
  std::string session_id;
  std::string date;
  std::vector<PosLineInput> lines;
  std::vector<PosTender> tenders;
  std::optional<std::string> contact_id;
  std::optional<std::string> customer_name;
  std::optional<bool> confirm_oversell;
  std::optional<std::string> held_id;
  std::optional<core::RawJson> etims;
  std::optional<PinProof> manager;
};

// The etims member is taken as raw JSON, so nothing about its shape is checked here;
// queue_fiscal_sale refuses it later if it is not an object.
constexpr auto record_fields(core::RecordTag<PosCheckoutInput>) {
  using R = PosCheckoutInput;
  return core::list_fields(
      core::member<&R::id, core::as_identifier>("id"),
      core::member<&R::session_id, core::as_identifier>("sessionId"),
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::lines, core::as_list<core::as_record<PosLineInput>>>("lines"),
      core::member<&R::tenders, core::as_list<core::as_record<PosTender>>>("tenders"),
      core::member<&R::contact_id, core::as_identifier>("contactId"),
      core::member<&R::customer_name, core::as_text>("customerName"),
      core::member<&R::confirm_oversell, core::as_bool>("confirmOversell"),
      core::member<&R::held_id, core::as_identifier>("heldId"),
      core::member<&R::etims, core::as_raw>("etims"),
      core::member<&R::manager, core::as_record<PinProof>>("manager"));
}

// Every member is optional. In pos_sales_body an absent filter is bound as SQL NULL, which
// switches its condition off, and an absent limit falls back to kDefaultSaleLimit.
struct PosSaleQuery {
  std::optional<std::string> session_id;
  std::optional<std::string> search;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::int64_t> limit;
};

constexpr auto record_fields(core::RecordTag<PosSaleQuery>) {
  using R = PosSaleQuery;
  return core::list_fields(core::member<&R::session_id, core::as_identifier>("sessionId"),
                           core::member<&R::search, core::as_text>("search"),
                           core::member<&R::from, core::as_date>("from"),
                           core::member<&R::to, core::as_date>("to"),
                           core::member<&R::limit, core::as_int<std::int64_t>>("limit"));
}

// 1,250 basis points as "12.5", 1,000 as "10".
std::string percent_text(std::int64_t bps) {
  // Whole percent come from the division and the rest is the fraction: 1,250 gives 12 and 50.
  std::string text = std::to_string(bps / 100);
  const std::int64_t hundredths = bps % 100;
  if (hundredths != 0) {
    text += '.';
    // The first decimal is written even when it is zero, so 1,205 reads "12.05" and not "12.5".
    // The second is dropped when zero, which turns 50 into "5".
    text += static_cast<char>('0' + hundredths / 10);
    if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
  }
  return text;
}

// 100,050 minor units as "1,000.50".
std::string money_text(core::Amount amount) {
  // Expects an amount that is not negative, since the digits below are built by adding to '0' and
  // the grouping counts characters. Its one caller passes total - paid after finding paid below
  // total.
  const std::string whole = std::to_string(amount / 100);
  std::string grouped;
  for (std::size_t k = 0; k < whole.size(); ++k) {
    // A comma goes in wherever the digits still to come are a multiple of three: for "1000" that
    // is at k = 1, with three left. The k > 0 test keeps "100" from starting with a comma.
    if (k > 0 && (whole.size() - k) % 3 == 0) grouped += ',';
    grouped += whole[k];
  }
  const core::Amount cents = amount % 100;
  grouped += '.';
  // Both digits are written in all cases, so 5 cents read ".05".
  grouped += static_cast<char>('0' + cents / 10);
  grouped += static_cast<char>('0' + cents % 10);
  return grouped;
}

// Plain range tests do not depend on the locale and accept a negative char, which std::isalnum
// does not.
bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Turns a till line into an invoice line. The oversell confirmation is given once for the sale and
// copied to its lines.
InvoiceLineInput invoice_line_of(const PosLineInput& line, bool confirm_oversell) {
  InvoiceLineInput out;
  out.item_id = line.item_id;
  out.unit = line.unit;
  out.confirm_oversell = confirm_oversell;
  out.description = line.description;
  out.quantity = line.quantity;
  out.unit_price = line.unit_price;
  out.tax_rate_bps = line.tax_rate_bps;
  out.tax_class = line.tax_class;
  // Till prices count as VAT-inclusive unless the caller says otherwise.
  out.price_includes_vat = line.price_includes_vat.value_or(true);
  // A discount of zero is passed on as no discount, matching check_discounts, which skips such a
  // line.
  if (line.discount && *line.discount != 0) out.discount = line.discount;
  out.batch_id = line.batch_id;
  out.batch_note = line.batch_note;
  return out;
}

// What the checks before the sale's write found.
struct CheckedSale {
  TillSession session;
  ActingHand hand;
  std::vector<InvoiceLineInput> lines;
  std::vector<PosTender> tenders;
  // Cash as handed over, change included; record_till_sale works out the change and subtracts it.
  core::Amount cash = 0;
  // M-PESA and card together. Kept apart from cash because this sum may not exceed the sale total.
  core::Amount non_cash = 0;
  core::Amount discount = 0;
  // Set once a manager's proof sent with the sale has been verified, whether or not a discount
  // turns out to need it.
  std::optional<StaffPinRow> manager;
  // True when at least one line's discount is above the acting hand's own limit. The override
  // audit entry needs both this and a manager.
  bool needs_manager = false;
};

// Fills sale.lines and sale.discount while checking each line's discount against the limit. It
// reads sale.hand and sale.manager, so check_sale has to set both first.
core::Status check_discounts(BooksContext& books, const PosCheckoutInput& input,
                             CheckedSale& sale) {
  const std::int64_t own_limit = till_discount_limit(books, sale.hand.role);
  // A verified manager lifts the limit to the full line amount; own_limit is kept to tell below
  // whether that lift was needed.
  const std::int64_t limit = sale.manager ? kFullDiscountBps : own_limit;
  const bool confirm = input.confirm_oversell.value_or(false);
  for (const PosLineInput& line : input.lines) {
    sale.lines.push_back(invoice_line_of(line, confirm));
    if (!line.discount || *line.discount == 0) continue;
    // Prices the line without its discount and with a zero tax rate, so the limit is measured on
    // quantity times unit price as entered: 2 at 500 gives 1,000, whatever the VAT setting.
    const core::SaleLineAmounts priced =
        TAVORO_TRY(core::compute_sale_line({.quantity = line.quantity,
                                            .unit_price = line.unit_price,
                                            .discount = std::nullopt,
                                            .tax_rate_bps = 0,
                                            .price_includes_vat = true}));
    const core::Amount amount = priced.net;
    const core::Amount discount = *line.discount;
    if (discount < 0 || discount > amount) TAVORO_TRY(refuse_till(core::kDiscountAboveAmount));
    // Both sides are multiplied out instead of dividing, so no rounding can let a discount slip
    // past the limit, and the wide type leaves room for the products. With 10,000 basis points as
    // the full amount, 80 off 1,000 gives 800,000, which is above a 5% limit's 500,000.
    const core::Wide asked = core::Wide{discount} * kFullDiscountBps;
    if (asked > core::Wide{amount} * limit) {
      // A hand without a role is told the limit in words, while one with a role gets the
      // manager-PIN error. With a verified manager this branch is not reached, because a discount
      // above the line amount was already refused.
      if (!sale.hand.role) {
        TAVORO_TRY(refuse_till("Your role allows a discount of up to " + percent_text(limit) +
                               "% on a line"));
      }
      return std::unexpected(core::manager_pin_required());
    }
    // Measured against the hand's own limit, so a proof sent along with a small discount is not
    // logged as an override.
    if (asked > core::Wide{amount} * own_limit) sale.needs_manager = true;
    sale.discount = TAVORO_TRY(core::add_amounts(sale.discount, discount));
  }
  return {};
}

// Checks the tenders and adds them up as cash and non-cash. Whether they cover the sale is left to
// record_till_sale, as the total is not known until the invoice is prepared.
core::Status check_tenders(BooksContext& books, const PosCheckoutInput& input, CheckedSale& sale) {
  // Taken by copy because the reference is normalised below; the cleaned copy is what gets stored
  // and paid from.
  for (PosTender tender : input.tenders) {
    if (tender.amount < 1) TAVORO_TRY(refuse_till("Each payment needs an amount above zero"));
    TAVORO_TRY(check_till_money_account(books, tender.money_account_id));
    switch (tender.kind) {
      case TenderKind::Cash:
        // Ties cash to the open session's own account, so cash_in on the sale row describes that
        // one drawer.
        if (tender.money_account_id != sale.session.money_account_id) {
          TAVORO_TRY(refuse_till("Cash goes into this till's cash drawer"));
        }
        sale.cash = TAVORO_TRY(core::add_amounts(sale.cash, tender.amount));
        break;
      case TenderKind::Mpesa: {
        // A missing reference becomes an empty text and then fails the length test, so an M-PESA
        // tender cannot go without a code. Trimming and upper-casing come first: " qwe12rty90 " is
        // kept as "QWE12RTY90".
        std::string code(trim_white_space(tender.reference.value_or("")));
        std::ranges::transform(code, code.begin(), [](char c) {
          return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        });
        if (code.size() != kMpesaCodeChars || !std::ranges::all_of(code, is_ascii_alnum)) {
          TAVORO_TRY(refuse_till("Enter the 10-character M-PESA code from the message"));
        }
        tender.reference = std::move(code);
        sale.non_cash = TAVORO_TRY(core::add_amounts(sale.non_cash, tender.amount));
        break;
      }
      case TenderKind::Card: {
        // For a card the reference is optional, and one made of blanks alone is stored as none.
        if (tender.reference) {
          TAVORO_TRY(core::check_text_length(tender.reference->size(), kMostCardReferenceBytes));
          const std::string_view trimmed = trim_white_space(*tender.reference);
          tender.reference =
              trimmed.empty() ? std::nullopt : std::optional<std::string>(std::string(trimmed));
        }
        sale.non_cash = TAVORO_TRY(core::add_amounts(sale.non_cash, tender.amount));
        break;
      }
    }
    sale.tenders.push_back(std::move(tender));
  }
  return {};
}

// An explicit JSON null counts the same as leaving the member out.
bool given(const std::optional<core::RawJson>& value) {
  return value && !value->value().is_null();
}

// The rules before anything of the sale is written; the acting hand is in
// the till cashier slot by the time the manager's proof is checked.
core::Result<CheckedSale> check_sale(BooksContext& books, const PosCheckoutInput& input,
                                     std::optional<TillCashierScope>& named) {
  CheckedSale sale;
  // The session comes first, because check_tenders compares cash with its account and the invoice
  // takes its branch and till name.
  sale.session = TAVORO_TRY(get_open_till_session(books, input.session_id));
  if (input.lines.empty()) TAVORO_TRY(refuse_till("Add something to sell"));
  if (input.tenders.empty() || input.tenders.size() > kMostTenders) {
    TAVORO_TRY(refuse_till("Take payment with 1 to 10 tenders"));
  }
  sale.hand = TAVORO_TRY(acting_hand(books));
  // Fills the caller's optional instead of a local one, so the cashier scope outlives this
  // function and still holds while the sale is written.
  named.emplace(books, sale.hand);
  // Has to run before check_discounts, which picks the limit by whether a manager is present.
  if (input.manager) sale.manager = TAVORO_TRY(verify_manager_pin(books, *input.manager));
  TAVORO_TRY(check_discounts(books, input, sale));
  TAVORO_TRY(check_tenders(books, input, sale));
  // The held sale must still exist at this point. Its row is deleted later in the same write, so
  // one held sale cannot be rung up under two sale ids.
  if (input.held_id) {
    const bool held =
        TAVORO_TRY(till_row_exists(books, "SELECT 1 FROM pos_held WHERE id=?", *input.held_id));
    if (!held) TAVORO_TRY(refuse_till("That held sale was already rung up or removed"));
  }
  // The module switch matters only when fiscal details were sent; a sale without them goes through
  // with eTIMS off.
  if (given(input.etims)) TAVORO_TRY(feature_enabled(books, "etims"));
  return sale;
}

// Describes the till sale as an ordinary invoice, with the branch taken from the session and not
// from the request.
InvoiceInput sale_invoice_input(const PosCheckoutInput& input, const CheckedSale& sale) {
  InvoiceInput invoice;
  invoice.dims.branch = sale.session.branch_id;
  // A name made of blanks counts as missing and becomes the walk-in customer.
  const bool named = input.customer_name && !trim_white_space(*input.customer_name).empty();
  invoice.customer_name = named ? *input.customer_name : std::string(kWalkInCustomer);
  invoice.contact_id = input.contact_id;
  invoice.issue_date = input.date;
  // Due on the day of issue, since a till sale is refused unless it is paid in full.
  invoice.due_date = input.date;
  invoice.lines = sale.lines;
  invoice.notes = "Till: " + sale.session.till;
  return invoice;
}

// Non-cash tenders first, then cash, each applying what is still owed; the
// change is thereby kept out of the cash paid in.
core::Status pay_from_tenders(BooksContext& books, Invoice invoice, const PosCheckoutInput& input,
                              const std::vector<PosTender>& tenders) {
  // Pointers into the caller's vector, valid because it is not changed while they are used. Two
  // passes keep the entered order within each group.
  std::vector<const PosTender*> ordered;
  for (const PosTender& tender : tenders) {
    if (tender.kind != TenderKind::Cash) ordered.push_back(&tender);
  }
  for (const PosTender& tender : tenders) {
    if (tender.kind == TenderKind::Cash) ordered.push_back(&tender);
  }
  core::Amount remaining = invoice.total;
  for (const PosTender* tender : ordered) {
    // For a total of 1,000 with 500 cash and 700 card, the card pays 700 first and cash then pays
    // 300; the other 200 is the change. Non-cash cannot be cut short here, because
    // record_till_sale has already refused more of it than the total.
    const core::Amount applied = std::min(tender->amount, remaining);
    // Skips tenders left over once nothing is owed, such as a second cash tender, and all of them
    // when the total is zero, so no payment of zero is recorded.
    if (applied <= 0) continue;
    const InvoicePaymentInput payment{.date = input.date,
                                      .money_account_id = tender->money_account_id,
                                      .amount = applied,
                                      .reference = tender->reference,
                                      .external_ref = std::nullopt};
    // The invoice was issued in this write, and each payment hands it back as paid.
    const RecordedPayment paid =
        TAVORO_TRY(record_current_invoice_payment(books, invoice, payment, 0));
    // The next payment has to start from the invoice as this one left it, not from the state
    // before it.
    invoice = paid.invoice;
    remaining -= applied;
  }
  return {};
}

core::Status queue_fiscal_sale(BooksContext& books, const Invoice& invoice,
                               const core::RawJson& etims) {
  if (!etims.value().is_object()) TAVORO_TRY(refuse_till("Send the eTIMS sale details"));
  core::Json payload = etims.value();
  // Number and date are set after copying the payload, so they replace whatever the caller sent
  // and match the stored invoice. The subtotal and tax passed along below come from the invoice
  // too.
  payload["traderInvoiceNumber"] = invoice.id;
  payload["date"] = invoice.issue_date;
  EtimsEnqueueInput document{.kind = EtimsDocumentKind::Sale,
                             .invoice_id = invoice.id,
                             .ref = invoice.id,
                             .original_ref = std::nullopt,
                             .payload = core::RawJson(std::move(payload)),
                             .subtotal = invoice.subtotal,
                             .tax = invoice.tax};
  TAVORO_TRY(submit_etims_document(books, std::move(document)));
  return {};
}

// Writes the sale once check_sale has passed. The two payment rules need the prepared total, so
// they stand between preparing and inserting the invoice; the payments, the sale row and the
// fiscal document then need the inserted invoice's id.
core::Status record_till_sale(BooksContext& books, const PosCheckoutInput& input,
                              const CheckedSale& sale) {
  const PreparedInvoice prepared =
      TAVORO_TRY(prepare_invoice(books, sale_invoice_input(input, sale)));
  const core::Amount total = prepared.totals.total;
  // Refused separately, because the sum of tenders alone would hide it: 1,200 by card on a sale of
  // 1,000 would otherwise count as 200 change owed in cash.
  if (sale.non_cash > total) {
    TAVORO_TRY(refuse_till(
        "M-PESA and card payments cannot be more than the sale. Give change only from cash"));
  }
  const core::Amount paid = TAVORO_TRY(core::add_amounts(sale.non_cash, sale.cash));
  if (paid < total) {
    TAVORO_TRY(refuse_till(money_text(total - paid) + " more is needed to complete this sale"));
  }
  // Cannot be negative after the check above, nor larger than the cash, since non-cash is at most
  // the total.
  const core::Amount change = paid - total;
  const Invoice invoice = TAVORO_TRY(insert_invoice(books, prepared, false));
  TAVORO_TRY(pay_from_tenders(books, invoice, input, sale.tenders));

  core::Json tenders = core::Json::array();
  for (const PosTender& tender : sale.tenders) tenders.push_back(serialize_tender(tender));
  const std::string tenders_json = TAVORO_TRY(compact_json_text(tenders));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // cash_in is what stays in the drawer: 500 handed over with 200 change is stored as 300. The
  // tenders JSON keeps the amounts as handed over, so the two differ whenever change was given.
  TAVORO_TRY(
      sql_execute(books.connection,
                  "INSERT INTO pos_sales(id,session_id,invoice_id,tenders_json,cash_in,"
                  "change_due,total,discount,cashier,created_at) VALUES(?,?,?,?,?,?,?,?,?,?)",
                  {input.id, sale.session.id, invoice.id, tenders_json, sale.cash - change, change,
                   invoice.total, sale.discount, sale.hand.name, now}));
  if (input.held_id) {
    TAVORO_TRY(sql_execute(books.connection, "DELETE FROM pos_held WHERE id=?", {*input.held_id}));
  }
  if (given(input.etims)) TAVORO_TRY(queue_fiscal_sale(books, invoice, *input.etims));
  TAVORO_TRY(write_audit_log(books, kAuditPosSale,
                             core::Json{{"saleId", input.id},
                                        {"sessionId", sale.session.id},
                                        {"invoice", invoice.id},
                                        {"total", invoice.total},
                                        {"change", change},
                                        {"discount", sale.discount}}));
  // Logged only if a manager was verified and some line really went over the hand's own limit. The
  // discount in the entry is the sum for the whole sale, not just for the lines above the limit.
  if (sale.manager && sale.needs_manager) {
    TAVORO_TRY(write_audit_log(books, kAuditPosOverride,
                               core::Json{{"kind", "discount"},
                                          {"saleId", input.id},
                                          {"discount", sale.discount},
                                          {"managerId", sale.manager->id},
                                          {"manager", sale.manager->name}}));
  }
  return {};
}

// Handles a checkout and a retry of one alike: the write either records the sale or finds its id
// already there, and the reply is read back from storage in both cases.
core::Result<core::Json> pos_checkout_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const PosCheckoutInput input =
      TAVORO_TRY(core::read_checked_record<PosCheckoutInput>(argument_at(args, 0)));
  // Declared outside the write so that the cashier scope, set inside by check_sale, lasts until
  // the write has finished. A repeated id leaves it empty.
  std::optional<TillCashierScope> named;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& c) -> core::Status {
    // Looked up before the session and the other rules, so a retry still gets its sale after the
    // session has closed or the held sale is gone. The id alone decides; the rest of the request
    // is not compared with the stored sale.
    const bool recorded =
        TAVORO_TRY(till_row_exists(c, "SELECT 1 FROM pos_sales WHERE id=?", input.id));
    if (recorded) return {};
    const CheckedSale sale = TAVORO_TRY(check_sale(c, input, named));
    return record_till_sale(c, input, sale);
  }));
  // Ends the cashier scope before the sale is read back, so it covers the write and nothing after
  // it.
  named.reset();
  const TillSale sale = TAVORO_TRY(read_till_sale(books, input.id));
  return serialize_till_sale(sale);
}

// Returns the same JSON as a checkout, since both go through read_till_sale and
// serialize_till_sale.
core::Result<core::Json> pos_get_sale_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const TillSale sale = TAVORO_TRY(read_till_sale(books, id));
  return serialize_till_sale(sale);
}

// The JSON array of the acting member's branches, or null for every branch.
core::Result<core::Json> pos_sales_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  PosSaleQuery query;
  // A null argument leaves the query empty, which lists the latest sales without filters.
  if (!argument.is_null()) query = TAVORO_TRY(core::read_checked_record<PosSaleQuery>(argument));
  const std::int64_t limit = query.limit.value_or(kDefaultSaleLimit);
  if (limit < 1 || limit > kMostSales) TAVORO_TRY(refuse_till("Choose from 1 to 500 sales"));
  std::optional<std::string> search;
  if (query.search) {
    const std::string_view trimmed = trim_white_space(*query.search);
    TAVORO_TRY(core::check_text_length(trimmed.size(), kMostSearchBytes));
    // A search of blanks is dropped instead of being matched as text.
    if (!trimmed.empty()) search = std::string(trimmed);
  }
  // The values are bound by position to ?1 to ?6, so their order in the list below matters, and a
  // NULL turns its condition off. Both dates are inclusive. Search matches ids and the fiscal
  // invoice number exactly but any part of the invoice number, ignoring case: "inv-00" finds
  // "INV-0012". The last value is the branch scope, a JSON array that json_each unpacks.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT p.id,p.session_id,p.invoice_id,p.total,p.change_due,p.cashier,p.created_at,"
      "i.number,i.issue_date,i.customer_name,json_extract(i.etims_json,'$.invoiceNumber') AS cu\n"
      "FROM pos_sales p JOIN invoices i ON i.id=p.invoice_id JOIN pos_sessions s ON "
      "s.id=p.session_id\n"
      "WHERE (?1 IS NULL OR p.session_id=?1) AND (?2 IS NULL OR i.issue_date>=?2) AND "
      "(?3 IS NULL OR i.issue_date<=?3)\n"
      "AND (?4 IS NULL OR p.id=?4 OR i.id=?4 OR upper(i.number)=upper(?4) OR "
      "instr(upper(i.number),upper(?4))>0 OR json_extract(i.etims_json,'$.invoiceNumber')=?4)\n"
      "AND (?6 IS NULL OR s.branch_id IN (SELECT value FROM json_each(?6)))\n"
      "ORDER BY p.created_at DESC LIMIT ?5",
      {sql_optional_text(query.session_id), sql_optional_text(query.from),
       sql_optional_text(query.to), sql_optional_text(search), limit, branch_scope_param(books)}));
  core::Json out = core::Json::array();
  for (const RowMap& row : rows) {
    const std::string_view date_text = TAVORO_TRY(row_str(row, "issue_date"));
    const std::string date(date_text);
    // Parsed just as a check on the stored text; a malformed date fails the whole listing instead
    // of being passed on.
    TAVORO_TRY(core::parse_iso_date(date));
    const std::optional<std::string> cu = TAVORO_TRY(row_text(row, "cu"));
    core::Json one = core::Json::object();
    one["id"] = TAVORO_TRY(row_str(row, "id"));
    one["sessionId"] = TAVORO_TRY(row_str(row, "session_id"));
    one["invoiceId"] = TAVORO_TRY(row_str(row, "invoice_id"));
    one["number"] = TAVORO_TRY(row_str(row, "number"));
    one["date"] = date;
    one["customerName"] = TAVORO_TRY(row_str(row, "customer_name"));
    one["total"] = TAVORO_TRY(row_int(row, "total"));
    one["changeDue"] = TAVORO_TRY(row_int(row, "change_due"));
    one["cashier"] = TAVORO_TRY(row_str(row, "cashier"));
    one["createdAt"] = TAVORO_TRY(row_str(row, "created_at"));
    // The member is present as null when the invoice has no fiscal number, so the shape of a row
    // stays the same.
    one["cuNumber"] = cu ? core::Json(*cu) : core::Json(nullptr);
    out.push_back(std::move(one));
  }
  return out;
}

// Counts and sums the sale's returns that match failed_fiscal_return_sql. The table is aliased as
// r here because that condition refers to it by this name. COALESCE turns the NULL that SUM gives
// for no rows into 0.
core::Result<FailedFiscalReturns> failed_returns_of(BooksContext& books, std::string_view sale_id) {
  const std::string sql = std::string(
                              "SELECT count(*) AS n,COALESCE(SUM(r.amount),0) AS amount "
                              "FROM pos_returns r WHERE r.sale_id=? AND ") +
                          std::string(failed_fiscal_return_sql());
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, sql, {std::string(sale_id)}));
  if (!row) return FailedFiscalReturns{};
  const std::int64_t count = TAVORO_TRY(row_int(*row, "n"));
  const std::int64_t amount = TAVORO_TRY(row_int(*row, "amount"));
  // Keeps the cast to 32 bits below from changing the value; a count outside the range is reported
  // as a storage error.
  if (count < 0 || count > UINT32_MAX) return std::unexpected(core::storage_error());
  const core::Amount safe = TAVORO_TRY(core::safe_amount(amount));
  return FailedFiscalReturns{.count = static_cast<std::uint32_t>(count), .amount = safe};
}

}  // namespace

// A condition for a query that aliases pos_returns as r. It holds for a return that has a fiscal
// reference, was not reversed, and has no credit note in the outbox in a state other than FAILED.
// A return whose credit note is absent from the outbox therefore counts too, while one with a
// failed document and a newer queued one does not.
std::string_view failed_fiscal_return_sql() {
  return "r.etims_ref IS NOT NULL AND "
         "NOT EXISTS(SELECT 1 FROM pos_return_reversals v WHERE v.return_id=r.id) AND "
         "NOT EXISTS(SELECT 1 FROM etims_outbox o WHERE o.kind='credit_note' AND "
         "o.ref=r.etims_ref AND o.invoice_id=r.invoice_id AND o.state<>'FAILED')";
}

// Gathers a sale from its row, the session, the invoice, the outbox and the returns. Refunds and
// fiscal state are worked out on each read and not stored with the sale, so a later return shows
// up without touching pos_sales. An unknown id is answered as invalid input.
core::Result<TillSale> read_till_sale(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT p.*,s.till FROM pos_sales p JOIN pos_sessions s ON s.id=p.session_id WHERE p.id=?",
      {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kTillSaleNotFound));
  TillSale sale;
  sale.id = TAVORO_TRY(row_str(*row, "id"));
  sale.session_id = TAVORO_TRY(row_str(*row, "session_id"));
  sale.till = TAVORO_TRY(row_str(*row, "till"));
  const std::string_view invoice_id_text = TAVORO_TRY(row_str(*row, "invoice_id"));
  const std::string invoice_id(invoice_id_text);
  sale.invoice = TAVORO_TRY(get_invoice(books, invoice_id));
  // Takes the sale document with the lowest seq. If none was queued, the reference and state stay
  // empty and are serialized as null.
  const std::optional<RowMap> document = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT ref,state FROM etims_outbox WHERE invoice_id=? AND kind='sale' ORDER BY seq",
      {invoice_id}));
  if (document) {
    sale.etims_ref = TAVORO_TRY(row_str(*document, "ref"));
    sale.etims_state = TAVORO_TRY(row_str(*document, "state"));
  }
  // Reversed returns are left out, so the sum is what currently stands as refunded.
  const std::optional<RowMap> refunded = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT COALESCE(SUM(amount),0) AS amount FROM pos_returns r WHERE sale_id=? AND "
      "NOT EXISTS(SELECT 1 FROM pos_return_reversals v WHERE v.return_id=r.id)",
      {sale.id}));
  if (refunded) {
    const std::int64_t amount = TAVORO_TRY(row_int(*refunded, "amount"));
    sale.returned = TAVORO_TRY(core::safe_amount(amount));
  }
  const std::vector<InvoiceBatchRow> batches = TAVORO_TRY(invoice_batch_rows(books, invoice_id));
  sale.batches = serialize_invoice_batch_rows(batches);
  const std::int64_t discount = TAVORO_TRY(row_int(*row, "discount"));
  sale.discount = TAVORO_TRY(core::safe_amount(discount));
  const std::int64_t change = TAVORO_TRY(row_int(*row, "change_due"));
  sale.change_due = TAVORO_TRY(core::safe_amount(change));
  const std::string_view tenders = TAVORO_TRY(row_str(*row, "tenders_json"));
  sale.tenders = TAVORO_TRY(parse_till_tenders(tenders));
  sale.cashier = TAVORO_TRY(row_str(*row, "cashier"));
  sale.created_at = TAVORO_TRY(row_str(*row, "created_at"));
  sale.failed_returns = TAVORO_TRY(failed_returns_of(books, sale.id));
  return sale;
}

// Builds the reply shared by checkout and posGetSale. Totals, date, customer and lines are taken
// from the invoice, while discount, tenders, change and cashier come from the sale row.
core::Json serialize_till_sale(const TillSale& sale) {
  core::Json tenders = core::Json::array();
  for (const PosTender& tender : sale.tenders) tenders.push_back(serialize_tender(tender));
  // Serialized in full just to pick out its etims member, so that part reads the same as on the
  // invoice itself.
  const core::Json invoice = serialize_invoice(sale.invoice);
  core::Json out = core::Json::object();
  out["id"] = sale.id;
  out["sessionId"] = sale.session_id;
  out["till"] = sale.till;
  out["invoiceId"] = sale.invoice.id;
  out["number"] = sale.invoice.number;
  out["date"] = sale.invoice.issue_date;
  out["customerName"] = sale.invoice.customer_name;
  out["lines"] = invoice_lines_json(sale.invoice.lines);
  out["subtotal"] = sale.invoice.subtotal;
  out["tax"] = sale.invoice.tax;
  out["total"] = sale.invoice.total;
  out["discount"] = sale.discount;
  out["tenders"] = std::move(tenders);
  out["changeDue"] = sale.change_due;
  out["cashier"] = sale.cashier;
  out["createdAt"] = sale.created_at;
  out["batches"] = sale.batches;
  out["returned"] = sale.returned;
  out["etims"] = invoice.contains("etims") ? invoice["etims"] : core::Json(nullptr);
  out["etimsState"] = core::optional_json(sale.etims_state);
  out["etimsRef"] = core::optional_json(sale.etims_ref);
  out["failedFiscalReturns"] =
      core::Json{{"count", sale.failed_returns.count}, {"amount", sale.failed_returns.amount}};
  return out;
}

BindingTable till_checkout_bindings() {
  // Static storage keeps the table alive after the function returns. The names are what callers
  // use to reach the three bodies.
  static constexpr MethodBinding kBindings[] = {
      {"posCheckout", pos_checkout_body},
      {"posGetSale", pos_get_sale_body},
      {"posSales", pos_sales_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
