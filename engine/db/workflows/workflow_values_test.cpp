// The values a validated package's steps give the operations they call reach
// them as validation typed them: a count as a number, a money or quantity as
// its text, and the members of each line worked out one by one. The package
// is signed, installed, bound and switched on through the engine's own
// methods, and each run starts from its trigger.
#include <gtest/gtest.h>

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

constexpr std::string_view kDeskManifest = R"({
  "manifest": 1, "id": "x.desk", "version": "1.0.0", "catalogue": 44, "name": "Front desk",
  "summary": "Terms, drafts and expenses for the front desk.", "place": "Sales",
  "scopes": ["contacts.update@1", "invoices.create@1", "expenses.record@1",
             "purchaseOrders.create@1", "money.transfer@1"],
  "permissions": [{"id": "x.desk.edit", "label": "Use the desk"}],
  "roleDefaults": {"Owner": ["*"]},
  "records": [{"type": "x.desk.visit", "label": {"one": "Visit", "many": "Visits"},
    "permissions": {"view": "x.desk.edit", "edit": "x.desk.edit"},
    "fields": [{"key": "note", "type": "text", "max": 100, "class": "general", "label": "Note"}],
    "dims": {"branch": "none", "department": "none", "project": "none"},
    "retention": "P2Y", "display": "note"}],
  "slots": [{"id": "customer", "kind": "ref<contacts.customer>", "label": "Customer",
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
             {"id": "fee", "type": "money", "label": "Fee", "default": "12.50"}],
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
     "limits": {"steps": 1, "postings": 1, "value": "100.00"}}]
})";

class WorkflowValuesTest : public test_support::DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    test_support::trust_as_maker(books(), key);
    set_module("approvals", true);
    set_module("extensions", true);
    set_module("purchase_orders", true);
    test_support::insert_money_chart(db());
    ok("upsertContact", {core::Json{{"kind", "customer"}, {"name", "Baraka"}}});
    customer = rows_text("SELECT id FROM contacts");
    ok("upsertContact", {core::Json{{"kind", "supplier"}, {"name", "Karatasi Ltd"}}});
    supplier = rows_text("SELECT id FROM contacts WHERE kind='supplier'");
    const core::Json package = test_support::signed_package(core::parse_json(kDeskManifest), key);
    const core::Json sheet = ok("extInspect", {core::Json(package.dump())});
    EXPECT_EQ(sheet["findings"], core::Json::array()) << sheet["findings"].dump();
    ok("extInstall", {core::Json(package.dump()), nullptr});
    ok("extBind", {"x.desk",
                   {{"customer", customer},
                    {"bank", "acc-bank"},
                    {"rent", "acc-rent"},
                    {"till", "acc-cash"},
                    {"supplier", supplier}}});
    ok("extSetEnabled", {"x.desk", true, "Checked"});
    ok("xrCreate", {{{"id", "v1"}, {"type", "x.desk.visit"}, {"fields", {{"note", "Call"}}}}});
  }

  core::Json start(std::string_view workflow) {
    const core::Json run = ok("wfStartRun", {"x.desk", workflow, "v1"});
    EXPECT_EQ(run["status"], "done") << workflow << ": " << run["error"].dump();
    return run;
  }

  test_support::PackageKey key = test_support::new_package_key();
  std::string customer;
  std::string supplier;
};

TEST_F(WorkflowValuesTest, EachCallGetsItsArgumentsAsValidationTypedThem) {
  start("terms");
  EXPECT_EQ(rows_text("SELECT payment_terms_days FROM contacts WHERE id=?", {customer}), "30")
      << "a count param arrives as a number";

  start("draft");
  EXPECT_EQ(rows_text("SELECT contact_id||' '||status||' '||subtotal FROM invoices"),
            customer + " draft 37500")
      << "2.5 at 150.00: each line's quantity, price, tax class and basis came from the params";

  start("fee");
  EXPECT_EQ(rows_text("SELECT amount FROM entry_lines WHERE account_id='acc-rent'"), "1250")
      << "a money param keeps its places";

  start("order");
  EXPECT_EQ(rows_text("SELECT contact_id||' '||total FROM purchase_orders"), supplier + " 15000")
      << "a purchase line's amount (the line's total), quantity and account came through as well";

  start("float");
  EXPECT_EQ(rows_text("SELECT amount FROM entry_lines WHERE account_id='acc-cash'"), "1250");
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
  core::Result<core::Json> answer = core::Json::object();
  std::vector<std::string> calls;
};
StandInOp stand_in;

