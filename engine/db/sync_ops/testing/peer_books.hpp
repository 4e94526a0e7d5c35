// Two devices of one business over the relay, Amina and Otieno paid 30,000.00 a
// month: the genuine writes on the first device whose rows another device
// takes only with their causes (an exit approved, leave recorded, a held
// journal, stock count, credit note and pay change approved, a staff request
// fulfilled, depreciation, a swap approved), and what the second device holds
// of them.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "db/approvals/testing/approval_fixture.hpp"
#include "db/assets/testing/asset_fixture.hpp"
#include "db/base/sync/synced_tables.hpp"
#include "db/hr/exits/testing/exit_fixture.hpp"
#include "db/hr/shifts/shifts.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"
#include "db/sync/apply/apply.hpp"
#include "db/sync/testing/convergence_checks.hpp"
#include "db/sync/testing/two_devices.hpp"
#include "db/sync_ops/testing/pay_books.hpp"

namespace tavoro::db::test_support {

using core::Json;

inline constexpr core::Amount kAminaBasic = 30'000'00;

class PeerCauseTest : public TwoDeviceSyncTest {
 protected:
  // Both devices share a book holding Amina and Otieno.
  void share() {
    host_->now = "2026-03-20T09:00:00.000Z";
    ASSERT_TRUE(first_.open() && second_.open());
    Json setup = core::parse_json(kPayrollSetup)[0];
    // The roles stock and sales post to, for a held stock adjustment and a
    // held credit note.
    for (const auto& [code, name, type, role] :
         {std::tuple{"1300", "Inventory", "asset", "inventory"},
          {"5000", "Cost of sales", "expense", "costOfSales"},
          {"5100", "Stock adjustments", "expense", "stockAdjustments"},
          {"1100", "Receivables", "asset", "receivables"},
          {"2100", "VAT output", "liability", "vatOutput"},
          {"4000", "Sales", "income", "sales"},
          // A supplier's bill, for an asset bought on one.
          {"1310", "VAT input", "asset", "vatInput"},
          {"2000", "Payables", "liability", "payables"}}) {
      setup["accounts"].push_back(
          Json{{"code", code}, {"name", name}, {"type", type}, {"role", role}});
    }
    ASSERT_EQ(open_pay_books(first_, setup, {"stock"}), "");
    amina_ = hire("Amina");
    otieno_ = hire("Otieno");
    ASSERT_TRUE(first_.turn_on(true) && second_.turn_on(false));
    exchange();
  }

  // The decision of a signed-in member, approving.
  void approve_as(core::Actor member, std::string_view kind, const Json& id) {
    first_.books().session_actor = std::move(member);
    const auto decided = first_.call("decideApproval", {kind, id, true, nullptr});
    first_.books().session_actor.reset();
    ASSERT_TRUE(decided) << decided.error().message;
  }

  std::string hire(std::string name) {
    const auto hired = first_.must(
        "saveEmployee",
        {employee_input_to_json(pay_record(std::move(name), kAminaBasic, "2025-01-01"))});
    EXPECT_TRUE(hired) << first_.failure();
    return hired ? (*hired)["id"].get<std::string>() : std::string();
  }

 public:
  // Otieno resigns to leave on 13 March; a member in the Owner role approves.
  void exit_approved() {
    Json input = exit_input("resignation", "2026-03-13");
    input["employeeId"] = otieno_;
    input["noticeGivenOn"] = "2026-02-13";
    input["procedure"]["reasonGiven"] = true;
    const auto started = first_.must("startExit", {input});
    ASSERT_TRUE(started) << first_.failure();
    const std::string exit = (*started)["id"].get<std::string>();
    ASSERT_TRUE(first_.must("submitExit", {Json{{"id", exit}, {"note", "Handover agreed"}}}))
        << first_.failure();
    approve_as(approver("m-1", "Owner", {"approvals.approve", "hr.view"}), "exit", exit);
    exit_ = exit;
  }

