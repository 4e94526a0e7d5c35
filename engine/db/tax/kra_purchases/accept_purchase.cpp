// Every check runs inside the acceptance's write, before anything is written,
// so what it looked at (the invoice undecided, the expense not backing another
// invoice) still holds when the invoice is marked; a failure anywhere undoes
// the whole booking.
#include "db/tax/kra_purchases/accept_purchase.hpp"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/line_amount.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/base/audit.hpp"
#include "db/base/input_records.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/books/money/vat_lines.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/bills/create_bill.hpp"
#include "db/purchases/bills/issue_bill.hpp"
#include "db/purchases/bills/post_bill.hpp"
#include "db/purchases/evidence/purchase_evidence.hpp"
#include "db/purchases/money/money_purchase.hpp"
#include "db/stock/stock.hpp"
#include "db/tax/kra_purchases/kra_purchase_lines.hpp"
#include "db/tax_links/purchase_answer_claim.hpp"

namespace tavoro::db {

namespace {

// Turns a stored supplier invoice and the owner's answers into book entries. accept_etims_purchase
// opens the write and runs accept_in_write, where plan_acceptance settles the lines, VAT, date and
// supplier, and posting_parts then splits the lines into stock and the rest. Control goes one of
// three ways: a correcting entry against a recorded expense, one entry from a money account, or a
// supplier bill. The plan is fixed before any of them runs, and each way hands back the entry it
// posted, if any. Evidence, remembered items, the accepted mark and the audit record follow in
// that order, unless the bill stops short of posting.
const AuditAction kAuditEtimsPurchaseAccept{"etims.purchase_accept", kAuditOpen};

}  // namespace

constexpr auto record_fields(core::RecordTag<EtimsAcceptLine>) {
  using R = EtimsAcceptLine;
  // A negative index fails here, while the record is read, so answers_by_line has only the upper
  // bound left to check.
  return core::fields(core::member<&R::index, core::as_int<std::uint32_t>>("index"),
                      core::member<&R::item_id, core::as_identifier>("itemId"));
}

constexpr auto record_fields(core::RecordTag<EtimsAcceptInput>) {
  using R = EtimsAcceptInput;
  return core::fields(
      core::member<&R::dims, core::as_record<core::Dims>>("dims"),
      core::member<&R::location_id, core::as_identifier>("locationId"),
      core::member<&R::id, core::as_identifier>("id"),
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::paid_from_account_id, core::as_identifier>("paidFromAccountId"),
      core::member<&R::category_account_id, core::as_identifier>("categoryAccountId"),
      core::member<&R::entry_id, core::as_identifier>("entryId"),
      core::member<&R::lines, core::as_list<core::as_record<EtimsAcceptLine>>>("lines"));
}

namespace {

constexpr std::string_view kDefaultSupplierName = "Supplier";
constexpr std::string_view kNotStockDescription = "Not stock";
constexpr std::size_t kMostSupplierNameBytes = 256;
// Sizes the per-class table in vat_rows_of, which is indexed by the tax class cast to a number, so
// the class values and this word list have to stay in step.
constexpr std::size_t kTaxClassCount = core::kTaxClassWords.size();

// Returns an error every time, so wrapping it in TAVORO_TRY leaves the calling function at once.
// Code after such a line can rely on the refused condition being false, as where an optional is
// read right after its check.
core::Status refuse_acceptance(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// One stored line with the owner's answer and the figures worked out for it.
struct AcceptedLine {
  KraPurchaseLine kra;
  KraLineAmounts amounts;
  std::optional<std::string> item_id;   // as chosen
  std::optional<StockItem> stock_item;  // set when the item tracks quantity
};

// What the checks prepare for the write.
struct AcceptPlan {
  EtimsPurchaseRow row;
  std::vector<AcceptedLine> lines;
  std::vector<LineTax> vat_rows;  // one per class present, in class order
  std::string date;
  std::string supplier_name;  // as shown: the name, else the PIN, else "Supplier"
  std::string memo;
  std::string supplier_key;
};

// Turns the answers, which may come in any order, into one entry per stored line. With three
// lines, indexes 2, 0, 1 are accepted, while 0, 2 leaves a gap and 0, 1, 1, 2 answers a line
// twice.
core::Result<std::vector<std::optional<std::string>>> answers_by_line(const EtimsAcceptInput& input,
                                                                      std::size_t line_count) {
  // The outer optional says whether the line was answered, the inner one which item was chosen.
  // "Not stock" is therefore a filled slot holding an empty value, distinct from a line nobody
  // answered.
  std::vector<std::optional<std::optional<std::string>>> slots(line_count);
  for (const EtimsAcceptLine& answer : input.lines) {
    // Has to come before the slot is read, since an index equal to the line count is already past
    // the end of the vector.
    if (answer.index >= line_count) TAVORO_TRY(refuse_acceptance(kChooseEachLine));
    if (slots[answer.index])
      TAVORO_TRY(refuse_acceptance("Choose what each supplier line is, once"));
    slots[answer.index] = answer.item_id;
  }
  std::vector<std::optional<std::string>> answers;
  answers.reserve(line_count);
  for (auto& slot : slots) {
    if (!slot) TAVORO_TRY(refuse_acceptance(kChooseEachLine));
    answers.push_back(*std::move(slot));
  }
  return answers;
}

core::Status check_chosen_item(BooksContext& books, AcceptedLine& line) {
  if (!line.item_id) return {};
  StockItem item = TAVORO_TRY(get_stock_item(books, *line.item_id));
  if (item.archived) {
    TAVORO_TRY(refuse_acceptance(item.name + " is archived. Unarchive it or choose another item"));
  }
  // An item that doesn't track quantity keeps its item_id but gets no stock_item. Its net then
  // counts with the lines that are not stock and needs a category, while the bill line and the
  // remembered answer still name the item.
  if (!item.track_quantity) return {};
  // stock_unit_cost later divides by this quantity, so zero must not get through. Written as a
  // negation, the test would refuse NaN as well.
  if (!(line.kra.quantity > 0))
    TAVORO_TRY(refuse_acceptance("A stock line needs a quantity above zero"));
  line.stock_item = std::move(item);
  return {};
}

// Adds up net and VAT per tax class. A standard line of 11,600 with 1,600 VAT and an exempt line
// of 500 give two rows: 10,000 with 1,600, and 500 with 0. A class whose VAT is zero keeps its
// row, so its net is still recorded.
core::Result<std::vector<LineTax>> vat_rows_of(std::span<const AcceptedLine> lines) {
  std::array<std::optional<LineTax>, kTaxClassCount> by_class;
  for (const AcceptedLine& line : lines) {
    std::optional<LineTax>& row = by_class[static_cast<std::size_t>(line.kra.tax_class)];
    // The rate comes from the first line seen in the class, and the dims stay empty until
    // vat_rows_on fills them in for the posting.
    if (!row) row = LineTax{0, 0, line.amounts.rate_bps, line.kra.tax_class, {}};
    row->net = TAVORO_TRY(core::add_amounts(row->net, line.amounts.net));
    row->vat = TAVORO_TRY(core::add_amounts(row->vat, line.amounts.vat));
  }
  std::vector<LineTax> rows;
  for (const std::optional<LineTax>& row : by_class) {
    if (row) rows.push_back(*row);
  }
  return rows;
}

std::string shown_supplier_name(const EtimsPurchaseRow& row) {
  if (row.supplier_name) return *row.supplier_name;
  if (row.supplier_pin) return *row.supplier_pin;
  return std::string(kDefaultSupplierName);
}

core::Result<AcceptPlan> plan_acceptance(BooksContext& books, const EtimsAcceptInput& input) {
  AcceptPlan plan;
  plan.row = TAVORO_TRY(get_etims_purchase(books, input.id));
  // Refuses early, before any lines are worked out; mark_accepted tests the same condition again
  // in its UPDATE.
  if (plan.row.decision) TAVORO_TRY(refuse_acceptance(kAlreadyAnswered));
  std::vector<KraPurchaseLine> lines = TAVORO_TRY(read_kra_purchase_lines(plan.row));
  // The result runs parallel to the lines, one VAT figure for each index, so the lines must keep
  // their order until purchase_line_amounts has paired the two.
  const std::vector<core::Amount> vat = TAVORO_TRY(apportion_kra_purchase_vat(plan.row.tax, lines));
  std::vector<std::optional<std::string>> answers =
      TAVORO_TRY(answers_by_line(input, lines.size()));
  if (input.date) {
    plan.date = *input.date;
  } else if (plan.row.date) {
    plan.date = *plan.row.date;
  } else {
    plan.date = TAVORO_TRY(books_today(books));
  }
  // Needs the complete lines, so it has to run before the loop below moves them into the plan one
  // at a time.
  const std::vector<KraLineAmounts> amounts = TAVORO_TRY(purchase_line_amounts(lines, vat));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The line goes into the plan first so that check_chosen_item can fill its stock_item in
    // place. The reference from back() is used only for that call, before the next push_back can
    // move the elements.
    plan.lines.push_back(AcceptedLine{std::move(lines[i]), amounts[i], std::move(answers[i]), {}});
    TAVORO_TRY(check_chosen_item(books, plan.lines.back()));
  }
  plan.vat_rows = TAVORO_TRY(vat_rows_of(plan.lines));
  plan.supplier_name = shown_supplier_name(plan.row);
  plan.memo = plan.supplier_name + " invoice " + plan.row.invoice_number.value_or("");
  // Without an invoice number the memo would end in a space after "invoice"; trimming removes it.
  plan.memo = std::string(trim_white_space(plan.memo));
  // Fails when the record names no supplier. Coming last, it lets a wrong answer, an unknown item
  // or an archived one be reported first.
  plan.supplier_key = TAVORO_TRY(kra_supplier_key(plan.row));
  return plan;
}

// Gives a whole-number cost per unit: a net of 1,000 over 3 becomes 333. Since 3 times 333 is only
// 999, posting_parts passes the exact net beside this cost.
core::Result<core::Amount> stock_unit_cost(core::Amount net, double quantity) {
  const double cost = std::round(static_cast<double>(net) / quantity);
  // Must precede the cast, because converting a double outside the integer's range is undefined in
  // C++. A very small quantity can push the quotient past the limit or to infinity.
  if (!std::isfinite(cost) || std::fabs(cost) > static_cast<double>(core::kMaxSafeAmount)) {
    return std::unexpected(core::invalid_amount(core::kUnsafeAmount));
  }
  return static_cast<core::Amount>(cost);
}

// What the write posts: the stock received and the total of the other lines.
struct PostingParts {
  core::Dims dims;
  std::vector<StockLine> stock;
  // Sum of net amounts, without VAT: 10,000 and 500 give 10,500. The VAT travels separately in the
  // plan's vat_rows.
  core::Amount not_stock = 0;
};

core::Result<PostingParts> posting_parts(BooksContext& books, const EtimsAcceptInput& input,
                                         const AcceptPlan& plan) {
  PostingParts parts;
  core::Dims dims = input.dims.value_or(core::Dims{});
  // An explicit location wins over the branch in dims; department and project are kept as given.
  if (input.location_id) dims.branch = input.location_id;
  // May give the book a default location when it has no branch yet, which is a write of its own; a
  // later refusal undoes it with the rest. The resolved dims go on every stock, category and VAT
  // line, even when no line is stock.
  parts.dims = TAVORO_TRY(stock_location_dims(books, std::move(dims)));
  for (const AcceptedLine& line : plan.lines) {
    if (!line.stock_item) {
      parts.not_stock = TAVORO_TRY(core::add_amounts(parts.not_stock, line.amounts.net));
      continue;
    }
    const core::Amount cost = TAVORO_TRY(stock_unit_cost(line.amounts.net, line.kra.quantity));
    parts.stock.push_back(
        StockLine{line.stock_item->id, line.kra.quantity, cost, line.amounts.net, parts.dims});
  }
  return parts;
}

std::vector<LineTax> vat_rows_on(std::span<const LineTax> rows, const core::Dims& dims) {
  std::vector<LineTax> placed(rows.begin(), rows.end());
  for (LineTax& row : placed) row.dims = dims;
  return placed;
}

// Looks at each row instead of the sum, so rows of 100 and -100 would still count as VAT to move.
bool moves_vat(std::span<const LineTax> rows) {
  for (const LineTax& row : rows) {
    if (row.vat != 0) return true;
  }
  return false;
}

// Against an expense: only what the expense holds in its category that is
// stock or input VAT moves out of it. The entry posted, if any.
core::Result<std::optional<std::string>> accept_against_expense(BooksContext& books,
                                                                const AcceptPlan& plan,
                                                                const PostingParts& parts,
                                                                const std::string& entry_id) {
  const JournalEntry entry = TAVORO_TRY(get_entry(books, entry_id));
  const bool reversed = TAVORO_TRY(entry_is_reversed(books, entry_id));
  // Covers both sides of a reversal: the entry that undoes another, and the entry that was undone.
  if (entry.draft.reverses_id || reversed) {
    TAVORO_TRY(refuse_acceptance("That expense was reversed. Record the purchase instead"));
  }
  // Leaving out this invoice's own id lets it be accepted against the expense it is already
  // matched to. Matches of undecided invoices don't block, since only accepted ones are counted.
  const std::optional<RowMap> backing = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT 1 FROM etims_purchases WHERE matched_entry_id=? AND id<>? AND decision='accepted'",
      {entry_id, plan.row.id}));
  if (backing) TAVORO_TRY(refuse_acceptance("That expense already backs another supplier invoice"));
  const std::optional<Account> vat_input =
      TAVORO_TRY(find_account_for_role(books, core::AccountRole::VatInput));
  bool carries_vat = false;
  const core::JournalLine* category_line = nullptr;
  // Runs through all lines without stopping, because an input VAT line may come after the
  // category. The category is the first line with a positive amount that is not on the input VAT
  // account; when the book has no such account, no line counts as VAT.
  for (const core::JournalLine& line : entry.draft.lines) {
    const bool on_vat_input = vat_input && line.account_id == vat_input->id;
    carries_vat = carries_vat || on_vat_input;
    if (!category_line && !on_vat_input && line.amount > 0) category_line = &line;
  }
  std::optional<Account> category;
  if (category_line) category = TAVORO_TRY(find_account(books, category_line->account_id));
  if (!category || category->type != core::AccountType::Expense) {
    TAVORO_TRY(refuse_acceptance("The matched expense has no category to move the stock out of"));
  }
  std::vector<LineTax> vat;
  // VAT already standing on the expense is not posted a second time, though stock may still have
  // to move.
  if (!carries_vat) vat = vat_rows_on(plan.vat_rows, parts.dims);
  // No stock and no VAT to move means no entry. The caller still marks the invoice accepted,
  // pointing at the expense.
  if (parts.stock.empty() && !moves_vat(vat)) return std::nullopt;
  PurchasePosting posting;
  posting.date = plan.date;
  posting.memo = plan.memo + ": stock and VAT";
  // The category takes the place payables would have, so the balancing credit lands on it. With
  // 1,600 of VAT, input VAT rises by 1,600 and the category falls by 1,600. The empty list in the
  // call below leaves what is not stock where the expense put it.
  posting.payables_account_id = category->id;
  std::string posted = TAVORO_TRY(post_bill_lines(books, posting, parts.stock, {}, vat));
  return posted;
}

