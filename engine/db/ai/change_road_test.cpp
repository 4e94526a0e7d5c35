// Every operation the assistant may propose, taken the whole road through the
// entry on one book: proposed, applied with its receipt, then undone by
// applying its undo change, the original left undone and what it did to the
// books reversed; or, for what cannot be undone, the reason its undo change
// lists. A row names the records it needs, what its plan holds and one reading
// of the books before, after the apply and after the undo.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/dates.hpp"
#include "core/journal.hpp"
#include "db/ai/change_store.hpp"
#include "db/ai/testing/planner_fixture.hpp"
#include "db/base/testing/cloned_rows.hpp"
#include "db/base/testing/journal_scans.hpp"
#include "db/base/testing/statement_trace.hpp"
#include "db/books/journal/journal_post.hpp"
#include "db/hr/contracts/testing/contract_fixture.hpp"
#include "db/payroll/testing/posted_run.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Declared ahead because take_road names it inside the fixture, while its prepare field is a
// pointer to a member of that fixture and needs the class declared first.
struct RoadCase;

// The fixture keeps ids under marks such as {customer}. keep calls the engine and stores the new
// record's id under the mark, and with_ids puts the ids in place of the marks in a row's texts, so
// a row can be written before its ids exist. The book lasts for one test: what SetUp or a row
// leaves in it is there for the rows that follow, and a builder that runs again moves its mark to
// the newest record.
class ChangeRoadTest : public test_support::PostedRunsOver<test_support::PlannerTest> {
 public:
  void SetUp() override {
    // The base set-up makes the book and its chart, which the modules, accounts and contacts below
    // build on.
    PostedRunsOver::SetUp();
    // The rows' operations reach into these modules, so they are switched on before the records
    // are made. Locations, HR and payroll are left to the builders that need them, and stay on
    // from then on.
    for (const std::string_view module :
         {"reconciliation", "purchase_orders", "assets", "budgets", "payment_runs", "withholding",
          "dimensions", "approvals", "requests"}) {
      set_module(module, true);
    }
    // These accounts come with the chart, so their ids are just looked up; assets has to create
    // its own before it can mark them.
    for (const std::string_view code : {"1300", "5000"}) {
      marks["{" + std::string(code) + "}"] = account(code);
    }
    keep("{customer}", "upsertContact",
         {Json{{"kind", "customer"}, {"name", "Wanjiru Stores"}, {"taxId", "P051111111A"}}});
    keep("{supplier}", "upsertContact", {Json{{"kind", "supplier"}, {"name", "Mkulima"}}});
    keep("{maize}", "saveStockItem", {Json{{"name", "Maize flour"}, {"taxClass", "standard"}}});
    // Gives the item 3 on hand. The stock rows start from this balance, read in thousandths: 3000
    // before, 5000 after a count of 5, and 3000 - 5000 = -2000 when 5 are written off as damaged.
    ok("recordStockMove", {Json{{"itemId", marks["{maize}"]},
                                {"date", "2024-02-01"},
                                {"kind", "count"},
                                {"quantity", 3}}});
    // The first line waits to be categorised, the other two to be paired: 30.00 out of one account
    // and 30.00 into another on the same day. Their ids are fixed because the operations in the
    // table name them.
    statement_line("line-power", "{1020}", -5000);
    statement_line("line-out", "{1020}", -3000);
    statement_line("line-in", "{1030}", 3000);
    assets();
  }

  // A statement line of its own statement, not yet in the books.
  void statement_line(std::string_view id, std::string_view account_mark, std::int64_t amount) {
    // Both rows are written by SQL and not through an import. The statement's id, its hash and the
    // line's fingerprint are all derived from the line's id, so that id must be new to the book.
    // Status new marks the line as still to be posted.
    const std::string money = marks[std::string(account_mark)];
    exec(
        "INSERT INTO statements(id,money_account_id,source_file_name,source_hash,period_start,"
        "period_end,currency,imported_at) VALUES('st-" +
        std::string(id) + "','" + money + "','statement.csv','h-" + std::string(id) +
        "','2024-02-01','2024-02-01','KES','2024-03-01T00:00:00Z');"
        "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
        "description,amount,status,imported_at) VALUES('" +
        std::string(id) + "','st-" + std::string(id) + "','fp-" + std::string(id) + "','bank','" +
        money + "','2024-02-01','KPLC Token','" + std::to_string(amount) +
        "','new','2024-03-01T00:00:00Z')");
  }

  // The asset class refers to its four accounts by id, so they are created and marked before it is
  // saved.
  void assets() {
    for (const auto& [code, name, type] : {std::tuple{"1500", "Equipment", "asset"},
                                           std::tuple{"1510", "Equipment depreciation", "asset"},
                                           std::tuple{"6500", "Depreciation", "expense"},
                                           std::tuple{"4900", "Disposal results", "income"}}) {
      ok("createAccount", {Json{{"code", code}, {"name", name}, {"type", type}}});
      marks["{" + std::string(code) + "}"] = account(code);
    }
    // Straight line over 36 months with nothing left at the end. A laptop of 100'000 bought on
    // 2024-01-10 has 22 of January's 31 days, so 100'000 / 36 * 22 / 31 = 1971.3, and the
    // depreciation row expects {6500} to move by 1971.
    keep("{class}", "saveAssetClass",
         {Json{{"name", "Computers"},
               {"method", "straight_line"},
               {"lifeMonths", 36},
               {"annualRateBps", 0},
               {"residualBps", 0},
               {"costAccount", marks["{1500}"]},
               {"accumulatedAccount", marks["{1510}"]},
               {"expenseAccount", marks["{6500}"]},
               {"gainLossAccount", marks["{4900}"]}}});
  }