core::Result<core::Json> stand_in_call(BooksContext&, std::string_view op, const core::Json& body) {
  stand_in.calls.push_back(std::string(op) + " " + body.dump());
  return stand_in.answer;
}

core::Result<WorkflowCallFacts> stand_in_facts(std::string_view, const core::Json&) {
  return WorkflowCallFacts{};
}

class WorkflowLookupTest : public test_support::DispatchTest {
 protected:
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
    if (rows_text("SELECT COUNT(*) FROM wf_runs") == "0") return "no run";
    return rows_text("SELECT status FROM wf_runs") + " " +
           rows_text("SELECT json_extract(input_json,'$.note') FROM xr_records WHERE id='v1'");
  }

  test_support::PackageKey key = test_support::new_package_key();
};

// Through the engine's own door the extension may not list contacts, although
// the person who made the visit may: the lookup reads as the run would act.
TEST_F(WorkflowLookupTest, ALookupReadsNothingTheExtensionMayNotCall) {
  ok("upsertContact", {core::Json{{"kind", "customer"}, {"name", "Baraka"}}});
  ok("xrCreate", {{{"id", "v1"}, {"type", "x.gate.visit"}, {"fields", {{"note", "Call"}}}}});
  EXPECT_EQ(outcome(), "no run");
}

// The op answers through a stand-in, so that each kind of answer can be
// given; the run is started as its trigger would start it.
TEST_F(WorkflowLookupTest, ALookupReadsTheFieldOfWhatItsOpAnswersOncePerRun) {
  struct Case {
    std::string_view name;
    core::Result<core::Json> answer;
    std::string_view outcome;
  };
  const core::Json baraka = {{"name", "Baraka"}};
  const Case cases[] = {
      {"a record", core::Json{{"data", baraka}}, "done Known: Baraka"},
      {"a list: its first row", core::Json{{"data", {baraka, {{"name", "Zawadi"}}}}},
       "done Known: Baraka"},
      {"an empty list", core::Json{{"data", core::Json::array()}}, "no run"},
      {"a record without the field", core::Json{{"data", {{"kind", "customer"}}}}, "no run"},
      {"a refusal", std::unexpected(core::missing_value("Send id or externalRef.")), "no run"},
  };
  ok("xrCreate", {{{"id", "v1"}, {"type", "x.gate.visit"}, {"fields", {{"note", "Call"}}}}});
  const auto installed = load_ext_install(books(), "x.gate");
  ASSERT_TRUE(installed && *installed);
  const RunStart start{.installed = &**installed,
                       .workflow = &(*installed)->manifest.workflows.front(),
                       .trigger_key = "created:x.gate.visit",
                       .record_id = "v1",
                       .record = {{"note", "Call"}},
                       .started_by_hand = false};
  for (const Case& c : cases) {
    exec("DELETE FROM wf_runs");
    stand_in = StandInOp{.answer = c.answer, .calls = {}};
    install_workflow_runs(books(), WorkflowServices{.call_operation = stand_in_call,
                                                    .call_facts = stand_in_facts,
                                                    .scope_permissions = nullptr,
                                                    .books_today = nullptr});
    const auto run = start_workflow_run(books(), start);
    ASSERT_TRUE(run) << c.name << ": " << run.error().message;
    EXPECT_EQ(outcome(), c.outcome) << c.name;
    EXPECT_EQ(stand_in.calls, std::vector<std::string>{"contacts.list@1 {}"})
        << c.name << ": called with nothing, once for the condition and the step both";
  }
}

}  // namespace
}  // namespace tavoro::db