// The account the money came from, and the line of what is not stock.
core::Result<std::vector<JournalLineDraft>> not_stock_line(BooksContext& books,
                                                           const EtimsAcceptInput& input,
                                                           const PostingParts& parts) {
  // When everything is stock, or the rest adds up to zero, no category is asked for and no line is
  // made.
  if (parts.not_stock == 0) return std::vector<JournalLineDraft>{};
  if (!input.category_account_id) {
    TAVORO_TRY(refuse_acceptance("Choose a category for the lines that are not stock"));
  }
  const Account category = TAVORO_TRY(get_active_account(books, *input.category_account_id));
  TAVORO_TRY(refuse_receivables_account(category.role));
  return std::vector<JournalLineDraft>{
      {category.id, std::string(kNotStockDescription), parts.not_stock, parts.dims}};
}

core::Result<Account> paid_from_account(BooksContext& books, const EtimsAcceptInput& input) {
  if (!input.paid_from_account_id)
    TAVORO_TRY(refuse_acceptance("Choose where the money came from"));
  const Account account = TAVORO_TRY(get_active_account(books, *input.paid_from_account_id));
  TAVORO_TRY(refuse_receivables_account(account.role));
  // Payables passes this test on purpose: accept_in_write reads its role as the choice to book a
  // bill.
  if (account.type == core::AccountType::Income || account.type == core::AccountType::Expense) {
    TAVORO_TRY(refuse_acceptance("Choose a money account, or Payables when you owe it"));
  }
  return account;
}