  // The builders below each make a fresh record under its mark, so a row never
  // meets what an earlier row did to its own.
  void spend() {
    // 100.00 from the bank to electricity, as two lines that add up to zero. The rows work from
    // this figure on {6200}: replacing it by 80.00 moves the account by -10'000 + 8'000 = -2'000,
    // and a split that leaves 60.00 there moves it by -4'000.
    const Json draft = {
        {"date", "2024-02-05"},
        {"memo", "Booked"},
        {"source", "manual"},
        {"lines", Json::array({Json{{"accountId", marks["{6200}"]}, {"amount", 10'000}},
                               Json{{"accountId", marks["{1020}"]}, {"amount", -10'000}}})}};
    keep("{spend}", "postEntry", {draft, Json()});
  }

  // A statement line of 50.00 out of the bank posted to electricity: an
  // entry of source "import", kept under {imported} and its line under
  // {imported line}.
  void imported_spending() {
    // Three rows of the table call this on the same book, so the counter gives each its own line
    // id, and with it its own statement and fingerprint.
    const std::string line = "line-imported-" + std::to_string(++imported_lines);
    statement_line(line, "{1020}", -5000);
    ok("postStatementLines",
       {Json::array({Json{{"lineId", line}, {"accountId", marks["{6200}"]}}})});
    marks["{imported line}"] = line;
    // The entry's id is read from the line, where posting stores it. Voiding or splitting this
    // entry is undone by posting that line again, so those rows expect the line's id in the guard
    // of their undo.
    marks["{imported}"] = rows_text("SELECT entry_id FROM statement_lines WHERE id=?", {line});
  }
  int imported_lines = 0;

  // Takes the braces off and adds a second mark, so {draft} also gives {draft number}. The getter
  // has to answer with a record that has a number, which the preview lines show to the person in
  // place of the id.
  void numbered(std::string_view mark, std::string_view getter) {
    const std::string name(mark.substr(1, mark.size() - 2));
    marks["{" + name + " number}"] = ok(getter, {Json(marks[std::string(mark)])})["number"];
  }

  // Without tax the total is the unit price, 100.00, so a row can pay exactly 100.00 and another
  // can go over it by a cent.
  static Json sales_line() {
    return {{"description", "Delivery"}, {"quantity", 1}, {"unitPrice", 10'000}, {"taxRateBps", 0}};
  }

  // The notes are what the draft-editing row reads: First before, Second after the apply and First
  // again after the undo. The flag alone decides whether the same invoice stays a draft or is
  // issued.
  void invoice(std::string_view mark, bool draft) {
    keep(mark, "createInvoice",
         {Json{{"contactId", marks["{customer}"]},
               {"issueDate", "2024-02-01"},
               {"dueDate", "2024-03-02"},
               {"lines", Json::array({sales_line()})},
               {"notes", "First"},
               {"draft", draft}}});
    numbered(mark, "getInvoice");
  }
  void draft_invoice() { invoice("{draft}", true); }
  void issued_invoice() { invoice("{issued}", false); }
  void etims_draft_invoice() {
    // Replaces whatever status the book had, and nothing here sets it back, so it holds for the
    // rest of the test. Issuing an invoice is then previewed in class Send, which its row checks.
    exec(R"(INSERT OR REPLACE INTO meta(key,value) VALUES('etims.status','{"enabled":true}'))");
    draft_invoice();
  }

  // The expiry date is the very day the conversion row passes as today, 2024-03-01, so the quote
  // is converted on its last day.
  void quote() {
    keep("{quote}", "createQuote",
         {Json{{"contactId", marks["{customer}"]},
               {"issueDate", "2024-02-01"},
               {"expiryDate", "2024-03-01"},
               {"lines", Json::array({sales_line()})}}});
    numbered("{quote}", "getQuote");
  }

  // Static, so the caller passes the account's id itself and not a mark. Tax class non_vat keeps
  // the amount owed at 100.00.
  static Json purchase_line(const std::string& account_id) {
    return {{"description", "Paper"},
            {"quantity", 1},
            {"unitPrice", 10'000},
            {"accountId", account_id},
            {"taxClass", "non_vat"}};
  }

  // Either way the bill begins as a draft. Issuing makes it an open bill that can be paid or
  // voided, and the two states are kept under separate marks, {bill} and {owed}.
  void bill(std::string_view mark, bool issued) {
    keep(mark, "createBill",
         {Json{{"contactId", marks["{supplier}"]},
               {"issueDate", "2024-02-01"},
               {"dueDate", "2024-03-01"},
               {"lines", Json::array({purchase_line(marks["{6200}"])})}}});
    if (issued) ok("issueBill", {Json(marks[std::string(mark)]), Json::object()});
    numbered(mark, "getBill");
  }
  void draft_bill() { bill("{bill}", false); }
  void owed_bill() { bill("{owed}", true); }

  void order(bool approved) {
    keep("{order}", "createPurchaseOrder",
         {Json{{"contactId", marks["{supplier}"]},
               {"date", "2024-02-01"},
               {"lines", Json::array({purchase_line(marks["{6200}"])})}}});
    // The receiving row names the order's line by poLineId, an id that is found in the saved
    // order, so the order is read back once it exists.
    const Json saved = ok("getPurchaseOrder", {Json(marks["{order}"])});
    marks["{order line}"] = saved["lines"][0]["id"];
    marks["{order number}"] = saved["number"];
    // An order goes from draft to approved to sent. The builders stop at the state their row
    // starts from, and sending comes after approval.
    if (approved) ok("approvePurchaseOrder", {Json(marks["{order}"])});
  }
  void draft_order() { order(false); }
  void approved_order() { order(true); }
  void sent_order() {
    order(true);
    ok("sendPurchaseOrder", {Json(marks["{order}"])});
  }

  // Paid from the bank, which does not disturb the rows: they compare with a reading taken after
  // the builder has run. The January date gives the depreciation row a period to post.
  void laptop() {
    keep("{laptop}", "createAsset",
         {Json{{"name", "Laptop"},
               {"classId", marks["{class}"]},
               {"acquisitionDate", "2024-01-10"},
               {"cost", 100'000},
               {"fundingAccount", marks["{1020}"]}}});
  }

  // The transfer names the branch by its id. The laptop starts without a branch, so the row reads
  // transfer_out with a dash and transfer_in with the new branch.
  void laptop_and_branch() {
    laptop();
    keep("{branch}", "saveDimension",
         {Json{{"kind", "branch"}, {"code", "MSA"}, {"name", "Mombasa"}}});
  }

  // A supplier paid by bank transfer, an open bill of theirs and a run paying it.
  void payee_bill() {
    // A supplier apart from {supplier}, because a bank file is produced from this run and
    // {supplier} has no bank details saved here.
    const std::string supplier =
        ok("upsertContact", {Json{{"kind", "supplier"}, {"name", "Bank supplier"}}})["id"];
    ok("saveSupplierPaymentDetails", {Json{{"contactId", supplier},
                                           {"method", "bank_transfer"},
                                           {"bank", "KCB"},
                                           {"account", "1234567890"},
                                           {"accountName", "Bank supplier"}}});
    const Json line = purchase_line(marks["{6200}"]);
    const std::string open_bill = ok("createBill", {Json{{"contactId", supplier},
                                                         {"issueDate", "2024-02-01"},
                                                         {"dueDate", "2024-02-20"},
                                                         {"lines", Json::array({line})}}})["id"];
    // Issued, so that it is owed when the run takes it. The run's line pays 10'000, the bill's
    // whole amount.
    ok("issueBill", {Json(open_bill), Json::object()});
    marks["{run bill}"] = open_bill;
  }

  // Makes a new bill with each call, so no two runs pay the same one.
  void payment_run(bool submitted) {
    payee_bill();
    keep("{run}", "createPaymentRun",
         {Json{
             {"moneyAccountId", marks["{1020}"]},
             {"paymentDate", "2024-02-20"},
             {"lines", Json::array({Json{{"billId", marks["{run bill}"]}, {"amount", 10'000}}})}}});
    // Nothing here sets an approval policy for payment runs, so submitting takes the run straight
    // to approved, the status the payment file row reads before it starts.
    if (submitted) ok("submitPaymentRun", {Json(marks["{run}"])});
  }
  void open_bill_only() { payee_bill(); }
  void draft_run() { payment_run(false); }
  void submitted_run() { payment_run(true); }

  // Salt held at the shop, and a store to move it to.
  void salt_at_shop() {
    // The location ids are fixed, so this runs once in a book. The opening stock is put at the
    // shop and leaves the store at 0, the transfer row's reading before; moving 3 makes it 3000
    // thousandths.
    set_module("locations", true);
    exec(
        "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
        "('loc-shop','branch','SHOP','Shop',0,0),('loc-store','branch','STORE','Store',0,0)");
    keep("{salt}", "saveStockItem",
         {Json{{"name", "Salt"},
               {"openingQuantity", 10},
               {"cost", 50},
               {"locationId", "loc-shop"},
               {"date", "2024-02-01"}}});
  }

  // A transfer of one of the item from one location to another.
  std::string moved(std::string_view item, std::string_view from, std::string_view to) {
    // Moves 1 of an opening stock of 10, so the same item can be moved more than once in a test.
    // The item is given by its mark, the locations by their own ids.
    return ok(
        "transferStock",
        {Json{{"fromLocationId", from},
              {"toLocationId", to},
              {"date", "2024-02-10"},
              {"lines", Json::array({Json{{"itemId", marks[std::string(item)]}, {"quantity", 1}}})},
              {"note", "Restock"}}})["id"];
  }

  // A monthly invoice to the customer, named `name`.
  std::string repeating(std::string_view name) {
    // The first date, 2024-04-01, lies after 2024-03-01, the day the tests pass as today to
    // listRecurring, and autoIssue is off, so what is made here is a schedule and no invoice.
    return ok("saveRecurring", {Json{{"name", name},
                                     {"contactId", marks["{customer}"]},
                                     {"lines", Json::array({sales_line()})},
                                     {"frequency", "monthly"},
                                     {"startDate", "2024-04-01"},
                                     {"dueDays", 30},
                                     {"autoIssue", false}}})["id"];
  }

  // A manual journal of `amount` held for a role's approval; the policy that
  // held it stays only when `keep_policy`.
  std::string held_journal(std::int64_t amount, bool keep_policy) {
    // A minimum of 0 makes the policy cover a journal of any amount. postEntry then answers with
    // the id of the held journal, a row of approval_journals, and not with that of a posted entry.
    const std::string policy =
        ok("saveApprovalPolicy",
           {Json{{"docKind", "journal"},
                 {"minAmount", 0},
                 {"steps", Json::array({Json{{"kind", "role"}, {"id", "Finance"}}})}}})["id"];
    const std::string held = ok(
        "postEntry",
        {Json{{"date", "2024-02-05"},
              {"memo", "Rent accrual"},
              {"source", "manual"},
              {"lines",
               Json::array({Json{{"accountId", marks["{6200}"]}, {"amount", amount}},
                            Json{{"accountId", marks["{1020}"]}, {"amount", -amount}}})}}})["id"];
    // Left in place, the policy would also hold manual journals that rows and builders post later,
    // so fill_domains has it deleted. The journal already held stays in approval_journals, from
    // where it is cloned.
    if (!keep_policy) ok("deleteApprovalPolicy", {Json(policy)});
    return held;
  }

  // An open invoice of 100.00 and a statement line of 40.00 it was paid by.
  void issued_invoice_and_receipt() {
    // 40.00 of 100.00 leaves the invoice partially_paid once the line is matched. The line's id is
    // fixed because the operation names it, so this too runs once in a book.
    issued_invoice();
    statement_line("line-receipt", "{1020}", 4000);
  }

  void request() {
    keep(
        "{request}", "saveRequest",
        {Json{{"kind", "purchase"},
              {"lines", Json::array({Json{
                            {"description", "Toner"}, {"quantity", 1}, {"estimatedCost", 5'000}}})},
              {"amount", 0}}});
  }

  // A March 2026 run of one person paid by bank, hired through HR and posted.
  void posted_payroll_run() {
    // HR has to be on to hire and payroll to make the run. create and post belong to the payroll
    // fixture. The run's id is kept under a mark because the expected file name, which starts with
    // paye-2026-03, ends in it.
    set_module("hr", true);
    set_module("payroll", true);
    ok("createAccount", {Json{{"code", "6100"}, {"name", "Salaries"}, {"type", "expense"}}});
    ok("hireEmployee",
       {Json{{"employee", employee_input_to_json(test_support::pay_record("Wanjiru", 5'000'000))},
             {"contract", Json{{"kind", "permanent"},
                               {"startDate", "2024-01-01"},
                               {"particulars", test_support::filled_particulars()}}}}});
    marks["{payroll run}"] = create();
    post(marks["{payroll run}"]);
  }

  // What other people record while a proposal waits for its tap, touching none
  // of its records: a cash sale between two accounts of its own, a new contact,
  // another customer's draft invoice, a new stock item and another supplier's
  // issued bill.
  void record_elsewhere(int row) {
    // The row's number goes into the names, so repeated calls do not meet their own earlier
    // records. The accounts 1090, 4090 and 6090 must exist by then, which the test that sets
    // busy_books sees to.
    const std::string n = std::to_string(row);
    ok("postEntry",
       {Json{{"date", "2024-02-10"},
             {"memo", "Till sale " + n},
             {"source", "manual"},
             {"lines", Json::array({Json{{"accountId", account("1090")}, {"amount", 700}},
                                    Json{{"accountId", account("4090")}, {"amount", -700}}})}},
        Json()});
    ok("upsertContact", {Json{{"kind", "both"}, {"name", "Passer-by " + n}}});
    const std::string customer =
        ok("upsertContact", {Json{{"kind", "customer"}, {"name", "Other customer " + n}}})["id"];
    ok("createInvoice", {Json{{"contactId", customer},
                              {"issueDate", "2024-02-01"},
                              {"dueDate", "2024-03-02"},
                              {"lines", Json::array({sales_line()})},
                              {"draft", true}}});
    ok("saveStockItem", {Json{{"name", "Other item " + n}, {"taxClass", "standard"}}});
    const std::string supplier =
        ok("upsertContact", {Json{{"kind", "supplier"}, {"name", "Other supplier " + n}}})["id"];
    const Json line = {{"description", "Sundries"},
                       {"quantity", 1},
                       {"unitPrice", 2'100},
                       {"accountId", account("6090")},
                       {"taxClass", "non_vat"}};
    const std::string bill = ok("createBill", {Json{{"contactId", supplier},
                                                    {"issueDate", "2024-02-01"},
                                                    {"dueDate", "2024-03-01"},
                                                    {"lines", Json::array({line})}}})["id"];
    ok("issueBill", {Json(bill), Json::object()});
  }

  // `count` sealed sales of 7.00 between two accounts of their own, dated
  // through 2024, the roads' year: a journal many times what any road
  // touches, appended as a sync or an import would, without a posting each.
  void fill_journal(int count) {
    // Accounts of their own keep the filling out of the rows' readings, which sum up other
    // accounts.
    for (const auto& [code, name, type] : {std::tuple{"1095", "Market float", "asset"},
                                           std::tuple{"4095", "Market sales", "income"}}) {
      ok("createAccount", {Json{{"code", code}, {"name", name}, {"type", type}}});
    }
    const std::string cash = account("1095");
    const std::string sales = account("4095");
    // Entries form a chain, each with the next seq and the hash of the one before it. The head is
    // read once and then carried along in memory, so nothing else may post while the loop runs.
    auto head = last_entry_seq_hash(books());
    ASSERT_TRUE(head);
    // One transaction around the whole filling, so that thousands of entries are not committed one
    // by one.
    exec("BEGIN");
    for (int i = 0; i < count; ++i) {
      core::JournalDraft draft;
      // 2024 has 366 days: i = 365 falls on 2024-12-31 and i = 366 starts again at 2024-01-01.
      // From there on the order of seq and the order of dates differ.
      auto date = core::add_days("2024-01-01", i % 366);
      ASSERT_TRUE(date);
      draft.date = std::move(*date);
      draft.memo = "Market day " + std::to_string(i);
      draft.lines.resize(2);
      draft.lines[0].account_id = cash;
      draft.lines[0].amount = 700;
      draft.lines[1].account_id = sales;
      draft.lines[1].amount = -700;
      core::SealMetadata meta;
      meta.id = "market-" + std::to_string(i);
      meta.seq = head->seq + 1;
      meta.prev_hash = head->hash;
      meta.claim_id = "claim-market";
      meta.created_at = "2024-12-31T18:00:00.000Z";
      // The seal takes in the metadata with the draft, so seq and prev_hash have to be set before
      // this call.
      auto sealed = core::check_journal_seal(std::move(draft), std::move(meta));
      ASSERT_TRUE(sealed);
      ASSERT_TRUE(insert_entry_rows(books(), *sealed));
      // The sealed entry becomes the head. Without this the next one would take the same seq and
      // the same previous hash, and the chain would fork.
      head = JournalChainHead{sealed->meta.seq, sealed->hash};
    }
    exec("COMMIT");
  }

  // `count` statement lines of the market float posted to the market days'
  // entries, and as many waiting, of amounts no entry records: an inbox and a
  // history of lines many times what any road touches.
  void fill_statement_lines(int count) {
    // Needs the account and the entries that fill_journal makes. Line i is joined to the entry
    // market-i, so with fewer entries than count the join would drop the rest; the test asks for
    // 2'000 lines on 10'000 entries.
    const std::string cash = account("1095");
    // The recursion starts at 0 and goes on while i is below this bound, so count - 1 gives count
    // rows: for 2'000 the last i is 1'999.
    const std::string n = std::to_string(count - 1);
    exec(
        "INSERT INTO statements(id,money_account_id,source_file_name,source_hash,period_start,"
        "period_end,currency,imported_at) VALUES('st-market','" +
        cash +
        "','market.csv','h-market','2024-01-01','2024-12-31','KES','2024-12-31T18:00:00Z');"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" +
        n +
        ") INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,"
        "date,description,amount,status,entry_id,imported_at) SELECT 'market-line-'||i,"
        "'st-market','fp-market-'||i,'bank','" +
        cash +
        "',e.date,'Market day '||i,700,'posted',e.id,'2024-12-31T18:00:00Z' FROM n JOIN "
        "entries e ON e.id='market-'||i;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" +
        n +
        ") INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,"
        "date,description,amount,status,imported_at) SELECT 'waiting-line-'||i,'st-market',"
        "'fp-waiting-'||i,'bank','" +
        cash +
        "',date('2024-01-01','+'||(i%366)||' days'),'Market stall fee',-1-i,'new',"
        "'2024-12-31T18:00:00Z' FROM n");
  }

  void clone_rows(std::string_view table, const std::string& id, int count,
                  const test_support::ClonedColumns& changed) {
    // changed maps a column to an SQL expression in which r is the copied row and i the clone's
    // number; the other columns are copied. A name of r.name||' '||i thus differs from clone to
    // clone.
    const auto sql = test_support::clone_rows_sql(db(), table, id, count, changed);
    ASSERT_TRUE(sql) << table;
    exec(*sql);
  }

  // `count` records of every list a change reads by what it names, each
  // cloned from one the engine made: suppliers, their bills and payments,
  // stock items and their moves, payment runs, quotes, purchase orders, and
  // assets (acquired on the year's last day, so that no road's depreciation
  // takes them).
  void fill_domains(int count) {
    // One original of each kind is made through the engine and then copied by SQL. The marks these
    // builders set move on to newer records when the rows run the same builders.
    owed_bill();
    // Paid from {1000} and not from the bank, {1020}, because the first row of the table expects
    // the bank to read 0. The market stall below is funded from {1000} for the same reason.
    const std::string payment =
        ok("recordBillPayment",
           {Json{{"contactId", marks["{supplier}"]},
                 {"date", "2024-02-20"},
                 {"moneyAccountId", marks["{1000}"]},
                 {"amount", 100},
                 {"allocations",
                  Json::array({Json{{"billId", marks["{owed}"]}, {"amount", 100}}})}}})["id"];
    draft_run();
    quote();
    draft_order();
    const std::string asset = ok("createAsset", {Json{{"name", "Market stall"},
                                                      {"classId", marks["{class}"]},
                                                      {"acquisitionDate", "2024-12-31"},
                                                      {"cost", 100'000},
                                                      {"fundingAccount", marks["{1000}"]}}})["id"];
    // The item has a single move at this point, the count from SetUp, so the query gives one id.
    // The new asset likewise has its acquisition as its one event.
    const std::string move =
        rows_text("SELECT id FROM stock_moves WHERE item_id=?", {marks["{maize}"]});
    const std::string event = rows_text("SELECT id FROM asset_events WHERE asset_id=?", {asset});
    // Opens an SQL text that the pieces below close: with contact-'||i it becomes
    // 'market-contact-'||i, which is market-contact-7 for clone 7.
    const std::string mark = "'market-";
    clone_rows("contacts", marks["{supplier}"], count,
               {{"id", mark + "contact-'||i"}, {"name", "r.name||' '||i"}});
    // Bill i belongs to contact i, so the bills are spread over many suppliers and not heaped on
    // one. The contacts are cloned before the records that refer to them.
    clone_rows("bills", marks["{owed}"], count,
               {{"id", mark + "bill-'||i"},
                {"number", "r.number||'-'||i"},
                {"contact_id", mark + "contact-'||i"}});
    clone_rows("supplier_payments", payment, count,
               {{"id", mark + "payment-'||i"}, {"contact_id", mark + "contact-'||i"}});
    clone_rows(
        "stock_items", marks["{maize}"], count,
        {{"id", mark + "item-'||i"}, {"key", mark + "item-'||i"}, {"name", "r.name||' '||i"}});
    // Counting down from -1 keeps the clones' seqs away from those of the moves the engine
    // records.
    clone_rows("stock_moves", move, count,
               {{"id", mark + "move-'||i"}, {"item_id", mark + "item-'||i"}, {"seq", "-1-i"}});
    clone_rows("payment_runs", marks["{run}"], count, {{"id", mark + "run-'||i"}});
    // Both tables have a number beside the id, and the suffix keeps the clones' numbers apart, so
    // one loop serves for quotes and orders.
    for (const auto& [table, record] :
         {std::pair{"quotes", "{quote}"}, std::pair{"purchase_orders", "{order}"}}) {
      clone_rows(table, marks[record], count,
                 {{"id", mark + "document-'||i"}, {"number", "r.number||'-'||i"}});
    }
    // The asset's data repeats its id and tag as JSON, so json_set changes them there as well.
    // Otherwise the columns and the data would disagree about which asset a row is.
    clone_rows("assets", asset, count,
               {{"id", mark + "asset-'||i"},
                {"tag", "r.tag||'-'||i"},
                {"data", "json_set(r.data,'$.id','market-asset-'||i,'$.tag',r.tag||'-'||i)"}});
    clone_rows("asset_events", event, count,
               {{"id", mark + "event-'||i"}, {"asset_id", mark + "asset-'||i"}});
    // These location ids differ from those of salt_at_shop, which a row runs later on the same
    // book.
    set_module("locations", true);
    exec(
        "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
        "('loc-stall','branch','STALL','Stall',0,0),('loc-yard','branch','YARD','Yard',0,0)");
    keep("{sugar}", "saveStockItem",
         {Json{{"name", "Sugar"},
               {"openingQuantity", 10},
               {"cost", 50},
               {"locationId", "loc-stall"},
               {"date", "2024-02-01"}}});
    // The transfer is made through the engine within the call, and the id it returns names the row
    // to clone.
    clone_rows("stock_transfers", moved("{sugar}", "loc-stall", "loc-yard"), count,
               {{"id", mark + "transfer-'||i"}});
    clone_rows("recurring_invoices", repeating("Market rent"), count,
               {{"id", mark + "schedule-'||i"}, {"name", "r.name||' '||i"}});
    clone_rows("approval_journals", held_journal(1'000, false), count,
               {{"id", mark + "journal-'||i"}});
    // Dated before the roads' return, which reads its own month.
    exec(
        "INSERT INTO withholding_certificates(id,contact_id,supplier_pin,supplier_name,date,"
        "code,kind,taxable,amount,rate_bps,entry_id,bill_id) VALUES('market-certificate',"
        "'market-contact-0','P000000000A','Market','2023-12-31','professional_resident',"
        "'income',600,30,500,'market-0','market-bill-0')");
    // The certificate cloned here names market-0, market-contact-0 and market-bill-0, which the
    // fillings have made by now, and its copies keep these references.
    clone_rows("withholding_certificates", "market-certificate", count,
               {{"id", mark + "certificate-'||i"}});
    // The book's setup: a chart, asset classes, budgets and projects of
    // thousands, a class one short row, so three times as many.
    clone_rows("accounts", marks["{6200}"], count,
               {{"id", mark + "account-'||i"},
                {"code", "'9'||printf('%05d',i)"},
                {"name", "r.name||' '||i"}});
    // A class repeats its id in its data as the assets do, so column and JSON are changed
    // together. The budgets below need the same.
    clone_rows(
        "asset_classes", marks["{class}"], count * 3,
        {{"id", mark + "class-'||i"}, {"data", "json_set(r.data,'$.id','market-class-'||i)"}});
    // Made for 2030 and without lines, it does not disturb the budget row, which saves a plan for
    // 2025 and counts the lines of the whole table.
    const std::string budget = ok("createBudget", {Json{{"name", "Market"}, {"year", 2030}}})["id"];
    clone_rows(
        "budgets", budget, count,
        {{"id", mark + "budget-'||i"}, {"data", "json_set(r.data,'$.id','market-budget-'||i)"}});
    // Locations are dimensions of kind branch. Changing the kind to project lets the table grow
    // without adding thousands of locations.
    clone_rows("dimensions", "loc-yard", count,
               {{"id", mark + "project-'||i"}, {"kind", "'project'"}, {"code", "r.code||'-'||i"}});
  }

  // Whether take_road records elsewhere between the proposal and its tap.
  bool busy_books = false;
  // The trace of the engine's statements a test judges; the rows' readings are
  // kept out of it.
  test_support::StatementTrace* trace = nullptr;

  // The row's operation proposed, applied and undone, its plan and readings
  // checked on the way.
  void take_road(const RoadCase& c, int row);

  // The one text a row's reading of the books gives.
  std::string reading(std::string_view sql) {
    // While aside lives, the trace leaves out what runs, so a reading that scans a table is not
    // blamed on the engine. Without a traced test the pointer is null, and Aside is given that
    // null.
    const test_support::StatementTrace::Aside aside(trace);
    return rows_text(with_ids(std::string(sql)));
  }
};

using Prepare = void (ChangeRoadTest::*)();

// Filled by position, so a field put in between would shift the values of the rows; the fields
// with defaults stand last and can be left out. The texts may hold marks, which take_road replaces
// as it runs the row and not earlier, because prepare sets some of them.
struct RoadCase {
  // Serves as the title of the proposed change and as the label of a failed check.
  std::string_view name;
  Prepare prepare;  // the records the row needs, or null
  std::string_view operation;
  // The planned methods in order, joined by commas. This is compared in every row, unlike the
  // fields that can be skipped.
  std::string_view steps;
  std::string_view args;  // every step's arguments, "" to skip
  // A preview line as its title, before and after, with bars between them and a dash where there
  // is nothing before. Empty to skip.
  std::string_view line;
  // Created gives the step, the table and the method that takes the record back. Restore gives the
  // method and, after the slash, the read that guards it. StockDelta gives the step. Empty skips
  // the check.
  std::string_view undo;     // the plan's undo entries
  std::string_view reading;  // SQL giving one text
  // Compared only when it is not empty. The reading is taken either way, since "by n" and "="
  // start from it.
  std::string_view before;
  // After the apply and after the undo: a text, "by n" for a number moved by
  // n from before, or "=" for the text before. An operation that is not
  // undone has instead the reason its undo change lists.
  std::string_view applied;
  std::string_view undone;
  // When false, take_road expects an undo with nothing in it and stops there, so undone is
  // compared with the reason given and not with a reading.
  bool undoable = true;
  std::string_view action_class = "";  // the preview's class, "" to skip
  std::string_view typed = "";         // what the person typed, "" for nothing
  // The name of the file the applied change's receipt holds for its first
  // step, as the person reviews it; "" to skip.
  std::string_view file = "";
};

// COALESCE turns the sum over no lines into 0, so there is a number for "by n" to start from.
// Amounts are signed and in cents, and money coming in raises the bank.
constexpr std::string_view kBank =
    "SELECT COALESCE(SUM(amount),0) FROM entry_lines WHERE account_id='{1020}'";
// Spending raises this expense account, so a row that takes spending back or moves it elsewhere
// shows a negative change.
constexpr std::string_view kPower =
    "SELECT COALESCE(SUM(amount),0) FROM entry_lines WHERE account_id='{6200}'";

// The rows run in this order on one book, and what a row leaves behind, such as a new contact or a
// voided bill, stays for the next. Counts and balances are therefore mostly given as a move by n,
// exact texts where the start is known. The categorise row reads 15000 1 from 50.00 of the waiting
// line, 100.00 of the spending and one rule; that works because the rows before it have taken back
// what they put on {5000}.
const RoadCase kRoadCases[] = {
    // Money.
    {"money received", nullptr, R"({"op":"transaction.create","date":"2024-02-10",
       "accountId":"{1020}","amount":"250.00","direction":"in","categoryId":"{4000}",
       "details":"Till","amount_basis":"inclusive"})",
     "recordMoney",
     R"([{"amount":25000,"categoryAccountId":"{4000}","contactId":null,"date":"2024-02-10","dims":{"branch":null,"department":null,"project":null},"direction":"in","memo":"Till","moneyAccountId":"{1020}"}])",
     "Record money received|-|250.00 on 2024-02-10", "Created:0:entries:reverseEntry", kBank, "0",
     "by +25000", "="},
    {"reversed", &ChangeRoadTest::spend,
     R"({"op":"transaction.void","id":"{spend}","reason":"Entered twice"})", "reverseEntry",
     R"(["{spend}"])", "Reverse transaction|Booked|Entered twice",
     "Restore:postEntry/listEntries [{}]", kPower, "", "by -10000", "="},
    {"recategorised", &ChangeRoadTest::spend,
     R"({"op":"transaction.update","id":"{spend}","patch":{"categoryId":"{5000}"}})",
     "recategorize", R"([{"entryId":"{spend}","newAccountId":"{5000}"}])",
     "Correct transaction|Booked|Recorded reversal and replacement",
     "Restore:recategorize/listEntries [{}]", kPower, "", "by -10000", "="},
    {"amount replaced", &ChangeRoadTest::spend,
     R"({"op":"transaction.update","id":"{spend}","patch":{"amount":"80.00"},
       "amount_basis":"exclusive"})",
     "reverseEntry,recordMoney", "", "Correct transaction|Booked|Recorded reversal and replacement",
     "Restore:postEntry/listEntries [{}],Created:1:entries:reverseEntry", kPower, "", "by -2000",
     "="},
    {"split", &ChangeRoadTest::spend,
     R"({"op":"transaction.split","id":"{spend}","amount_basis":"inclusive","parts":[
       {"amount":"60.00","categoryId":"{6200}","details":"Meter"},
       {"amount":"40.00","categoryId":"{5000}"}]})",
     "reverseEntry,postEntry", "", "Split transaction|Booked|2 categories",
     "Restore:postEntry/listEntries [{}],Created:1:entries:reverseEntry", kPower, "", "by -4000",
     "="},
    // An entry posted from a statement line: the line is read by that entry.
    {"imported reversed", &ChangeRoadTest::imported_spending,
     R"({"op":"transaction.void","id":"{imported}","reason":"Entered twice"})", "reverseEntry",
     R"(["{imported}"])", "Reverse transaction|KPLC Token|Entered twice",
     R"(Restore:postStatementLines/listStatementLines ["new",{"ids":["{imported line}"]}])", kPower,
     "", "by -5000", "="},
    {"imported recategorised", &ChangeRoadTest::imported_spending,
     R"({"op":"transaction.update","id":"{imported}","patch":{"categoryId":"{5000}"}})",
     "recategorize", R"([{"entryId":"{imported}","newAccountId":"{5000}"}])",
     "Correct transaction|KPLC Token|Recorded reversal and replacement",
     "Restore:recategorize/listEntries [{}]", kPower, "", "by -5000", "="},
    {"imported split", &ChangeRoadTest::imported_spending,
     R"({"op":"transaction.split","id":"{imported}","amount_basis":"inclusive","parts":[
       {"amount":"30.00","categoryId":"{6200}"},{"amount":"20.00","categoryId":"{5000}"}]})",
     "reverseEntry,postEntry,linkStatementLine", "", "Split transaction|KPLC Token|2 categories",
     R"(Restore:postStatementLines/listStatementLines ["new",{"ids":["{imported line}"]}],)"
     "Created:1:entries:reverseEntry",
     kPower, "", "by -2000", "="},
    {"transfer paired", nullptr, R"({"op":"transfer.pair","outId":"line-out","inId":"line-in"})",
     "postTransfer",
     R"([{"inLineId":"line-in","outLineId":"line-out","overrideReason":"Approved assistant transfer"}])",
     "Pair transfer|-|Two statement lines become one transfer", "Created:0:entries:reverseEntry",
     "SELECT COALESCE(SUM(amount),0) FROM entry_lines WHERE account_id='{1030}'", "", "by +3000",
     "="},
    {"categorised with a rule", &ChangeRoadTest::spend,
     R"({"op":"categorise","transactionIds":["line-power","{spend}"],"categoryId":"{5000}",
       "alsoCreateRule":{"match":"KPLC Token"}})",
     "postStatementLines,recategorize,addRule", "", "Categorise transactions|-|2 transactions",
     "Created:0:entries:reverseEntry,Restore:recategorize/listEntries "
     "[{}],Created:2:rules:deleteRule",
     "SELECT (SELECT COALESCE(SUM(amount),0) FROM entry_lines WHERE account_id='{5000}')||' '||"
     "(SELECT COUNT(*) FROM rules)",
     "", "15000 1", "0 0"},
    {"manual journal", nullptr, R"({"op":"journal.create","date":"2024-02-10","memo":"Accrual",
       "lines":[{"accountId":"{6200}","amount":"15.00"},{"accountId":"{1020}","amount":"-15.00"}]})",
     "postEntry", "",
     "Record manual journal|-|Balanced by the engine; follows the saved approval route",
     "Created:0:entries:reverseEntry,Created:0:approval_journals:discardApprovalJournal", kPower,
     "", "by +1500", "="},
    // Sales.
    {"draft invoice", nullptr, R"({"op":"invoice.create","contactId":"{customer}",
       "date":"2024-01-20","amount_basis":"inclusive","lines":[{"description":"Unga",
       "quantity":"2","unitPrice":"150.00"}]})",
     "createInvoice", "", "Create invoice|-|Draft", "Created:0:invoices:voidInvoice",
     "SELECT COUNT(*) FROM invoices WHERE status='draft'", "", "by +1", "="},
    {"invoice draft edited", &ChangeRoadTest::draft_invoice,
     R"({"op":"invoice.update_draft","id":"{draft}","amount_basis":"inclusive","patch":{
       "notes":"Second","contactId":null,"date":null,"dueDate":null,"lines":null}})",
     "updateDraftInvoice", "", "Edit {draft number}|Draft|Updated draft",
     R"(Restore:updateDraftInvoice/getInvoice ["{draft}"])",
     "SELECT notes FROM invoices WHERE id='{draft}'", "First", "Second", "First"},
    {"invoice issued", &ChangeRoadTest::draft_invoice, R"({"op":"invoice.issue","id":"{draft}"})",
     "issueInvoice", R"(["{draft}"])", "Issue {draft number}|Draft|Issued",
     R"(Restore:voidInvoice/getInvoice ["{draft}"])",
     "SELECT status FROM invoices WHERE id='{draft}'", "draft", "issued", "void"},
    {"invoice paid", &ChangeRoadTest::issued_invoice, R"({"op":"invoice.record_payment",
       "id":"{issued}","amount":"100.00","date":"2024-02-15","accountId":"{1020}",
       "amount_basis":"inclusive"})",
     "recordInvoicePayment",
     R"(["{issued}",{"amount":10000,"date":"2024-02-15","moneyAccountId":"{1020}"}])",
     "Record payment for {issued number}|-|100.00", "Created:0:invoice_payments:undoInvoicePayment",
     "SELECT status FROM invoices WHERE id='{issued}'", "issued", "paid", "issued"},
    {"invoice paid from a statement line", &ChangeRoadTest::issued_invoice_and_receipt,
     R"({"op":"invoice.record_payment","id":"{issued}","amount":"40.00","date":"2024-02-01",
       "accountId":"{1020}","amount_basis":"inclusive","transactionId":"line-receipt"})",
     "matchStatementLine", R"([{"invoiceId":"{issued}","lineId":"line-receipt"}])",
     "Record payment for {issued number}|-|40.00", "Created:0:invoice_payments:undoInvoicePayment",
     "SELECT (SELECT status FROM invoices WHERE id='{issued}')||' '||(SELECT status FROM "
     "statement_lines WHERE id='line-receipt')",
     "issued new", "partially_paid posted", "issued new"},
    {"invoice cancelled", &ChangeRoadTest::issued_invoice,
     R"({"op":"invoice.cancel","id":"{issued}","reason":"Entered twice"})", "voidInvoice",
     R"(["{issued}","Entered twice"])", "Cancel {issued number}|issued|Entered twice", "NotUndone",
     "SELECT status FROM invoices WHERE id='{issued}'", "issued", "void",
     "A cancelled invoice stays cancelled; create a new draft to replace it.", false},
    {"quote", nullptr, R"({"op":"quote.create","contactId":"{customer}","date":"2024-01-20",
       "amount_basis":"exclusive","lines":[{"description":"Delivery","quantity":"1",
       "unitPrice":"10"}]})",
     "createQuote", "", "Create quote|-|Draft", "Created:0:quotes:deleteQuote",
     "SELECT COUNT(*) FROM quotes", "", "by +1", "="},
    {"quote converted", &ChangeRoadTest::quote, R"({"op":"quote.convert","id":"{quote}"})",
     "convertQuote", R"(["{quote}",{"today":"2024-03-01"}])",
     "Convert {quote number}|Quote|Draft invoice", "Created:0:invoices:voidInvoice",
     "SELECT COUNT(*) FROM invoices WHERE status='draft'", "", "by +1", "="},
    // Purchases.
    {"bill", nullptr, R"({"op":"bill.create","draft":{"contactId":"{supplier}","date":"2024-02-01",
       "amountBasis":"exclusive","lines":[{"description":"Paper","quantity":"2",
       "unitPrice":"10.50","accountId":"{6200}"}]}})",
     "createBill", "", "Create bill|-|Draft; nothing posted", "Created:0:bills:voidBill",
     "SELECT COUNT(*) FROM bills WHERE status='draft'", "", "by +1", "="},
    {"bill draft edited", &ChangeRoadTest::draft_bill,
     R"({"op":"bill.update_draft","id":"{bill}","draft":{"contactId":"{supplier}",
       "date":"2024-02-02","amountBasis":"exclusive","lines":[{"description":"Paper",
       "quantity":"3","unitPrice":"1","accountId":"{6200}"}]}})",
     "updateDraftBill", "", "Edit bill draft|-|{bill number}",
     R"(Restore:updateDraftBill/getBill ["{bill}"])",
     "SELECT issue_date FROM bills WHERE id='{bill}'", "2024-02-01", "2024-02-02", "2024-02-01"},
    {"bill submitted", &ChangeRoadTest::draft_bill, R"({"op":"bill.submit","id":"{bill}"})",
     "issueBill", R"(["{bill}",{"overrideNote":null}])",
     "Submit bill|draft|Posts when approval is not required; otherwise waits for approval",
     R"(Restore:voidBill/getBill ["{bill}"])", "SELECT status FROM bills WHERE id='{bill}'",
     "draft", "open", "void"},
    {"bill paid", &ChangeRoadTest::owed_bill, R"({"op":"bill.pay","id":"{owed}","amount":"100.00",
       "date":"2024-02-20","accountId":"{1020}","reference":"EFT-1"})",
     "recordBillPayment",
     R"([{"allocations":[{"amount":10000,"billId":"{owed}"}],"amount":10000,"contactId":"{supplier}","date":"2024-02-20","moneyAccountId":"{1020}","reference":"EFT-1"}])",
     "Record supplier payment|-|{owed number}", "Created:0:supplier_payments:undoBillPayment",
     kBank, "", "by -10000", "="},
    {"bill voided", &ChangeRoadTest::owed_bill,
     R"({"op":"bill.void","id":"{owed}","date":"2024-02-21","reason":"Duplicate"})", "voidBill",
     R"(["{owed}","2024-02-21","Duplicate"])",
     "Void bill|{owed number}|Recorded cancellation or reversal", "NotUndone",
     "SELECT status FROM bills WHERE id='{owed}'", "open", "void",
     "Not undone: a voided bill remains in the audit history. Create a replacement draft if "
     "needed.",
     false},
    {"purchase order", nullptr, R"({"op":"po.create","draft":{"contactId":"{supplier}",
       "date":"2024-02-10","amountBasis":"inclusive","lines":[{"description":"Paper",
       "quantity":"1","unitPrice":"5","accountId":"{6200}"}]}})",
     "createPurchaseOrder", "", "Create purchase order|-|Draft; nothing posted",
     "Created:0:purchase_orders:closePurchaseOrder",
     "SELECT COUNT(*) FROM purchase_orders WHERE status='draft'", "", "by +1", "="},
    {"purchase order submitted", &ChangeRoadTest::draft_order,
     R"({"op":"po.submit","id":"{order}"})", "approvePurchaseOrder", R"(["{order}"])",
     "Submit purchase order|draft|Uses the saved approval policy; no approval decision is made by "
     "the assistant",
     R"(Restore:closePurchaseOrder/getPurchaseOrder ["{order}"])",
     "SELECT status FROM purchase_orders WHERE id='{order}'", "draft", "approved", "cancelled"},
    {"purchase order sent", &ChangeRoadTest::approved_order, R"({"op":"po.send","id":"{order}"})",
     "sendPurchaseOrder", R"(["{order}"])", "Mark purchase order sent|-|{order number}",
     "NotUndone", "SELECT status FROM purchase_orders WHERE id='{order}'", "approved", "sent",
     "Not undone: a sent purchase order cannot be recalled. Close it with a recorded note.", false},
    {"goods received", &ChangeRoadTest::sent_order, R"({"op":"po.receive","id":"{order}",
       "date":"2024-02-12","lines":[{"poLineId":"{order line}","quantity":"1"}]})",
     "receivePurchaseOrder", "", "Receive purchase order|-|{order number}",
     "Created:0:goods_receipts:undoGoodsReceipt",
     "SELECT COUNT(*) FROM goods_receipts WHERE po_id='{order}' AND reversal_entry_id IS NULL", "0",
     "1", "0"},
    {"bill from an order", &ChangeRoadTest::sent_order, R"({"op":"po.to_bill","id":"{order}",
       "date":"2024-02-13","supplierNumber":"S-1"})",
     "billFromPurchaseOrder", "", "Prepare bill from purchase order|{order number}|Draft bill",
     "Created:0:bills:voidBill", "SELECT COUNT(*) FROM bills WHERE status='draft'", "", "by +1",
     "="},
    // Contacts, rules, repeating invoices and stock.
    {"contact", nullptr, R"({"op":"contact.create","name":"Kamau Hardware","kind":"supplier"})",
     "upsertContact", "", "Create contact|-|Kamau Hardware", "NotUndone",
     "SELECT COUNT(*) FROM contacts", "", "by +1", "Contacts stay in the book and can be renamed.",
     false},
    {"contact edited", nullptr,
     R"({"op":"contact.update","id":"{customer}","patch":{"kraPin":"P053333333C","name":null}})",
     "upsertContact", "", "Edit contact|-|Updated contact details",
     R"(Restore:upsertContact/listContacts [{"ids":["{customer}"]}])",
     "SELECT tax_id FROM contacts WHERE id='{customer}'", "P051111111A", "P053333333C",
     "P051111111A"},
    {"rule", nullptr, R"({"op":"rule.create","match":"Water","categoryId":"{6200}"})",
     "addRule,applyRules", "", "Create categorisation rule|-|Details containing Water",
     "Created:0:rules:deleteRule", "SELECT COUNT(*) FROM rules", "", "by +1", "="},
    {"repeating invoice", &ChangeRoadTest::draft_invoice, R"({"op":"recurring.create",
       "fromInvoiceId":"{draft}","frequency":"monthly","startDate":"2024-04-01","count":6})",
     "saveRecurring", "", "Schedule repeating invoice|-|monthly from 2024-04-01",
     "Created:0:recurring_invoices:deleteRecurring", "SELECT COUNT(*) FROM recurring_invoices", "",
     "by +1", "="},
    {"stock counted", nullptr,
     R"({"op":"stock.adjust","itemId":"{maize}","reason":"count","quantity":"5"})",
     "recordStockMove", "", "Adjust Maize flour|3.000|5.000", "StockDelta:0",
     "SELECT CAST(ROUND(balance*1000) AS INTEGER) FROM stock_moves WHERE item_id='{maize}' ORDER "
     "BY seq DESC LIMIT 1",
     "3000", "5000", "3000"},
    // The oversell is approved with the change.
    {"stock damaged beyond what is held", nullptr,
     R"({"op":"stock.adjust","itemId":"{maize}","reason":"damaged","quantity":"5"})",
     "recordStockMove",
     R"([{"confirmOversell":true,"date":"2024-03-01","dims":{"branchId":null,"departmentId":null,"projectId":null},"etims":false,"itemId":"{maize}","kind":"discard","note":"Approved assistant preview: stock oversell","quantity":5.0}])",
     "Adjust Maize flour|3.000|-2.000", "StockDelta:0",
     "SELECT CAST(ROUND(balance*1000) AS INTEGER) FROM stock_moves WHERE item_id='{maize}' ORDER "
     "BY seq DESC LIMIT 1",
     "3000", "-2000", "3000"},
    {"stock transferred", &ChangeRoadTest::salt_at_shop, R"({"op":"stock.transfer",
       "fromLocationId":"loc-shop","toLocationId":"loc-store","date":"2024-02-10",
       "lines":[{"itemId":"{salt}","quantity":"3"}],"note":"Restock"})",
     "aiTransferStock",
     R"([{"date":"2024-02-10","fromLocationId":"loc-shop","lines":[{"itemId":"{salt}","quantity":3.0}],"note":"Restock","toLocationId":"loc-store"}])",
     "Transfer stock|-|Record dispatch and receipt between the selected locations",
     "Created:0:stock_transfer_events:aiUndoStockTransferEvent",
     "SELECT CAST(ROUND(COALESCE(SUM(CASE WHEN kind LIKE '%\\_in' ESCAPE '\\' THEN quantity "
     "ELSE -quantity END),0)*1000) AS INTEGER) FROM stock_moves WHERE item_id='{salt}' AND "
     "location_id='loc-store'",
     "0", "3000", "0"},
    // Requests, dimensions and approval policies.
    {"request", nullptr, R"({"op":"request.create","draft":{"kind":"purchase","lines":[{
       "description":"Toner","quantity":"2","estimatedCost":"50.00"}],"amount":"0"}})",
     "saveRequest", "", "Create request|-|Draft owned by the signed-in person",
     "Created:0:requests:cancelRequest", "SELECT COUNT(*) FROM requests WHERE status='draft'", "",
     "by +1", "="},
    {"request cancelled", &ChangeRoadTest::request,
     R"({"op":"request.cancel","id":"{request}","reason":"No longer needed"})", "cancelRequest",
     R"(["{request}","No longer needed"])", "Cancel request|draft|Cancelled with a recorded reason",
     "NotUndone", "SELECT status FROM requests WHERE id='{request}'", "draft", "cancelled",
     "Not undone: the cancelled request stays in the audit history. Create a new request if "
     "needed.",
     false},
    {"dimension", nullptr, R"({"op":"dimension.create","kind":"branch","code":"NBO",
       "name":"Nairobi"})",
     "saveDimension", R"([{"code":"NBO","kind":"branch","name":"Nairobi"}])",
     "Create dimension|-|Nairobi", "", "SELECT COUNT(*) FROM dimensions WHERE archived=0", "",
     "by +1", "="},
    {"approval policy", nullptr, R"({"op":"approval_policy.save","policy":{"docKind":"bill",
       "over":"50000.00","approvers":["Owner"]}})",
     "saveApprovalPolicy", "", "", "", "SELECT COUNT(*) FROM approval_policies WHERE active=1", "",
     "by +1", "=", true, "", "Bills over 50,000.00 need the Owner's approval"},
    // Assets and budgets.
    {"asset bought", nullptr, R"({"op":"asset.create","draft":{"name":"Printer",
       "classId":"{class}","acquisitionDate":"2024-02-01","cost":"450.00",
       "fundingAccount":"{1020}"}})",
     "createAsset", "", "Acquire asset|-|Printer", "Created:0:entries:undoAssetEntry", kBank, "",
     "by -45000", "="},
    {"depreciation", &ChangeRoadTest::laptop, R"({"op":"asset.depreciate_period",
       "period":"2024-01","overrides":[]})",
     "runDepreciation", R"([{"overrides":[],"period":"2024-01"}])", "Post depreciation|-|2024-01",
     "Created:0:asset_runs:undoDepreciation",
     "SELECT COALESCE(SUM(amount),0) FROM entry_lines WHERE account_id='{6500}'", "", "by +1971",
     "="},
    {"asset disposed", &ChangeRoadTest::laptop, R"({"op":"asset.dispose","id":"{laptop}",
       "date":"2024-02-15","proceeds":"0","proceedsAccount":"{1020}","writeOff":true,
       "note":"Written off"})",
     "disposeAsset", "", "Dispose asset|-|Recorded asset movement",
     "Created:0:entries:undoAssetEntry",
     "SELECT COALESCE(SUM(amount),0) FROM entry_lines WHERE account_id='{4900}'", "", "by +100000",
     "="},
    {"asset transferred", &ChangeRoadTest::laptop_and_branch,
     R"({"op":"asset.transfer","id":"{laptop}",
       "date":"2024-02-15","branch":"{branch}","note":"Moved"})",
     "transferAsset", "", "Transfer asset|-|Recorded asset movement",
     "Created:0:entries:undoAssetEntry",
     "SELECT group_concat(kind||':'||COALESCE(branch,'-'),',') FROM asset_events e WHERE "
     "asset_id='{laptop}' AND NOT EXISTS(SELECT 1 FROM entries r WHERE r.reverses_id=e.entry_id)",
     "addition:-", "addition:-,transfer_out:-,transfer_in:{branch}", "addition:-"},
    {"budget", nullptr, R"({"op":"budget.save","draft":{"name":"Plan 2025","year":2025,
       "lines":[{"accountId":"{6200}","month":"2025-01","amount":"1200.00"}]}})",
     "createBudget,saveBudget", "", "Save budget draft|-|Plan 2025",
     R"(Restore:saveBudget/budgets [{"ids":[{"$result":0,"path":["id"]}]}])",
     "SELECT COALESCE(SUM(json_array_length(data,'$.lines')),0) FROM budgets", "", "by +1", "="},
    // Payment runs and files.
    {"payment run", &ChangeRoadTest::open_bill_only, R"({"op":"payment_run.create","draft":{
       "moneyAccountId":"{1020}","paymentDate":"2024-02-20","lines":[
       {"billId":"{run bill}","amount":"100.00"}]}})",
     "createPaymentRun", "", "Create payment run|-|Draft for review",
     "Created:0:payment_runs:cancelPaymentRun",
     "SELECT COUNT(*) FROM payment_runs WHERE status='draft'", "", "by +1", "="},
    {"payment run submitted", &ChangeRoadTest::draft_run,
     R"({"op":"payment_run.submit","id":"{run}"})", "submitPaymentRun", R"(["{run}"])",
     "Submit payment run|-|Follows the saved approval route",
     R"(Restore:cancelPaymentRun/getPaymentRun ["{run}"])",
     "SELECT status FROM payment_runs WHERE id='{run}'", "draft", "approved", "cancelled"},
    {"payment file", &ChangeRoadTest::submitted_run,
     R"({"op":"payment_run.file","id":"{run}","layout":"kcb"})", "producePaymentRunFile",
     R"(["{run}","kcb"])", "", "NotUndone", "SELECT status FROM payment_runs WHERE id='{run}'",
     "approved", "file_produced",
     "Not undone: a produced file may have been downloaded. Cancel the run in Payments if it will "
     "not be used.",
     false},
    {"payments confirmed", &ChangeRoadTest::submitted_run,
     R"({"op":"payment_run.mark_paid","id":"{run}","confirmationReference":"BANK-1",
       "failed":[]})",
     "confirmPaymentRun", "", "", R"(Restore:cancelPaymentRun/getPaymentRun ["{run}"])", kBank, "",
     "by -10000", "="},
    {"payroll file", &ChangeRoadTest::posted_payroll_run,
     R"({"op":"payroll.file","runId":"{payroll run}","file":"paye"})", "aiPayrollFile",
     R"([{"bank":null,"file":"paye","runId":"{payroll run}"}])",
     "Prepare payroll file|-|Review the exact file before downloading", "NotUndone",
     "SELECT status FROM payroll_runs WHERE id='{payroll run}'", "approved", "=",
     "Not undone: a payroll file may have been downloaded. File production does not record a "
     "payment or filing.",
     false, "", "", "paye-2026-03-{payroll run}.csv"},
    {"withholding return", nullptr, R"({"op":"wht.itax_csv","from":"2024-01-01",
       "to":"2024-01-31","kind":"income"})",
     "withholdingItaxCsv", R"([{"from":"2024-01-01","kind":"income","to":"2024-01-31"}])",
     "Prepare withholding return|-|Review the exact file and layout warnings before filing",
     "NotUndone", "SELECT COUNT(*) FROM entries", "", "=",
     "Not undone: a return file may have been downloaded. No filing is recorded.", false},
    // Last: the books send every invoice issued after it to KRA.
    {"invoice issued in an eTIMS book is sent", &ChangeRoadTest::etims_draft_invoice,
     R"({"op":"invoice.issue","id":"{draft}"})", "issueInvoice", R"(["{draft}"])",
     "Issue {draft number}|Draft|Issued", R"(Restore:voidInvoice/getInvoice ["{draft}"])",
     "SELECT status FROM invoices WHERE id='{draft}'", "draft", "issued", "void", true, "Send"},
};

