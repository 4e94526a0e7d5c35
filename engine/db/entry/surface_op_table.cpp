// The rows of the public operation table: for each op its argument rules, result
// fields and listing columns. Constant data laid out by the compiler; the small
// builders below only keep the rows readable.
#include <iterator>

#include "db/entry/surface_op.hpp"

namespace tavoro::db {
namespace {

using K = SurfaceArgKind;
using F = SurfaceFieldKind;
using Names = std::span<const std::string_view>;

// The builders copy themselves with one member of the row they build changed, so
// a row reads as one chain of its differences from the defaults.
template <class Self, class Built>
struct Builder {
  // Value-initialised, so a member that no builder call sets keeps the default its struct
  // declares. A new member of the struct therefore reaches each row with its default, without an
  // edit to the rows.
  Built built{};

  // T is deduced from the member pointer and U from the argument, so the two need not be the same
  // type. The method is const and works on a copy, so the builder it is called on stays as it was.
  // The order of calls in a chain matters only when two of them write the same member, where the
  // later one wins.
  template <class T, class U>
  constexpr Self with(T Built::*member, U value) const {
    // The cast goes down to the deriving builder, which must be the Self it passed to this
    // template. Returning Self rather than Builder keeps methods such as req() or refs() available
    // to the next call in the chain.
    Self copy = static_cast<const Self&>(*this);
    // The explicit cast also accepts narrowing conversions silently, so a number too large for its
    // member would be cut without a diagnostic here.
    copy.built.*member = static_cast<T>(value);
    return copy;
  }
  // Implicit on purpose of use: the arrays below are declared with the plain struct type, and this
  // conversion turns the end of each chain into an element. Only the built struct is stored, so no
  // builder survives into the table.
  constexpr operator Built() const { return built; }
};

// One argument rule; defaults to a field of argument 1 under its public name.
struct Rule : Builder<Rule, SurfaceArg> {
  // Both names start out equal, so only a rule whose method uses another name needs as(). They are
  // views, not copies; the rows pass string literals, which live as long as the program, and other
  // text would have to do the same.
  constexpr Rule(std::string_view name, K kind) {
    built.name = name;
    built.method_name = name;
    built.kind = kind;
  }
  // Changes only what the method calls the value; callers keep using the public name. For example
  // ref("customerId", ...).as("contactId") is read as customerId and handed over as contactId.
  constexpr Rule as(std::string_view method_name) const {
    return with(&SurfaceArg::method_name, method_name);
  }
  // An empty method_name is the mark for a value that is asked for but not handed to the method.
  // It must not be used to mean "same as the public name", since the constructor already covers
  // that.
  constexpr Rule not_passed() const { return as(""); }
  constexpr Rule req() const { return with(&SurfaceArg::required, true); }
  // Marks a value as worked out rather than taken as given. It leaves required untouched, and no
  // rule below combines computed() with req().
  constexpr Rule computed() const { return with(&SurfaceArg::computed, true); }
  // Set where a customer or supplier is the other side of the record being written. The customerId
  // of creditNotes.list is only a filter and so goes without it.
  constexpr Rule party() const { return with(&SurfaceArg::role, SurfaceRole::Party); }
  // Positions count from 1. Only the position changes and the placement stays, so in(2) makes the
  // value a field of the method's second argument, next to the other rules with the same position.
  constexpr Rule in(std::uint8_t position) const { return with(&SurfaceArg::position, position); }
  // The value becomes the argument itself instead of a field in it. Example: ref(...).whole(1)
  // with text(...).whole(2) describes a call of the form method(id, reason), whereas two rules
  // left at their defaults describe method({id, reason}).
  constexpr Rule whole(std::uint8_t position) const {
    return in(position).with(&SurfaceArg::placement, SurfacePlacement::Whole);
  }
  // Used by contacts.get and items.get, whose rows are Pick and name the same method as the
  // matching list row. The value selects an entry from that method's result rather than filling
  // one of its arguments.
  constexpr Rule lookup() const { return with(&SurfaceArg::placement, SurfacePlacement::Lookup); }
  // The text is the public name of another rule in the same list, not its method name: dueDate
  // names "date", although that rule is passed on as issueDate. Kind and text must be set
  // together, as the text has a meaning only for the Member kind.
  constexpr Rule defaults_to(std::string_view member) const {
    return with(&SurfaceArg::default_kind, SurfaceDefault::Member)
        .with(&SurfaceArg::default_text, member);
  }
  // Needs no default_text, since the kind alone says what the value is.
  constexpr Rule defaults_to_one() const {
    return with(&SurfaceArg::default_kind, SurfaceDefault::One);
  }
};

constexpr Rule text(std::string_view name) {
  return {name, K::Text};
}
constexpr Rule money(std::string_view name) {
  return {name, K::Money};
}
constexpr Rule quantity(std::string_view name) {
  return {name, K::Quantity};
}
constexpr Rule number(std::string_view name) {
  return {name, K::Number};
}
constexpr Rule date(std::string_view name) {
  return {name, K::Date};
}
constexpr Rule boolean(std::string_view name) {
  return {name, K::Boolean};
}
constexpr Rule dims(std::string_view name) {
  return {name, K::Dims};
}
constexpr Rule dims_as_ids(std::string_view name) {
  return {name, K::DimsAsIds};
}
constexpr Rule tax_class(std::string_view name) {
  return {name, K::TaxClass};
}
constexpr Rule price_basis(std::string_view name) {
  return {name, K::PriceBasis};
}
constexpr Rule line_amount(std::string_view name) {
  return {name, K::LineAmount};
}
// The computed mark is part of the helper, so a line list cannot offer the rate as a plain input
// by leaving the mark out.
constexpr Rule line_vat_rate(std::string_view name) {
  return Rule(name, K::LineVatRate).computed();
}
// The kind stays Money, so the value is formatted like any other amount; only the computed flag
// sets it apart. It serves the document totals and the tax of a line.
constexpr Rule computed_money(std::string_view name) {
  return money(name).computed();
}
// The target names the kind of record the id must belong to. It has to match the target used in
// result fields for the same record, so that an id returned by one op can be given to another.
constexpr Rule ref(std::string_view name, std::string_view target) {
  return Rule(name, K::Ref).with(&SurfaceArg::ref_target, target);
}
// Keeps a view of the allowed values, so the list must have static storage, as the value lists
// below do. Changing one of those lists changes each rule that points at it.
constexpr Rule one_of(std::string_view name, Names allowed) {
  return Rule(name, K::OneOf).with(&SurfaceArg::allowed, allowed);
}
// The nested rules describe one element of the list and are held as a view, so their array must be
// declared before the list that uses it. Names and defaults in them are relative to the line, not
// to the document around it.
constexpr Rule lines(std::string_view name, std::span<const SurfaceArg> nested) {
  return Rule(name, K::Lines).with(&SurfaceArg::nested, nested);
}

// One result field; its source defaults to its public name.
struct Col : Builder<Col, SurfaceField> {
  // As with Rule, the two names start out equal, and from() is needed only where the method's
  // result calls the value something else.
  constexpr Col(std::string_view name, F kind) {
    built.name = name;
    built.source = name;
    built.kind = kind;
  }
  // The source may be a dotted path into the result: "input.contactId" reads contactId inside
  // input. The public name stays flat whatever the path is.
  constexpr Col from(std::string_view source) const { return with(&SurfaceField::source, source); }
  // Gives the fields of an Object or of each element of a List. Sources in the nested fields start
  // at that element, so a line field reads "unitPrice" and not "input.lines.unitPrice".
  constexpr Col of(std::span<const SurfaceField> nested) const {
    return with(&SurfaceField::nested, nested);
  }
};

constexpr Col ref_col(std::string_view name, std::string_view target) {
  return Col(name, F::Ref).with(&SurfaceField::ref_target, target);
}

// ---- value lists -------------------------------------------------------------

constexpr std::string_view kContactKinds[] = {"customer", "supplier", "both"};
// These are singular kind names. The reference targets for dimensions build on the same words, as
// in "dimension.branch", so the two need to stay in step.
constexpr std::string_view kDimensionKinds[] = {"branch", "department", "project"};
constexpr std::string_view kPaymentMethods[] = {"cash", "mobile_money", "bank", "card"};
// Moves between locations are absent because they have a row of their own, stock.transfer, which
// needs two locations instead of one.
constexpr std::string_view kStockMoveKinds[] = {"purchase", "return_in", "return_out", "discard",
                                                "count"};

// ---- argument rules ----------------------------------------------------------

constexpr SurfaceArg kContactsListArgs[] = {one_of("kind", kContactKinds), text("search")};
// Neither key is marked required, since a caller may find the contact by either one.
constexpr SurfaceArg kContactsGetArgs[] = {ref("id", "contacts.customer").lookup(),
                                           text("externalRef").lookup()};
// Shares its method, upsertContact, with the update rules. There is no id here, and that is what
// tells a new contact from a change to an existing one; kind and name are required because there
// is no stored contact to take them from.
constexpr SurfaceArg kContactsCreateArgs[] = {one_of("kind", kContactKinds).req(),
                                              text("name").req(),
                                              text("taxId"),
                                              text("phone"),
                                              text("email"),
                                              number("paymentTermsDays"),
                                              text("externalRef")};
// Only the id is required, so a caller can send just the value that changes, such as
// paymentTermsDays. externalRef is left out, so this op cannot set or alter it.
constexpr SurfaceArg kContactsUpdateArgs[] = {ref("id", "contacts.customer").req(),
                                              number("paymentTermsDays"),
                                              one_of("kind", kContactKinds),
                                              text("name"),
                                              text("taxId"),
                                              text("phone"),
                                              text("email")};

constexpr SurfaceArg kItemsListArgs[] = {text("search"), boolean("archived")};
constexpr SurfaceArg kItemsGetArgs[] = {ref("id", "stock.item").lookup(),
                                        text("externalRef").lookup()};
// cost, openingQuantity, locationId and date appear here and not in the update rules: they
// describe the stock an item starts with. Later changes in quantity go through stock.adjust or
// stock.transfer.
constexpr SurfaceArg kItemsCreateArgs[] = {text("name").req(),
                                           text("sku"),
                                           text("unit"),
                                           money("price"),
                                           money("cost"),
                                           tax_class("taxClass"),
                                           boolean("trackQuantity"),
                                           quantity("reorderLevel"),
                                           quantity("openingQuantity"),
                                           ref("locationId", "location"),
                                           date("date"),
                                           text("externalRef")};
// Unlike contacts.update, the name is required along with the id, so a caller who changes only the
// price must still send it. archived exists only here, since a new item has no need of it.
constexpr SurfaceArg kItemsUpdateArgs[] = {ref("id", "stock.item").req(),
                                           text("name").req(),
                                           text("sku"),
                                           text("unit"),
                                           money("price"),
                                           tax_class("taxClass"),
                                           boolean("trackQuantity"),
                                           quantity("reorderLevel"),
                                           boolean("archived")};

constexpr SurfaceArg kDimensionsListArgs[] = {one_of("kind", kDimensionKinds), boolean("archived")};
// Shared by invoices.list and bills.list, so an edit here changes both. Both ends are optional;
// the rows add a limit on the length of the range.
constexpr SurfaceArg kFromToArgs[] = {date("from"), date("to")};

// Both rules aim at the same place, the whole of argument 1, so whichever key is given becomes the
// method's single argument. A rule added at position 1 would compete with them.
constexpr SurfaceArg kInvoicesGetArgs[] = {ref("id", "sales.invoice").whole(1),
                                           text("externalRef").whole(1)};
// Names follow the public vocabulary and are mapped on the way in: priceBasis goes to the method
// as priceIncludesVat, and kInvoiceLineFields maps it back on the way out. itemId is optional, so
// a line can stand on its description alone.
constexpr SurfaceArg kInvoiceLineArgs[] = {ref("itemId", "stock.item"),
                                           text("description").req(),
                                           quantity("quantity").req(),
                                           money("unitPrice").req(),
                                           tax_class("taxClass").req(),
                                           line_vat_rate("taxRateBps"),
                                           price_basis("priceBasis").req().as("priceIncludesVat"),
                                           dims("dims")};
// The customer is optional and customerName stands beside it, so an invoice can name a buyer who
// is not a stored contact. An invoice dated the 5th with no dueDate falls due on the 5th, because
// dueDate defaults to the value of date. The total is computed and is not part of what the caller
// must supply.
constexpr SurfaceArg kInvoicesCreateArgs[] = {
    ref("customerId", "contacts.customer").party().as("contactId"),
    text("customerName"),
    date("date").req().as("issueDate"),
    date("dueDate").defaults_to("date"),
    ref("salesRepId", "hr.employee"),
    text("notes"),
    dims("dims"),
    lines("lines", kInvoiceLineArgs).req(),
    computed_money("total"),
    text("externalRef")};
// Describes a call of the form issueInvoice(invoiceId, {confirmOversell, note}): the id stands
// alone and the two options share the second argument. Both options may be absent.
constexpr SurfaceArg kInvoicesIssueArgs[] = {ref("invoiceId", "sales.invoice").req().whole(1),
                                             boolean("confirmOversell").in(2), text("note").in(2)};
// Three separate arguments in the order id, reason, date. The optional date comes last, so leaving
// it out does not shift the others. bills.void takes date before reason, so these positions cannot
// be copied from one to the other.
constexpr SurfaceArg kInvoicesVoidArgs[] = {ref("invoiceId", "sales.invoice").req().whole(1),
                                            text("reason").req().whole(2), date("date").whole(3)};
// Used by both invoices.fiscal and payments.list, whose methods each take the bare invoice id.
constexpr SurfaceArg kInvoiceIdArgs[] = {ref("invoiceId", "sales.invoice").req().whole(1)};

// Close to kInvoiceLineArgs but not the same: the computed value is the tax amount of the line
// here, and the tax rate there. A change to what a sale line accepts usually has to be weighed for
// both lists.
constexpr SurfaceArg kCheckoutLineArgs[] = {ref("itemId", "stock.item"),
                                            text("description").req(),
                                            quantity("quantity").req(),
                                            money("unitPrice").req(),
                                            tax_class("taxClass").req(),
                                            price_basis("priceBasis").req().as("priceIncludesVat"),
                                            dims("dims"),
                                            computed_money("tax")};
// Describes one tender. A sale split between cash and card is sent as two elements, each with its
// own amount. The money account is optional here, while payments.record requires it.
constexpr SurfaceArg kCheckoutPaymentArgs[] = {one_of("method", kPaymentMethods).req(),
                                               money("amount").req(), text("reference"),
                                               ref("moneyAccountId", "money.account")};
// One object carries the sale, its lines and its payments. issue is required, so the caller must
// say outright whether the sale is issued, yet payments may be left out. date keeps its name here,
// whereas invoices.create passes it as issueDate.
constexpr SurfaceArg kCheckoutArgs[] = {
    ref("customerId", "contacts.customer").party().as("contactId"),
    text("customerName"),
    date("date").req(),
    lines("lines", kCheckoutLineArgs).req(),
    lines("payments", kCheckoutPaymentArgs),
    boolean("issue").req(),
    boolean("confirmOversell"),
    text("notes"),
    dims("dims"),
    computed_money("total"),
    text("externalRef")};

// invoiceLine is required and ties each credited line to a line of the invoice. taxClass is
// required of the caller but has no method name, so it is not passed on, whereas the computed
// taxRateBps keeps its own. There is no priceBasis rule on these lines.
constexpr SurfaceArg kCreditNoteLineArgs[] = {number("invoiceLine").req(),
                                              ref("itemId", "stock.item"),
                                              text("description").req(),
                                              quantity("quantity").req(),
                                              money("unitPrice").req(),
                                              tax_class("taxClass").req().not_passed(),
                                              line_vat_rate("taxRateBps"),
                                              boolean("restock"),
                                              dims("dims")};
// The reason is required, as it is for voiding an invoice or a bill. No customer is asked for,
// because the invoice already settles whose credit it is.
constexpr SurfaceArg kCreditNotesCreateArgs[] = {ref("invoiceId", "sales.invoice").req(),
                                                 date("date").req(),
                                                 text("reason").req(),
                                                 dims("dims"),
                                                 lines("lines", kCreditNoteLineArgs).req(),
                                                 text("externalRef")};
// Both filters are optional and travel as fields of one object, so a caller can combine them or
// give neither.
constexpr SurfaceArg kCreditNotesListArgs[] = {
    ref("invoiceId", "sales.invoice"), ref("customerId", "contacts.customer").as("contactId")};

// The id is argument 1 and everything else is gathered into one object as argument 2. amount is
// the one money value here and is optional, so a payment can be sent without stating it.
constexpr SurfaceArg kPaymentsRecordArgs[] = {ref("invoiceId", "sales.invoice").req().whole(1),
                                              date("date").req().in(2),
                                              ref("moneyAccountId", "money.account").req().in(2),
                                              money("amount").in(2),
                                              text("reference").in(2),
                                              text("externalRef").in(2)};
// Undoing needs its own date, so the reversal is dated by the caller and not taken from the
// payment.
constexpr SurfaceArg kPaymentsUndoArgs[] = {ref("paymentId", "money.payment").req().whole(1),
                                            date("date").req().whole(2)};

// Same arrangement as kInvoicesGetArgs: one argument that holds either key.
constexpr SurfaceArg kBillsGetArgs[] = {ref("id", "purchases.bill").whole(1),
                                        text("externalRef").whole(1)};
// Shared by bills.create and purchaseOrders.create. The caller states an amount, which the method
// receives as unitPrice; with no quantity the line counts as one unit, so an amount of 500 gives 1
// x 500. The LineAmount kind keeps this value apart from plain Money, so do not swap it for
// money(). Results show the value under unitPrice, not amount.
constexpr SurfaceArg kPurchaseLineArgs[] = {ref("accountId", "money.account"),
                                            ref("itemId", "stock.item"),
                                            text("description").req(),
                                            quantity("quantity").defaults_to_one(),
                                            line_amount("amount").req().as("unitPrice"),
                                            tax_class("taxClass").req(),
                                            line_vat_rate("taxRateBps"),
                                            price_basis("priceBasis").req().as("priceIncludesVat"),
                                            dims_as_ids("dims"),
                                            computed_money("tax")};
// The supplier is required here, while the customer of an invoice is not. dueDate has no default,
// unlike the one in invoices.create. Three names change on the way in: supplierId, date and
// reference become contactId, issueDate and supplierNumber.
constexpr SurfaceArg kBillsCreateArgs[] = {
    ref("supplierId", "contacts.supplier").req().party().as("contactId"),
    date("date").req().as("issueDate"),
    date("dueDate"),
    text("reference").as("supplierNumber"),
    text("notes"),
    dims_as_ids("dims"),
    lines("lines", kPurchaseLineArgs).req(),
    computed_money("total"),
    text("externalRef")};
// Argument order is id, date, reason, and all three are required. The matching invoice op has
// reason second and an optional date last.
constexpr SurfaceArg kBillsVoidArgs[] = {ref("billId", "purchases.bill").req().whole(1),
                                         date("date").req().whole(2),
                                         text("reason").req().whole(3)};

// One element says how much of the payment goes to one bill. A payment of 900 over two bills could
// be sent as 600 and 300.
constexpr SurfaceArg kAllocationArgs[] = {ref("billId", "purchases.bill").req(),
                                          money("amount").req()};
// Everything travels in one object, with the split between bills nested in it. There is no
// externalRef, in keeping with a row that does not call replays().
constexpr SurfaceArg kSupplierPaymentsRecordArgs[] = {
    ref("supplierId", "contacts.supplier").req().party().as("contactId"),
    date("date").req(),
    ref("moneyAccountId", "money.account").req(),
    money("amount").req(),
    lines("allocations", kAllocationArgs).req(),
    text("reference")};
// Same form as kPaymentsUndoArgs, but the id is of another kind, money.supplier_payment, so the
// two undo ops are not interchangeable.
constexpr SurfaceArg kSupplierPaymentsUndoArgs[] = {
    ref("paymentId", "money.supplier_payment").req().whole(1), date("date").req().whole(2)};

// date is passed under its own name, whereas bills.create turns it into issueDate. The result
// fields follow the same split: "input.date" for an order and "input.issueDate" for a bill.
constexpr SurfaceArg kPurchaseOrdersCreateArgs[] = {
    ref("supplierId", "contacts.supplier").req().party().as("contactId"),
    date("date").req(),
    date("expectedDate"),
    text("notes"),
    dims_as_ids("dims"),
    lines("lines", kPurchaseLineArgs).req(),
    computed_money("total")};
// One op serves both endings: cancel tells them apart and must be stated. As the three values are
// separate arguments by position, all are required and none can leave a gap.
constexpr SurfaceArg kPurchaseOrdersCloseArgs[] = {
    ref("purchaseOrderId", "purchases.purchase_order").req().whole(1),
    boolean("cancel").req().whole(2), text("note").req().whole(3)};

// Both account rules point at money.account but mean different things: accountId is the category
// the cost belongs to, and paidFrom is the account the money leaves. They reach the method as
// categoryAccountId and moneyAccountId, so mixing up the two mappings would still pass as valid
// ids.
constexpr SurfaceArg kExpensesRecordArgs[] = {
    ref("accountId", "money.account").req().as("categoryAccountId"),
    ref("paidFrom", "money.account").req().as("moneyAccountId"),
    date("date").req(),
    money("amount").req(),
    ref("supplierId", "contacts.supplier").party().as("contactId"),
    text("description").as("memo"),
    text("reference"),
    dims("dims")};
// Public and method names agree throughout, so no rule needs as(). Both accounts are required and
// only their names give the direction.
constexpr SurfaceArg kMoneyTransferArgs[] = {ref("fromAccountId", "money.account").req(),
                                             ref("toAccountId", "money.account").req(),
                                             money("amount").req(),
                                             date("date").req(),
                                             text("reference"),
                                             text("memo"),
                                             dims("dims")};
// Takes the entry id returned by expenses.record or money.transfer, which is why the target is
// money.entry and not a kind for each of those ops. The date may be left out, unlike in the two
// payment undo ops.
constexpr SurfaceArg kMoneyReverseArgs[] = {ref("entryId", "money.entry").req().whole(1),
                                            date("date").whole(2)};

constexpr SurfaceArg kStockLevelsArgs[] = {ref("itemId", "stock.item"),
                                           ref("locationId", "location"), boolean("lowOnly")};
// The move kind is required and limited to kStockMoveKinds. Supplier, location and unit cost are
// optional because they do not apply to each kind; a count, for instance, has no supplier.
constexpr SurfaceArg kStockAdjustArgs[] = {
    ref("itemId", "stock.item").req(),
    date("date").req(),
    one_of("kind", kStockMoveKinds).req(),
    quantity("quantity").req(),
    money("unitCost"),
    ref("locationId", "location"),
    ref("supplierId", "contacts.supplier").party().as("contactId"),
    text("note"),
    dims("dims")};
constexpr SurfaceArg kTransferLineArgs[] = {ref("itemId", "stock.item").req(),
                                            quantity("quantity").req()};
// Both locations and the date apply to the whole transfer, so a line holds just an item and a
// quantity. Goods for a second destination need a second call.
constexpr SurfaceArg kStockTransferArgs[] = {
    ref("fromLocationId", "location").req(), ref("toLocationId", "location").req(),
    date("date").req(), lines("lines", kTransferLineArgs).req(), text("note")};
// Keeps the default placement, so id, date and note are fields of one object, whereas
// money.reverse takes its values as separate arguments.
constexpr SurfaceArg kStockReverseTransferArgs[] = {ref("transferId", "stock.transfer").req(),
                                                    date("date").req(), text("note").req()};

// Only the end of the period is required here; the VAT summary asks for both ends.
constexpr SurfaceArg kProfitAndLossArgs[] = {date("from"), date("to").req()};
// The date is called asOf and is passed bare as argument 1. The aged receivables rule calls its
// date asAt and passes it inside an object, so neither the name nor the placement carries over.
constexpr SurfaceArg kBalanceSheetArgs[] = {date("asOf").req().whole(1)};
constexpr SurfaceArg kVatSummaryArgs[] = {date("from").req(), date("to").req()};
constexpr SurfaceArg kAgedReceivablesArgs[] = {date("asAt").req()};
// The public names end in Id like the rest of the table, but the method takes the same values as
// account and branch.
constexpr SurfaceArg kBudgetsRemainingArgs[] = {
    ref("accountId", "money.account").req().as("account"), date("date").req(),
    ref("branchId", "dimension.branch").as("branch")};
constexpr SurfaceArg kNotifyArgs[] = {text("text").req()};

// Builds a value that the op itself supplies to the method. is_text keeps its default here, and
// fixed_text() is the one that sets it.
constexpr SurfaceFixedArg fixed_flag(std::string_view method_name, bool flag) {
  SurfaceFixedArg fixed{};
  fixed.method_name = method_name;
  fixed.flag = flag;
  return fixed;
}
// is_text must be set together with text, as it is what tells a reader to use text and not flag.
constexpr SurfaceFixedArg fixed_text(std::string_view method_name, std::string_view text) {
  SurfaceFixedArg fixed{};
  fixed.method_name = method_name;
  fixed.is_text = true;
  fixed.text = text;
  return fixed;
}

// No rule in kInvoicesCreateArgs is called draft, so a caller cannot set it: createInvoice called
// through this row gets draft = true each time. Issuing is left to the separate op invoices.issue.
constexpr SurfaceFixedArg kDraftFixed[] = {fixed_flag("draft", true)};
// Narrows the general method recordMoney to outgoing money. The expense rules have no direction of
// their own, so this is the only value the row can send.
constexpr SurfaceFixedArg kDirectionOutFixed[] = {fixed_text("direction", "out")};

// ---- result fields -----------------------------------------------------------

constexpr SurfaceField kContactSurfaceFields[] = {ref_col("id", "contacts.customer"),
                                                  Col("kind", F::Text),
                                                  Col("name", F::Text),
                                                  Col("taxId", F::Text),
                                                  Col("phone", F::Text),
                                                  Col("email", F::Text),
                                                  Col("paymentTermsDays", F::Number)};
// onHand is read from the result's quantity; the public name matches the one used for stock
// levels. updatedAt must stay in this list because items.list uses it as a key and as its update
// field.
constexpr SurfaceField kItemSurfaceFields[] = {ref_col("id", "stock.item"),
                                               Col("name", F::Text),
                                               Col("sku", F::Text),
                                               Col("unit", F::Text),
                                               Col("price", F::Money),
                                               Col("taxClass", F::Text),
                                               Col("onHand", F::Quantity).from("quantity"),
                                               Col("trackQuantity", F::Boolean),
                                               Col("reorderLevel", F::Quantity),
                                               Col("archived", F::Boolean),
                                               Col("updatedAt", F::Text)};
// parentId points at the same kind as id, so the accounts form a tree that a caller rebuilds from
// a flat list.
constexpr SurfaceField kAccountFields[] = {
    ref_col("id", "money.account"), Col("code", F::Text), Col("name", F::Text),
    Col("type", F::Text),           Col("role", F::Text), ref_col("parentId", "money.account"),
    Col("archived", F::Boolean)};
// The target holds a wildcard because a single list can mix branches, departments and projects.
// The kind field next to it says which one each id is.
constexpr SurfaceField kDimensionFields[] = {ref_col("id", "dimension.*"), Col("kind", F::Text),
                                             Col("code", F::Text), Col("name", F::Text),
                                             Col("archived", F::Boolean)};

// Reverses the mapping of the argument rules: priceIncludesVat in the result is shown as
// priceBasis again, so a caller can send back the form it has read.
constexpr SurfaceField kInvoiceLineFields[] = {
    ref_col("itemId", "stock.item"),
    Col("description", F::Text),
    Col("quantity", F::Quantity),
    Col("unitPrice", F::Money),
    Col("taxClass", F::Text),
    Col("taxRateBps", F::Number),
    Col("priceBasis", F::PriceBasis).from("priceIncludesVat")};
// Shared by the invoice rows, by payments.record and payments.undo, and as the nested invoice of
// sales.checkout, so a field added or renamed here shows in all of them. Keys and refs name these
// public fields: dropping number, for example, would break kDateNumberKeys and kInvoiceRefs.
constexpr SurfaceField kInvoiceSurfaceFields[] = {
    ref_col("id", "sales.invoice"),
    Col("number", F::Text),
    Col("status", F::Text),
    ref_col("customerId", "contacts.customer").from("contactId"),
    Col("customerName", F::Text),
    Col("date", F::Date).from("issueDate"),
    Col("dueDate", F::Date),
    Col("subtotal", F::Money),
    Col("tax", F::Money),
    Col("total", F::Money),
    Col("amountPaid", F::Money),
    Col("credited", F::Money),
    Col("outstanding", F::Money),
    Col("externalRef", F::Text),
    ref_col("salesRepId", "hr.employee"),
    Col("dims", F::Dims),
    Col("lines", F::List).of(kInvoiceLineFields)};

// One list serves sales, credit notes and the fiscal part of a checkout, with kind to tell them
// apart. The two counters are Text, not Number, and are shown as they come.
constexpr SurfaceField kEtimsDocumentFields[] = {ref_col("id", "etims.document"),
                                                 Col("kind", F::Text),
                                                 Col("state", F::Text),
                                                 Col("reason", F::Text),
                                                 Col("errorCode", F::Text),
                                                 Col("cuInvoiceNumber", F::Text),
                                                 Col("receiptSignature", F::Text),
                                                 Col("internalData", F::Text),
                                                 Col("qrUrl", F::Text),
                                                 Col("receiptCounter", F::Text),
                                                 Col("totalReceiptCounter", F::Text),
                                                 Col("signedAt", F::Text),
                                                 Col("subtotal", F::Money),
                                                 Col("tax", F::Money),
                                                 Col("total", F::Money)};
// An invoice has at most one sale document but may have several credit notes, hence an Object for
// the first and a List for the second, both with the same fields.
constexpr SurfaceField kFiscalFields[] = {ref_col("invoiceId", "sales.invoice"),
                                          Col("number", F::Text),
                                          Col("sale", F::Object).of(kEtimsDocumentFields),
                                          Col("creditNotes", F::List).of(kEtimsDocumentFields)};

// reversed is read from an id: a payment that has a reversalEntryId shows true, and one without it
// shows false. The id itself is not shown.
constexpr SurfaceField kInvoicePaymentFields[] = {
    ref_col("id", "money.payment"),
    ref_col("invoiceId", "sales.invoice"),
    Col("amount", F::Money),
    Col("date", F::Date),
    ref_col("moneyAccountId", "money.account"),
    Col("reference", F::Text),
    Col("reversed", F::Boolean).from("reversalEntryId")};
// The invoice is nested here instead of being the result itself. That is why kCheckoutRefs has to
// use paths such as "invoice.id" where the other invoice ops use "id".
constexpr SurfaceField kCheckoutFields[] = {Col("invoice", F::Object).of(kInvoiceSurfaceFields),
                                            Col("payments", F::List).of(kInvoicePaymentFields),
                                            Col("fiscal", F::Object).of(kEtimsDocumentFields)};

// createdAt is needed by creditNotes.list, which uses it as its first key and as its update field.
constexpr SurfaceField kCreditNoteFields[] = {
    ref_col("id", "sales.credit_note"),
    Col("number", F::Text),
    ref_col("invoiceId", "sales.invoice"),
    Col("invoiceNumber", F::Text),
    ref_col("customerId", "contacts.customer").from("contactId"),
    Col("date", F::Date),
    Col("reason", F::Text),
    Col("subtotal", F::Money),
    Col("tax", F::Money),
    Col("total", F::Money),
    Col("createdAt", F::Text)};

// Read from the lines stored in the bill's input, so the value given as amount comes back as
// unitPrice.
constexpr SurfaceField kBillLineFields[] = {
    ref_col("accountId", "money.account"),
    ref_col("itemId", "stock.item"),
    Col("description", F::Text),
    Col("quantity", F::Quantity),
    Col("unitPrice", F::Money),
    Col("taxClass", F::Text),
    Col("priceBasis", F::PriceBasis).from("priceIncludesVat")};
// The result has two levels: what the caller supplied lies under input, while the id, number,
// status and money totals lie at the top. A new field needs the right prefix, such as
// "input.dueDate" against plain "total". The path for lines is set by from() and the shape of each
// line by of(), in either order.
constexpr SurfaceField kBillSurfaceFields[] = {
    ref_col("id", "purchases.bill"),
    Col("number", F::Text),
    Col("status", F::Text),
    ref_col("supplierId", "contacts.supplier").from("input.contactId"),
    Col("reference", F::Text).from("input.supplierNumber"),
    Col("date", F::Date).from("input.issueDate"),
    Col("dueDate", F::Date).from("input.dueDate"),
    Col("subtotal", F::Money),
    Col("tax", F::Money),
    Col("total", F::Money),
    Col("amountPaid", F::Money),
    Col("outstanding", F::Money),
    Col("lines", F::List).from("input.lines").of(kBillLineFields)};

constexpr SurfaceField kAllocationFields[] = {ref_col("billId", "purchases.bill"),
                                              Col("amount", F::Money)};
constexpr SurfaceField kSupplierPaymentFields[] = {
    ref_col("id", "money.supplier_payment"),
    ref_col("supplierId", "contacts.supplier").from("contactId"),
    Col("date", F::Date),
    Col("amount", F::Money),
    ref_col("moneyAccountId", "money.account"),
    Col("reference", F::Text),
    Col("allocations", F::List).of(kAllocationFields)};
// Uses the same input prefix as a bill, but the date there is "input.date". The lines are not
// shown, so a caller sees an order's totals only.
constexpr SurfaceField kPurchaseOrderSurfaceFields[] = {
    ref_col("id", "purchases.purchase_order"),
    Col("number", F::Text),
    Col("status", F::Text),
    ref_col("supplierId", "contacts.supplier").from("input.contactId"),
    Col("date", F::Date).from("input.date"),
    Col("subtotal", F::Money),
    Col("tax", F::Money),
    Col("total", F::Money)};
// Common result of expenses.record, money.transfer and money.reverse. The description given to an
// expense comes back here as memo, and the amount is not repeated.
constexpr SurfaceField kMoneyEntryFields[] = {ref_col("id", "money.entry"), Col("date", F::Date),
                                              Col("memo", F::Text)};

// A level has no id of its own: the pair itemId and locationId identifies it, and both are
// therefore used as the list keys.
constexpr SurfaceField kStockLevelFields[] = {
    ref_col("itemId", "stock.item"), Col("itemName", F::Text),    ref_col("locationId", "location"),
    Col("locationName", F::Text),    Col("onHand", F::Quantity),  Col("reserved", F::Quantity),
    Col("available", F::Quantity),   Col("inTransit", F::Boolean)};
constexpr SurfaceField kStockMoveFields[] = {ref_col("id", "stock.move"),
                                             ref_col("itemId", "stock.item"),
                                             ref_col("locationId", "location"),
                                             Col("date", F::Date),
                                             Col("kind", F::Text),
                                             Col("quantity", F::Quantity),
                                             Col("balance", F::Quantity)};
// quantity is what was sent and received is what has arrived, so a line of 10 with 4 received
// still has 6 on the way.
constexpr SurfaceField kTransferLineFields[] = {
    ref_col("itemId", "stock.item"), Col("quantity", F::Quantity), Col("received", F::Quantity)};
constexpr SurfaceField kStockTransferFields[] = {
    ref_col("id", "stock.transfer"), ref_col("fromLocationId", "location"),
    ref_col("toLocationId", "location"), Col("status", F::Text),
    Col("lines", F::List).of(kTransferLineFields)};

// One account with its amount, shared by the sections of both the profit and loss and the balance
// sheet.
constexpr SurfaceField kReportLineFields[] = {ref_col("accountId", "money.account"),
                                              Col("code", F::Text), Col("name", F::Text),
                                              Col("amount", F::Money)};
// The method wraps its figures in a member called total, and the paths unwrap it. So
// "total.totalIncome" is not a slip: the first part is the wrapper and the second is the figure.
constexpr SurfaceField kProfitAndLossFields[] = {
    Col("income", F::List).from("total.income").of(kReportLineFields),
    Col("expenses", F::List).from("total.expenses").of(kReportLineFields),
    Col("totalIncome", F::Money).from("total.totalIncome"),
    Col("totalExpenses", F::Money).from("total.totalExpenses"),
    Col("netProfit", F::Money).from("total.netProfit")};
// Same wrapper as the profit and loss result. Each section is a list of accounts, with its sum
// given as a separate field.
constexpr SurfaceField kBalanceSheetFields[] = {
    Col("assets", F::List).from("total.assets").of(kReportLineFields),
    Col("liabilities", F::List).from("total.liabilities").of(kReportLineFields),
    Col("equity", F::List).from("total.equity").of(kReportLineFields),
    Col("totalAssets", F::Money).from("total.totalAssets"),
    Col("totalLiabilities", F::Money).from("total.totalLiabilities"),
    Col("totalEquity", F::Money).from("total.totalEquity"),
    Col("balanced", F::Boolean).from("total.balanced")};
constexpr SurfaceField kVatSummaryFields[] = {Col("outputVat", F::Money), Col("inputVat", F::Money),
                                              Col("customerWithheldVat", F::Money),
                                              Col("netPayable", F::Money)};
// buckets is a MoneyList, a plain list of amounts without names, so its elements are told apart by
// position alone and need no nested fields.
constexpr SurfaceField kAgedCustomerFields[] = {
    ref_col("customerId", "contacts.customer").from("contactId"), Col("customerName", F::Text),
    Col("buckets", F::MoneyList), Col("outstanding", F::Money)};
constexpr SurfaceField kAgedReceivablesFields[] = {
    Col("asAt", F::Date), Col("outstanding", F::Money),
    Col("customers", F::List).of(kAgedCustomerFields)};
// docId is Text rather than a reference, since the documents in one inbox can be of different
// kinds. docKind has to be read along with it.
constexpr SurfaceField kApprovalFields[] = {Col("docKind", F::Text), Col("docId", F::Text),
                                            Col("amount", F::Money), Col("status", F::Text),
                                            Col("step", F::Number),  Col("label", F::Text)};
constexpr SurfaceField kBudgetFields[] = {ref_col("budgetId", "budgets.budget"),
                                          Col("month", F::Text),
                                          Col("budget", F::Money),
                                          Col("actual", F::Money),
                                          Col("remaining", F::Money),
                                          Col("warning", F::Text)};

// ---- list keys, surfaces, events ---------------------------------------------

constexpr std::string_view kIdKey[] = {"id"};
// Keys are public field names. updatedAt alone could be equal for two items changed at the same
// moment; id after it keeps their keys distinct.
constexpr std::string_view kUpdatedIdKeys[] = {"updatedAt", "id"};
constexpr std::string_view kCodeIdKeys[] = {"code", "id"};
// Here date is the public name, which invoices read from issueDate and bills from input.issueDate.
// Writing the source name in this list would not match a result field.
constexpr std::string_view kDateNumberKeys[] = {"date", "number"};
constexpr std::string_view kCreatedIdKeys[] = {"createdAt", "id"};
constexpr std::string_view kDateIdKeys[] = {"date", "id"};
// Both parts are needed, as an item kept in three locations yields three entries with the same
// itemId.
constexpr std::string_view kItemLocationKeys[] = {"itemId", "locationId"};
// The kind comes with the id because ids of different kinds of document are not known to differ
// from each other.
constexpr std::string_view kDocKeys[] = {"docKind", "docId"};

// The digits in these four names are the codes in the list, so a changed list needs a changed name
// as well.
constexpr std::uint8_t kSurface0[] = {0};
constexpr std::uint8_t kSurfaces02[] = {0, 2};
constexpr std::uint8_t kSurfaces012[] = {0, 1, 2};
// The only list without 0, used by notify.inApp alone.
constexpr std::uint8_t kSurfaces12[] = {1, 2};

// One day more than a common year, so a full year still fits when it contains 29 February.
constexpr std::uint32_t kYearSpanDays = 366;

constexpr std::string_view kInvoiceCreatedEvents[] = {"invoice.created@1"};
// Issuing takes stock, so the list includes stock.low next to the invoice's own event.
constexpr std::string_view kInvoiceIssuedEvents[] = {"invoice.issued@1", "stock.low@1"};
constexpr std::string_view kInvoiceVoidedEvents[] = {"invoice.voided@1"};
// A checkout can draft, issue and collect payment in one call, so this is the union of the
// created, issued and payment lists above. An event added to one of those should be weighed for
// this list too.
constexpr std::string_view kCheckoutEvents[] = {
    "invoice.created@1", "invoice.issued@1", "payment.received@1", "invoice.paid@1", "stock.low@1"};
constexpr std::string_view kCreditNoteEvents[] = {"creditNote.created@1"};
constexpr std::string_view kPaymentEvents[] = {"payment.received@1", "invoice.paid@1"};
constexpr std::string_view kBillCreatedEvents[] = {"bill.created@1"};
constexpr std::string_view kBillVoidedEvents[] = {"bill.voided@1"};
constexpr std::string_view kStockLowEvents[] = {"stock.low@1"};

// Each pair is a label followed by the result field that supplies its value. The second part must
// therefore name a field in the row's own result list.
constexpr SurfaceRef kContactRefs[] = {{"contact", "id"}};
constexpr SurfaceRef kItemRefs[] = {{"item", "id"}};
constexpr SurfaceRef kInvoiceRefs[] = {{"invoice", "id"}, {"number", "number"}};
// The paths go through the nested invoice, since a checkout result has no id or number at its top
// level.
constexpr SurfaceRef kCheckoutRefs[] = {{"invoice", "invoice.id"}, {"number", "invoice.number"}};
// Also refers to the invoice being credited, so the record can be traced back to it without
// another read.
constexpr SurfaceRef kCreditNoteRefs[] = {
    {"creditNote", "id"}, {"number", "number"}, {"invoice", "invoiceId"}};
constexpr SurfaceRef kBillRefs[] = {{"bill", "id"}, {"number", "number"}};
constexpr SurfaceRef kPaymentIdRefs[] = {{"payment", "id"}};
constexpr SurfaceRef kPurchaseOrderRefs[] = {{"purchaseOrder", "id"}, {"number", "number"}};
constexpr SurfaceRef kEntryRefs[] = {{"entry", "id"}};
// Here id is the move and itemId the item; swapping them would attach the item label to a move.
constexpr SurfaceRef kStockMoveRefs[] = {{"item", "itemId"}, {"move", "id"}};
constexpr SurfaceRef kTransferRefs[] = {{"transfer", "id"}};

// One op row; offered on surface 0 alone unless told otherwise.
struct Row : Builder<Row, SurfaceOp> {
  // These five values have no usable default, so they are constructor parameters and a row cannot
  // be written without them. The surfaces are set here as well, because a value-initialised span
  // would be empty and offer the op nowhere.
  constexpr Row(std::string_view name, std::string_view method, std::string_view label,
                SurfaceShape shape, SurfaceClass op_class) {
    built.name = name;
    built.method = method;
    built.label = label;
    built.shape = shape;
    built.op_class = op_class;
    built.surfaces = kSurface0;
  }
  // Optional: a row without it, such as accounts.list, keeps an empty list of rules and so takes
  // no arguments.
  constexpr Row args(std::span<const SurfaceArg> rules) const {
    return with(&SurfaceOp::args, rules);
  }
  // Values the op adds on its own. Their method names must not clash with those of the row's
  // argument rules, or two values would claim the same place.
  constexpr Row fixed(std::span<const SurfaceFixedArg> values) const {
    return with(&SurfaceOp::fixed, values);
  }
  constexpr Row fields(std::span<const SurfaceField> result) const {
    return with(&SurfaceOp::fields, result);
  }
  // Writes both members each time, so a call without update_field sets it to empty. The update
  // field is given only where the result has a change or creation time: updatedAt for items and
  // createdAt for credit notes.
  constexpr Row keys(std::span<const std::string_view> list_keys,
                     std::string_view update_field = {}) const {
    return with(&SurfaceOp::list_keys, list_keys).with(&SurfaceOp::update_field, update_field);
  }
  // Belongs on rows whose rules include from and to, since there is no range to measure without
  // them.
  constexpr Row span_limit(std::uint32_t days) const {
    return with(&SurfaceOp::range_limit_days, days);
  }
  // Replaces the default list and does not add to it. To keep surface 0 the given list must
  // contain 0.
  constexpr Row on(std::span<const std::uint8_t> codes) const {
    return with(&SurfaceOp::surfaces, codes);
  }
  // Each row that calls this also has an externalRef argument rule, and a new one must have it
  // too: that reference is what lets a repeated request be recognised.
  constexpr Row replays() const { return with(&SurfaceOp::replays_by_external_ref, true); }
  constexpr Row creates(std::string_view kind) const { return with(&SurfaceOp::creates, kind); }
  // The value is an op name followed by "@1", while the rows themselves are named without that
  // suffix. It must name a row of this table, so renaming an op means changing the rows that point
  // at it as well.
  constexpr Row undone_by(std::string_view undo_op) const {
    return with(&SurfaceOp::undo, undo_op);
  }
  constexpr Row emits(std::span<const std::string_view> events) const {
    return with(&SurfaceOp::emits, events);
  }
  constexpr Row refs(std::span<const SurfaceRef> pairs) const {
    return with(&SurfaceOp::refs, pairs);
  }
};

using enum SurfaceShape;
using enum SurfaceClass;

// Each element starts from its five fixed values and lists only what differs from the defaults, so
// a missing call carries meaning: no undone_by() means no undo op, and no on() means surface 0
// alone. Several rows may share one method, as the contact, item and get/list pairs do, with rules
// and fixed values making the difference. The kind given to creates() may be finer than the
// returned id: expenses.record creates money.expense but returns a money.entry id, which is what
// money.reverse takes.
constexpr SurfaceOp kOps[] = {
    Row("contacts.list", "listContacts", "List contacts", List, Look)
        .args(kContactsListArgs)
        .fields(kContactSurfaceFields)
        .keys(kIdKey),
    Row("contacts.get", "listContacts", "Read a contact", Pick, Look)
        .args(kContactsGetArgs)
        .fields(kContactSurfaceFields)
        .on(kSurfaces02),
    Row("contacts.create", "upsertContact", "Add a contact", Call, Setup)
        .args(kContactsCreateArgs)
        .fields(kContactSurfaceFields)
        .replays()
        .refs(kContactRefs),
    Row("contacts.update", "upsertContact", "Change a contact's terms", Call, Setup)
        .args(kContactsUpdateArgs)
        .fields(kContactSurfaceFields)
        .refs(kContactRefs)
        .on(kSurfaces012),
    Row("items.list", "stockItems", "List items", List, Look)
        .args(kItemsListArgs)
        .fields(kItemSurfaceFields)
        .keys(kUpdatedIdKeys, "updatedAt"),
    Row("items.get", "stockItems", "Read an item", Pick, Look)
        .args(kItemsGetArgs)
        .fields(kItemSurfaceFields)
        .on(kSurfaces02),
    Row("items.create", "saveStockItem", "Add an item", Call, Setup)
        .args(kItemsCreateArgs)
        .fields(kItemSurfaceFields)
        .replays()
        .refs(kItemRefs),
    Row("items.update", "saveStockItem", "Change an item", Call, Setup)
        .args(kItemsUpdateArgs)
        .fields(kItemSurfaceFields)
        .refs(kItemRefs),
    Row("accounts.list", "listAccounts", "List accounts", List, Look)
        .fields(kAccountFields)
        .keys(kCodeIdKeys),
    Row("dimensions.list", "listDimensions", "List branches, departments and projects", List, Look)
        .args(kDimensionsListArgs)
        .fields(kDimensionFields)
        .keys(kIdKey),
    Row("invoices.list", "listInvoices", "List invoices", List, Look)
        .args(kFromToArgs)
        .fields(kInvoiceSurfaceFields)
        .keys(kDateNumberKeys)
        .span_limit(kYearSpanDays),
    Row("invoices.get", "getInvoice", "Read an invoice", Call, Look)
        .args(kInvoicesGetArgs)
        .fields(kInvoiceSurfaceFields)
        .on(kSurfaces02),
    Row("invoices.create", "createInvoice", "Draft an invoice", Call, Draft)
        .args(kInvoicesCreateArgs)
        .fixed(kDraftFixed)
        .fields(kInvoiceSurfaceFields)
        .replays()
        .creates("sales.invoice")
        .undone_by("invoices.void@1")
        .emits(kInvoiceCreatedEvents)
        .refs(kInvoiceRefs)
        .on(kSurfaces012),
    Row("invoices.issue", "issueInvoice", "Issue an invoice", Call, Post)
        .args(kInvoicesIssueArgs)
        .fields(kInvoiceSurfaceFields)
        .undone_by("invoices.void@1")
        .emits(kInvoiceIssuedEvents)
        .refs(kInvoiceRefs),
    Row("invoices.void", "voidInvoice", "Void an invoice", Call, Critical)
        .args(kInvoicesVoidArgs)
        .fields(kInvoiceSurfaceFields)
        .emits(kInvoiceVoidedEvents)
        .refs(kInvoiceRefs),
    Row("invoices.fiscal", "invoiceFiscal", "Read an invoice's eTIMS state", Call, Look)
        .args(kInvoiceIdArgs)
        .fields(kFiscalFields),
    Row("sales.checkout", "salesCheckout", "Record a till sale", Call, Post)
        .args(kCheckoutArgs)
        .fields(kCheckoutFields)
        .replays()
        .creates("sales.invoice")
        .emits(kCheckoutEvents)
        .refs(kCheckoutRefs),
    Row("creditNotes.create", "createCreditNote", "Make a credit note", Call, Critical)
        .args(kCreditNotesCreateArgs)
        .fields(kCreditNoteFields)
        .replays()
        .creates("sales.credit_note")
        .emits(kCreditNoteEvents)
        .refs(kCreditNoteRefs)
        .on(kSurfaces012),
    Row("creditNotes.list", "listCreditNotes", "List credit notes", List, Look)
        .args(kCreditNotesListArgs)
        .fields(kCreditNoteFields)
        .keys(kCreatedIdKeys, "createdAt"),
    Row("payments.record", "recordInvoicePayment", "Record a customer payment", Call, MoneyOut)
        .args(kPaymentsRecordArgs)
        .fields(kInvoiceSurfaceFields)
        .replays()
        .creates("money.payment")
        .undone_by("payments.undo@1")
        .emits(kPaymentEvents)
        .refs(kInvoiceRefs)
        .on(kSurfaces012),
    Row("payments.list", "listInvoicePayments", "List an invoice's payments", List, Look)
        .args(kInvoiceIdArgs)
        .fields(kInvoicePaymentFields)
        .keys(kDateIdKeys),
    Row("payments.undo", "undoInvoicePayment", "Undo a customer payment", Call, Post)
        .args(kPaymentsUndoArgs)
        .fields(kInvoiceSurfaceFields)
        .refs(kInvoiceRefs),
    Row("bills.list", "listBills", "List bills", List, Look)
        .args(kFromToArgs)
        .fields(kBillSurfaceFields)
        .keys(kDateNumberKeys)
        .span_limit(kYearSpanDays),
    Row("bills.get", "getBill", "Read a bill", Call, Look)
        .args(kBillsGetArgs)
        .fields(kBillSurfaceFields)
        .on(kSurfaces02),
    Row("bills.create", "createBill", "Create a bill", Call, Post)
        .args(kBillsCreateArgs)
        .fields(kBillSurfaceFields)
        .replays()
        .creates("purchases.bill")
        .undone_by("bills.void@1")
        .emits(kBillCreatedEvents)
        .refs(kBillRefs)
        .on(kSurfaces012),
    Row("bills.void", "voidBill", "Void a bill", Call, Critical)
        .args(kBillsVoidArgs)
        .fields(kBillSurfaceFields)
        .emits(kBillVoidedEvents)
        .refs(kBillRefs),
    Row("supplierPayments.record", "recordBillPayment", "Pay a supplier", Call, MoneyOut)
        .args(kSupplierPaymentsRecordArgs)
        .fields(kSupplierPaymentFields)
        .creates("money.supplier_payment")
        .undone_by("supplierPayments.undo@1")
        .refs(kPaymentIdRefs),
    Row("supplierPayments.undo", "undoBillPayment", "Undo a supplier payment", Call, Post)
        .args(kSupplierPaymentsUndoArgs)
        .fields(kSupplierPaymentFields)
        .refs(kPaymentIdRefs),
    Row("purchaseOrders.create", "createPurchaseOrder", "Draft a purchase order", Call, Draft)
        .args(kPurchaseOrdersCreateArgs)
        .fields(kPurchaseOrderSurfaceFields)
        .creates("purchases.purchase_order")
        .undone_by("purchaseOrders.close@1")
        .refs(kPurchaseOrderRefs)
        .on(kSurfaces012),
    Row("purchaseOrders.close", "closePurchaseOrder", "Close or cancel a purchase order", Call,
        Post)
        .args(kPurchaseOrdersCloseArgs)
        .fields(kPurchaseOrderSurfaceFields)
        .refs(kPurchaseOrderRefs),
    Row("expenses.record", "recordMoney", "Record an expense", Call, Post)
        .args(kExpensesRecordArgs)
        .fixed(kDirectionOutFixed)
        .fields(kMoneyEntryFields)
        .creates("money.expense")
        .undone_by("money.reverse@1")
        .refs(kEntryRefs)
        .on(kSurfaces012),
    Row("money.transfer", "transferMoney", "Move money between accounts", Call, Post)
        .args(kMoneyTransferArgs)
        .fields(kMoneyEntryFields)
        .creates("money.transfer")
        .undone_by("money.reverse@1")
        .refs(kEntryRefs)
        .on(kSurfaces012),
    Row("money.reverse", "reverseEntry", "Reverse a money entry", Call, Post)
        .args(kMoneyReverseArgs)
        .fields(kMoneyEntryFields)
        .refs(kEntryRefs),
    Row("stock.levels", "stockByLocation", "Stock on hand by location", List, Look)
        .args(kStockLevelsArgs)
        .fields(kStockLevelFields)
        .keys(kItemLocationKeys),
    Row("stock.adjust", "recordStockMove", "Count, return or write off stock", Call, Post)
        .args(kStockAdjustArgs)
        .fields(kStockMoveFields)
        .emits(kStockLowEvents)
        .refs(kStockMoveRefs),
    Row("stock.transfer", "transferStock", "Move stock between locations", Call, Post)
        .args(kStockTransferArgs)
        .fields(kStockTransferFields)
        .creates("stock.transfer")
        .undone_by("stock.reverseTransfer@1")
        .refs(kTransferRefs)
        .on(kSurfaces012),
    Row("stock.reverseTransfer", "reverseStockTransfer", "Reverse a stock transfer", Call, Post)
        .args(kStockReverseTransferArgs)
        .fields(kStockTransferFields)
        .refs(kTransferRefs),
    Row("reports.profitAndLoss", "profitAndLoss", "Profit and loss", Call, Look)
        .args(kProfitAndLossArgs)
        .fields(kProfitAndLossFields)
        .span_limit(kYearSpanDays),
    Row("reports.balanceSheet", "balanceSheet", "Balance sheet", Call, Look)
        .args(kBalanceSheetArgs)
        .fields(kBalanceSheetFields),
    Row("reports.vatSummary", "vatReturnWorksheet", "VAT summary", Call, Look)
        .args(kVatSummaryArgs)
        .fields(kVatSummaryFields)
        .span_limit(kYearSpanDays),
    Row("reports.agedReceivables", "agedReceivables", "Aged receivables", Call, Look)
        .args(kAgedReceivablesArgs)
        .fields(kAgedReceivablesFields),
    Row("approvals.list", "approvalInbox", "Documents waiting for your decision", List, Look)
        .fields(kApprovalFields)
        .keys(kDocKeys),
    Row("budgets.remaining", "budgetRemaining", "Budget left for an account", Call, Look)
        .args(kBudgetsRemainingArgs)
        .fields(kBudgetFields)
        .on(kSurfaces012),
    Row("notify.inApp", "", "Post a notice in the Home feed", None, Draft)
        .args(kNotifyArgs)
        .on(kSurfaces12),
};
// Adding or removing a row without changing kSurfaceOpCount stops the build here. It compares the
// number of rows only; the names used in undone_by(), keys() and refs() are plain strings and have
// to be kept right by hand.
static_assert(std::size(kOps) == kSurfaceOpCount);

}  // namespace

// The table has internal linkage, so this span is how other code reaches it. It points at constant
// data that lasts for the whole program, so callers may keep the span, or views taken from its
// rows, without copying anything.
std::span<const SurfaceOp> surface_ops() {
  return kOps;
}

}  // namespace tavoro::db