// The supplier of the bill: by PIN among suppliers, else by name, else made
// with an id every device derives alike from the PIN or the name.
core::Result<Contact> bill_supplier(BooksContext& books, const AcceptPlan& plan) {
  std::optional<std::string> pin;
  if (plan.row.supplier_pin) pin = normalized_supplier_tax_id(*plan.row.supplier_pin);
  std::optional<std::string> found;
  if (pin) {
    // Stored tax ids are compared in upper case without spaces, the form pin must be in too.
    // Contacts that are only customers are skipped here, and among several matches the lowest
    // rowid wins.
    found = TAVORO_TRY(query_optional_text(books.connection,
                                           "SELECT id FROM contacts WHERE kind<>'customer' AND "
                                           "upper(replace(COALESCE(tax_id,''),' ',''))=? "
                                           "ORDER BY rowid LIMIT 1",
                                           {*pin}));
  }
  bool by_name = false;
  if (!found) {
    // Unlike the PIN lookup, this one takes contacts of every kind. NOCASE folds only ASCII
    // letters.
    found = TAVORO_TRY(query_optional_text(
        books.connection,
        "SELECT id FROM contacts WHERE name=? COLLATE NOCASE ORDER BY rowid LIMIT 1",
        {plan.supplier_name}));
    by_name = found.has_value();
  }
  if (!found) {
    TAVORO_TRY(check_required_text(plan.supplier_name, kMostSupplierNameBytes,
                                   "Enter the supplier's name"));
    const std::string name(trim_white_space(plan.supplier_name));
    // The prefixes keep a PIN and a name with the same text from giving one id. Lower-casing the
    // name makes spellings that differ only in ASCII case share an id.
    const std::string key = pin ? "supplier|pin|" + *pin : "supplier|name|" + ascii_lower(name);
    const std::string id = core::stable_id(key);
    TAVORO_TRY(sql_execute(books.connection,
                           "INSERT INTO contacts(id,kind,name,tax_id) VALUES(?,'supplier',?,?) "
                           "ON CONFLICT(id) DO NOTHING",
                           {id, name, sql_optional_text(pin)}));
    found = id;
  }
  const std::optional<Contact> supplier =
      TAVORO_TRY(find_or_create_supplier(books, std::string_view(*found), std::nullopt));
  if (!supplier) return std::unexpected(core::storage_error());
  // The PIN is filled in only for a contact found by name that has no tax id; one already there is
  // kept. The returned contact was read before this update, and accept_as_bill takes only its id.
  if (by_name && pin && !supplier->tax_id) {
    TAVORO_TRY(sql_execute(books.connection, "UPDATE contacts SET tax_id=? WHERE id=?",
                           {*pin, supplier->id}));
  }
  return *supplier;
}