// A reading after a step, as the row states it.
std::string expected_reading(std::string_view expected, const std::string& before) {
  // Repeats the earlier text whatever it holds, a number, a status or several values.
  if (expected == "=") return before;
  // "By n" needs one whole number to start from. An empty reading, or one of two parts with a
  // space between, falls through and is compared as written. With 10000 before, "by -4000" gives
  // 6000; stoll accepts a leading plus, so "by +25000" works too.
  if (expected.starts_with("by ") && !before.empty() && before.find(' ') == std::string::npos) {
    return std::to_string(std::stoll(before) + std::stoll(std::string(expected.substr(3))));
  }
  return std::string(expected);
}

void ChangeRoadTest::take_road(const RoadCase& c, int row) {
  SCOPED_TRACE(c.name);
  // The records come before the first reading: they set marks that the row's texts use, and what
  // they do to the books must not count as the operation's effect.
  if (c.prepare != nullptr) (this->*c.prepare)();
  const std::string before = reading(c.reading);
  if (!c.before.empty()) {
    EXPECT_EQ(before, with_ids(std::string(c.before)));
  }

  // The marks are replaced before parsing, so the engine receives plain ids inside the JSON.
  const Json operation = core::parse_json(with_ids(std::string(c.operation)));
  ASSERT_FALSE(operation.is_discarded()) << c.operation;
  // The row's number goes into the call id, so the proposals made on one book have different call
  // ids.
  Json save{{"callId", "road-" + std::to_string(row)},
            {"title", c.name},
            {"operations", Json::array({operation})}};
  // The approval policy row uses this: it sends, with the proposal, the person's own words stating
  // the amount and the approver.
  if (!c.typed.empty()) save["typedMessages"] = Json::array({c.typed});
  // run hands a refusal back as a value, so a refused row is reported and left while the loop goes
  // on to the next one.
  const auto proposed = run("aiChangeSave", {save});
  if (!proposed) {
    ADD_FAILURE() << "proposal refused: " << proposed.error().code << " "
                  << proposed.error().message;
    return;
  }
  const std::string id = (*proposed)["id"];
  // Readings after the tap are measured from here. In busy books another draft invoice comes in
  // after the proposal: with 4 drafts before there are 5 at the tap, so the draft invoice row
  // expects 6 after the apply and 5 after the undo.
  std::string before_tap = before;
  if (busy_books) {
    record_elsewhere(row);
    before_tap = reading(c.reading);
  }
  // The reply to the proposal gives the preview. Steps, arguments and undo entries are checked on
  // the stored change, loaded under the owner's id, so the check covers what was saved.
  const auto stored = load_stored_change(books(), id, core::kDeviceOwnerId);
  ASSERT_TRUE(stored) << stored.error().message;
  const changes::Plan& plan = stored->plan;
  EXPECT_EQ(test_support::step_methods(plan), c.steps);
  if (!c.action_class.empty()) {
    EXPECT_EQ((*proposed)["preview"]["class"], c.action_class);
  }
  if (!c.args.empty()) {
    EXPECT_EQ(test_support::step_args_text(plan), with_ids(std::string(c.args)));
  }
  if (!c.line.empty()) {
    EXPECT_EQ(test_support::preview_lines_text(plan), with_ids(std::string(c.line)));
  }
  if (!c.undo.empty()) {
    EXPECT_EQ(test_support::undo_entries_text(plan), with_ids(std::string(c.undo)));
  }

  // The hash comes from the preview in the proposal's reply, so the apply is asked for that
  // preview of the change.
  const auto outcome =
      run("aiChangeApply", {(*proposed)["id"], (*proposed)["previewHash"], Json("tap")});
  // A refusal has two forms: an error, or a reply that succeeds as a call and carries a code with
  // a message. Both are ruled out before the change in the reply is read.
  if (!outcome || !(*outcome)["code"].is_null()) {
    ADD_FAILURE() << "apply refused: "
                  << (outcome ? (*outcome)["code"].dump() + " " + (*outcome)["message"].dump()
                              : outcome.error().code + " " + outcome.error().message);
    return;
  }
  const Json& applied = (*outcome)["change"];
  EXPECT_EQ(applied["status"], "applied");
  EXPECT_TRUE(applied["receipt"].is_object());
  EXPECT_EQ(reading(c.reading), expected_reading(with_ids(std::string(c.applied)), before_tap));
  // The last argument is the index of the step whose file is wanted, 0 for the first. Rows that
  // name no file skip this.
  if (!c.file.empty()) {
    const auto file = run("aiChangeFile", {Json(id), (*proposed)["previewHash"], Json(0)});
    ASSERT_TRUE(file) << file.error().code << " " << file.error().message;
    EXPECT_EQ((*file)["filename"], with_ids(std::string(c.file)));
  }

  // This changes nothing in the books yet. It proposes a second change with its own id and preview
  // hash, which has to be applied like the first.
  const auto undo = run("aiChangeUndo", {Json(id)});
  if (!undo) {
    ADD_FAILURE() << "undo refused: " << undo.error().code << " " << undo.error().message;
    return;
  }
  // A change that cannot be undone still gets an answer, titled Nothing to undo, with exactly one
  // reason in irreversible. The original has to stay applied, and as there is nothing to tap the
  // row ends here.
  if (!c.undoable) {
    EXPECT_EQ((*undo)["preview"]["title"], "Nothing to undo");
    EXPECT_EQ((*undo)["preview"]["irreversible"].dump(),
              Json::array({std::string(c.undone)}).dump());
    EXPECT_EQ(rows_text("SELECT status FROM ai_changesets WHERE id=?", {id}), "applied");
    return;
  }
  const auto undone = run("aiChangeApply", {(*undo)["id"], (*undo)["previewHash"], Json("tap")});
  if (!undone || !(*undone)["code"].is_null()) {
    ADD_FAILURE() << "undo apply refused: "
                  << (undone ? (*undone)["code"].dump() + " " + (*undone)["message"].dump()
                             : undone.error().code + " " + undone.error().message);
    return;
  }
  // Two changes are looked at: the undo itself ends as applied, and the original, found by its own
  // id, ends as undone.
  EXPECT_EQ((*undone)["change"]["status"], "applied");
  EXPECT_EQ(rows_text("SELECT status FROM ai_changesets WHERE id=?", {id}), "undone");
  // An undo need not bring back the old text: an issued invoice ends as void and not as draft, so
  // the row states what it expects.
  EXPECT_EQ(reading(c.reading), expected_reading(with_ids(std::string(c.undone)), before_tap));
}

