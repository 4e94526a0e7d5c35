// The values a validated package's steps give the operations they call reach
// them as validation typed them: a count as a number, a money or quantity as
// its text, and the members of each line worked out one by one. The package
// is signed, installed, bound and switched on through the engine's own
// methods, and each run starts from its trigger.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/books/money/testing/journal_rows.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/ext/ext.hpp"
#include "db/ext/testing/signed_packages.hpp"
#include "db/workflows/workflows.hpp"

namespace tavoro::db {
namespace {

// Ten workflows share one manifest, so one signing and one install serve the whole case table.
// Step arguments come from literals such as the dates, from $slot for what SetUp binds, from
// $param for the defaults declared here, and from $record or $steps for the visit and an earlier
// step's answer. The scopes name exactly the operations the steps call, and limits.steps equals
// the number of steps: one, except for left with its three. A new workflow needs its operation
// among the scopes, a row in the case table and, for a new slot, a binding in SetUp.
constexpr std::string_view kDeskManifest = R"({
  "manifest": 1, "id": "x.desk", "version": "1.0.0", "catalogue": 44, "name": "Front desk",
  "summary": "Terms, drafts and expenses for the front desk.", "place": "Sales",
  "scopes": ["contacts.update@1", "invoices.create@1", "expenses.record@1",
             "purchaseOrders.create@1", "money.transfer@1", "creditNotes.create@1",
             "payments.record@1", "bills.create@1", "stock.transfer@1", "budgets.remaining@1",
             "notify.inApp@1"],
  "permissions": [{"id": "x.desk.edit", "label": "Use the desk"}],
  "roleDefaults": {"Owner": ["*"]},
  "records": [{"type": "x.desk.visit", "label": {"one": "Visit", "many": "Visits"},
    "permissions": {"view": "x.desk.edit", "edit": "x.desk.edit"},
    "fields": [{"key": "note", "type": "text", "max": 100, "class": "general", "label": "Note",
                "material": true},
               {"key": "invoice", "type": "link", "to": "sales.invoice", "class": "general",
                "label": "Invoice", "material": true}],
    "dims": {"branch": "header", "department": "none", "project": "none"},
    "retention": "P2Y", "display": "note"}],
  "slots": [{"id": "branch", "kind": "ref<dimension.branch>", "label": "Branch",
             "required": true},
            {"id": "shop", "kind": "ref<location>", "label": "From", "required": true},
            {"id": "store", "kind": "ref<location>", "label": "To", "required": true},
            {"id": "salt", "kind": "ref<stock.item>", "label": "Item", "required": true},
            {"id": "customer", "kind": "ref<contacts.customer>", "label": "Customer",
             "required": true},
            {"id": "bank", "kind": "ref<money.account>", "label": "Paid from", "required": true},
            {"id": "rent", "kind": "ref<money.account>", "label": "Spent on", "required": true},
            {"id": "till", "kind": "ref<money.account>", "label": "Moved to", "required": true},
            {"id": "supplier", "kind": "ref<contacts.supplier>", "label": "Supplier",
             "required": true}],
  "params": [{"id": "days", "type": "count", "label": "Days to pay", "default": 30},
             {"id": "qty", "type": "quantity", "label": "Quantity", "default": "2.5"},
             {"id": "price", "type": "money", "label": "Price", "default": "150.00"},
             {"id": "vat", "type": "taxClass", "label": "Tax class", "default": "non_vat"},
             {"id": "basis", "type": "priceBasis", "label": "Prices", "default": "exclusive"},
             {"id": "fee", "type": "money", "label": "Fee", "default": "12.50"},
             {"id": "restock", "type": "boolean", "label": "Put back in stock", "default": true},
             {"id": "line", "type": "count", "label": "Invoice line", "default": 0},
             {"id": "back", "type": "quantity", "label": "Returned", "default": "1"}],
  "workflows": [
    {"id": "terms", "order": 1, "label": "Give the customer terms", "trigger": {"manual": {"record": "x.desk.visit"}},
     "steps": [{"id": "update", "call": "contacts.update@1", "onError": "stop",
                "args": {"id": "$slot.customer", "paymentTermsDays": "$param.days"}}],
     "limits": {"steps": 1, "postings": 0, "value": "0"}},
    {"id": "draft", "order": 2, "label": "Draft the customer's invoice", "trigger": {"manual": {"record": "x.desk.visit"}},
     "steps": [{"id": "invoice", "call": "invoices.create@1", "onError": "stop",
                "args": {"customerId": "$slot.customer", "date": "2024-03-01",
                         "lines": [{"description": "Service", "quantity": "$param.qty",
                                    "unitPrice": "$param.price", "taxClass": "$param.vat",
                                    "priceBasis": "$param.basis"}]}}],
     "limits": {"steps": 1, "postings": 0, "value": "0"}},
    {"id": "fee", "order": 3, "label": "Pay the fee", "trigger": {"manual": {"record": "x.desk.visit"}},
     "steps": [{"id": "expense", "call": "expenses.record@1", "onError": "stop",
                "args": {"accountId": "$slot.rent", "paidFrom": "$slot.bank",
                         "date": "2024-03-01", "amount": "$param.fee",
                         "description": "Desk fee"}}],
     "limits": {"steps": 1, "postings": 1, "value": "100.00"}},
    {"id": "order", "order": 4, "label": "Order from the supplier",
     "trigger": {"manual": {"record": "x.desk.visit"}},
     "steps": [{"id": "po", "call": "purchaseOrders.create@1", "onError": "stop",
                "args": {"supplierId": "$slot.supplier", "date": "2024-03-01",
                         "lines": [{"accountId": "$slot.rent", "description": "Paper",
                                    "quantity": "$param.qty", "amount": "$param.price",
                                    "taxClass": "$param.vat", "priceBasis": "$param.basis"}]}}],
     "limits": {"steps": 1, "postings": 0, "value": "0"}},
    {"id": "float", "order": 5, "label": "Move the till float",
     "trigger": {"manual": {"record": "x.desk.visit"}},
     "steps": [{"id": "move", "call": "money.transfer@1", "onError": "stop",
                "args": {"fromAccountId": "$slot.bank", "toAccountId": "$slot.till",
                         "amount": "$param.fee", "date": "2024-03-01", "memo": "Float"}}],
     "limits": {"steps": 1, "postings": 1, "value": "100.00"}},
    {"id": "credit", "order": 6, "label": "Credit the invoice",
     "trigger": {"manual": {"record": "x.desk.visit"}},
     "steps": [{"id": "note", "call": "creditNotes.create@1", "onError": "stop",
                "args": {"invoiceId": "$record.invoice", "date": "2024-03-02",
                         "reason": "Returned", "dims": "$record.dims",
                         "lines": [{"invoiceLine": "$param.line", "itemId": "$slot.salt",
                                    "description": "Salt", "quantity": "$param.back",
                                    "unitPrice": "$param.price", "taxClass": "$param.vat",
                                    "restock": "$param.restock",
                                    "dims": "$record.dims"}]}}],
     "limits": {"steps": 1, "postings": 1, "value": "1000.00"}},
    {"id": "pay", "order": 7, "label": "Take the customer's payment",
     "trigger": {"manual": {"record": "x.desk.visit"}},
     "steps": [{"id": "payment", "call": "payments.record@1", "onError": "stop",
                "args": {"invoiceId": "$record.invoice", "date": "2024-03-02",
                         "moneyAccountId": "$slot.till", "amount": "$param.fee",
                         "reference": "Till"}}],
     "limits": {"steps": 1, "postings": 1, "value": "100.00"}},
    {"id": "bill", "order": 8, "label": "Enter the supplier's bill",
     "trigger": {"manual": {"record": "x.desk.visit"}},
     "steps": [{"id": "bill", "call": "bills.create@1", "onError": "stop",
                "args": {"supplierId": "$slot.supplier", "date": "2024-03-01",
                         "reference": "INV-7", "dims": "$record.dims",
                         "lines": [{"accountId": "$slot.rent", "description": "Paper",
                                    "quantity": "$param.qty", "amount": "$param.price",
                                    "taxClass": "$param.vat", "priceBasis": "$param.basis",
                                    "dims": "$record.dims"}]}}],
     "limits": {"steps": 1, "postings": 1, "value": "1000.00"}},
    {"id": "move", "order": 9, "label": "Move stock to the store",
     "trigger": {"manual": {"record": "x.desk.visit"}},
     "steps": [{"id": "transfer", "call": "stock.transfer@1", "onError": "stop",
                "args": {"fromLocationId": "$slot.shop", "toLocationId": "$slot.store",
                         "date": "2024-03-05", "note": "Restock",
                         "lines": [{"itemId": "$slot.salt", "quantity": "$param.qty"}]}}],
     "limits": {"steps": 1, "postings": 1, "value": "0"}},
    {"id": "left", "order": 10, "label": "Note the rent budget left",
     "trigger": {"manual": {"record": "x.desk.visit"}},
     "steps": [{"id": "budget", "call": "budgets.remaining@1", "onError": "stop",
                "args": {"accountId": "$slot.rent", "date": "2024-03-01",
                         "branchId": "$slot.branch"}},
               {"id": "keep", "onError": "stop", "set": {"record": "$record",
                "fields": {"note": {"concat": ["Left: ", "$steps.budget.remaining"]}}}},
               {"id": "notice", "call": "notify.inApp@1", "onError": "stop",
                "args": {"text": {"concat": ["Budget left: ", "$steps.budget.remaining"]}}}],
     "limits": {"steps": 3, "postings": 0, "value": "0"}}]
})";

