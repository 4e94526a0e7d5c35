// All of the assistant's checks over one sound book made through the real
// domains, on which none of them speaks, and over copies of it that each plant
// one fault through the domains' methods, which its own check finds and no
// other check remarks on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "db/ai/checks.hpp"
#include "db/base/book_image.hpp"
#include "db/base/book_open.hpp"
#include "db/entry/assistant_check_bindings.hpp"
#include "db/hr/contracts/testing/contract_fixture.hpp"
#include "db/payroll/payroll.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"
#include "db/purchases/testing/withholding_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The checks run over February 2024 and the book is closed on its last day.
constexpr std::string_view kPeriodStart = "2024-02-01";
constexpr std::string_view kPeriodEnd = "2024-02-29";
constexpr std::int64_t kApprovalFrom = 500'000;  // KES 5,000.00
// Early in the month, so records stamped with the clock fall in the period.
constexpr std::string_view kBuiltAt = "2024-02-12T07:00:00.000Z";

// How the month is closed; a plant may leave a step undone.
struct Closing {
  bool taxes_reviewed = true;
  bool locked = true;
};

// The sound book, made once per test binary and copied into every test.
struct CleanImage {
  std::string bytes;
  int issued_ids = 0;
};

// By the first day of the book's period.
std::map<std::string, CleanImage, std::less<>>& clean_images() {
  static std::map<std::string, CleanImage, std::less<>> images;
  return images;
}

// The month a sound book's checks run over, and when its records were made.
struct BookMonth {
  std::string_view start;
  std::string_view end;
  std::string_view built_at;
};

class CheckedBookTest : public test_support::WithholdingTest {
 public:
  void SetUp() override {
    if (!clean_images().contains(month().start)) {
      WithholdingTest::SetUp();
      host->now = month().built_at;
      build_clean_book();
      if (HasFatalFailure() || HasFailure()) return;
      auto bytes = serialize_main_database(db());
      ASSERT_TRUE(bytes) << bytes.error().message;
      clean_images()[std::string(month().start)] = CleanImage{std::move(*bytes), host->issued_ids};
      return;
    }
    reopen_clean_book();
  }

  // Every check over the period: its name and the ids of its findings, or the
  // refusal's message as its one finding.
  std::map<std::string, std::vector<std::string>> every_check() {
    std::map<std::string, std::vector<std::string>> out;
    for (const AiCheckRow& row : ai_checks()) {
      const auto result = run_ai_check(
          *ctx, assistant_check_services(), row.read.method,
          ReadPeriod{std::nullopt, std::string(month().start), std::string(month().end)});
      std::vector<std::string>& ids = out[std::string(row.read.key)];
      if (!result) {
        ids.push_back("refused: " + result.error().message);
        continue;
      }
      for (const CheckFinding& finding : result->findings) ids.push_back(finding.id);
    }
    return out;
  }

  // The checks that speak, each with its findings.
  std::map<std::string, std::vector<std::string>> speaking() {
    std::map<std::string, std::vector<std::string>> out;
    for (auto& [check, ids] : every_check()) {
      if (!ids.empty()) out[check] = std::move(ids);
    }
    return out;
  }

  // A manual posting of `amount` from the bank to rent on the date, on the
  // shop's branch unless told otherwise.
  std::string spent(std::string_view date, std::int64_t amount, bool on_branch = true) {
    Json lines = Json::array({Json{{"accountId", account("6100")}, {"amount", amount}},
                              Json{{"accountId", account("1020")}, {"amount", -amount}}});
    if (on_branch) {
      for (Json& line : lines) line["dims"] = {{"branch", branch("NBO")}};
    }
    return answered("postEntry", {Json{{"date", date},
                                       {"memo", "Shop costs"},
                                       {"source", "manual"},
                                       {"lines", std::move(lines)}},
                                  Json()})["id"]
        .get<std::string>();
  }

  void clock_at(std::string_view now) { host->now = now; }

  virtual BookMonth month() const { return {kPeriodStart, kPeriodEnd, kBuiltAt}; }

  // Closes the month as a book-keeper would: the bank reconciled to the
  // statement lines matched so far and signed off, the taxes reviewed, and the
  // lock on its last day.
  virtual void close_month(Closing closing = {}) {
    const std::string_view end = month().end;
    const Json saved = answered(
        "saveReconciliation",
        {{{"moneyAccountId", account("1020")},
          {"asAt", end},
          {"statementBalance",
           count("SELECT COALESCE(SUM(amount),0) FROM statement_lines WHERE status<>'new'")}}});
    answered("signReconciliation",
             {{{"reconciliationId", saved["id"]}, {"status", "locked"}, {"name", "Amina"}}});
    if (closing.taxes_reviewed) answered("markTaxesReviewed", {Json(end), Json(true)});
    if (closing.locked) answered("setLockDate", {Json(end)});
  }