// The plain run, with nobody else recording and no trace, so a failure here concerns the road
// itself and not how its statements read the tables.
TEST_F(ChangeRoadTest, EveryOperationIsProposedAppliedAndUndone) {
  int row = 0;
  for (const RoadCase& c : kRoadCases) take_road(c, ++row);
}

// Every statement a road runs, its set-up's writes among them, reads the
// journal from what it touched: its entries by id or after the trial's mark.
TEST_F(ChangeRoadTest, EveryRoadSearchesTheJournalFromWhatItTouched) {
  // Made in the test body, after SetUp has run, so the trace begins with the first row and its
  // builder.
  test_support::StatementTrace engine_statements(db());
  trace = &engine_statements;
  int row = 0;
  for (const RoadCase& c : kRoadCases) take_road(c, ++row);
  // The trace is a local object that ends with the test body, while the fixture lives on, so the
  // fixture's pointer is cleared.
  trace = nullptr;
  // An empty trace would hold no scans and the next check would pass on nothing. More statements
  // than rows shows that the engine was really traced.
  ASSERT_GT(engine_statements.texts().size(), std::size(kRoadCases));
  // Compared as text, so a failure prints the statements that were found.
  EXPECT_EQ(Json(test_support::journal_scans(db(), engine_statements)).dump(2), "[]");
}