// A bill line that comes to the stored line's total with its VAT inside: the
// unit price rounded up, the excess taken off as a discount.
core::Result<PurchaseLineInput> bill_line(const EtimsAcceptInput& input, const AcceptedLine& line) {
  PurchaseLineInput bill;
  bill.account_id = input.category_account_id;
  bill.item_id = line.item_id;
  bill.description = line.kra.name;
  double quantity = 1;
  // A quantity that is missing, or that comes to zero once parsed, is billed as 1, which also
  // keeps the division below from dividing by zero.
  if (line.kra.quantity > 0) {
    const double kept = TAVORO_TRY(core::parse_quantity(line.kra.quantity));
    if (kept > 0) quantity = kept;
  }
  bill.quantity = quantity;
  const auto thousandths = static_cast<core::Wide>(std::llround(quantity * 1'000));
  const core::Wide scaled = core::Wide{line.kra.total} * 1'000;
  // Works in thousandths of a unit to stay in whole numbers. For a total of 1,000 and quantity 3
  // it is (1,000,000 + 2,999) / 3,000 = 334. The gross is then 1,002 and the discount 2; rounding
  // down to 333 would give 999, which no discount could bring up to the total.
  bill.unit_price = TAVORO_TRY(core::safe_amount((scaled + thousandths - 1) / thousandths));
  const core::Amount gross = TAVORO_TRY(core::line_amount(quantity, bill.unit_price));
  bill.discount = TAVORO_TRY(core::safe_amount(core::Wide{gross} - line.kra.total));
  bill.price_includes_vat = true;
  bill.tax_class = line.kra.tax_class;
  bill.tax_rate_bps = static_cast<std::int32_t>(line.amounts.rate_bps);
  // The VAT apportioned from KRA's figure is set outright, so the bill carries that amount and not
  // one worked out again from the rate.
  bill.vat_override = line.amounts.vat;
  bill.override_note = std::string(kAcceptedVatNote);
  return bill;
}

PurchaseDims purchase_dims_of(const core::Dims& dims) {
  return PurchaseDims{dims.branch, dims.department, dims.project};
}

// The bill of the invoice, made the first time and issued. None while it
// waits for approval or posted nothing: the invoice then stays undecided.
core::Result<std::optional<std::string>> accept_as_bill(BooksContext& books,
                                                        const EtimsAcceptInput& input,
                                                        const AcceptPlan& plan,
                                                        const PostingParts& parts) {
  const Contact supplier = TAVORO_TRY(bill_supplier(books, plan));
  // A bill left by an earlier acceptance is taken up as it stands: new answers, date or category
  // don't change its lines.
  const std::optional<std::string> existing = TAVORO_TRY(query_optional_text(
      books.connection, "SELECT id FROM bills WHERE etims_purchase_id=?", {plan.row.id}));
  Bill bill;
  if (existing) {
    bill = TAVORO_TRY(get_bill(books, *existing));
  } else {
    BillInput made;
    made.contact_id = supplier.id;
    made.supplier_number = plan.row.invoice_number;
    made.issue_date = plan.date;
    made.notes = plan.memo;
    made.dims = purchase_dims_of(parts.dims);
    for (const AcceptedLine& line : plan.lines) {
      PurchaseLineInput made_line = TAVORO_TRY(bill_line(input, line));
      made.lines.push_back(std::move(made_line));
    }
    bill = TAVORO_TRY(create_bill(books, made));
    // This link is what the lookup above finds next time. Without it, accepting again after
    // approval would create a second bill.
    TAVORO_TRY(sql_execute(books.connection, "UPDATE bills SET etims_purchase_id=? WHERE id=?",
                           {plan.row.id, bill.id}));
  }
  if (bill.status == BillStatus::PendingApproval) return std::nullopt;
  const Bill issued = TAVORO_TRY(issue_bill_command(books, bill.id, IssueBillOptions{}));
  return issued.entry_id;
}

// Goes on the entry this acceptance posted. Against an expense that is the correcting entry, not
// the expense itself, and when nothing was posted it is not called.
core::Status set_evidence(BooksContext& books, const AcceptPlan& plan,
                          const std::string& entry_id) {
  core::Json patch = core::Json::object();
  patch["supplierName"] = core::optional_json(plan.row.supplier_name);
  patch["supplierTaxId"] = core::optional_json(plan.row.supplier_pin);
  patch["invoiceRef"] = core::optional_json(plan.row.invoice_number);
  patch["invoiceDate"] = plan.date;
  TAVORO_TRY(patch_purchase_evidence(books, entry_id, patch));
  return {};
}

core::Status remember_supplier_items(BooksContext& books, const AcceptPlan& plan,
                                     const std::string& now) {
  for (const AcceptedLine& line : plan.lines) {
    // A line that is not stock is stored with a null item, so that answer is remembered too. An
    // earlier answer for the same supplier and code is replaced, and if two lines share a code the
    // later one stays.
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO supplier_items(supplier,code,item_id,updated_at) "
        "VALUES(?,?,?,?) ON CONFLICT(supplier,code) DO UPDATE SET "
        "item_id=excluded.item_id,updated_at=excluded.updated_at",
        {plan.supplier_key, kra_line_code(line.kra), sql_optional_text(line.item_id), now}));
  }
  return {};
}

