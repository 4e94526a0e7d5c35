// Two devices of one business over the relay, Amina paid 30,000.00 a month and
// Otieno beside her: a row that records a consequence (an exit's event, an
// approval step, leave taken, what a held journal, credit note or stock count
// made) goes in from a peer only with its cause. Every
// written-once table of the catalogue is tried: one that declares it records
// no consequence says why; one that records a consequence is sent without its
// cause, with its cause in the wrong state, and with its genuine cause in the
// same set: kept aside, kept aside, applied.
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
namespace {

using core::Json;

constexpr core::Amount kAminaBasic = 30'000'00;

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

  // An invoice of two bags; a credit note for one, held for Finance: its
  // request's id.
  Json credit_note_held() {
    const auto invoice = first_.must("createInvoice", {Json{{"customerName", "Example Traders"},
                                                            {"issueDate", "2026-03-02"},
                                                            {"dueDate", "2026-04-01"},
                                                            {"lines",
                                                             {{{"description", "Maize flour"},
                                                               {"quantity", 2},
                                                               {"unitPrice", 5'000},
                                                               {"taxRateBps", 0}}}}}});
    EXPECT_TRUE(invoice) << first_.failure();
    if (!invoice) return nullptr;
    EXPECT_TRUE(first_.must("saveApprovalPolicy", {Json{{"docKind", "credit_note"},
                                                        {"minAmount", 1'000},
                                                        {"steps", {role_step("Finance")}},
                                                        {"allowSelf", true}}}))
        << first_.failure();
    const auto held = first_.must("issueCreditNote", {Json{{"invoiceId", (*invoice)["id"]},
                                                           {"date", "2026-03-10"},
                                                           {"reason", "Returned"},
                                                           {"lines",
                                                            {{{"invoiceLine", 0},
                                                              {"description", "Maize flour"},
                                                              {"quantity", 1},
                                                              {"unitPrice", 4'000},
                                                              {"taxRateBps", 0}}}}}});
    EXPECT_TRUE(held) << first_.failure();
    return held ? (*held)["id"] : Json();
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
    ASSERT_TRUE(first_.must("setModuleEnabled", {"requests", true})) << first_.failure();
    const std::string flour = stocked_item("Maize flour");
    ASSERT_TRUE(first_.must(
        "saveApprovalPolicy",
        {Json{{"docKind", "request"}, {"minAmount", 0}, {"steps", {role_step("Finance")}}}}))
        << first_.failure();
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
    depreciation_accounts();
    ASSERT_TRUE(first_.must("createAsset", {Json{{"name", "Laptop"},
                                                 {"classId", computers_},
                                                 {"acquisitionDate", "2026-03-01"},
                                                 {"cost", 3'600'000},
                                                 {"fundingAccount", bank()}}}))
        << first_.failure();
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
                                                       {"resolver", 6u}}});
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
};

// A column of a cause row whose value makes the table's rows (any value when
// `making` is null), and a value that does not; or, when `wrong` is
// {"replace": [from, to]}, the column's text with `from` replaced by `to`.
struct CauseState {
  std::string_view table;
  std::string_view column;
  Json making;
  Json wrong;
};

Json wrong_value(const Json& held, const Json& wrong) {
  if (!wrong.is_object() || !wrong.contains("replace")) return wrong;
  std::string text = held.get<std::string>();
  const std::string from = wrong["replace"][0].get<std::string>();
  const auto at = text.find(from);
  if (at != std::string::npos)
    text.replace(at, from.size(), wrong["replace"][1].get<std::string>());
  return text;
}

// The genuine write on the first device that makes the table's rows of the
// kind its rule judges, and the states of their cause.
struct CauseCase {
  std::string_view table;
  std::string_view kind;
  void (PeerCauseTest::*write)();
  std::vector<CauseState> states;
  // The column that says the row's kind.
  std::string_view kind_column = "kind";
};

const CauseCase* cause_case(std::string_view table) {
  static const CauseCase kCases[] = {
      {"employee_events",
       "exit",
       &PeerCauseTest::exit_approved,
       {{"exits", "status", "approved", "submitted"},
        {"exit_actions", "kind", "approved", "clearance"}}},
      {"exit_actions",
       "approved",
       &PeerCauseTest::exit_approved,
       {{"exits", "status", "approved", "submitted"},
        {"approvals", "status", "approved", "rejected"}}},
      {"approvals",
       "",
       &PeerCauseTest::exit_approved,
       {{"approval_submissions", "policy_json", nullptr, "null"}}},
      {"approval_journal_postings",
       "",
       &PeerCauseTest::journal_approved,
       {{"approvals", "status", "approved", "rejected"}}},
      {"credit_note_request_results",
       "",
       &PeerCauseTest::credit_note_approved,
       {{"approvals", "status", "approved", "rejected"}}},
      {"stock_adjustment_results",
       "",
       &PeerCauseTest::stock_count_approved,
       {{"approvals", "status", "approved", "rejected"}}},
      {"leave_ledger",
       "taken",
       &PeerCauseTest::leave_recorded,
       {{"leave_requests", "status", "approved", "submitted"}}},
      {"request_events",
       "fulfil",
       &PeerCauseTest::stock_request_fulfilled,
       {{"approvals", "status", "approved", "rejected"}}},
      {"stock_reservations",
       "",
       &PeerCauseTest::stock_request_fulfilled,
       {{"approvals", "status", "approved", "rejected"}}},
      {"stock_batch_moves",
       "",
       &PeerCauseTest::batch_discarded,
       {{"stock_batches", "item_id", nullptr, "no-such-item"}}},
      {"asset_events",
       "depreciation",
       &PeerCauseTest::depreciation_run,
       {{"asset_runs", "data", nullptr, R"({"period":"2026-03","items":[],"total":0})"}}},
      {"asset_runs",
       "",
       &PeerCauseTest::depreciation_run,
       // Another entry under another month's memo, with lines of its own.
       {{"entries", "memo", "Book depreciation 2026-03", "Book depreciation 2026-02"},
        {"entry_lines", "amount", 100'000, 100'000},
        {"entry_lines", "amount", -100'000, -100'000}}},
      {"shift_swap_decisions",
       "approved",
       &PeerCauseTest::swap_approved,
       {{"approvals", "status", "approved", "rejected"}},
       "status"},
  };
  for (const CauseCase& found : kCases) {
    if (found.table == table) return &found;
  }
  return nullptr;
}

// The set with its cause put in the wrong state, under stamps older than the
// genuine ones so the genuine set still wins when it comes; a row written once
// in the wrong state is another row (a decision rejecting), so the genuine one
// still arrives as new.
Json with_wrong_cause(const Json& ops, const CauseCase& cause) {
  Json out = Json::array();
  for (Json op : ops) {
    for (const CauseState& state : cause.states) {
      if (op["tbl"] != state.table || !op.contains("cols") || !op["cols"].contains(state.column))
        continue;
      if (!state.making.is_null() && op["cols"][state.column] != state.making) continue;
      op["cols"][state.column] = wrong_value(op["cols"][state.column], state.wrong);
      op["hlc"] = "000000000000001" + op["hlc"].get<std::string>().substr(15);
      if (!synced_table(state.table)->mutable_rows)
        op["pk"][0] = op["pk"][0].get<std::string>() + "-wrong";
    }
    out.push_back(std::move(op));
  }
  return out;
}

// Sent without its cause, with its cause in the wrong state, and with its
// genuine cause in the same set: kept aside, kept aside, in the book.
void PeerCauseTest::expect_kept_until_caused(const CauseCase& cause) {
  share();
  (this->*(cause.write))();
  const Sent sent = sent_by_first();
  Json made = Json::array();
  for (const Json& op : sent.ops) {
    if (op["tbl"] != cause.table || op["op"] != "i") continue;
    if (cause.kind.empty() || op["cols"][cause.kind_column] == cause.kind) made.push_back(op);
  }
  ASSERT_FALSE(made.empty());

  const Json alone = apply_on_second(made);
  EXPECT_EQ(alone["applied"], 0);
  EXPECT_EQ(alone["rejected"], made.size());
  for (const Json& op : made) EXPECT_EQ(standing(cause.table, op["pk"][0]), "kept aside");

  apply_on_second(with_wrong_cause(sent.ops, cause), sent.claims);
  for (const Json& op : made) EXPECT_EQ(standing(cause.table, op["pk"][0]), "kept aside");

  apply_on_second(sent.ops, sent.claims);
  for (const Json& op : made) EXPECT_EQ(standing(cause.table, op["pk"][0]), "in the book");
}

class WrittenOnceCauseTest : public PeerCauseTest,
                             public ::testing::WithParamInterface<std::string> {};

TEST_P(WrittenOnceCauseTest, ARowRecordingAConsequenceGoesInOnlyWithItsCause) {
  const SyncTable* table = synced_table(GetParam());
  ASSERT_NE(table, nullptr);
  if (!table->cause.no_consequence.empty()) {
    // It records no consequence, as its declaration says why.
    RecordProperty("no_consequence", std::string(table->cause.no_consequence));
    EXPECT_TRUE(table->cause.rule.empty());
    EXPECT_FALSE(needs_cause_check(*table));
    return;
  }
  ASSERT_FALSE(table->cause.rule.empty()) << "declares neither a cause nor why it needs none";
  if (table->cause.rule == "extension_change") {
    EXPECT_TRUE(is_checked_extension_table(table->name));
    return;
  }
  if (table->cause.rule == "workflow_run") {
    EXPECT_TRUE(is_run_table(table->name));
    return;
  }
  ASSERT_TRUE(needs_cause_check(*table));
  const CauseCase* cause = cause_case(table->name);
  ASSERT_NE(cause, nullptr) << "no genuine write makes its rows here";
  expect_kept_until_caused(*cause);
}

std::vector<std::string> written_once_tables() {
  std::vector<std::string> names;
  for (const SyncTable& table : synced_tables()) {
    if (!table.mutable_rows) names.emplace_back(table.name);
  }
  return names;
}

std::string table_case_name(const ::testing::TestParamInfo<std::string>& table) {
  return table.param;
}

INSTANTIATE_TEST_SUITE_P(EveryWrittenOnceTable, WrittenOnceCauseTest,
                         ::testing::ValuesIn(written_once_tables()), table_case_name);

// A pay change held for approval records that approval: the held change
// approved at its last step.
TEST_F(PeerCauseTest, AHeldPayChangeGoesInOnlyWithItsApproval) {
  expect_kept_until_caused(CauseCase{"employee_events",
                                     "pay",
                                     &PeerCauseTest::pay_change_approved,
                                     {{"approvals", "status", "approved", "rejected"}}});
}

// The one insert of the table in the set.
Json insert_of(const Json& ops, std::string_view table) {
  Json found;
  for (const Json& op : ops) {
    if (op["tbl"] == table && op["op"] == "i") {
      EXPECT_TRUE(found.is_null()) << "more than one insert of " << table;
      found = op;
    }
  }
  EXPECT_FALSE(found.is_null()) << "no insert of " << table;
  return found;
}

// Otieno's exit approved while its submission waited, and withdrawn since by
// the exit's cancellation: the step sent without its submission, then with the
// submission withdrawn before it (its changes stamped a moment before the
// step's, and written before it), then in the genuine set: kept aside, kept
// aside, in the book.
TEST_F(PeerCauseTest, AStepGoesInOnlyOnASubmissionWaitingWhenItWasDecided) {
  share();
  exit_cancelled();
  const Sent sent = sent_by_first();
  const Json step = insert_of(sent.ops, "approvals");
  const Json id = step["pk"][0];
  apply_on_second(Json::array({step}));
  EXPECT_EQ(standing("approvals", id), "kept aside");

  Json withdrawn_first = Json::array();
  int counter = 0;
  for (Json op : sent.ops) {
    if (op["tbl"] != "approval_submissions") continue;
    op["hlc"] = stamp_from(step["hlc"].get<std::string>(), -1, counter++);
    op["txn"] = step["txn"].get<std::int64_t>() - 1;
    withdrawn_first.push_back(std::move(op));
  }
  ASSERT_FALSE(withdrawn_first.empty());
  for (const Json& op : sent.ops) {
    if (op["tbl"] != "approval_submissions") withdrawn_first.push_back(op);
  }
  apply_on_second(withdrawn_first, sent.claims);
  EXPECT_EQ(on_second("SELECT withdrawn FROM approval_submissions"), "1");
  EXPECT_EQ(standing("approvals", id), "kept aside");

  apply_on_second(sent.ops, sent.claims);
  EXPECT_EQ(standing("approvals", id), "in the book");
}

// The withdrawal reaches the other device in a set before the step it
// followed: the step still goes in; a step stamped after the withdrawal, after
// a later step closed the submission, or of a manager its submission never
// named, is kept aside.
TEST_F(PeerCauseTest, AWithdrawalOrDecisionThatCameFirstKeepsOutOnlyTheStepsAfterIt) {
  share();
  exit_cancelled();
  const Sent sent = sent_by_first();
  Json submission = Json::array();
  for (const Json& op : sent.ops) {
    if (op["tbl"] == "approval_submissions") submission.push_back(op);
  }
  apply_on_second(submission);
  EXPECT_EQ(on_second("SELECT withdrawn FROM approval_submissions WHERE doc_kind='exit'"), "1");
  apply_on_second(sent.ops, sent.claims);
  const Json step = insert_of(sent.ops, "approvals");
  EXPECT_EQ(standing("approvals", step["pk"][0]), "in the book");
  exchange();

  // A journal held for Finance, then the Owner, and approved by both.
  ASSERT_TRUE(first_.must("saveApprovalPolicy",
                          {Json{{"docKind", "journal"},
                                {"minAmount", 0},
                                {"steps", {role_step("Finance"), role_step("Owner")}}}}))
      << first_.failure();
  const auto held =
      first_.must("postEntry", {Json{{"date", "2026-03-05"},
                                     {"memo", "Casual labour"},
                                     {"source", "manual"},
                                     {"lines",
                                      {{{"accountId", code_of("6100")}, {"amount", 70'000}},
                                       {{"accountId", bank()}, {"amount", -70'000}}}}}});
  ASSERT_TRUE(held) << first_.failure();
  approve_as(approver("m-2", "Finance", {"approvals.approve"}), "journal", (*held)["id"]);
  approve_as(approver("m-1", "Owner", {"approvals.approve"}), "journal", (*held)["id"]);
  exchange();
  const std::string last = on_second("SELECT max(hlc) FROM sync_clock");
  const auto forged_step = [&](std::string_view id, const std::string& kind, const std::string& doc,
                               std::int64_t number, std::string_view status, int counter) {
    const std::string submission_of = on_second(
        "SELECT submission_id FROM approval_submissions WHERE doc_kind=" + sql_text_literal(kind) +
        " AND doc_id=" + sql_text_literal(doc));
    Json op = third_device_insert("approvals", id,
                                  Json{{"doc_kind", kind},
                                       {"doc_id", doc},
                                       {"submission_id", submission_of},
                                       {"step", number},
                                       {"status", status},
                                       {"actor_id", "m-1"},
                                       {"actor_name", "Owner"},
                                       {"at", "2026-03-21T08:00:00.000Z"},
                                       {"note", "Turned down after all"},
                                       {"claim_id", "forged-claim"}},
                                  counter);
    op["hlc"] = stamp_from(last, 1, counter);
    return op;
  };
  // A journal's submission whose manager step was never named: no device
  // routes one so.
  Json unnamed = core::parse_json(
      on_second("SELECT policy_json FROM approval_submissions WHERE doc_kind='journal'"));
  unnamed["steps"] = Json::array({Json{{"kind", "manager"}}});
  second_.apply_forged(
      Json::array({third_device_insert("approval_submissions", "approval|journal|j-unnamed",
                                       Json{{"doc_kind", "journal"},
                                            {"doc_id", "j-unnamed"},
                                            {"submission_id", "s-unnamed"},
                                            {"policy_json", unnamed.dump()},
                                            {"fingerprint", "f"},
                                            {"requester_id", "m-ami"},
                                            {"withdrawn", 0},
                                            {"submitted_at", "2026-03-21T08:00:00.000Z"},
                                            {"requester_name", "Amina"}},
                                       3)}));
  Json manager_step = forged_step("unnamed-manager", "journal", "j-unnamed", 1, "approved", 4);
  manager_step["cols"]["submission_id"] = "s-unnamed";
  struct Forged {
    Json op;
    std::string why;
  };
  const std::vector<Forged> cases = {
      {forged_step("after-withdrawal", "exit", exit_, 1, "approved", 1),
       "An approval step of a submission withdrawn before it"},
      {manager_step, "An approval step of a manager its submission never named"},
      {forged_step("after-decision", "journal", (*held)["id"].get<std::string>(), 1, "rejected", 2),
       "An approval step of a submission decided before it"},
  };
  for (const Forged& forged : cases) {
    const Json reply = second_.apply_forged(Json::array({forged.op}));
    EXPECT_EQ(reply["applied"], 0) << forged.why;
    expect_kept_with_why("approvals", forged.op["pk"][0].get<std::string>(), forged.why);
  }
  const auto approved = second_.must("approvalState", {"journal", (*held)["id"]});
  ASSERT_TRUE(approved) << second_.failure();
  EXPECT_EQ((*approved)["status"], "approved");
}

// The laptop bought on a bill: its addition is the bill line's net amount, so
// it waits for the bill whose line holds that amount.
TEST_F(PeerCauseTest, ABillBoughtAssetsAdditionGoesInOnlyWithItsBillLine) {
  expect_kept_until_caused(
      CauseCase{"asset_events",
                "addition",
                &PeerCauseTest::bill_asset_bought,
                {{"bills", "input_json", nullptr, Json{{"replace", {"3600000", "3500000"}}}}}});
}

// A peer's laptop registered from the bill's line at its cost with VAT, and
// its addition naming the bill's entry: the addition kept aside, so the
// bill's 36,000.00 is added once, as the genuine laptop.
TEST_F(PeerCauseTest, AForgedAdditionAtTheBillsGrossAmountIsKeptAside) {
  share();
  bill_asset_bought();
  exchange();
  const std::string line = on_second("SELECT id FROM bill_lines");
  const std::string entry = on_second("SELECT entry_id FROM bills");
  Json data = core::parse_json(on_second("SELECT data FROM assets"));
  data["input"]["cost"] = 4'176'000;
  data["tag"] = "AST-00009";
  const Json reply = second_.apply_forged(Json::array(
      {third_device_insert(
           "assets", "forged-laptop",
           Json{{"tag", "AST-00009"}, {"data", data.dump()}, {"custodian_employee_id", nullptr}},
           1),
       third_device_insert("asset_events", "forged-addition",
                           Json{{"asset_id", "forged-laptop"},
                                {"entry_id", entry},
                                {"kind", "addition"},
                                {"branch", nullptr},
                                {"cost", 4'176'000},
                                {"depreciation", 0}},
                           2)}));
  EXPECT_EQ(standing("asset_events", "forged-addition"), "kept aside");
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects WHERE tbl='asset_events'"),
            "Kept aside: An asset's addition: It is not its bill line's net amount. It goes in "
            "once what it records reaches this device.");
  EXPECT_FALSE(line.empty());
  EXPECT_EQ(on_second("SELECT count(*) FROM asset_events"), "1");
}

// March's run with the laptop held at 0 by a noted override writes no entry:
// another device's such run goes in (its claim with it); a run of April at 0
// naming no asset, under March's genuine claim, is kept aside, and April is
// still depreciated here.
TEST_F(PeerCauseTest, ARunOfNothingGoesInOnlyWhereNothingDepreciates) {
  share();
  ASSERT_NO_FATAL_FAILURE(laptop_depreciated_in_march(true));
  exchange();
  EXPECT_EQ(on_second("SELECT count(*) FROM asset_runs WHERE entry_id IS NULL"), "1");
  EXPECT_EQ(on_second("SELECT count(*) FROM sync_rejects"), "0");

  const Json reply = second_.apply_forged(Json::array({third_device_insert(
      "asset_runs", "forged-april",
      Json{{"period", "2026-04"},
           {"claim_id", on_second("SELECT claim_id FROM asset_runs")},
           {"entry_id", nullptr},
           {"data", R"({"period":"2026-04","date":"2026-04-30","items":[],"lines":[],"total":0})"}},
      1)}));
  EXPECT_EQ(reply["applied"], 0);
  EXPECT_EQ(standing("asset_runs", "forged-april"), "kept aside");
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects"),
            "Kept aside: A depreciation run: It depreciates nothing where this device's assets "
            "do. It goes in once what it records reaches this device.");
  const auto april =
      second_.must("runDepreciation", {Json{{"period", "2026-04"}, {"overrides", Json::array()}}});
  ASSERT_TRUE(april) << second_.failure();
  EXPECT_EQ((*april)["preview"]["total"], 100'000);
}

// Otieno's agreement to Amina's swap is his linked login's act: sent without
// the swap, with his link another login, and with the genuine set: kept
// aside, kept aside, in the book.
TEST_F(PeerCauseTest, AColleaguesAnswerGoesInOnlyAsTheColleaguesLogin) {
  expect_kept_until_caused(CauseCase{"shift_swap_decisions",
                                     "accepted",
                                     &PeerCauseTest::swap_approved,
                                     {{"employees", "user_id", "m-oti", "m-other"}},
                                     "status"});
}

// Each answer to the settled swap by someone who could not have given it:
// kept aside with why.
TEST_F(PeerCauseTest, ASwapAnsweredByTheWrongPersonIsKeptAside) {
  share();
  swap_approved();
  exchange();
  const std::string swap = on_second("SELECT id FROM shift_swaps");
  struct Forged {
    std::string_view status;
    std::string_view actor;
    std::string why;
  };
  const std::vector<Forged> cases = {
      {"accepted", "m-ami", "A swap's answer: It is not the colleague's"},
      {"declined", "m-9", "A swap's answer: It is not the colleague's"},
      {"withdrawn", "m-9", "A swap's withdrawal: It is neither party's"},
      {"pending_approval", "m-9", "A swap's decision: It was not sent by the colleague"},
      {"approved", "m-ami", "A swap's decision: It is not its approver's"},
      {"rejected", "m-9", "A swap's decision: Its rejection is not on this device"},
  };
  int counter = 1;
  for (const Forged& forged : cases) {
    const std::string id = "forged-" + std::to_string(counter);
    const Json reply = second_.apply_forged(
        Json::array({third_device_insert("shift_swap_decisions", id,
                                         Json{{"swap_id", swap},
                                              {"claim_id", "forged-claim"},
                                              {"status", forged.status},
                                              {"note", ""},
                                              {"actor_id", forged.actor},
                                              {"at", "2026-03-21T08:00:00.000Z"}},
                                         counter++)}));
    EXPECT_EQ(reply["applied"], 0) << forged.why;
    expect_kept_with_why("shift_swap_decisions", id, forged.why);
  }
}

// Amina's rise recorded at once, where a policy holds only changes of
// 1,000,000.00 a year or more: the rise sent where a policy held it (the
// policy's size 0, stamped before the rise) is kept aside, and with the policy
// as it stands goes in. A peer's rise recorded at once, stamped after a policy
// of every size: kept aside, and her pay stands.
TEST_F(PeerCauseTest, APayChangeRecordedAtOnceGoesInOnlyWhereNoPolicyHeldIt) {
  share();
  ASSERT_TRUE(first_.must("saveApprovalPolicy", {Json{{"docKind", "employee_change"},
                                                      {"minAmount", 100'000'000},
                                                      {"steps", {role_step("HR")}}}}))
      << first_.failure();
  ASSERT_TRUE(first_.must("recordEmployeeEvent", {Json{{"employeeId", amina_},
                                                       {"kind", "pay"},
                                                       {"effectiveDate", "2026-03-01"},
                                                       {"data", {{"basicPay", 31'000'00}}},
                                                       {"note", "Annual review"}}}))
      << first_.failure();
  const Sent sent = sent_by_first();
  Json rise;
  for (const Json& op : sent.ops) {
    if (op["tbl"] == "employee_events" && op["op"] == "i" && op["cols"]["kind"] == "pay") rise = op;
  }
  ASSERT_FALSE(rise.is_null());
  Json holding = Json::array();
  int counter = 0;
  for (Json op : sent.ops) {
    if (op["tbl"] == "approval_policies") {
      op["cols"]["min_amount"] = 0;
      op["hlc"] = stamp_from(rise["hlc"].get<std::string>(), -1, counter++);
      op["txn"] = rise["txn"].get<std::int64_t>() - 1;
    }
    holding.push_back(std::move(op));
  }
  apply_on_second(holding, sent.claims);
  EXPECT_EQ(standing("employee_events", rise["pk"][0]), "kept aside");
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects WHERE tbl='employee_events'"),
            "Kept aside: A pay change recorded at once where an approval policy holds it. It goes "
            "in once what it records reaches this device.");
  apply_on_second(sent.ops, sent.claims);
  EXPECT_EQ(standing("employee_events", rise["pk"][0]), "in the book");

  ASSERT_TRUE(first_.must(
      "saveApprovalPolicy",
      {Json{{"docKind", "employee_change"}, {"minAmount", 0}, {"steps", {role_step("HR")}}}}))
      << first_.failure();
  exchange();
  Json forged = third_device_insert("employee_events", "forged-rise",
                                    Json{{"employee_id", amina_},
                                         {"kind", "pay"},
                                         {"effective_date", "2026-03-01"},
                                         {"data_json", R"({"basicPay":9000000})"},
                                         {"note", ""},
                                         {"reverses_id", nullptr},
                                         {"approval_id", nullptr},
                                         {"actor_id", "m-ami"},
                                         {"actor_name", "Amina"},
                                         {"created_at", "2026-03-21T08:00:00.000Z"}},
                                    1);
  forged["hlc"] = stamp_from(on_second("SELECT max(hlc) FROM sync_clock"), 1, 0);
  EXPECT_EQ(second_.apply_forged(Json::array({forged}))["applied"], 0);
  EXPECT_EQ(standing("employee_events", "forged-rise"), "kept aside");
  EXPECT_EQ(on_second("SELECT json_extract(data_json,'$.basicPay') FROM employee_events WHERE "
                      "kind='pay'"),
            "3100000");
}

// A rehire follows the exit it ends: Otieno's, in the same set.
TEST_F(PeerCauseTest, ARehireGoesInOnlyWithTheExitItFollows) {
  expect_kept_until_caused(CauseCase{"employee_events",
                                     "rehire",
                                     &PeerCauseTest::rehired,
                                     {{"exits", "status", "approved", "submitted"},
                                      {"exit_actions", "kind", "approved", "clearance"}}});
}

// The leave an exit's final pay paid out follows that exit, approved or settled,
// or an exit whose history holds the approval and the settlement that wrote it.
TEST_F(PeerCauseTest, LeaveSettledAtAnExitGoesInOnlyWithTheExit) {
  expect_kept_until_caused(CauseCase{"leave_ledger",
                                     "exit_settlement",
                                     &PeerCauseTest::exit_settled,
                                     {{"exits", "status", "approved", "submitted"},
                                      {"exits", "status", "settled", "submitted"},
                                      {"exit_actions", "kind", "approved", "clearance"}}});
}

// A peer's rehire of Amina, who never left, and its leave settled at an exit
// that is not hers: both kept aside, and her pay and leave stand.
TEST_F(PeerCauseTest, AForgedRehireOrExitSettlementIsKeptAside) {
  share();
  exit_approved();
  exchange();
  const Json reply = second_.apply_forged(
      Json::array({third_device_insert("employee_events", "forged-rehire",
                                       Json{{"employee_id", amina_},
                                            {"kind", "rehire"},
                                            {"effective_date", "2026-03-16"},
                                            {"data_json", "{}"},
                                            {"note", ""},
                                            {"reverses_id", nullptr},
                                            {"approval_id", nullptr},
                                            {"actor_id", "m-ami"},
                                            {"actor_name", "Amina"},
                                            {"created_at", "2026-03-16T08:00:00.000Z"}},
                                       1),
                   third_device_insert("leave_ledger", "forged-settlement",
                                       Json{{"employee_id", amina_},
                                            {"type_id", "lt:ke.annual"},
                                            {"kind", "exit_settlement"},
                                            {"days_milli", -5'000},
                                            {"effective_date", "2026-03-13"},
                                            {"leave_year", "2026"},
                                            {"source_id", exit_},
                                            {"reverses_id", nullptr},
                                            {"note", "Final dues settlement"},
                                            {"actor_id", "m-ami"},
                                            {"created_at", "2026-03-16T08:00:00.000Z"},
                                            {"claim_id", nullptr},
                                            {"expires_on", nullptr}},
                                       2)}));
  EXPECT_EQ(reply["applied"], 0);
  EXPECT_EQ(reply["rejected"], 2);
  EXPECT_EQ(standing("employee_events", "forged-rehire"), "kept aside");
  EXPECT_EQ(standing("leave_ledger", "forged-settlement"), "kept aside");
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects ORDER BY error"),
            "Kept aside: A rehire of an employee who has not left. It goes in once what it "
            "records reaches this device.; "
            "Kept aside: Leave settled at an exit: Its exit is another employee's. It goes in "
            "once what it records reaches this device.");
}

// A peer's disposal of the laptop naming the entry that bought it: kept aside,
// and the register still holds the laptop, at cost less March's depreciation.
TEST_F(PeerCauseTest, AForgedDisposalLeavesTheLaptopInTheRegister) {
  share();
  depreciation_run();
  exchange();
  const std::string laptop = on_second("SELECT id FROM assets");
  const Json reply = second_.apply_forged(Json::array({third_device_insert(
      "asset_events", "forged-disposal",
      Json{{"asset_id", laptop},
           {"entry_id", on_second("SELECT entry_id FROM asset_events WHERE kind='addition'")},
           {"kind", "disposal"},
           {"branch", nullptr},
           {"cost", -3'600'000},
           {"depreciation", -100'000}},
      1)}));
  EXPECT_EQ(reply["applied"], 0);
  EXPECT_EQ(standing("asset_events", "forged-disposal"), "kept aside");
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects"),
            "Kept aside: An asset's movement: Its entry does not post it. It goes in once what "
            "it records reaches this device.");
  const auto rows = second_.must("assetRegister", {Json{{"asAt", "2026-03-31"}}});
  ASSERT_TRUE(rows) << second_.failure();
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0]["status"], "active");
  EXPECT_EQ((*rows)[0]["carryingAmount"], 3'500'000);
}

// Amina's issued flour and the stock set aside for her request, sent first
// without the request and its approval: both wait aside, then go in over the
// relay once the rest arrives, and the devices agree.
TEST_F(PeerCauseTest, AStaffRequestsRowsKeptAsideGoInWhenItsApprovalArrivesLater) {
  share();
  stock_request_fulfilled();
  const Sent sent = sent_by_first();
  Json early = Json::array();
  for (const Json& op : sent.ops) {
    if ((op["tbl"] == "stock_reservations" || op["tbl"] == "request_events") && op["op"] == "i")
      early.push_back(op);
  }
  ASSERT_EQ(early.size(), 2u);
  const Json kept = apply_on_second(early);
  EXPECT_EQ(kept["rejected"], 2);
  for (const Json& op : early)
    EXPECT_EQ(standing(op["tbl"].get<std::string>(), op["pk"][0]), "kept aside");
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects ORDER BY error"),
            "Kept aside: A request's fulfilment: Its document was not sent for approval here. It "
            "goes in once what it records reaches this device.; "
            "Kept aside: Stock set aside: Its request's line is not on this device. It goes in "
            "once what it records reaches this device.");
  exchange();
  for (const Json& op : early)
    EXPECT_EQ(standing(op["tbl"].get<std::string>(), op["pk"][0]), "in the book");
  EXPECT_EQ(on_second("SELECT count(*) FROM ext_quarantine"), "0");
  EXPECT_EQ(on_second("SELECT count(*) FROM sync_rejects"), "0");
  EXPECT_EQ(synced_dump(second_.books().connection), synced_dump(first_.books().connection));
}

// A peer's step in a staff request's history that names no fulfilment or
// payment this device holds, and a batch's share a local write could not
// make: each kept aside with why.
TEST_F(PeerCauseTest, AForgedRequestStepOrBatchShareIsKeptAsideWithWhy) {
  share();
  stock_request_fulfilled();
  batch_discarded();
  exchange();
  const std::string request = on_second("SELECT id FROM requests");
  const std::string discard = on_second("SELECT id FROM stock_moves WHERE kind='discard'");
  const std::string batch = on_second("SELECT id FROM stock_batches");
  struct Forged {
    std::string_view table;
    Json cols;
    std::string why;
  };
  const auto step = [&](std::string_view kind, std::string data) {
    return Json{{"request_id", request}, {"kind", kind}, {"claim_id", "c-9"}, {"data_json", data}};
  };
  const auto share_of = [&](std::string_view item_batch, double quantity) {
    return Json{{"move_id", discard},
                {"batch_id", item_batch},
                {"quantity", quantity},
                {"note", nullptr},
                {"created_at", "2026-03-20T09:00:00.000Z"}};
  };
  const std::vector<Forged> cases = {
      {"request_events", step("undo", R"({"kind":"undo","target":"no-such"})"),
       "A request's undo: Its fulfilment is not on this device"},
      {"request_events", step("return", R"({"kind":"return","target":"no-such"})"),
       "A request's return: Its fulfilment is not on this device"},
      {"request_events", step("pay", R"({"kind":"pay","target":"no-such","entryId":"e-9"})"),
       "A request's pay: Its fulfilment is not on this device"},
      {"request_events", step("undo_payment", R"({"kind":"undo_payment","target":"no-such"})"),
       "A request's undone payment: Its payment is not on this device"},
      {"request_events", step("approve", R"({"kind":"approve"})"),
       "A request event of a kind this device does not write"},
      {"stock_batch_moves", share_of(batch, 3), "A batch's share: It goes against its movement"},
      {"stock_batch_moves", share_of(batch, -1),
       "A batch's share: It is more than its movement holds"},
  };
  int step_number = 1;
  for (const Forged& forged : cases) {
    const std::string id = "forged-" + std::to_string(step_number);
    const Json reply = second_.apply_forged(
        Json::array({third_device_insert(forged.table, id, forged.cols, step_number++)}));
    EXPECT_EQ(reply["applied"], 0) << forged.why;
    expect_kept_with_why(forged.table, id, forged.why);
  }
}

// Flour issued to Amina and returned: the request's whole history reaches the
// other device, kept aside nowhere.
TEST_F(PeerCauseTest, AStaffRequestsHistoryReachesTheOtherDeviceWhole) {
  share();
  stock_request_fulfilled();
  const std::string request = cells_text(first_.books().connection, "SELECT id FROM requests");
  ASSERT_TRUE(first_.must(
      "returnRequestStock",
      {Json{{"requestId", request}, {"date", "2026-03-21"}, {"note", "Not needed after all"}}}))
      << first_.failure();
  exchange();
  EXPECT_EQ(on_second("SELECT group_concat(kind) FROM (SELECT kind FROM request_events ORDER "
                      "BY rowid)"),
            "fulfil,return");
  EXPECT_EQ(on_second("SELECT count(*) FROM ext_quarantine"), "0");
  EXPECT_EQ(on_second("SELECT count(*) FROM sync_rejects"), "0");
  EXPECT_EQ(synced_dump(second_.books().connection), synced_dump(first_.books().connection));
}

// A genuine set arrives whole on the other device, kept aside nowhere.
TEST_F(PeerCauseTest, AGenuineExitReachesTheOtherDeviceWhole) {
  share();
  exit_approved();
  exchange();
  EXPECT_EQ(on_second("SELECT count(*) FROM ext_quarantine"), "0");
  EXPECT_EQ(on_second("SELECT count(*) FROM sync_rejects"), "0");
  EXPECT_EQ(synced_dump(second_.books().connection), synced_dump(first_.books().connection));
}

// A peer's exit event naming no exit: kept aside, and March pays her whole.
TEST_F(PeerCauseTest, AForgedExitEventLeavesAminasMarchPayWhole) {
  share();
  const Json reply = second_.apply_forged(Json::array({third_device_insert(
      "employee_events", "forged-exit",
      Json{{"employee_id", amina_},
           {"kind", "exit"},
           {"effective_date", "2026-03-05"},
           {"data_json", R"({"reason":"resignation","exitId":"no-such-exit"})"},
           {"note", ""},
           {"reverses_id", nullptr},
           {"approval_id", nullptr},
           {"actor_id", "m-ami"},
           {"actor_name", "Amina"},
           {"created_at", "2026-03-05T08:00:00.000Z"}},
      1)}));
  EXPECT_EQ(reply["applied"], 0);
  EXPECT_EQ(reply["rejected"], 1);
  EXPECT_EQ(standing("employee_events", "forged-exit"), "kept aside");
  EXPECT_EQ(on_second("SELECT error FROM sync_rejects"),
            "Kept aside: An exit event: Its exit is not on this device. It goes in once what it "
            "records reaches this device.");
  const auto run = second_.must("createPayrollRun", {Json{{"period", "2026-03"},
                                                          {"frequency", "monthly"},
                                                          {"payDate", "2026-03-31"},
                                                          {"kind", "regular"}}});
  ASSERT_TRUE(run) << second_.failure();
  EXPECT_EQ(on_second("SELECT json_extract(data_json,'$.basicAmount') FROM payroll_lines WHERE "
                      "employee_id=" +
                      sql_text_literal(amina_)),
            std::to_string(kAminaBasic));
}

// A peer's approval of an exit that does not exist never enters the book.
TEST_F(PeerCauseTest, AForgedApprovalIsNotInTheBook) {
  share();
  const Json reply =
      second_.apply_forged(Json::array({third_device_insert("approvals", "forged-approval",
                                                            Json{{"doc_kind", "exit"},
                                                                 {"doc_id", "no-such-exit"},
                                                                 {"submission_id", "no-such-sub"},
                                                                 {"step", 1},
                                                                 {"status", "approved"},
                                                                 {"actor_id", "m-ami"},
                                                                 {"actor_name", "Amina"},
                                                                 {"at", "2026-03-05T08:00:00.000Z"},
                                                                 {"note", nullptr},
                                                                 {"claim_id", "forged-claim"}},
                                                            1)}));
  EXPECT_EQ(reply["applied"], 0);
  EXPECT_EQ(reply["rejected"], 1);
  EXPECT_EQ(standing("approvals", "forged-approval"), "kept aside");
  EXPECT_EQ(on_second("SELECT count(*) FROM approvals"), "0");
}

// The exit event first, alone; its exit and approval in a later set over the
// relay: the kept event then goes in and is no longer listed.
TEST_F(PeerCauseTest, AnEventKeptAsideGoesInWhenItsCauseArrivesLater) {
  share();
  exit_approved();
  const Sent sent = sent_by_first();
  Json events = Json::array();
  for (const Json& op : sent.ops) {
    if (op["tbl"] == "employee_events" && op["op"] == "i") events.push_back(op);
  }
  ASSERT_EQ(events.size(), 1u);
  apply_on_second(events);
  EXPECT_EQ(standing("employee_events", events[0]["pk"][0]), "kept aside");
  exchange();
  EXPECT_EQ(standing("employee_events", events[0]["pk"][0]), "in the book");
  EXPECT_EQ(on_second("SELECT count(*) FROM ext_quarantine"), "0");
  EXPECT_EQ(on_second("SELECT count(*) FROM sync_rejects"), "0");
  EXPECT_EQ(on_second("SELECT count(*) FROM employee_events WHERE kind='exit'"), "1");
  EXPECT_EQ(synced_dump(second_.books().connection), synced_dump(first_.books().connection));
}

// Otieno's exit approved and then cancelled: its event and the reversal naming
// it, sent first without the exit, both wait aside (the reversal is not
// refused for naming a row that is not in the book) and both go in with it.
TEST_F(PeerCauseTest, AReversalOfAKeptEventWaitsWithIt) {
  share();
  exit_approved();
  ASSERT_TRUE(first_.must("cancelExit", {Json{{"id", exit_}, {"note", "He stays on"}}}))
      << first_.failure();
  const Sent sent = sent_by_first();
  Json events = Json::array();
  for (const Json& op : sent.ops) {
    if (op["tbl"] == "employee_events" && op["op"] == "i") events.push_back(op);
  }
  ASSERT_EQ(events.size(), 2u);
  const Json kept = apply_on_second(events);
  EXPECT_EQ(kept["rejected"], 2);
  for (const Json& op : events) EXPECT_EQ(standing("employee_events", op["pk"][0]), "kept aside");
  apply_on_second(sent.ops, sent.claims);
  for (const Json& op : events) EXPECT_EQ(standing("employee_events", op["pk"][0]), "in the book");
  EXPECT_EQ(on_second("SELECT count(*) FROM ext_quarantine"), "0");
  EXPECT_EQ(on_second("SELECT count(*) FROM sync_rejects"), "0");
}

// Leave booked and then cancelled before the devices meet: the request comes
// cancelled, so the days taken go in only with the reversal beside them, and
// days taken on a cancelled request without it are kept aside.
TEST_F(PeerCauseTest, LeaveTakenOnACancelledRequestGoesInOnlyWithItsReversal) {
  share();
  leave_recorded();
  const std::string request =
      cells_text(first_.books().connection, "SELECT id FROM leave_requests");
  ASSERT_TRUE(first_.must("cancelLeave", {Json{{"id", request}, {"note", "Worked those days"}}}))
      << first_.failure();
  const Sent sent = sent_by_first();
  Json without_reversal = Json::array();
  Json taken;
  for (const Json& op : sent.ops) {
    if (op["tbl"] == "leave_ledger" && op["cols"]["kind"] == "reversal") continue;
    if (op["tbl"] == "leave_ledger" && op["cols"]["kind"] == "taken") taken = op["pk"][0];
    without_reversal.push_back(op);
  }
  ASSERT_TRUE(taken.is_string());
  apply_on_second(without_reversal, sent.claims);
  EXPECT_EQ(standing("leave_ledger", taken), "kept aside");
  apply_on_second(sent.ops, sent.claims);
  EXPECT_EQ(standing("leave_ledger", taken), "in the book");
  EXPECT_EQ(on_second("SELECT count(*) FROM leave_ledger WHERE reverses_id=" +
                      sql_text_literal(taken.get<std::string>())),
            "1");
}

// A credit note held for Finance, shared; apart, the second device discards
// it and the first approves it a few minutes later. Whichever reaches the
// space first stands on both: the discard that lost is undone (the request
// and its submission wait again, so the approval stands and the note is
// issued), or the approval that lost counts for nothing (the note's entry
// reversed, the invoice credited nothing). Nothing is kept aside or refused,
// both books are the same, and the device whose write lost lists it.
class HeldCreditNoteRaceTest : public PeerCauseTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HeldCreditNoteRaceTest, DiscardedOnOneDeviceAndApprovedLaterOnTheOtherItEndsAsTheWinner) {
  const bool discard_first = GetParam();
  share();
  const Json held = credit_note_held();
  ASSERT_TRUE(held.is_string());
  exchange();
  ASSERT_TRUE(second_.must("discardCreditNoteRequest", {held, "Kept the bag"}))
      << second_.failure();
  host_->now = "2026-03-20T09:05:00.000Z";
  approve_as(approver("m-2", "Finance", {"approvals.approve"}), "credit_note", held);
  SyncDevice& winner = discard_first ? second_ : first_;
  SyncDevice& loser = discard_first ? first_ : second_;
  for (SyncDevice* device : {&winner, &loser}) {
    ASSERT_TRUE(device->drain(relay_, random_, none_)) << device->failure();
  }
  exchange();

  EXPECT_EQ(cells_text(loser.books().connection, "SELECT kind||' '||action FROM sync_conflicts"),
            discard_first ? "stale approval.decide" : "stale approval.withdraw");
  for (SyncDevice* device : {&first_, &second_}) {
    SCOPED_TRACE(device->node());
    const auto state = device->must("approvalState", {"credit_note", held});
    ASSERT_TRUE(state) << device->failure();
    EXPECT_EQ((*state)["status"], discard_first ? "withdrawn" : "approved");
    Connection& book = device->books().connection;
    EXPECT_EQ(cells_text(book, "SELECT discarded_at IS NOT NULL FROM credit_note_requests"),
              discard_first ? "1" : "0");
    EXPECT_EQ(cells_text(book, "SELECT credited FROM invoices"), discard_first ? "0" : "4000");
    EXPECT_EQ(cells_text(book, "SELECT count(*) FROM ext_quarantine") + " " +
                  cells_text(book, "SELECT count(*) FROM sync_rejects"),
              "0 0");
  }
  const std::string expected = synced_dump(first_.books().connection);
  const std::string dump = synced_dump(second_.books().connection);
  EXPECT_TRUE(dump == expected) << first_difference(expected, dump);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, HeldCreditNoteRaceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "TheDiscardReachesTheSpaceFirst"
                                              : "TheApprovalReachesTheSpaceFirst";
                         });

}  // namespace
}  // namespace tavoro::db::test_support