  // HR records two days of Amina's annual leave.
  void leave_recorded() {
    ASSERT_TRUE(first_.must("recordLeave", {Json{{"employeeId", amina_},
                                                 {"typeId", "lt:ke.annual"},
                                                 {"startDate", "2026-03-23"},
                                                 {"endDate", "2026-03-24"},
                                                 {"halfStart", false},
                                                 {"halfEnd", false},
                                                 {"reason", "Family"},
                                                 {"attachmentId", nullptr},
                                                 {"expectedReturnDate", nullptr},
                                                 {"overrideNote", "Agreed"}}}))
        << first_.failure();
  }

  // A journal held by the policy for Finance to approve, and approved.
  void journal_approved() {
    ASSERT_TRUE(first_.must(
        "saveApprovalPolicy",
        {Json{{"docKind", "journal"}, {"minAmount", 0}, {"steps", {role_step("Finance")}}}}))
        << first_.failure();
    const std::string salaries =
        cells_text(first_.books().connection, "SELECT id FROM accounts WHERE code='6100'");
    const std::string bank =
        cells_text(first_.books().connection, "SELECT id FROM accounts WHERE code='1020'");
    const auto held =
        first_.must("postEntry", {Json{{"date", "2026-03-05"},
                                       {"memo", "Casual labour"},
                                       {"source", "manual"},
                                       {"lines",
                                        {{{"accountId", salaries}, {"amount", 70'000}},
                                         {{"accountId", bank}, {"amount", -70'000}}}}}});
    ASSERT_TRUE(held) << first_.failure();
    approve_as(approver("m-2", "Finance", {"approvals.approve"}), "journal", (*held)["id"]);
  }

  // Ten bags of flour bought; a count of six, held for the storekeeper, who
  // approves it.
  void stock_count_approved() {
    const auto flour = first_.must("saveStockItem", {Json{{"name", "Maize flour"}}});
    ASSERT_TRUE(flour) << first_.failure();
    const std::string bank =
        cells_text(first_.books().connection, "SELECT id FROM accounts WHERE code='1020'");
    ASSERT_TRUE(first_.must("recordStockMove", {Json{{"itemId", (*flour)["id"]},
                                                     {"date", "2026-03-02"},
                                                     {"kind", "purchase"},
                                                     {"quantity", 10},
                                                     {"unitCost", 100},
                                                     {"paidFromAccountId", bank}}}))
        << first_.failure();
    ASSERT_TRUE(first_.must("saveApprovalPolicy", {Json{{"docKind", "stock_adjustment"},
                                                        {"minAmount", 200},
                                                        {"steps", {role_step("Storekeeper")}},
                                                        {"allowSelf", true}}}))
        << first_.failure();
    const auto held = first_.must("requestStockMove", {Json{{"itemId", (*flour)["id"]},
                                                            {"date", "2026-03-03"},
                                                            {"kind", "count"},
                                                            {"quantity", 6}}});
    ASSERT_TRUE(held) << first_.failure();
    approve_as(approver("m-store", "Storekeeper", {"approvals.approve", "stock.view"}),
               "stock_adjustment", (*held)["id"]);
  }

  // An invoice of two bags, and a policy holding credit notes from 10.00 for
  // Finance: the invoice's id.
  // The bags are a stock-tracked item when one is given.
  Json credit_note_invoice(const std::string& item = {}) {
    Json line = {
        {"description", "Maize flour"}, {"quantity", 2}, {"unitPrice", 5'000}, {"taxRateBps", 0}};
    if (!item.empty()) line["itemId"] = item;
    const auto invoice = first_.must("createInvoice", {Json{{"customerName", "Example Traders"},
                                                            {"issueDate", "2026-03-02"},
                                                            {"dueDate", "2026-04-01"},
                                                            {"lines", Json::array({line})}}});
    EXPECT_TRUE(invoice) << first_.failure();
    if (!invoice) return nullptr;
    EXPECT_TRUE(first_.must("saveApprovalPolicy", {Json{{"docKind", "credit_note"},
                                                        {"minAmount", 1'000},
                                                        {"steps", {role_step("Finance")}},
                                                        {"allowSelf", true}}}))
        << first_.failure();
    return (*invoice)["id"];
  }

  // A credit note of one bag on the invoice, held for Finance, the bag taken
  // back into stock when the item is given: its request's id.
  Json held_credit_note(const Json& invoice, const std::string& restocked = {}) {
    Json line = {{"invoiceLine", 0},
                 {"description", "Maize flour"},
                 {"quantity", 1},
                 {"unitPrice", 4'000},
                 {"taxRateBps", 0}};
    if (!restocked.empty()) {
      line["itemId"] = restocked;
      line["restock"] = true;
    }
    const auto held = first_.must("issueCreditNote", {Json{{"invoiceId", invoice},
                                                           {"date", "2026-03-10"},
                                                           {"reason", "Returned"},
                                                           {"lines", Json::array({line})}}});
    EXPECT_TRUE(held) << first_.failure();
    return held ? (*held)["id"] : Json();
  }

  // Both: the held credit note's request's id.
  Json credit_note_held() {
    const Json invoice = credit_note_invoice();
    return invoice.is_null() ? Json() : held_credit_note(invoice);
  }

  // The held credit note, approved by Finance.
  void credit_note_approved() {
    const Json held = credit_note_held();
    ASSERT_TRUE(held.is_string());
    approve_as(approver("m-2", "Finance", {"approvals.approve"}), "credit_note", held);
  }

  // A rise of Amina's pay held for HR's approval, and approved.
  void pay_change_approved() {
    ASSERT_TRUE(first_.must(
        "saveApprovalPolicy",
        {Json{{"docKind", "employee_change"}, {"minAmount", 0}, {"steps", {role_step("HR")}}}}))
        << first_.failure();
    ASSERT_TRUE(first_.must("recordEmployeeEvent", {Json{{"employeeId", amina_},
                                                         {"kind", "pay"},
                                                         {"effectiveDate", "2026-03-01"},
                                                         {"data", {{"basicPay", 35'000'00}}},
                                                         {"note", "Annual review"}}}))
        << first_.failure();
    const std::string change =
        cells_text(first_.books().connection, "SELECT id FROM employee_changes");
    approve_as(approver("m-hr", "HR", {"approvals.approve", "hr.edit"}), "employee_change", change);
  }

  // Otieno's approved exit settled by his final pay, which pays out the leave
  // he has left.
  void exit_settled() {
    exit_approved();
    const auto prepared =
        first_.must("settleExit", {Json{{"id", exit_}, {"note", "Final pay as agreed"}}});
    ASSERT_TRUE(prepared) << first_.failure();
    ASSERT_TRUE(first_.must("approvePayrollRun", {(*prepared)["payrollRunId"], nullptr}))
        << first_.failure();
  }

  // Otieno left on 13 March and is taken back from the 16th.
  void rehired() {
    exit_approved();
    ASSERT_TRUE(first_.must("recordEmployeeEvent", {Json{{"employeeId", otieno_},
                                                         {"kind", "rehire"},
                                                         {"effectiveDate", "2026-03-16"},
                                                         {"data", Json::object()},
                                                         {"note", "Back for the season"}}}))
        << first_.failure();
  }

  std::string bank() {
    return cells_text(first_.books().connection, "SELECT id FROM accounts WHERE code='1020'");
  }

  // An item bought into stock: ten at 100 each, into the numbered batch when
  // one is given.
  std::string stocked_item(std::string name, Json more = Json::object()) {
    Json input = {{"name", std::move(name)}};
    if (more.contains("trackBatches")) input["trackBatches"] = true;
    const auto item = first_.must("saveStockItem", {input});
    EXPECT_TRUE(item) << first_.failure();
    if (!item) return {};
    Json move = {{"itemId", (*item)["id"]}, {"date", "2026-03-02"}, {"kind", "purchase"},
                 {"quantity", 10},          {"unitCost", 100},      {"paidFromAccountId", bank()}};
    for (auto& [key, value] : more.items()) {
      if (key != "trackBatches") move[key] = value;
    }
    EXPECT_TRUE(first_.must("recordStockMove", {move})) << first_.failure();
    return (*item)["id"].get<std::string>();
  }

  // Amina asks for two bags of flour; Finance approves, which sets them aside,
  // and the store issues them to her.
  void stock_request_fulfilled() {
    stock_request_policy();
    stock_request_decided();
  }

  // Flour in stock, and staff requests held for Finance.
  void stock_request_policy() {
    ASSERT_TRUE(first_.must("setModuleEnabled", {"requests", true})) << first_.failure();
    flour_ = stocked_item("Maize flour");
    ASSERT_TRUE(first_.must(
        "saveApprovalPolicy",
        {Json{{"docKind", "request"}, {"minAmount", 0}, {"steps", {role_step("Finance")}}}}))
        << first_.failure();
  }

  // The request asked, approved and issued.
  void stock_request_decided() {
    const std::string& flour = flour_;
    const auto saved = first_.must("saveRequest", {Json{{"kind", "stock"},
                                                        {"employeeId", amina_},
                                                        {"lines",
                                                         {{{"itemId", flour},
                                                           {"description", "Issued to staff"},
                                                           {"quantity", 2},
                                                           {"estimatedCost", 0}}}},
                                                        {"amount", 0}}});
    ASSERT_TRUE(saved) << first_.failure();
    const Json id = (*saved)["id"];
    ASSERT_TRUE(first_.must("submitRequest", {id})) << first_.failure();
    approve_as(approver("m-2", "Finance", {"approvals.approve", "stock.view"}), "request", id);
    ASSERT_TRUE(first_.must("fulfilRequest", {Json{{"requestId", id}, {"date", "2026-03-20"}}}))
        << first_.failure();
  }

  // A laptop bought on 1 March for 36,000.00 to be written off over three
  // years, and March's depreciation run: 1,000.00.
  void depreciation_run() { laptop_depreciated_in_march(false); }

  // The same, or with the laptop held at 0 by a noted override, a run that
  // depreciates nothing.
  void laptop_depreciated_in_march(bool held_at_nothing) {
    ASSERT_NO_FATAL_FAILURE(laptop_bought());
    Json overrides = Json::array();
    if (held_at_nothing) {
      overrides.push_back(
          Json{{"assetId", cells_text(first_.books().connection, "SELECT id FROM assets")},
               {"amount", 0},
               {"note", "Not in use yet"}});
    }
    ASSERT_TRUE(first_.must("runDepreciation",
                            {Json{{"period", "2026-03"}, {"overrides", std::move(overrides)}}}))
        << first_.failure();
  }

  // A laptop on the register, bought on 1 March for 36,000.00.
  void laptop_bought() {
    depreciation_accounts();
    ASSERT_TRUE(first_.must("createAsset", {Json{{"name", "Laptop"},
                                                 {"classId", computers_},
                                                 {"acquisitionDate", "2026-03-01"},
                                                 {"cost", 3'600'000},
                                                 {"fundingAccount", bank()}}}))
        << first_.failure();
  }

  std::string code_of(std::string_view code) {
    return cells_text(first_.books().connection,
                      "SELECT id FROM accounts WHERE code=" + sql_text_literal(code));
  }

  // The equipment accounts, and the computers' class over them, written off
  // over three years.
  void depreciation_accounts() {
    for (const auto& [code, name, type] : {std::tuple{"1500", "Equipment", "asset"},
                                           {"1510", "Equipment depreciation", "asset"},
                                           {"6500", "Depreciation", "expense"},
                                           {"4900", "Disposal results", "income"}}) {
      ASSERT_TRUE(
          first_.must("createAccount", {Json{{"code", code}, {"name", name}, {"type", type}}}))
          << first_.failure();
    }
    ASSERT_TRUE(first_.must("setModuleEnabled", {"assets", true})) << first_.failure();
    const auto computers = first_.must(
        "saveAssetClass", {asset_class_json([&](std::string_view code) { return code_of(code); },
                                            "Computers", "straight_line", 36)});
    ASSERT_TRUE(computers) << first_.failure();
    computers_ = (*computers)["id"].get<std::string>();
  }

  // A laptop bought on a supplier's bill of 2 March: 36,000.00 net and VAT at
  // 16% on top, registered from the bill's line.
  void bill_asset_bought() {
    depreciation_accounts();
    const auto supplier =
        first_.must("upsertContact", {Json{{"name", "Text Book Centre"}, {"kind", "supplier"}}});
    ASSERT_TRUE(supplier) << first_.failure();
    const auto made =
        first_.must("createBill", {Json{{"contactId", (*supplier)["id"]},
                                        {"issueDate", "2026-03-02"},
                                        {"lines", Json::array({Json{{"accountId", code_of("1500")},
                                                                    {"description", "Laptop"},
                                                                    {"quantity", 1},
                                                                    {"unitPrice", 3'600'000},
                                                                    {"taxClass", "standard"},
                                                                    {"taxRateBps", 1'600}}})}}});
    ASSERT_TRUE(made) << first_.failure();
    const auto issued = first_.must("issueBill", {(*made)["id"]});
    ASSERT_TRUE(issued) << first_.failure();
    ASSERT_TRUE(first_.must("createAsset", {Json{{"name", "Laptop"},
                                                 {"classId", computers_},
                                                 {"acquisitionDate", "2026-03-02"},
                                                 {"cost", 3'600'000},
                                                 {"billLineReference", (*issued)["lineIds"][0]}}}))
        << first_.failure();
  }

  // Otieno's exit approved, then cancelled, which withdraws its submission.
  void exit_cancelled() {
    exit_approved();
    ASSERT_TRUE(first_.must("cancelExit", {Json{{"id", exit_}, {"note", "He stays on"}}}))
        << first_.failure();
  }

  // Milk kept by batch: ten bought into batch A, three of them spilt.
  void batch_discarded() {
    const std::string milk = stocked_item(
        "Milk", Json{{"trackBatches", true}, {"batchNo", "A"}, {"expiryDate", "2026-06-01"}});
    const std::string batch =
        cells_text(first_.books().connection, "SELECT id FROM stock_batches WHERE batch_no='A'");
    ASSERT_TRUE(first_.must("recordStockMove", {Json{{"itemId", milk},
                                                     {"date", "2026-03-03"},
                                                     {"kind", "discard"},
                                                     {"quantity", 3},
                                                     {"batchId", batch},
                                                     {"batchNote", "Spilt"}}}))
        << first_.failure();
  }

  // The call as a signed-in member.
  void call_as(core::Actor member, std::string_view method, Json argument) {
    first_.books().session_actor = std::move(member);
    const auto answered = first_.call(method, {std::move(argument)});
    first_.books().session_actor.reset();
    ASSERT_TRUE(answered) << method << ": " << answered.error().message;
  }

  // Amina asks Otieno to swap her shift on Tuesday 24 March for his on the
  // Wednesday; he agrees, and the swap, held by the rule for a manager, is
  // approved.
  void swap_approved() {
    swap_rota();
    swap_decided_here();
  }

  // The published rota of the week of 23 March, its two shifts, and swaps
  // held for a manager.
  void swap_rota() {
    ASSERT_TRUE(first_.must("setModuleEnabled", {"attendance", true})) << first_.failure();
    Connection& book = first_.books().connection;
    for (const auto& [employee, user] : {std::pair{amina_, "m-ami"}, {otieno_, "m-oti"}}) {
      ASSERT_TRUE(sql_execute(book, "UPDATE employees SET user_id=? WHERE id=?",
                              {std::string(user), employee}));
    }
    ASSERT_TRUE(sql_execute(book,
                            "INSERT INTO shift_weeks(id,week_start,branch_key,published_at,"
                            "published_by) VALUES(?,'2026-03-23','*','2026-03-19T08:00:00.000Z',"
                            "'m-9')",
                            {shift_week_id("2026-03-23")}));
    for (const auto& [id, employee, date] :
         {std::tuple{"s-1", amina_, "2026-03-24"}, {"s-2", otieno_, "2026-03-25"}}) {
      ASSERT_TRUE(sql_execute(
          book,
          "INSERT INTO shifts(id,employee_id,date,start_minute,end_minute,break_minutes,"
          "overnight,label,colour,note,status,created_by,created_at,updated_by,updated_at) "
          "VALUES(?1,?2,?3,480,960,0,0,'','slate','','active','m-9',?4,'m-9',?4)",
          {id, employee, date, std::string(host_->now)}));
    }
    ASSERT_TRUE(first_.must(
        "saveApprovalPolicy",
        {Json{{"docKind", "shift_swap"}, {"minAmount", 0}, {"steps", {role_step("Manager")}}}}))
        << first_.failure();
  }

  // The swap asked, agreed and approved.
  void swap_decided_here() {
    first_.books().session_actor = approver("m-ami", "Staff", {});
    const auto asked = first_.call("requestShiftSwap", {Json{{"shiftId", "s-1"},
                                                             {"kind", "swap"},
                                                             {"colleagueId", otieno_},
                                                             {"colleagueShiftId", "s-2"},
                                                             {"note", "Family visit"}}});
    first_.books().session_actor.reset();
    ASSERT_TRUE(asked) << asked.error().message;
    const Json swap = (*asked)["id"];
    call_as(approver("m-oti", "Staff", {}), "respondShiftSwap",
            Json{{"id", swap}, {"accept", true}});
    approve_as(approver("m-9", "Manager", {"approvals.approve", "attendance.record", "hr.view"}),
               "shift_swap", swap);
  }

 protected:
  // What the first device sends next, as one set.
  struct Sent {
    Json ops = Json::array();
    Json claims = Json::array();
  };
  Sent sent_by_first() {
    Sent sent;
    EXPECT_TRUE(first_.drain(relay_, random_, none_)) << first_.failure();
    for (const RelayBatch& batch : relay_.since(second_.cursor()).batches) {
      for (const Json& op : batch.ops) sent.ops.push_back(op);
      for (const Json& claim : batch.claims) sent.claims.push_back(claim);
    }
    return sent;
  }

  Json apply_on_second(Json ops, Json claims = Json::array()) {
    const auto reply = second_.must("syncApply", {Json{{"ops", std::move(ops)},
                                                       {"claims", std::move(claims)},
                                                       {"cursor", second_.cursor()},
                                                       {"resolver", 6u},
                                                       {"members", space_members()}}});
    EXPECT_TRUE(reply) << second_.failure();
    return reply ? *reply : Json();
  }

  std::string on_second(const std::string& sql) {
    return cells_text(second_.books().connection, sql);
  }

  // Where the row of that table and id stands on the second device: "in the
  // book", "kept aside" (quarantined with its change and listed to the owner),
  // or "lost".
  std::string standing(std::string_view table, const Json& id) {
    const std::string key = sql_text_literal(id.get<std::string>());
    const std::string in_book =
        on_second("SELECT count(*) FROM " + quote_identifier(table) + " WHERE id=" + key);
    const std::string kept = on_second(
        "SELECT count(*) FROM ext_quarantine q JOIN sync_rejects r ON r.tbl=q.table_name "
        "AND r.pk=q.pk_json AND r.error LIKE 'Kept aside: %' WHERE q.change_json IS NOT "
        "NULL AND q.table_name=" +
        sql_text_literal(table) + " AND q.pk_json=" + sql_text_literal(Json::array({id}).dump()));
    if (in_book == "1" && kept == "0") return "in the book";
    if (in_book == "0" && kept == "1") return "kept aside";
    return "in book " + in_book + ", kept " + kept;
  }

  // The row kept aside, listed to the owner with why.
  void expect_kept_with_why(std::string_view table, const std::string& id, const std::string& why) {
    EXPECT_EQ(standing(table, id), "kept aside") << why;
    EXPECT_EQ(on_second("SELECT error FROM sync_rejects WHERE pk=" +
                        sql_text_literal(Json::array({id}).dump())),
              "Kept aside: " + why + ". It goes in once what it records reaches this device.");
  }

  void expect_kept_until_caused(const struct CauseCase& cause);

  std::string amina_;
  std::string otieno_;
  std::string exit_;
  std::string computers_;
  std::string flour_;
};

}  // namespace tavoro::db::test_support