// On a journal of thousands of entries through the roads' year, with
// thousands of statement lines posted and waiting, no statement of a road
// steps through as many rows as the journal holds, however its plan reads
// them: the voided, recategorised or split entry is read by its id and the
// line it was imported from by that entry, the lines a change pairs, matches
// or categorises by theirs, the saved entries and lines are read back by
// theirs, and the undo's guards read the entries and lines they name; so is a
// change of 50 spendings dated through the year, which a read back of the days
// between its first and last entry walked.
TEST_F(ChangeRoadTest, EveryRoadStepsThroughItsOwnRowsOnALargeJournal) {
  // Serves further down as the limit on steps too, so the size of the journal and what counts as
  // too many change together.
  constexpr int kJournal = 10'000;
  // The order matters: the statement lines join the journal's entries, and the certificates of the
  // domains name the first of them. The fifth passed on is 2'000, which fill_domains triples to
  // 6'000 for the asset classes.
  fill_journal(kJournal);
  fill_statement_lines(kJournal / 5);
  fill_domains(kJournal / 5);
  // Begun after the filling, so its bulk inserts are not among the statements judged.
  test_support::StatementTrace engine_statements(db());
  trace = &engine_statements;
  int row = 0;
  for (const RoadCase& c : kRoadCases) {
    // A run of depreciation goes over every asset: that is what it is asked to do.
    const bool whole_register = c.operation.find("asset.depreciate_period") != std::string::npos;
    // Given the trace, this holds it off for the whole of that one row; given null, it leaves the
    // tracing as it is.
    const test_support::StatementTrace::Aside aside(whole_register ? &engine_statements : nullptr);
    take_road(c, ++row);
  }
  Json spendings = Json::array();
  for (int i = 0; i < 50; ++i) {
    // One spending a week: the last falls 49 * 7 = 343 days after 2024-01-03, on 2024-12-11, so
    // this single change spans most of the journal's year.
    auto date = core::add_days("2024-01-03", std::int64_t{i} * 7);
    ASSERT_TRUE(date);
    // Amounts from 10.00 to 59.00 and numbered details make the fifty spendings differ in more
    // than their dates.
    spendings.push_back({{"op", "transaction.create"},
                         {"date", *date},
                         {"accountId", marks["{1020}"]},
                         {"amount", std::to_string(10 + i) + ".00"},
                         {"direction", "out"},
                         {"categoryId", marks["{6200}"]},
                         {"details", "Fuel " + std::to_string(i)},
                         {"amount_basis", "inclusive"}});
  }
  const Json proposed = ok(
      "aiChangeSave",
      {Json{{"callId", "spread"}, {"title", "Fuel through the year"}, {"operations", spendings}}});
  EXPECT_EQ(ok("aiChangeApply",
               {proposed["id"], proposed["previewHash"], Json("tap")})["change"]["status"],
            "applied");
  // The undo is traced as well, since it has fifty entries to find and reverse.
  const Json undo = ok("aiChangeUndo", {proposed["id"]});
  EXPECT_EQ(ok("aiChangeApply", {undo["id"], undo["previewHash"], Json("tap")})["change"]["status"],
            "applied");
  trace = nullptr;
  std::vector<std::string> heavy =
      test_support::statements_of_many_steps(engine_statements, kJournal);
  // A new rule is tried on every waiting line: that is what it is asked to do.
  std::erase_if(heavy, [](const std::string& sql) {
    // Matches the statement's exact text up to the line break after it. If the engine words this
    // query differently, the exemption no longer fits and the statement is reported as heavy.
    return sql.starts_with(
        "SELECT * FROM statement_lines WHERE status='new' AND (suggestion_source IS NULL OR "
        "suggestion_source IN ('rule','ai'))\n");
  });
  EXPECT_EQ(Json(heavy).dump(2), "[]");
}