core::Status mark_accepted(BooksContext& books, const AcceptPlan& plan,
                           const std::optional<std::string>& entry_id, const std::string& now) {
  const SqlValue entry = sql_optional_text(entry_id);
  // The entry is bound twice, once for the column and once for the CASE, which turns an automatic
  // match into one by the user whenever an entry is given.
  const std::int64_t changed = TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE etims_purchases SET decision='accepted',decided_at=?,kra_state='pending',"
      "matched_entry_id=?,matched_by=CASE WHEN ? IS NULL THEN matched_by ELSE 'user' END "
      "WHERE id=? AND decision IS NULL",
      {now, entry, entry, plan.row.id}));
  // No row changed means the invoice was no longer undecided; the error takes back the postings
  // made above.
  if (changed != 1) TAVORO_TRY(refuse_acceptance(kAlreadyAnswered));
  return {};
}

core::Status audit_acceptance(BooksContext& books, const AcceptPlan& plan,
                              const PostingParts& parts, const std::optional<std::string>& posted) {
  core::Json detail = core::Json::object();
  detail["purchaseId"] = plan.row.id;
  // The entry posted now, or null when the expense needed no correction. It can differ from the
  // invoice's matched entry, which is then the expense.
  detail["entryId"] = core::optional_json(posted);
  detail["date"] = plan.date;
  detail["stockLines"] = parts.stock.size();
  detail["vat"] = plan.row.tax ? core::Json(*plan.row.tax) : core::Json(nullptr);
  return write_audit_log(books, kAuditEtimsPurchaseAccept, detail);
}