  // A bill of one line issued to the supplier on the date, due on `due`; its id.
  std::string billed(std::string_view supplier_name, Json bill_line, std::string_view issued,
                     std::string_view due = "2024-03-15", std::string_view number = {}) {
    Json input =
        PurchaseTest::bill_input(supplier(supplier_name), Json::array({std::move(bill_line)}));
    input["issueDate"] = issued;
    input["dueDate"] = due;
    if (!number.empty()) input["supplierNumber"] = number;
    const std::string id = drafted(input);
    answered("issueBill", {Json(id)});
    return id;
  }

  // An order of `quantity` at the unit price sent to the supplier on the date
  // and received in full on `received`; the order and its receipt.
  std::pair<Json, Json> received_order(std::int64_t unit_price, double quantity,
                                       std::string_view date, std::string_view received) {
    const Json order_line = {{"accountId", account("6200")}, {"description", "Printer paper"},
                             {"quantity", quantity},         {"unitPrice", unit_price},
                             {"taxClass", "standard"},       {"taxRateBps", 1'600}};
    const Json order =
        answered("createPurchaseOrder", {{{"contactId", supplier("Mombasa Stationers")},
                                          {"date", date},
                                          {"lines", Json::array({order_line})}}});
    answered("approvePurchaseOrder", {order["id"]});
    answered("sendPurchaseOrder", {order["id"]});
    const Json receipt = answered(
        "receivePurchaseOrder",
        {{{"poId", order["id"]},
          {"date", received},
          {"lines",
           Json::array({{{"poLineId", order["lines"][0]["id"]}, {"quantity", quantity}}})}}});
    return {order, receipt};
  }

  // The draft bill of the receipt, issued on the date, due on `due`, with
  // its line's unit price changed by `price_change`; the bill's id.
  std::string billed_receipt(const Json& order, const Json& receipt, std::string_view issued,
                             std::int64_t price_change = 0) {
    const Json draft =
        answered("billFromPurchaseOrder",
                 {{{"poId", order["id"]}, {"receiptId", receipt["id"]}, {"issueDate", issued}}});
    Json input = draft["input"];
    input["dueDate"] = "2024-03-15";
    input["lines"][0]["unitPrice"] =
        input["lines"][0]["unitPrice"].get<std::int64_t>() + price_change;
    const std::string id = draft["id"].get<std::string>();
    answered("updateDraftBill", {Json(id), input});
    Json options = Json::object();
    if (price_change != 0) options["overrideNote"] = "The supplier raised the price";
    answered("issueBill", {Json(id), options});
    return id;
  }

  // A payment run from the bank paying each bill `amount` on the date; its id.
  std::string payment_run(const std::vector<std::string>& bill_ids, std::int64_t amount,
                          std::string_view paid_on = "2024-02-15") {
    Json lines = Json::array();
    for (const std::string& id : bill_ids) lines.push_back(allocation(id, amount));
    return answered("createPaymentRun", {{{"moneyAccountId", account("1020")},
                                          {"paymentDate", paid_on},
                                          {"lines", std::move(lines)}}})["id"]
        .get<std::string>();
  }

  // A signed-in member of that role who may raise and decide bills.
  static core::Actor member(std::string id, std::string role) {
    core::Actor actor = test_support::member_actor(
        {"purchases.view", "purchases.edit", "purchases.approve", "approvals.approve"});
    actor.id = id;
    actor.name = id + " name";
    actor.role = std::move(role);
    return actor;
  }
  static core::Actor clerk() { return member("m-clerk", "Clerk"); }
  static core::Actor finance() { return member("m-fin", "Finance"); }

  // The method's answer as the member, the device owner acting again after.
  Json as(const core::Actor& actor, std::string_view name, std::vector<Json> args) {
    ctx->session_actor = actor;
    const Json reply = answered(name, std::move(args));
    ctx->session_actor.reset();
    return reply;
  }

  // A bill of the builder above the approval threshold, drafted and issued
  // by the member on the date; its id.
  std::string issued_as(const core::Actor& actor, std::int64_t net, std::string_view issued) {
    Json input =
        PurchaseTest::bill_input(supplier("Nakuru Builders"), Json::array({shop_line(net, 0)}));
    input["issueDate"] = issued;
    input["dueDate"] = "2024-03-15";
    const std::string id = as(actor, "createBill", {input})["id"].get<std::string>();
    as(actor, "issueBill", {Json(id), Json()});
    return id;
  }

  // A bill the Finance member issued and approved; the approval's id.
  std::string approved_by_its_requester() {
    const std::string bill = issued_as(finance(), 800'000, "2024-02-20");
    as(finance(), "decideApproval", {Json("bill"), Json(bill), Json(true), Json()});
    return rows_text("SELECT id FROM approvals WHERE doc_id=?", {bill});
  }

  // A monthly regular run of the period paid on the date; its id.
  std::string payroll_run(std::string_view period, std::string_view pay_date) {
    return answered("createPayrollRun", {{{"period", period},
                                          {"frequency", "monthly"},
                                          {"payDate", pay_date},
                                          {"kind", "regular"}}})["id"]
        .get<std::string>();
  }

  // The period's recorded runs, by id.
  std::vector<std::string> recorded_runs_of(std::string_view period) {
    std::vector<std::string> ids;
    const auto rows = query_all_rows(
        db(), "SELECT id FROM payroll_runs WHERE period=? AND status='approved' ORDER BY id",
        {std::string(period)});
    EXPECT_TRUE(rows);
    if (rows) {
      for (const RowMap& row : *rows) ids.push_back(std::get<std::string>(row.at("id")));
    }
    return ids;
  }

  // What the recorded run still owes, paid from the bank on the date: net pay
  // to each employee, each deduction to whom it is due.
  void pay_out(const std::string& run, std::string_view date) {
    for (const Json& owed : answered("payrollBalances", {Json(run)})) {
      const std::int64_t outstanding = owed["outstanding"].get<std::int64_t>();
      if (outstanding <= 0) continue;
      if (owed["employeeId"].is_string()) {
        answered("recordPayrollPayment", {{{"runId", run},
                                           {"employeeId", owed["employeeId"]},
                                           {"amount", outstanding},
                                           {"moneyAccountId", account("1020")},
                                           {"date", date}}});
        continue;
      }
      answered("settlePayroll",
               {{{"runId", run},
                 {"period", nullptr},
                 {"payee", {{"kind", "liability"}, {"liability", owed["liability"]}}},
                 {"amount", nullptr},
                 {"moneyAccountId", account("1020")},
                 {"date", date},
                 {"note", nullptr},
                 {"statementLineId", nullptr}}});
    }
  }

  // The invoice's sale queued for KRA to sign; the fiscal document.
  Json queued_for_etims(const Json& invoice) {
    return answered("etimsEnqueue", {{{"kind", "sale"},
                                      {"invoiceId", invoice["id"]},
                                      {"ref", invoice["number"]},
                                      {"payload", Json::object()},
                                      {"subtotal", invoice["subtotal"]},
                                      {"tax", invoice["tax"]}}});
  }

  // A payment on account to the supplier from the bank; its id.
  std::string paid_on_account(std::string_view supplier_name, std::int64_t amount,
                              std::string_view date, std::string_view reference) {
    Json input = payment(amount, Json::array(), supplier_name);
    input["date"] = date;
    input["reference"] = reference;
    return paid(input)["id"].get<std::string>();
  }

  // A professional fee of `taxable` to the consultant with tax withheld, paid
  // from the bank on the date; the bill's id.
  std::string withheld_fee(std::int64_t taxable, std::string_view issued,
                           std::string_view paid_on) {
    const std::string consultant = supplier("Otieno Advisory");
    const std::string fee =
        open_bill(Json::array({shop_line(taxable, 0)}),
                  Json::array({{{"code", "professional_resident"}}}), issued, "Otieno Advisory");
    const Json preview =
        answered("previewBillWithholding", {Json::array({allocation(fee, taxable)})});
    const Json fee_paid =
        answered("recordBillPayment", {{{"contactId", consultant},
                                        {"date", paid_on},
                                        {"moneyAccountId", account("1020")},
                                        {"amount", preview["cash"]},
                                        {"allocations", Json::array({allocation(fee, taxable)})}}});
    banked(fee_paid["entryId"].get<std::string>(), paid_on, -preview["cash"].get<std::int64_t>());
    return fee;
  }

  virtual void build_clean_book() {
    for (std::string_view module :
         {"sales", "purchases", "purchase_orders", "approvals", "dimensions", "assets", "payroll",
          "payment_runs", "etims", "budgets", "locations", "stock"}) {
      set_module(module, true);
    }
    // Two shops; the first is the default branch of what names none.
    branch("NBO");
    branch("MSA");
    banked(spent("2024-02-01", 12'345), "2024-02-01", -12'345);

    // A customer's invoice with its VAT, signed by KRA and paid into the bank
    // within terms.
    const Json invoice = sold("Wanjiru Stores", 3'000, 1'600, "2024-02-01", "2024-03-01");
    const Json fiscal = queued_for_etims(invoice);
    answered("etimsCompleteDoc", {fiscal["id"],
                                  {{"signed",
                                    {{"invoiceNumber", "KRACU-1"},
                                     {"etimsUrl", "https://etims.example/verify/KRACU-1"},
                                     {"receiptNumber", "41"},
                                     {"receiptSignature", "SIG-41"},
                                     {"signedAt", "2024-02-01T10:00:00Z"}}}}});
    answered("recordInvoicePayment",
             {invoice["id"], {{"date", "2024-02-08"}, {"moneyAccountId", account("1020")}}});
    banked(rows_text("SELECT entry_id FROM invoice_payments WHERE invoice_id=?",
                     {invoice["id"].get<std::string>()}),
           "2024-02-08", 3'480);

    // Two standard-rated bills of one supplier, each paid in full.
    for (const auto& [issued, paid_on] :
         {std::pair{"2024-02-01", "2024-02-05"}, std::pair{"2024-02-06", "2024-02-07"}}) {
      const std::string bill_id =
          open_bill(Json::array({shop_line(10'000, 1'600)}), Json::array(), issued);
      pay_bill(bill_id, 11'600, paid_on);
    }

    // An order received in full and billed at its price, the bill paid.
    const auto [order, goods] = received_order(2'000, 5, "2024-02-06", "2024-02-08");
    pay_bill(billed_receipt(order, goods, "2024-02-09"), 11'600, "2024-02-12");

    // Sugar brought in at 100 a packet and sold at 150, counted at the month's end.
    for (const auto& [code, name, role] :
         {std::tuple{"3900", "Opening balances", "openingBalances"},
          std::tuple{"5000", "Cost of sales", "costOfSales"},
          std::tuple{"5100", "Stock adjustments", "stockAdjustments"}}) {
      answered("createAccount",
               {{{"code", code},
                 {"name", name},
                 {"type", role == std::string_view("openingBalances") ? "equity" : "expense"},
                 {"role", role}}});
    }
    const std::string sugar = answered("saveStockItem", {{{"name", "Sugar 1kg"},
                                                          {"cost", 10'000},
                                                          {"price", 15'000},
                                                          {"openingQuantity", 10},
                                                          {"locationId", branch("NBO")},
                                                          {"date", "2024-02-01"}}})["id"];
    answered("recordStockMove", {{{"itemId", sugar},
                                  {"date", "2024-02-27"},
                                  {"kind", "count"},
                                  {"quantity", 10},
                                  {"locationId", branch("NBO")},
                                  {"note", "Month-end count"}}});

    // A till bought on the first, depreciated for February.
    for (const auto& [code, name, type] : {std::tuple{"1510", "Equipment depreciation", "asset"},
                                           std::tuple{"4900", "Disposal results", "income"},
                                           std::tuple{"6500", "Depreciation", "expense"}}) {
      answered("createAccount", {{{"code", code}, {"name", name}, {"type", type}}});
    }
    const Json till_class = answered("saveAssetClass", {{{"name", "Equipment"},
                                                         {"method", "straight_line"},
                                                         {"lifeMonths", 36},
                                                         {"annualRateBps", 0},
                                                         {"residualBps", 0},
                                                         {"costAccount", account("1500")},
                                                         {"accumulatedAccount", account("1510")},
                                                         {"expenseAccount", account("6500")},
                                                         {"gainLossAccount", account("4900")}}});
    answered("createAsset", {{{"name", "Till"},
                              {"classId", till_class["id"]},
                              {"acquisitionDate", "2024-02-01"},
                              {"cost", 72'000},
                              {"fundingAccount", account("1020")}}});
    answered("runDepreciation", {{{"period", "2024-02"}, {"overrides", Json::array()}}});

    // The year's budget, approved, with room in every account February spent on.
    const Json plan = answered("createBudget", {{{"name", "Plan 2024"}, {"year", 2024}}});
    Json budget_lines = Json::array();
    for (const auto& [code, amount] : {std::pair{"5000", 200'000}, std::pair{"6100", 2'000'000},
                                       std::pair{"6200", 20'000}, std::pair{"6500", 5'000}}) {
      budget_lines.push_back({{"accountId", account(code)},
                              {"month", "2024-02"},
                              {"branch", nullptr},
                              {"amount", amount}});
    }
    answered("saveBudget", {{{"id", plan["id"]},
                             {"name", plan["name"]},
                             {"status", "approved"},
                             {"lines", budget_lines}}});

    // A supplier's bank details saved early in the month, and a bill of theirs
    // paid by a payment run a week and a half later.
    clock_at("2024-02-01T07:00:00.000Z");
    answered("saveSupplierPaymentDetails", {{{"contactId", supplier("Kisumu Traders")},
                                             {"method", "bank_transfer"},
                                             {"bank", "KCB"},
                                             {"branch", "Kisumu"},
                                             {"account", "1234567890"},
                                             {"accountName", "Kisumu Traders Ltd"}}});
    clock_at(kBuiltAt);
    const std::string produce =
        billed("Kisumu Traders", shop_line(20'000, 1'600), "2024-02-05", "2024-03-05");
    const std::string run = payment_run({produce}, 23'200);
    answered("submitPaymentRun", {Json(run)});
    answered(
        "confirmPaymentRun",
        {{{"runId", run}, {"failed", Json::array()}, {"confirmationReference", "FT24043ABC"}}});

    // Bills from KES 5,000 wait for Finance; the clerk's one was approved by Finance.
    answered("saveApprovalPolicy",
             {{{"docKind", "bill"},
               {"minAmount", kApprovalFrom},
               {"steps", Json::array({{{"kind", "role"}, {"id", "Finance"}}})},
               {"allowSelf", true}}});
    const std::string works = issued_as(clerk(), 600'000, "2024-02-12");
    as(finance(), "decideApproval", {Json("bill"), Json(works), Json(true), Json()});

    // A withheld professional fee whose certificate is filed.
    contact_with_pin("Otieno Advisory", "P051234567X");
    withheld_fee(50'000, "2024-02-13", "2024-02-14");
    answered("fileWithholdingCertificate",
             {Json(rows_text("SELECT id FROM withholding_certificates")), Json("WHT-2024-02")});
  }

  // A line of the shop's branch on the rent account.
  Json shop_line(std::int64_t unit_price, std::int64_t rate_bps) {
    Json out = line(unit_price, rate_bps);
    out["dims"] = {{"branchId", branch("NBO")}, {"departmentId", nullptr}, {"projectId", nullptr}};
    return out;
  }

  // An invoice of one line issued to the customer; the issued invoice.
  Json sold(std::string_view customer, std::int64_t net, std::int64_t rate_bps,
            std::string_view issued, std::string_view due) {
    const Json line_input = {{"description", "Maize flour"},
                             {"quantity", 1},
                             {"unitPrice", net},
                             {"taxRateBps", rate_bps}};
    return answered("createInvoice", {{{"customerName", customer},
                                       {"issueDate", issued},
                                       {"dueDate", due},
                                       {"dims", {{"branch", branch("NBO")}}},
                                       {"lines", Json::array({line_input})}}});
  }

  // Pays the bill in full from the bank on the date, the line on the statement.
  void pay_bill(std::string_view bill_id, std::int64_t amount, std::string_view date) {
    Json input = payment(amount, Json::array({allocation(bill_id, amount)}));
    input["date"] = date;
    const Json paid_bill = paid(input);
    banked(paid_bill["entryId"].get<std::string>(), date, -amount);
  }

  // The bank's statement line of the entry, linked to it.
  void banked(const std::string& entry_id, std::string_view date, std::int64_t amount) {
    const Json imported =
        answered("importStatement", {{{"moneyAccountId", account("1020")},
                                      {"lines", Json::array({{{"date", date},
                                                              {"description", "KCB " + entry_id},
                                                              {"amount", amount},
                                                              {"source", "kcb.csv"}}})}}});
    const std::string line_id =
        rows_text("SELECT id FROM statement_lines WHERE description=?", {"KCB " + entry_id});
    answered("linkStatementLine", {{{"lineId", line_id}, {"entryId", entry_id}}});
  }

  void reopen_clean_book() {
    const CleanImage& image = clean_images().find(month().start)->second;
    auto source = Connection::open_memory();
    ASSERT_TRUE(source);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.bytes.data());
    ASSERT_TRUE(load_book_image(*source, {bytes, image.bytes.size()}));
    auto connection = Connection::open_memory();
    ASSERT_TRUE(connection);
    ASSERT_TRUE(test_support::copy_main_pages(*connection, *source));
    host->now = month().built_at;
    host->issued_ids = image.issued_ids;
    auto opened = test_support::open_test_books(std::move(*connection), host);
    ASSERT_TRUE(opened) << opened.error().message;
    ctx.emplace(std::move(*opened));
  }
};

using Findings = std::map<std::string, std::vector<std::string>>;

TEST_F(CheckedBookTest, NoCheckSpeaksOnTheSoundBook) {
  close_month();
  EXPECT_EQ(speaking(), Findings{});
}

}  // namespace
}  // namespace tavoro::db

namespace tavoro::db {
namespace {

// One fault planted on the sound book through the domains' methods: the check
// that must find it, the record it must name first (empty for the checks that
// name none), and any other check that rightly speaks of the same fault.
struct Plant {
  std::string_view check;
  std::function<std::string(CheckedBookTest&)> plant;
  Closing closing = {};
  std::vector<std::string_view> also = {};
};

const std::vector<Plant>& plants() {
  static const std::vector<Plant> table{
      {"uncategorised",
       [](CheckedBookTest& t) {
         t.answered("importStatement", {{{"moneyAccountId", t.account("1020")},
                                         {"lines", Json::array({{{"date", "2024-02-20"},
                                                                 {"description", "POS 4471 NAIVAS"},
                                                                 {"amount", -2'500},
                                                                 {"source", "kcb.csv"}}})}}});
         return t.rows_text("SELECT id FROM statement_lines WHERE description='POS 4471 NAIVAS'");
       },
       {},
       // A line nobody has looked at is also the close checklist's inbox step.
       {"close_checklist"}},
      {"duplicate_payment",
       [](CheckedBookTest& t) {
         const std::string first =
             t.paid_on_account("Mombasa Stationers", 5'000, "2024-02-20", "CHQ-101");
         const std::string second =
             t.paid_on_account("Mombasa Stationers", 5'000, "2024-02-20", "CHQ-101");
         return std::min(first, second);
       }},
      {"round_amounts", [](CheckedBookTest& t) { return t.spent("2024-02-20", 100'000); }},
      {"weekend_postings", [](CheckedBookTest& t) { return t.spent("2024-02-17", 1'234); }},
      {"overdue_invoices",
       [](CheckedBookTest& t) {
         return t.sold("Kamau Hardware", 2'000, 1'600, "2024-02-05", "2024-02-19")["id"]
             .get<std::string>();
       }},
      {"sales_without_vat",
       [](CheckedBookTest& t) {
         return t.sold("Kamau Hardware", 2'000, 0, "2024-02-05", "2024-03-05")["id"]
             .get<std::string>();
       }},
      {"duplicate_bill",
       [](CheckedBookTest& t) {
         const std::string first = t.billed("Mombasa Stationers", t.shop_line(4'000, 1'600),
                                            "2024-02-20", "2024-03-15", "INV-7");
         const std::string second = t.billed("Mombasa Stationers", t.shop_line(4'000, 1'600),
                                             "2024-02-21", "2024-03-15", " inv-7 ");
         return std::min(first, second);
       }},
      {"vat_class_unusual",
       [](CheckedBookTest& t) {
         return t.billed("Mombasa Stationers", t.shop_line(4'000, 0), "2024-02-20");
       }},
      {"received_not_billed",
       [](CheckedBookTest& t) {
         return t.received_order(1'500, 4, "2024-02-19", "2024-02-20")
             .second["id"]
             .get<std::string>();
       }},
      {"three_way_mismatch",
       [](CheckedBookTest& t) {
         const auto [order, receipt] = t.received_order(1'500, 4, "2024-02-19", "2024-02-20");
         return t.billed_receipt(order, receipt, "2024-02-21", 250);
       }},
      {"margin_drop",
       [](CheckedBookTest& t) {
         const std::string sugar = t.rows_text("SELECT id FROM stock_items");
         t.answered("saveStockItem", {{{"id", sugar}, {"name", "Sugar 1kg"}, {"price", 9'000}}});
         return sugar;
       }},
      {"negative_at_location",
       [](CheckedBookTest& t) {
         const std::string sugar = t.rows_text("SELECT id FROM stock_items");
         // Twelve sold of the ten on the shelf, the oversell confirmed.
         const Json line = {{"description", "Sugar 1kg"},
                            {"itemId", sugar},
                            {"quantity", 12},
                            {"unitPrice", 15'000},
                            {"taxRateBps", 1'600},
                            {"confirmOversell", true},
                            {"stockOverrideNote", "Market day"}};
         t.answered("createInvoice", {{{"customerName", "Wanjiru Stores"},
                                       {"issueDate", "2024-02-20"},
                                       {"dueDate", "2024-03-20"},
                                       {"dims", {{"branch", t.branch("NBO")}}},
                                       {"lines", Json::array({line})}}});
         return sugar;
       },
       {},
       // Stock below nothing is also the close checklist's oversold stock.
       {"close_checklist"}},
      {"depreciation_not_run",
       [](CheckedBookTest& t) {
         t.answered("undoDepreciation", {Json(t.rows_text("SELECT id FROM asset_runs")),
                                         Json("Run on the wrong class")});
         return t.rows_text("SELECT id FROM assets");
       }},
      {"budget_overrun",
       [](CheckedBookTest& t) {
         t.spent("2024-02-20", 1'323'456);
         return t.rows_text("SELECT id FROM budgets");
       }},
      {"po_over_remaining_budget",
       [](CheckedBookTest& t) {
         const Json order_line = {{"accountId", t.account("6200")},
                                  {"description", "Toner"},
                                  {"quantity", 1},
                                  {"unitPrice", 15'000},
                                  {"taxClass", "standard"},
                                  {"taxRateBps", 1'600}};
         const Json order =
             t.answered("createPurchaseOrder", {{{"contactId", t.supplier("Mombasa Stationers")},
                                                 {"date", "2024-02-20"},
                                                 {"lines", Json::array({order_line})}}});
         t.answered("approvePurchaseOrder", {order["id"]});
         t.answered("sendPurchaseOrder", {order["id"]});
         return order["id"].get<std::string>();
       }},
      {"bill_in_two_runs",
       [](CheckedBookTest& t) {
         const std::string bill =
             t.billed("Kisumu Traders", t.shop_line(5'000, 1'600), "2024-02-19", "2024-03-19");
         const std::string first = t.payment_run({bill}, 5'800, "2024-02-22");
         t.payment_run({bill}, 5'800, "2024-02-22");
         return first;
       }},
      {"bank_detail_changed_before_run",
       [](CheckedBookTest& t) {
         t.clock_at("2024-02-11T07:00:00.000Z");
         t.answered("saveSupplierPaymentDetails", {{{"contactId", t.supplier("Kisumu Traders")},
                                                    {"method", "bank_transfer"},
                                                    {"bank", "Equity"},
                                                    {"branch", "Kisumu"},
                                                    {"account", "0987654321"},
                                                    {"accountName", "Kisumu Traders Ltd"}}});
         t.clock_at(kBuiltAt);
         const std::string bill =
             t.billed("Kisumu Traders", t.shop_line(5'000, 1'600), "2024-02-19", "2024-03-19");
         return t.payment_run({bill}, 5'800, "2024-02-22");
       }},
      {"self_approved",
       [](CheckedBookTest& t) { return t.approved_by_its_requester(); },
       {},
       // One query serves both: the requester is the submission's creator.
       {"created_and_approved_by_same_person"}},
      {"created_and_approved_by_same_person",
       [](CheckedBookTest& t) { return t.approved_by_its_requester(); },
       {},
       {"self_approved"}},
      {"approval_overdue",
       [](CheckedBookTest& t) {
         const std::string bill = t.issued_as(CheckedBookTest::clerk(), 700'000, "2024-02-12");
         return t.rows_text("SELECT id FROM approval_submissions WHERE doc_id=?", {bill});
       }},
      {"etims_unsigned",
       [](CheckedBookTest& t) {
         const Json invoice = t.sold("Kamau Hardware", 2'000, 1'600, "2024-02-20", "2024-03-20");
         return t.queued_for_etims(invoice)["id"].get<std::string>();
       }},
      {"asset_without_class",
       [](CheckedBookTest& t) {
         // No method removes a class once an asset names it: only a book put
         // together from elsewhere (a change set or a sync that lost the class)
         // holds such an asset, so the row goes by hand.
         const std::string till = t.rows_text("SELECT id FROM assets");
         t.exec("DELETE FROM asset_classes");
         return till;
       }},
      {"purchase_not_accepted",
       [](CheckedBookTest& t) {
         // As the interface saves a page of supplier invoices fetched from KRA.
         const std::string id = "P051234567X-00-INV-31";
         t.answered("etimsSavePurchases",
                    {Json::array({{{"id", id},
                                   {"supplierName", "Mombasa Stationers"},
                                   {"supplierPin", "P051234567X"},
                                   {"invoiceNumber", "INV-31"},
                                   {"date", "2024-02-20"},
                                   {"total", 4'640},
                                   {"tax", 640},
                                   {"fetchedAt", "2024-02-21T09:00:00Z"},
                                   {"raw", {{"id", id}, {"lines", Json::array()}}}}})});
         return id;
       }},
      {"missing_dimension",
       [](CheckedBookTest& t) {
         // A book always keeps a default branch while it has any: a posting
         // without dimensions comes once the shops are closed.
         for (std::string_view code : {"NBO", "MSA"}) {
           t.answered("saveDimension", {{{"id", t.branch(code)},
                                         {"kind", "branch"},
                                         {"code", code},
                                         {"name", code},
                                         {"archived", true}}});
         }
         return t.spent("2024-02-20", 1'234, false);
       }},
      {"after_lock_edit",
       [](CheckedBookTest& t) {
         t.answered("setLockDate", {Json(kPeriodEnd)});
         t.clock_at("2024-02-22T07:00:00.000Z");
         t.answered("setLockDate", {Json(), Json("A late supplier invoice")});
         return t.spent("2024-02-20", 1'234);
       }},
      {"due_unpaid",
       [](CheckedBookTest& t) {
         return t.billed("Mombasa Stationers", t.shop_line(4'000, 1'600), "2024-02-05",
                         "2024-02-19");
       }},
      {"lock_date_status", [](CheckedBookTest&) { return std::string(); }, {.locked = false}},
      {"wht_missing",
       [](CheckedBookTest& t) { return t.withheld_fee(30'000, "2024-02-20", "2024-02-21"); }},
      {"close_checklist",
       [](CheckedBookTest&) { return std::string(); },
       {.taxes_reviewed = false}},
  };
  return table;
}

// Each row planted on a fresh copy of the fixture's sound book and the month
// closed: its check names the planted record, and only the checks it lists
// beside speak.
void expect_each_found(CheckedBookTest& t, const std::vector<Plant>& rows) {
  for (const Plant& row : rows) {
    SCOPED_TRACE(row.check);
    t.reopen_clean_book();
    const std::string evidence = row.plant(t);
    t.close_month(row.closing);
    const Findings found = t.speaking();
    std::vector<std::string> expected{std::string(row.check)};
    for (std::string_view other : row.also) expected.emplace_back(other);
    std::vector<std::string> spoke;
    for (const auto& [check, ids] : found) spoke.push_back(check);
    std::ranges::sort(expected);
    EXPECT_EQ(spoke, expected) << testing::PrintToString(found);
    const auto own = found.find(std::string(row.check));
    if (own == found.end()) continue;
    const std::string named = std::string(row.check) + ":" + evidence;
    EXPECT_TRUE(std::ranges::any_of(own->second,
                                    [&](const std::string& id) { return id.starts_with(named); }))
        << named << " in " << testing::PrintToString(own->second);
  }
}

TEST_F(CheckedBookTest, EachPlantedFaultIsFoundByItsCheckAlone) {
  expect_each_found(*this, plants());
}

// The year's plan has no line for repairs: spending on them overruns nothing,
// while spending past the rent's line does.
TEST_F(CheckedBookTest, AnExpenseTheBudgetNeverPlannedIsNoOverrun) {
  answered("createAccount", {{{"code", "6400"}, {"name", "Repairs"}, {"type", "expense"}}});
  answered(
      "postEntry",
      {Json{{"date", "2024-02-20"},
            {"memo", "Door repaired"},
            {"source", "manual"},
            {"lines", Json::array({Json{{"accountId", account("6400")}, {"amount", 12'345}},
                                   Json{{"accountId", account("1020")}, {"amount", -12'345}}})}},
       Json()});
  EXPECT_EQ(every_check()["budget_overrun"], std::vector<std::string>{});
  spent("2024-02-20", 1'323'456);
  const std::string plan = rows_text("SELECT id FROM budgets");
  EXPECT_EQ(every_check()["budget_overrun"],
            std::vector<std::string>{"budget_overrun:" + plan + ":" + account("6100")});
}

// Kenyan payroll rates start in February 2025, so the pay checks have a book
// of their own: a cook hired through HR, February's run recorded, paid and its
// deductions settled, and March's run made at the month's close.
class PayrolledBookTest : public CheckedBookTest {
 public:
  BookMonth month() const override {
    return {"2025-03-01", "2025-03-31", "2025-03-10T07:00:00.000Z"};
  }

  void build_clean_book() override {
    for (std::string_view module :
         {"sales", "purchases", "purchase_orders", "approvals", "dimensions", "assets", "payroll",
          "payment_runs", "etims", "budgets", "locations", "stock", "hr"}) {
      set_module(module, true);
    }
    branch("NBO");
    int code = 2400;
    for (const auto& [name, role, type] :
         {std::tuple{"Gross salaries", "salaries", "expense"},
          std::tuple{"Employer statutory", "employerStatutoryCosts", "expense"},
          std::tuple{"Staff advances", "staffLoans", "asset"},
          std::tuple{"Net salaries", "netSalariesPayable", "liability"},
          std::tuple{"PAYE", "payePayable", "liability"},
          std::tuple{"NSSF", "nssfPayable", "liability"},
          std::tuple{"SHIF", "shifPayable", "liability"},
          std::tuple{"Housing levy", "housingLevyPayable", "liability"},
          std::tuple{"NITA", "nitaPayable", "liability"},
          std::tuple{"Voluntary", "voluntaryDeductionsPayable", "liability"}}) {
      answered(
          "createAccount",
          {{{"code", std::to_string(code++)}, {"name", name}, {"type", type}, {"role", role}}});
    }
    answered("hireEmployee", {{{"employee", employee_input_to_json(test_support::pay_record(
                                                "Wanjiru", 5'000'000, "2025-01-01"))},
                               {"contract",
                                {{"kind", "permanent"},
                                 {"startDate", "2025-01-01"},
                                 {"particulars", test_support::filled_particulars()}}}}});
    const std::string february = payroll_run("2025-02", "2025-02-27");
    answered("approvePayrollRun", {Json(february), Json()});
    pay_out(february, "2025-02-27");
  }

  // March's run made and recorded if a plant has not, what it owes paid out,
  // then the month closed as any.
  void close_month(Closing closing = {}) override {
    if (count("SELECT COUNT(*) FROM payroll_runs WHERE period='2025-03'") == 0) {
      answered("approvePayrollRun", {Json(payroll_run("2025-03", "2025-03-27")), Json()});
    }
    for (const std::string& march : recorded_runs_of("2025-03")) pay_out(march, "2025-03-27");
    CheckedBookTest::close_month(closing);
  }
};

const std::vector<Plant>& payroll_plants() {
  static const std::vector<Plant> table{
      {"net_pay_change_unusual",
       [](CheckedBookTest& t) {
         const std::string march = t.payroll_run("2025-03", "2025-03-27");
         const Json run = t.answered("payrollRun", {Json(march)});
         Json input = run["lines"][0]["input"];
         input["basicPay"] = 6'500'000;
         input["hrNote"] = "Promoted to head cook";
         t.answered("updatePayrollLine", {run["lines"][0]["id"], input});
         t.answered("approvePayrollRun", {Json(march), Json()});
         return run["lines"][0]["id"].get<std::string>();
       }},
      {"employee_paid_twice",
       [](CheckedBookTest& t) {
         const std::string march = t.payroll_run("2025-03", "2025-03-27");
         t.answered("approvePayrollRun", {Json(march), Json()});
         // The net pay sent in two equal parts, the rest at the close.
         const std::string employee = t.rows_text("SELECT id FROM employees");
         std::string first;
         for (int part = 0; part < 2; ++part) {
           const Json paid =
               t.answered("recordPayrollPayment", {{{"runId", march},
                                                    {"employeeId", employee},
                                                    {"amount", 1'000'000},
                                                    {"moneyAccountId", t.account("1020")},
                                                    {"date", "2025-03-27"}}});
           if (first.empty()) first = paid["id"].get<std::string>();
         }
         return first;
       }},
  };
  return table;
}

TEST_F(PayrolledBookTest, NoCheckSpeaksOnTheSoundBook) {
  close_month();
  EXPECT_EQ(speaking(), Findings{});
}

TEST_F(PayrolledBookTest, EachPlantedPayFaultIsFoundByItsCheckAlone) {
  expect_each_found(*this, payroll_plants());
}

}  // namespace
}  // namespace tavoro::db