// The id of a list's row: its own, its asset's in the asset register, or its
// account's among balances.
std::string listed_id(const Json& row) {
  // The order of the checks matters: a register row is known by its asset, a balance by its
  // accountId, and the plain id comes last. A row must have one of the three, because a const Json
  // may not be indexed by a key it lacks. An id that is no text gives an empty string.
  const Json& id = row.contains("asset")       ? row["asset"]["id"]
                   : row.contains("accountId") ? row["accountId"]
                                               : row["id"];
  return id.is_string() ? id.get<std::string>() : "";
}

// The table a plan's "SCAN <name>" walks: the name when it is a table, else
// the table the statement gave that alias; nothing for what is no table (the
// ids given, a common table expression).
std::string walked_table(Connection& connection, const std::string& sql, std::string_view detail) {
  // SQLite writes SEARCH for a lookup through a key or an index range and SCAN for a walk from end
  // to end, so other steps of the plan are passed over.
  if (!detail.starts_with("SCAN ")) return "";
  // The name ends at the next blank: "SCAN e USING INDEX i" gives e. With no blank after it, find
  // returns npos and the rest of the text is the name.
  const std::string name(detail.substr(5, detail.substr(5).find(' ')));
  const auto is_table = [&](const std::string& candidate) {
    // A query that fails or finds no row must not count as a table; the empty SqlValue put in its
    // place differs from 1.
    return query_scalar(connection, "SELECT 1 FROM sqlite_schema WHERE type='table' AND name=?",
                        {candidate})
               .value_or(SqlValue()) == SqlValue(std::int64_t{1});
  };
  if (is_table(name)) return name;
  // Captures the word in front of the alias: both "entries e" and "entries AS e" give entries for
  // the alias e.
  const std::regex aliased("\\b(\\w+)\\s+(?:AS\\s+)?" + name + "\\b");
  for (auto at = std::sregex_iterator(sql.begin(), sql.end(), aliased);
       at != std::sregex_iterator(); ++at) {
    // The pattern also fits words that are no tables: in "SELECT e.id" it captures SELECT. The
    // search therefore goes on until a captured word is the name of a table.
    if (is_table((*at)[1].str())) return (*at)[1].str();
  }
  return "";
}