// The body of the write; false when the bill stopped it short of a decision.
core::Result<bool> accept_in_write(BooksContext& books, const EtimsAcceptInput& input) {
  const AcceptPlan plan = TAVORO_TRY(plan_acceptance(books, input));
  // The value returned here is held until state_kra_purchase_answer takes it. Both ways to a
  // normal end, undecided and accepted, make that call.
  core::Json before =
      TAVORO_TRY(claim_kra_purchase_answer(books, plan.row.id, kKraPurchaseAcceptAction));
  const PostingParts parts = TAVORO_TRY(posting_parts(books, input, plan));
  std::optional<std::string> expense = input.entry_id;
  // An expense named in the input wins over the stored match. With either one present, the money
  // account and category are not looked at.
  if (!expense) expense = plan.row.matched_entry_id;
  std::optional<std::string> posted;
  if (expense) {
    posted = TAVORO_TRY(accept_against_expense(books, plan, parts, *expense));
  } else {
    const Account paid_from = TAVORO_TRY(paid_from_account(books, input));
    // Also runs when a bill follows: the bill makes its own lines, but this call has by then
    // insisted on a usable category.
    const std::vector<JournalLineDraft> other = TAVORO_TRY(not_stock_line(books, input, parts));
    if (paid_from.role != core::AccountRole::Payables) {
      PurchasePosting posting;
      posting.date = plan.date;
      posting.memo = plan.memo;
      posting.payables_account_id = paid_from.id;
      const std::vector<LineTax> vat = vat_rows_on(plan.vat_rows, parts.dims);
      posted = TAVORO_TRY(post_bill_lines(books, posting, parts.stock, other, vat));
    } else {
      posted = TAVORO_TRY(accept_as_bill(books, input, plan, parts));
      if (!posted) {
        TAVORO_TRY(state_kra_purchase_answer(books, plan.row.id, kKraPurchaseAcceptAction,
                                             std::move(before)));
        // Returning false is not an error, so the write still commits and keeps the supplier and
        // the bill for the next attempt.
        return false;
      }
    }
  }
  if (posted) TAVORO_TRY(set_evidence(books, plan, *posted));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(remember_supplier_items(books, plan, now));
  // The expense goes before the entry just posted, so the invoice points at the expense and
  // accept_against_expense can refuse it to another invoice.
  TAVORO_TRY(mark_accepted(books, plan, expense ? expense : posted, now));
  TAVORO_TRY(audit_acceptance(books, plan, parts, posted));
  TAVORO_TRY(
      state_kra_purchase_answer(books, plan.row.id, kKraPurchaseAcceptAction, std::move(before)));
  return true;
}

core::Result<core::Json> accept_purchase_command(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const EtimsAcceptInput input =
      TAVORO_TRY(core::read_checked_record<EtimsAcceptInput>(argument_at(args, 0)));
  const EtimsPurchaseRow row = TAVORO_TRY(accept_etims_purchase(books, input));
  return etims_purchase_reply(books, row);
}

}  // namespace

core::Result<EtimsPurchaseRow> accept_etims_purchase(BooksContext& books,
                                                     const EtimsAcceptInput& input) {
  EtimsPurchaseRow row;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // The true or false result is dropped on purpose: the row read back next shows whether the
    // invoice was decided.
    TAVORO_TRY(accept_in_write(inner, input));
    row = TAVORO_TRY(get_etims_purchase(inner, input.id));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return row;
}

BindingTable kra_purchase_accept_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"etimsAcceptPurchase", accept_purchase_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