// The accounts the documents post to beside the money chart's.
constexpr std::string_view kCompany = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "1300", "name": "Inventory", "type": "asset", "role": "inventory"},
    {"code": "1400", "name": "VAT input", "type": "asset", "role": "vatInput"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "3900", "name": "Opening balances", "type": "equity", "role": "openingBalances"},
    {"code": "5000", "name": "Cost of sales", "type": "expense", "role": "costOfSales"},
    {"code": "5100", "name": "Stock adjustments", "type": "expense", "role": "stockAdjustments"}
  ],
  "rules": []
}])";

// Prepares a book in which the ten workflows of kDeskManifest find something to act on: two
// contacts, two branches, an item in stock, an invoice, an approved budget and one visit record.
// SetUp builds all of it and installs the package, start runs one workflow against the visit, and
// the test then reads the tables. The customer's and supplier's ids are read back from the book,
// so they are kept as members and joined into the expected texts.
class WorkflowValuesTest : public test_support::DispatchTest {
 protected:
  // The order follows the ids that later calls refer to. The company and its accounts come before
  // the documents, the contacts and the item before the invoice, and all of them before extBind,
  // which hands their ids to the slots. The visit comes last because its type is declared by the
  // package and its invoice field holds the id of the invoice made here.
  void SetUp() override {
    DispatchTest::SetUp();
    // The key trusted here is the one that signs the package further down. Signing with another
    // key would leave the package with a maker this book has not been told to trust.
    test_support::trust_as_maker(books(), key);
    for (const std::string_view module :
         {"approvals", "extensions", "purchase_orders", "budgets", "locations"})
      set_module(module, true);
    // An assertion rather than an expectation: without a company nothing below could succeed, so
    // SetUp stops here instead of reporting a string of later failures.
    ASSERT_TRUE(call("setupCompany", kCompany));
    // The budget, the bindings and several queries use the account ids acc-rent, acc-bank and
    // acc-cash. The accounts in kCompany carry none of these ids, so the chart has to be in place
    // before saveBudget and extBind.
    test_support::insert_money_chart(db());
    // The two ids serve twice: shop is bound both to the branch slot and to the location slot the
    // stock leaves from, and store is the location it goes to. The item's opening stock and the
    // budget line name shop as well.
    test_support::insert_dimension(db(), "shop", "branch", "SHOP", false, true);
    test_support::insert_dimension(db(), "store", "branch", "STORE");
    ok("upsertContact", {core::Json{{"kind", "customer"}, {"name", "Baraka"}}});
    // No filter is needed here because the customer is the only contact so far. Once the supplier
    // is added the table has two rows, which is why the next lookup selects by kind. Adding a
    // contact above this line would break it.
    customer = rows_text("SELECT id FROM contacts");
    ok("upsertContact", {core::Json{{"kind", "supplier"}, {"name", "Karatasi Ltd"}}});
    supplier = rows_text("SELECT id FROM contacts WHERE kind='supplier'");
    // Five units at the shop are enough for the whole table: the invoice bills 2, which leaves 3,
    // and the move workflow sends 2.5. The credit workflow puts 1 back before that, but the
    // transfer does not depend on it.
    salt = ok("saveStockItem", {{{"name", "Salt"},
                                 {"openingQuantity", 5},
                                 {"cost", 50},
                                 {"locationId", "shop"},
                                 {"date", "2024-01-02"}}})["id"];
    // Amounts in these calls are in minor units, so 15'000 is the same price as the package's
    // 150.00. Two units come to 30000, which leaves room for the credit note of 15000 and then the
    // payment of 1250. The single line is what the line param's default of 0 points at, and it
    // sells the same item the credit note returns.
    const core::Json invoice = ok("createInvoice", {{{"contactId", customer},
                                                     {"issueDate", "2024-02-01"},
                                                     {"dueDate", "2024-03-01"},
                                                     {"lines",
                                                      {{{"description", "Salt"},
                                                        {"itemId", salt},
                                                        {"quantity", 2},
                                                        {"unitPrice", 15'000},
                                                        {"taxRateBps", 0}}}}}});
    // createBudget gives the id, and saveBudget then fills in the line and the approved status.
    // The line's account, month and branch match what the left workflow asks for: acc-rent, a date
    // in 2024-03 and the branch slot, bound to shop. Its 100'000 minor units are the 1000.00 from
    // which the fee is taken.
    const core::Json budget = ok("createBudget", {{{"name", "Plan"}, {"year", 2024}}});
    ok("saveBudget", {{{"id", budget["id"]},
                       {"name", "Plan"},
                       {"status", "approved"},
                       {"lines",
                        {{{"accountId", "acc-rent"},
                          {"month", "2024-03"},
                          {"branch", "shop"},
                          {"amount", 100'000}}}}}});
    // The package is signed once and the same value is dumped for the inspection and the install,
    // so what was inspected is what goes in. It travels as a JSON string holding the package's
    // text, not as a nested object.
    const core::Json package = test_support::signed_package(core::parse_json(kDeskManifest), key);
    const core::Json sheet = ok("extInspect", {core::Json(package.dump())});
    // Findings are compared with an empty array and printed when there are some, so a mistake in
    // the manifest shows up here with its explanation and not only as a failed install.
    EXPECT_EQ(sheet["findings"], core::Json::array()) << sheet["findings"].dump();
    ok("extInstall", {core::Json(package.dump()), nullptr});
    // All nine slots of the manifest are marked required and all nine are bound here, before the
    // extension is switched on. The keys are slot ids, the values ids in this book; a slot and its
    // value may share a name, as shop and store do.
    ok("extBind", {"x.desk",
                   {{"customer", customer},
                    {"bank", "acc-bank"},
                    {"rent", "acc-rent"},
                    {"till", "acc-cash"},
                    {"supplier", supplier},
                    {"branch", "shop"},
                    {"shop", "shop"},
                    {"store", "store"},
                    {"salt", salt}}});
    ok("extSetEnabled", {"x.desk", true, "Checked"});
    // The id is chosen here because start passes v1 for each run and the left case selects that
    // record. The invoice link feeds $record.invoice in the credit and pay workflows, and the
    // branch feeds $record.dims, which is how shop gets onto the credit note and the bill.
    ok("xrCreate", {{{"id", "v1"},
                     {"type", "x.desk.visit"},
                     {"fields", {{"note", "Call"}, {"invoice", invoice["id"]}}},
                     {"dims", {{"branch", "shop"}}}}});
  }

  // A run started by hand; one that waits for a person's OK is given it.
  void start(std::string_view workflow) {
    // The answer carries the run's id and its status, and both are used below: the id to approve a
    // held run, the status to decide whether it finished.
    core::Json run = ok("wfStartRun", {"x.desk", workflow, "v1"});
    // The approval's answer replaces the first one, so the check below sees the status after the
    // approval. For a held run the path is held, then wfApproveRun, then done; a run that is not
    // held goes straight to the check.
    if (run["status"] == "held") run = ok("wfApproveRun", {run["id"]});
    // An expectation, so that one workflow that fails does not stop the remaining cases. The whole
    // answer is printed because the status alone would not tell which step went wrong.
    EXPECT_EQ(run["status"], "done") << workflow << ": " << run.dump();
  }

  // Made anew with each fixture object, so each test has its own key. SetUp uses it twice, to
  // trust the maker and to sign, and both uses must see the same key.
  test_support::PackageKey key = test_support::new_package_key();
  std::string customer;
  std::string supplier;
  std::string salt;
};

// Each case: the workflow run through its trigger, and what the book then
// holds. The catalogue's argument types are all here: references, dates,
// texts, numbers, quantities, money, tax classes, price bases, lines, a
// boolean (`restock`) and dimensions.
TEST_F(WorkflowValuesTest, EachCallGetsItsArgumentsAsValidationTypedThem) {
  // The query must give a single text that can be compared with expected, so cases with several
  // facts join them with ||. In SQL a NULL part makes the whole joined value NULL, so a missing
  // field spoils the comparison instead of slipping by. The last field is printed with a failure
  // and may be empty.
  struct Case {
    std::string_view workflow;
    std::string_view query;
    std::string expected;
    std::string_view why;
  };
  // The cases share one book and their order matters. The float query reads every line on
  // acc-cash, so it must come before pay, which takes a payment into the same account. The fee
  // must be paid before left, whose 987.50 already has the 12.50 taken off. Money is read from the
  // tables in minor units: 12.50 is 1250, and the draft's 2.5 times 15000 is 37500, while the
  // order's 15000 is the line amount itself and is not multiplied by the quantity.
  const Case cases[] = {
      {"terms", "SELECT payment_terms_days FROM contacts WHERE kind='customer'", "30",
       "a count param arrives as a number"},
      {"draft", "SELECT contact_id||' '||status||' '||subtotal FROM invoices WHERE status='draft'",
       customer + " draft 37500",
       "2.5 at 150.00: each line's quantity, price, tax class and basis came from the params"},
      {"fee", "SELECT amount FROM entry_lines WHERE account_id='acc-rent'", "1250",
       "a money param keeps its places"},
      {"order", "SELECT contact_id||' '||total FROM purchase_orders", supplier + " 15000",
       "a purchase line's amount (the line's total), quantity and account came through as well"},
      {"float", "SELECT amount FROM entry_lines WHERE account_id='acc-cash'", "1250", ""},
      {"credit",
       "SELECT reason||' '||total||' '||branch_id||' '||(SELECT group_concat(kind||' '||quantity) "
       "FROM stock_moves WHERE kind='return_in') FROM credit_notes",
       "Returned 15000 shop return_in 1.0",
       "a line's boolean and the note's dimensions reach the credit note"},
      {"pay", "SELECT amount FROM invoice_payments", "1250", ""},
      {"bill",
       "SELECT contact_id||' '||supplier_number||' '||total||' '||branch_id||' '||status FROM "
       "bills",
       supplier + " INV-7 15000 shop draft", "the record's dimensions reach the bill"},
      {"move",
       "SELECT json_extract(data_json,'$.note')||' '||json_extract(data_json,'$.lines[0].quantity')"
       "||' '||(SELECT group_concat(kind||' '||date,', ') FROM stock_transfer_events) FROM "
       "stock_transfers",
       "Restock 2.5 sent 2024-03-05, received 2024-03-05", "from the shop to the store, at once"},
      {"left",
       "SELECT json_extract(input_json,'$.note')||'; '||(SELECT text FROM ext_notices) FROM "
       "xr_records WHERE id='v1'",
       "Left: 987.50; Budget left: 987.50",
       "1000.00 less the 12.50 fee: the budget's figure as the op answered it, kept on the record "
       "and told in a notice"},
  };
  // Each query runs straight after its own workflow, so it sees the effects of the cases up to
  // that one and none of the later ones.
  for (const Case& c : cases) {
    start(c.workflow);
    EXPECT_EQ(rows_text(c.query), c.expected) << c.workflow << ": " << c.why;
  }
}

// A workflow that runs only in a book that keeps a contact: its condition
// reads the first contact's name through a lookup.
constexpr std::string_view kGateManifest = R"({
  "manifest": 1, "id": "x.gate", "version": "1.0.0", "catalogue": 44, "name": "Gate",
  "summary": "Marks a visit when the books know someone.", "place": "Sales",
  "scopes": ["contacts.list@1"],
  "permissions": [{"id": "x.gate.edit", "label": "Use the gate"}],
  "roleDefaults": {"Owner": ["*"]},
  "records": [{"type": "x.gate.visit", "label": {"one": "Visit", "many": "Visits"},
    "permissions": {"view": "x.gate.edit", "edit": "x.gate.edit"},
    "fields": [{"key": "note", "type": "text", "max": 100, "class": "general", "label": "Note"}],
    "dims": {"branch": "none", "department": "none", "project": "none"},
    "retention": "P2Y", "display": "note"}],
  "workflows": [
    {"id": "mark", "order": 1, "label": "Mark the visit",
     "trigger": {"record": "x.gate.visit", "created": true},
     "when": {"exists": {"lookup": {"op": "contacts.list@1", "field": "name"}}},
     "steps": [{"id": "seen", "onError": "stop", "set": {"record": "$record",
                "fields": {"note": {"concat": ["Known: ",
                  {"lookup": {"op": "contacts.list@1", "field": "name"}}]}}}}],
     "limits": {"steps": 1, "postings": 0, "value": "0"}}]
})";

// What the stand-in operation answers, and what it was asked.
struct StandInOp {
  // Holds either a JSON answer or an error, so a case can make the operation refuse as well as
  // reply. The default is an empty object, which has no data member.
  core::Result<core::Json> answer = core::Json::object();
  std::uint8_t class_rank = 0;  // Look
  std::vector<std::string> calls;
};
// Shared by the two free functions below, which have no parameter through which a test could hand
// them its settings. The state outlasts a test, so the code that uses it assigns the whole struct
// first.
StandInOp stand_in;

// Notes the call before answering, so a refused call is counted too. The operation and its body
// become one text, for example contacts.list@1 {} for a call with an empty body, which lets the
// test compare operation, arguments and number of calls in a single step.
core::Result<core::Json> stand_in_call(BooksContext&, std::string_view op, const core::Json& body) {
  stand_in.calls.push_back(std::string(op) + " " + body.dump());
  return stand_in.answer;
}

// Gives the same rank for whatever operation is asked about and leaves the other facts at their
// defaults. It does not add to calls, so that list holds actual calls and not questions about
// them.
core::Result<WorkflowCallFacts> stand_in_facts(std::string_view, const core::Json&) {
  WorkflowCallFacts facts;
  facts.class_rank = stand_in.class_rank;
  return facts;
}

// Installs the gate package, whose one workflow starts when a visit is created and has a lookup as
// its condition. Neither test body starts from a visit: each creates v1 itself, since the creation
// is what sets the trigger off.
class WorkflowLookupTest : public test_support::DispatchTest {
 protected:
  // Shorter than the other fixture because the gate manifest declares no slots, so there is
  // nothing to bind between the install and the switching on. No contact is added either; the test
  // that needs one adds it.
  void SetUp() override {
    DispatchTest::SetUp();
    test_support::trust_as_maker(books(), key);
    set_module("approvals", true);
    set_module("extensions", true);
    const core::Json package = test_support::signed_package(core::parse_json(kGateManifest), key);
    const core::Json sheet = ok("extInspect", {core::Json(package.dump())});
    EXPECT_EQ(sheet["findings"], core::Json::array()) << sheet["findings"].dump();
    ok("extInstall", {core::Json(package.dump()), nullptr});
    ok("extSetEnabled", {"x.gate", true, "Checked"});
  }

  // The run's status and the visit's note, or "no run".
  std::string outcome() {
    // The run states are counted first because without a run there is no status to read. The
    // status query names no run, so it relies on there being at most one, which the table-driven
    // test ensures by clearing the runs before each case. A finished run gives a text such as
    // "done Known: Baraka".
    if (rows_text("SELECT COUNT(*) FROM ext_run_states") == "0") return "no run";
    return rows_text("SELECT status FROM ext_run_states") + " " +
           rows_text("SELECT json_extract(input_json,'$.note') FROM xr_records WHERE id='v1'");
  }

  test_support::PackageKey key = test_support::new_package_key();
};

// Through the engine's own door the extension may not list contacts, although
// the person who made the visit may: the lookup reads as the run would act.
TEST_F(WorkflowLookupTest, ALookupReadsNothingTheExtensionMayNotCall) {
  // With this contact in the book the lookup would have a name to find. Without it the condition
  // would fail for lack of data, and "no run" would say nothing about what the extension may call.
  ok("upsertContact", {core::Json{{"kind", "customer"}, {"name", "Baraka"}}});
  ok("xrCreate", {{{"id", "v1"}, {"type", "x.gate.visit"}, {"fields", {{"note", "Call"}}}}});
  EXPECT_EQ(outcome(), "no run");
}

// The op answers through a stand-in, so that each kind of answer can be
// given; the run is started as its trigger would start it.
TEST_F(WorkflowLookupTest, ALookupReadsTheFieldOfWhatItsOpAnswersOncePerRun) {
  // The default rank of 0 lets the cases about the shape of an answer leave it out; only the last
  // case sets 1.
  struct Case {
    std::string_view name;
    core::Result<core::Json> answer;
    std::string_view outcome;
    std::uint8_t class_rank = 0;
  };
  const core::Json baraka = {{"name", "Baraka"}};
  // The first two cases show that data may be one object or an array, where the first row counts
  // and Zawadi is ignored. In the others the lookup yields no value, so exists is false and no run
  // starts. The last one has the same good answer as the first and differs in its rank alone, so
  // the rank must be what stops it.
  const Case cases[] = {
      {"a record", core::Json{{"data", baraka}}, "done Known: Baraka"},
      {"a list: its first row", core::Json{{"data", {baraka, {{"name", "Zawadi"}}}}},
       "done Known: Baraka"},
      {"an empty list", core::Json{{"data", core::Json::array()}}, "no run"},
      {"a record without the field", core::Json{{"data", {{"kind", "customer"}}}}, "no run"},
      {"a refusal", std::unexpected(core::missing_value("Send id or externalRef.")), "no run"},
      {"an op that is not a read, as a stored manifest may name", core::Json{{"data", baraka}},
       "no run", 1},
  };
  ok("xrCreate", {{{"id", "v1"}, {"type", "x.gate.visit"}, {"fields", {{"note", "Call"}}}}});
  const auto installed = load_ext_install(books(), "x.gate");
  // Two checks, as loading can fail and can also succeed without finding an install. Both must
  // hold before the double dereference below.
  ASSERT_TRUE(installed && *installed);
  // The start holds pointers into installed, which therefore has to live, unchanged, until the
  // last case has run. The trigger key has the created:{type} form used for a new record, and
  // started_by_hand is false, so the run is treated as one set off by its trigger.
  const RunStart start{.installed = &**installed,
                       .workflow = &(*installed)->manifest.workflows.front(),
                       .trigger_key = "created:x.gate.visit",
                       .record_id = "v1",
                       .record = {{"note", "Call"}},
                       .started_by_hand = false};
  for (const Case& c : cases) {
    // Clears what an earlier case, or the creation of v1, may have left. Otherwise outcome could
    // find an old run and report its status where "no run" is expected.
    exec("DELETE FROM ext_run_events");
    exec("DELETE FROM ext_runs");
    // Assigning the whole struct also empties calls, so the comparison at the end of the loop
    // counts this case's calls alone.
    stand_in = StandInOp{.answer = c.answer, .class_rank = c.class_rank, .calls = {}};
    install_workflow_runs(books(), WorkflowServices{.call_operation = stand_in_call,
                                                    .call_facts = stand_in_facts,
                                                    .scope_permissions = nullptr,
                                                    .books_today = nullptr});
    // A condition that does not hold is not an error: the result is a success in all the cases,
    // even where no run starts and where the operation refuses. An error here would mean that a
    // failed lookup had leaked out of the condition.
    const auto run = start_workflow_run(books(), start);
    ASSERT_TRUE(run) << c.name << ": " << run.error().message;
    EXPECT_EQ(outcome(), c.outcome) << c.name;
    // The manifest has the same lookup twice, in the condition and in the step, yet a run that
    // finishes makes one call, so the step reuses the first answer. With rank 1 the list is empty:
    // the operation is turned down by its facts before it is called.
    const std::vector<std::string> calls = c.class_rank == 0
                                               ? std::vector<std::string>{"contacts.list@1 {}"}
                                               : std::vector<std::string>{};
    EXPECT_EQ(stand_in.calls, calls)
        << c.name << ": called with nothing, once for the condition and the step both";
  }
}

}  // namespace
}  // namespace tavoro::db