// Each statement the trace saw whose plan walks a table, with that step: a
// narrow read finds its rows, and what each row needs, by their keys.
std::vector<std::string> table_walks(Connection& connection,
                                     const test_support::StatementTrace& trace) {
  std::vector<std::string> found;
  const std::vector<std::string> texts = trace.texts();
  // The set keeps one copy of each text, so a statement that ran many times is explained and
  // reported once.
  for (const std::string& sql : std::set<std::string>(texts.begin(), texts.end())) {
    const auto step = [&](RowMap&& row) -> core::Result<RowFlow> {
      // A view into the row, which this callback owns only until it returns, so the text is copied
      // when it goes into found.
      const std::string_view detail = TAVORO_TRY(row_str(row, "detail"));
      if (!walked_table(connection, sql, detail).empty()) {
        found.push_back(sql + "\n  " + std::string(detail));
      }
      return RowFlow::Continue;
    };
    // EXPLAIN QUERY PLAN reports how SQLite would read the tables without running the statement,
    // so a traced write is not repeated and its parameters can stay unbound.
    EXPECT_TRUE(query_each_row(connection, "EXPLAIN QUERY PLAN " + sql, {}, step)) << sql;
  }
  return found;
}

// Every list a change reads by the ids it names answers, given `ids`, the rows
// its whole read gives for those ids, in the whole read's order and shape, each
// found by its key; and refuses ids given with a filter of its own.
TEST_F(ChangeRoadTest, AListReadByIdsGivesTheWholeListsRowsOfThoseIds) {
  // Runs of depreciation before any asset, which no later movement holds back.
  for (const std::string_view period : {"2023-11", "2023-12"}) {
    ok("runDepreciation", {Json{{"period", period}, {"overrides", Json::array()}}});
  }
  // The bill owes 10'000, which leaves room for two payments of 4'000. The later one is recorded
  // first, so the order of recording differs from the order of dates.
  owed_bill();
  for (const std::string_view date : {"2024-02-20", "2024-02-10"}) {
    ok("recordBillPayment",
       {Json{
           {"contactId", marks["{supplier}"]},
           {"date", date},
           {"moneyAccountId", marks["{1020}"]},
           {"amount", 4'000},
           {"allocations", Json::array({Json{{"billId", marks["{owed}"]}, {"amount", 4'000}}})}}});
  }
  // One run in each of the two statuses the listPaymentRuns case filters by. The mark {run} moves
  // on to the second, which does not matter here as the list is read by status.
  draft_run();
  submitted_run();
  laptop();
  keep("{desk}", "createAsset",
       {Json{{"name", "Desk"},
             {"classId", marks["{class}"]},
             {"acquisitionDate", "2024-01-12"},
             {"cost", 30'000},
             {"fundingAccount", marks["{1020}"]}}});
  // The disposal falls between the two dates the register is read at: as at 2024-02-10 the desk is
  // still held, as at 9999-12-31 it has been disposed of. Reading by ids has to agree with the
  // whole register on both sides.
  ok("disposeAsset", {Json{{"assetId", marks["{desk}"]},
                           {"date", "2024-02-15"},
                           {"proceeds", 0},
                           {"proceedsAccount", marks["{1020}"]},
                           {"writeOff", true},
                           {"note", "Broken"}}});
  // The comparison below needs at least two rows in each list, so the builders that make one
  // record run twice.
  for (int twice = 0; twice < 2; ++twice) {
    quote();
    draft_order();
  }
  // A second move for the item, after the count of 3 in SetUp, with a later date.
  ok("recordStockMove", {Json{{"itemId", marks["{maize}"]},
                              {"date", "2024-02-02"},
                              {"kind", "count"},
                              {"quantity", 4}}});
  salt_at_shop();
  // The names of the schedules and the amounts of the journals, 1'000 and 1'001, differ between
  // the rounds, so a row returned in place of the other shows in the dumps.
  for (int twice = 0; twice < 2; ++twice) {
    moved("{salt}", "loc-shop", "loc-store");
    repeating(twice == 0 ? "Shop rent" : "Kiosk rent");
    held_journal(1'000 + twice, true);
  }
  // Selecting from supplier_payments gives one certificate for each payment, so the two payments
  // above make two, with ids derived from theirs.
  exec(
      "INSERT INTO withholding_certificates(id,contact_id,supplier_pin,supplier_name,date,code,"
      "kind,taxable,amount,rate_bps,entry_id,bill_id) SELECT 'certificate-'||p.id,p.contact_id,"
      "'P000000000A','Mkulima',p.date,'professional_resident','income',600,30,500,p.entry_id,'" +
      marks["{owed}"] + "' FROM supplier_payments p");
  // Two of each list of the book's setup.
  for (const auto& [code, name] : {std::pair{"MSA", "Mombasa"}, std::pair{"KSM", "Kisumu"}}) {
    ok("saveDimension", {Json{{"kind", "branch"}, {"code", code}, {"name", name}}});
  }
  for (const auto& [name, year] : {std::pair{"Plan 2025", 2025}, std::pair{"Plan 2026", 2026}}) {
    ok("createBudget", {Json{{"name", name}, {"year", year}}});
  }
  for (const std::int64_t over : {50'000, 500'000}) {
    ok("saveApprovalPolicy",
       {Json{{"docKind", "bill"},
             {"minAmount", over},
             {"steps", Json::array({Json{{"kind", "role"}, {"id", "Owner"}}})},
             {"allowSelf", true},
             {"active", true}}});
  }
  // A copy of the class from SetUp, saved without its id as a second class. With the id left in,
  // the save would name the first class again.
  Json furniture = ok("assetClasses", {Json()})[0];
  furniture.erase("id");
  furniture["name"] = "Furniture";
  ok("saveAssetClass", {furniture});
  // The two arguments are kept apart because some methods take null for the whole list, where no
  // ids can be set, while others need the same date or status in both reads.
  struct Case {
    std::string_view method;
    Json whole;   // the whole read's argument
    Json narrow;  // the same with "ids" set, or null for {"ids": ...} alone
  };
  const Case cases[] = {
      {"listContacts", Json::object(), nullptr},
      {"listBills", Json::object(), nullptr},
      {"listSupplierPayments", nullptr, nullptr},
      {"listPaymentRuns", Json{{"status", {"draft", "approved"}}},
       Json{{"status", {"draft", "approved"}}}},
      {"stockItems", Json::object(), nullptr},
      {"stockMoves", Json::object(), nullptr},
      {"assetRegister", Json{{"asAt", "2024-02-10"}}, Json{{"asAt", "2024-02-10"}}},
      {"assetRegister", Json{{"asAt", "9999-12-31"}}, Json{{"asAt", "9999-12-31"}}},
      {"listEntries", Json::object(), nullptr},
      {"listQuotes", Json{{"today", "2024-03-01"}}, Json{{"today", "2024-03-01"}}},
      {"listPurchaseOrders", Json::object(), nullptr},
      {"stockTransfers", nullptr, nullptr},
      {"listRecurring", Json{{"today", "2024-03-01"}}, Json{{"today", "2024-03-01"}}},
      {"listApprovalJournals", nullptr, nullptr},
      {"withholdingCertificates", nullptr, nullptr},
      {"listAccounts", nullptr, nullptr},
      {"assetClasses", nullptr, nullptr},
      {"depreciationRuns", nullptr, nullptr},
      {"budgets", nullptr, nullptr},
      {"listDimensions", Json::object(), nullptr},
      {"listApprovalPolicies", nullptr, nullptr},
      {"balances", Json{{"to", "2024-12-31"}}, Json{{"to", "2024-12-31"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.whole.dump());
    const Json whole = ok(c.method, {c.whole});
    ASSERT_TRUE(whole.is_array());
    // With a single row the first and the last would be the same one, and asking for them in
    // reverse would prove nothing about the order.
    ASSERT_GE(whole.size(), 2U);
    // The last row and the first, asked for out of the list's order, and an id
    // that names nothing.
    const std::vector<std::string> asked{listed_id(whole.back()), "nobody", listed_id(whole[0])};
    // A null here stands for no filter and becomes an empty object, on which the ids can be set.
    Json narrow = c.narrow.is_null() ? Json::object() : c.narrow;
    narrow["ids"] = asked;
    // Filtered out of the whole list, so it keeps that list's order whatever the order of the ids,
    // and the id that names nothing adds no row.
    Json expected = Json::array();
    for (const Json& row : whole) {
      if (std::ranges::find(asked, listed_id(row)) != asked.end()) expected.push_back(row);
    }
    // Started after the whole read, which may walk its table, so the walks reported below belong
    // to the two reads by ids.
    test_support::StatementTrace narrow_statements(db());
    const Json named = ok(c.method, {narrow});
    EXPECT_EQ(named.dump(), expected.dump());
    // No ids has to mean no rows. If an empty list were taken for no filter, the method would
    // return everything.
    narrow["ids"] = Json::array();
    EXPECT_EQ(ok(c.method, {narrow}), Json::array());
    EXPECT_EQ(Json(table_walks(db(), narrow_statements)).dump(2), "[]");
  }

  // Apart from a name given with a search, the cases are of two kinds: ids beside another filter,
  // refused with a message that names the conflict, and ids of the wrong shape, a text in place of
  // a list or a number or null inside it, refused with kCheckFields.
  struct Refusal {
    std::string_view method;
    Json filter;
    std::string_view message;
  };
  const Json one = Json::array({"x"});
  const Refusal refusals[] = {
      {"listContacts",
       {{"ids", one}, {"search", "Mk"}},
       "Give the contacts' ids or a name or a search, not both"},
      {"listContacts",
       {{"name", "Mkulima"}, {"search", "Mk"}},
       "Give the contact's name or a search, not both"},
      {"listBills",
       {{"ids", one}, {"from", "2024-01-01"}},
       "Give the bills' ids or a period or a page, not both"},
      {"listBills",
       {{"ids", one}, {"limit", 5}},
       "Give the bills' ids or a period or a page, not both"},
      {"stockItems",
       {{"ids", one}, {"search", "Salt"}},
       "Give the items' ids or a search, not both"},
      {"stockMoves", {{"ids", one}, {"limit", 5}}, "Give the moves' ids or a filter, not both"},
      {"stockMoves", {{"ids", one}, {"itemId", "x"}}, "Give the moves' ids or a filter, not both"},
      {"listSupplierPayments", {{"ids", "x"}}, core::kCheckFields},
      {"listPaymentRuns", {{"ids", {1}}}, core::kCheckFields},
      {"stockTransfers", {{"ids", "x"}}, core::kCheckFields},
      {"listRecurring", {{"ids", {1}}, {"today", "2024-03-01"}}, core::kCheckFields},
      {"listApprovalJournals", {{"ids", "x"}}, core::kCheckFields},
      {"withholdingCertificates", {{"ids", {nullptr}}}, core::kCheckFields},
      {"listDimensions",
       {{"ids", one}, {"kind", "branch"}},
       "Give the dimensions' ids or a kind or an archived state, not both"},
      {"listDimensions",
       {{"ids", one}, {"archived", false}},
       "Give the dimensions' ids or a kind or an archived state, not both"},
      {"listAccounts", {{"ids", "x"}}, core::kCheckFields},
      {"assetClasses", {{"ids", {1}}}, core::kCheckFields},
      {"depreciationRuns", {{"ids", "x"}}, core::kCheckFields},
      {"budgets", {{"ids", {nullptr}}}, core::kCheckFields},
      {"listApprovalPolicies", {{"ids", "x"}}, core::kCheckFields},
      {"balances", {{"to", "2024-12-31"}, {"ids", "x"}}, core::kCheckFields},
  };
  // The split is a second argument, which the single filter of the table cannot hold, so this
  // refusal is checked apart.
  EXPECT_EQ(refusal("balances",
                    {Json{{"to", "2024-12-31"}, {"ids", one}}, Json{{"byDimension", "branch"}}}),
            "INVALID_INPUT: Give the accounts' ids or a filter or a split, not both");
  for (const Refusal& r : refusals) {
    EXPECT_EQ(refusal(r.method, {r.filter}), "INVALID_INPUT: " + std::string(r.message))
        << r.method << " " << r.filter;
  }
}

// A contact is read by its name regardless of case, through the name's index.
TEST_F(ChangeRoadTest, AContactIsReadByItsNameRegardlessOfCase) {
  // The walks are checked before the second read, so they concern this one call. The blank in
  // front of the name is ignored along with the case.
  test_support::StatementTrace statements(db());
  const Json named = ok("listContacts", {Json{{"name", " wanjiru STORES "}}});
  EXPECT_EQ(Json(table_walks(db(), statements)).dump(2), "[]");
  ASSERT_EQ(named.size(), 1U);
  EXPECT_EQ(named[0]["id"], marks["{customer}"]);
  // A name has to match in full: its first word alone finds nothing.
  EXPECT_EQ(ok("listContacts", {Json{{"name", "Wanjiru"}}}), Json::array());
}

// What others record meanwhile leaves a proposal's preview as it was: the tap
// applies it, with no "The books changed" for records it never touches.
TEST_F(ChangeRoadTest, EveryOperationStaysValidWhileOthersRecordElsewhere) {
  // record_elsewhere posts to these three accounts. No row of the table names them, so the
  // balances the rows read are not moved by what others record.
  for (const auto& [code, name, type] :
       {std::tuple{"1090", "Till float", "asset"}, std::tuple{"4090", "Till sales", "income"},
        std::tuple{"6090", "Sundries", "expense"}}) {
    ok("createAccount", {Json{{"code", code}, {"name", name}, {"type", type}}});
  }
  // From here on take_road has others record between each proposal and its tap, and takes a second
  // reading to measure from.
  busy_books = true;
  int row = 0;
  for (const RoadCase& c : kRoadCases) take_road(c, ++row);
}

// An undo may reach past what happened since its change; its preview says what
// it does to it before the person taps: a bill paid since is voided and its
// payment becomes supplier credit, a count taken back leaves stock below nothing.
TEST_F(ChangeRoadTest, AnUndoSaysWhatItDoesToWhatHappenedSince) {
  // Proposes and applies one operation and returns the id of the change, by which its undo is
  // asked for. call is both call id and title, so it has to differ between the uses in this test.
  const auto applied = [&](std::string_view call, std::string_view operation) {
    const Json proposed =
        ok("aiChangeSave",
           {Json{
               {"callId", call},
               {"title", call},
               {"operations", Json::array({core::parse_json(with_ids(std::string(operation)))})},
           }});
    const Json outcome =
        ok("aiChangeApply", {proposed["id"], proposed["previewHash"], Json("tap")});
    EXPECT_EQ(outcome["change"]["status"], "applied") << call;
    return proposed["id"].get<std::string>();
  };
  const auto undo_warnings = [&](const std::string& change) {
    // This leaves the proposed undo waiting, neither applied nor rejected, which is why it is
    // rejected below before the warnings are asked for again.
    return ok("aiChangeUndo", {Json(change)})["preview"]["warnings"].dump();
  };

  const std::string made = applied("bill", R"({"op":"bill.create","draft":{
      "contactId":"{supplier}","date":"2024-02-01","amountBasis":"exclusive","lines":[
      {"description":"Paper","quantity":"2","unitPrice":"10.50","accountId":"{6200}"}]}})");
  // The lambda returns the change's id and not the bill's, so the bill is taken as the row
  // inserted last.
  const std::string bill = rows_text("SELECT id FROM bills ORDER BY rowid DESC LIMIT 1");
  const std::string number = rows_text("SELECT number FROM bills WHERE id=?", {bill});
  EXPECT_EQ(undo_warnings(made), "[]") << "a draft nobody paid";
  // The mark lets the next operation name the bill, since with_ids fills it in there.
  marks["{made bill}"] = bill;
  applied("submit", R"({"op":"bill.submit","id":"{made bill}"})");
  // 2 at 10.50 make 21.00, so this pays the bill in full. The warning then names 21.00 twice, as
  // what was paid and as the credit it becomes.
  ok("recordBillPayment",
     {Json{{"contactId", marks["{supplier}"]},
           {"date", "2024-02-10"},
           {"moneyAccountId", marks["{1020}"]},
           {"amount", 2'100},
           {"allocations", Json::array({Json{{"billId", bill}, {"amount", 2'100}}})}}});
  // The undo planned while the bill was an unpaid draft is rejected, so that the next request
  // plans one from the books as they now stand.
  ok("aiChangeReject", {ok("aiChangeUndo", {Json(made)})["id"]});
  EXPECT_EQ(undo_warnings(made),
            Json::array({number + " has 21.00 paid since. Undoing voids it, and the 21.00 paid "
                                  "becomes credit with the supplier."})
                .dump());

  const std::string counted = applied(
      "count", R"({"op":"stock.adjust","itemId":"{maize}","reason":"count","quantity":"5"})");
  // The count took the stock from 3 to 5, a move of +2. Taking it back leaves 3, so there is
  // nothing to warn of yet.
  EXPECT_EQ(undo_warnings(counted), "[]") << "the 2 counted are still on hand";
  // Using 4 leaves 5 - 4 = 1 on hand, and taking back the +2 would bring it to -1, the two figures
  // of the warning.
  ok("recordStockMove", {Json{{"itemId", marks["{maize}"]},
                              {"date", "2024-02-12"},
                              {"kind", "discard"},
                              {"quantity", 4}}});
  ok("aiChangeReject", {ok("aiChangeUndo", {Json(counted)})["id"]});
  EXPECT_EQ(undo_warnings(counted),
            R"(["Stock of Maize flour goes negative: 1.000 on hand becomes -1.000."])");
}

// Whatever kind of change an undo takes back, one check after its trial run
// says before the tap where it leaves stock or money below zero: the stock it
// brought in used since, the money it recorded spent since. An undo that only
// puts back what was taken warns of nothing.
TEST_F(ChangeRoadTest, EveryUndoThatTakesStockOrMoneyBelowZeroSaysSo) {
  // Everything the bank holds, taken out by hand.
  const auto spend_the_bank = [&] {
    // Read when the lambda is called and not when it is made, so the balance includes what the
    // applied change did.
    const std::int64_t held = std::stoll(reading(kBank));
    // An account at or below zero has nothing to take out. The bill case comes here: paying 100.00
    // from an emptied bank leaves -100.00, which its undo raises back to 0 without a warning.
    if (held < 1) return;
    ok("postEntry",
       {Json{{"date", "2024-02-25"},
             {"memo", "Spent by hand"},
             {"source", "manual"},
             {"lines", Json::array({Json{{"accountId", marks["{6200}"]}, {"amount", held}},
                                    Json{{"accountId", marks["{1020}"]}, {"amount", -held}}})}},
        Json()});
  };
  const auto discard = [&](std::string_view item, std::int64_t quantity,
                           std::string_view location) {
    // confirmOversell lets the discard through when it takes stock below zero, as it does in the
    // last case.
    Json move = {{"itemId", marks[std::string(item)]},
                 {"date", "2024-02-25"},
                 {"kind", "discard"},
                 {"quantity", quantity},
                 {"confirmOversell", true}};
    // The flour is kept without a location, so the field is set only where a case names one.
    if (!location.empty()) move["locationId"] = location;
    ok("recordStockMove", {move});
  };
  // since is what happens between the apply and the undo. It is a std::function because the
  // lambdas have different types and capture the fixture.
  const struct {
    std::string_view name;
    Prepare prepare;
    std::string_view operation;
    std::function<void()> since;
    std::string_view warnings;
  } kCases[] = {
      {"money received, then spent", nullptr, R"({"op":"transaction.create",
         "date":"2024-02-10","accountId":"{1020}","amount":"250.00","direction":"in",
         "categoryId":"{4000}","details":"Till","amount_basis":"inclusive"})",
       spend_the_bank, R"(["KCB Current goes below zero: 0.00 becomes -250.00."])"},
      {"an invoice's payment, then spent", &ChangeRoadTest::issued_invoice,
       R"({"op":"invoice.record_payment","id":"{issued}","amount":"100.00",
         "date":"2024-02-15","accountId":"{1020}","amount_basis":"inclusive"})",
       spend_the_bank, R"(["KCB Current goes below zero: 0.00 becomes -100.00."])"},
      {"a count, then used", nullptr,
       R"({"op":"stock.adjust","itemId":"{maize}","reason":"count","quantity":"5"})",
       [&] { discard("{maize}", 5, ""); },
       R"(["Stock of Maize flour goes negative: 0.000 on hand becomes -2.000."])"},
      {"a transfer, then sold at the receiving branch", &ChangeRoadTest::salt_at_shop,
       R"({"op":"stock.transfer","fromLocationId":"loc-shop","toLocationId":"loc-store",
         "date":"2024-02-10","lines":[{"itemId":"{salt}","quantity":"3"}],"note":"Restock"})",
       [&] { discard("{salt}", 3, "loc-store"); },
       R"(["Stock of Salt at Store goes negative: 0.000 on hand becomes -3.000."])"},
      {"a bill paid, the bank spent: the undo puts the money back", &ChangeRoadTest::owed_bill,
       R"({"op":"bill.pay","id":"{owed}","amount":"100.00","date":"2024-02-20",
         "accountId":"{1020}"})",
       spend_the_bank, "[]"},
      {"stock damaged: the undo puts it back", nullptr,
       R"({"op":"stock.adjust","itemId":"{maize}","reason":"damaged","quantity":"1"})",
       [&] { discard("{maize}", 1, ""); }, "[]"},
  };
  int row = 0;
  // The cases share a book and no undo is applied, so each starts from what the last one left. The
  // bank is empty when the invoice is paid, hence -100.00 there. The flour stands at 0 when the
  // last case begins: 1 damaged and 1 discarded make -2, and the undo would raise it to -1. That
  // is still below zero, yet it brings no warning, because the undo only puts stock back.
  for (const auto& c : kCases) {
    if (c.prepare != nullptr) (this->*c.prepare)();
    const std::string call = "below-zero-" + std::to_string(++row);
    const Json proposed = ok(
        "aiChangeSave",
        {Json{
            {"callId", call},
            {"title", c.name},
            {"operations", Json::array({core::parse_json(with_ids(std::string(c.operation)))})}}});
    const Json outcome =
        ok("aiChangeApply", {proposed["id"], proposed["previewHash"], Json("tap")});
    ASSERT_EQ(outcome["change"]["status"], "applied") << c.name;
    // Has to run after the apply and before the undo is asked for, since the warnings compare the
    // books at that moment with what the undo would leave.
    c.since();
    const Json undo = ok("aiChangeUndo", {proposed["id"]});
    EXPECT_EQ(undo["preview"]["warnings"].dump(), c.warnings) << c.name;
    // Rejected and not applied, so the books keep what the case did and no undo is left waiting
    // when the next case starts.
    ok("aiChangeReject", {undo["id"]});
  }
}

// A change whose amounts do not hold together is refused when proposed, and
// nothing is stored.
TEST_F(ChangeRoadTest, AChangeThatCannotHoldIsRefusedWhenProposed) {
  // Each case names one of these records, and each record is for 100.00: parts of 60.00 and 30.00
  // make 90.00, ten short, and a payment of 100.01 is a cent too much.
  spend();
  issued_invoice();
  owed_bill();
  const struct {
    std::string_view name;
    std::string_view operation;
    std::string_view refusal;
  } cases[] = {
      {"split parts short of the whole", R"({"op":"transaction.split","id":"{spend}",
         "amount_basis":"inclusive","parts":[{"amount":"60.00","categoryId":"{6200}"},
         {"amount":"30.00","categoryId":"{5000}"}]})",
       "VERIFY_FAILED: Split amounts must add up to the original amount."},
      {"invoice paid over what it owes", R"({"op":"invoice.record_payment","id":"{issued}",
         "amount":"100.01","date":"2024-02-15","accountId":"{1020}","amount_basis":"inclusive"})",
       "INVALID_AMOUNT: This payment exceeds the invoice balance. Record the excess as customer "
       "credit."},
      {"bill paid over what it owes", R"({"op":"bill.pay","id":"{owed}","amount":"100.01",
         "date":"2024-02-20","accountId":"{1020}"})",
       "INVALID_AMOUNT: The payment exceeds this bill's outstanding balance."},
  };
  int row = 0;
  for (const auto& c : cases) {
    const Json operation = core::parse_json(with_ids(std::string(c.operation)));
    EXPECT_EQ(refusal("aiChangeSave", {Json{{"callId", "refused-" + std::to_string(++row)},
                                            {"title", c.name},
                                            {"operations", Json::array({operation})}}}),
              c.refusal)
        << c.name;
  }
  // Counted once after the three cases: a refused proposal must not leave even a failed or
  // rejected change behind.
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM ai_changesets"), "0");
}

}  // namespace
}  // namespace tavoro::db
