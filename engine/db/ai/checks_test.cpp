/*
 * Runs the assistant's checks against small books whose rows are written straight into the tables,
 * with the domains' figures supplied by a fake. The fixture's SetUp starts from the entry's real
 * services and replaces the feature test and the business reads, so a test seeds rows, sets the
 * fake and then compares finding ids. One table gives each check a book where it speaks and a book
 * where it stays quiet. The later tests cover the shape of a finding, the cap of 200, permissions,
 * switched-off modules and the route through the entry.
 */
#include "db/ai/checks.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/base/testing/statement_trace.hpp"
#include "db/books/testing/journal_fixture.hpp"
#include "db/entry/assistant_check_bindings.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// What the domains answer the business checks in these tests.
struct FakeDomains {
  // One figure for whichever bill is asked about. Left at zero, it makes due_unpaid quiet.
  core::Amount outstanding = 0;
  // Empty means that the bill matches; a null element is a mismatch of the bill as a whole.
  std::vector<std::optional<std::string>> match_lines;
  // The start date and then the lock date; a company begins here with no lock, which is enough for
  // lock_date_status to speak.
  CompanyDates company{"2025-01-01", std::nullopt};
  // Months written as 2025-01 whose depreciation is already live, so the check passes over them.
  std::vector<std::string> live_months;
  std::vector<AssetDepreciation> depreciation;
  std::vector<BudgetVersion> budgets;
  std::vector<AccountVariance> variances;  // of budget bg-2; others have none
  OrderBudget order;
  double quantity = 0;
  std::vector<ChecklistStep> steps;
};

// The fake's lambdas capture the fixture and read its fields when they are called, so a test may
// change the fake after SetUp and the next check sees the change.
class ChecksTest : public test_support::JournalTest {
 public:
  void SetUp() override {
    // The base fixture comes first: it makes the book that the later steps write to.
    JournalTest::SetUp();
    // The same instant that entry() stamps as created_at, two weeks after the June period that
    // most cases ask about.
    host->now = "2025-07-15T09:00:00.000Z";
    // The table test calls SetUp again on the same object, so without this reset the figures of
    // one case would leak into the next.
    fake = FakeDomains{};
    set_company("2025-01-01");
    // The checks only read: rows are put in place without their neighbours.
    exec("PRAGMA foreign_keys=OFF");
    // The real services must be taken before the overrides below; assigned afterwards they would
    // replace the fakes.
    services = assistant_check_services();
    // Answers that each feature is on, so module switches do not decide the cases. The test of a
    // switched-off module puts the real function back.
    services.feature_enabled = [](BooksContext&, std::string_view) { return core::Status(); };
    BusinessCheckReads& reads = services.business;
    reads.bill_outstanding = [this](BooksContext&, std::string_view) -> core::Result<core::Amount> {
      return fake.outstanding;
    };
    reads.bill_match_lines = [this](BooksContext&, std::string_view)
        -> core::Result<std::vector<std::optional<std::string>>> { return fake.match_lines; };
    reads.company_dates = [this](BooksContext&) -> core::Result<CompanyDates> {
      return fake.company;
    };
    reads.live_depreciation_months =
        [this](BooksContext&) -> core::Result<std::vector<std::string>> {
      return fake.live_months;
    };
    reads.depreciation_preview =
        [this](BooksContext&, std::string_view) -> core::Result<std::vector<AssetDepreciation>> {
      return fake.depreciation;
    };
    reads.budget_versions = [this](BooksContext&) -> core::Result<std::vector<BudgetVersion>> {
      return fake.budgets;
    };
    reads.budget_variances = [this](
                                 BooksContext&, std::string_view id, std::string_view,
                                 std::string_view) -> core::Result<std::vector<AccountVariance>> {
      // A budget other than bg-2 reports an overrun of 1 on an account named after itself. A check
      // that judged the wrong version would thus show up, as budget_overrun:bg-1:acc-bg-1.
      if (id != "bg-2") return std::vector<AccountVariance>{{"acc-" + std::string(id), true, 1}};
      return fake.variances;
    };
    reads.order_budget = [this](BooksContext&, std::string_view) -> core::Result<OrderBudget> {
      return fake.order;
    };
    reads.quantity_at_location = [this](BooksContext&, std::string_view, std::string_view,
                                        std::string_view) -> core::Result<double> {
      return fake.quantity;
    };
    // A stored line here is {"net": amount}.
    reads.payroll_net_pay = [](std::string_view text) -> core::Result<core::Amount> {
      return core::parse_json(text)["net"].get<core::Amount>();
    };
    reads.close_checklist_steps =
        [this](BooksContext&, std::string_view) -> core::Result<std::vector<ChecklistStep>> {
      return fake.steps;
    };
  }

  // Writes a balanced entry of two lines: -300000 on cash puts 300000 on the counter account. The
  // branch goes into the SQL as it stands, so a caller passes NULL or an id with its own quotes.
  void entry(std::string_view id, std::string_view date, std::string_view account,
             core::Amount amount, std::string_view branch = "NULL",
             std::string_view counter = "sales") {
    exec(
        "INSERT INTO entries(id,seq,date,memo,source,claim_id,created_at,prev_hash,hash) "
        "VALUES('" +
        std::string(id) + "',(SELECT COUNT(*)+1 FROM entries),'" + std::string(date) +
        "','m','manual','c','2025-07-15T09:00:00.000Z','','')");
    // Both lines get the same branch, so an entry is either wholly tagged or wholly untagged. Line
    // numbers count up from 0, taken from the lines already written.
    for (const auto& [line_account, line_amount] :
         {std::pair{std::string(account), amount}, std::pair{std::string(counter), -amount}}) {
      exec("INSERT INTO entry_lines(entry_id,line_no,account_id,amount,branch_id) VALUES('" +
           std::string(id) + "',(SELECT COUNT(*) FROM entry_lines WHERE entry_id='" +
           std::string(id) + "'),'" + line_account + "'," + std::to_string(line_amount) + "," +
           std::string(branch) + ")");
    }
    // Counted among its day's untagged postings, as a posting counts it.
    if (branch == "NULL") {
      // The day's row starts at 1 and goes up by one with each further untagged entry on that
      // date.
      exec("INSERT INTO untagged_entry_days(date,entries) VALUES('" + std::string(date) +
           "',1) ON CONFLICT(date) DO UPDATE SET entries=entries+1");
    }
  }

  // The supplier number and the last argument, the entry id, are raw SQL, so text needs its own
  // quotes. Left out, the entry id is NULL. The due date is fixed at 2025-06-10 whatever the issue
  // date.
  void bill(std::string_view id, std::string_view number, std::string_view date,
            std::string_view more = "") {
    exec(
        "INSERT INTO bills(requester_id,id,number,contact_id,supplier_number,issue_date,"
        "due_date,status,total,input_json,entry_id) VALUES('m-1','" +
        std::string(id) + "','" + std::string(id) + "','c-1'," + std::string(number) + ",'" +
        std::string(date) + "','2025-06-10','open',1000,'{}'," +
        (more.empty() ? "NULL" : std::string(more)) + ")");
  }

  // An order sent for five of one line, nothing received or billed.
  void sent_order(std::string_view id) {
    // The total of 9000 agrees with the line written next, five at 1800.
    exec(
        "INSERT INTO purchase_orders(requester_id,id,number,contact_id,date,status,input_json,"
        "total) VALUES('m-1','" +
        std::string(id) + "','" + std::string(id) + "','c-1','2025-06-05','sent','{}',9000)");
    // The line's id is the order's with pol- before it, so a bill line settles order po-1 by
    // naming pol-po-1.
    exec("INSERT INTO purchase_order_lines(id,po_id,line_no,quantity,unit_price) VALUES('pol-" +
         std::string(id) + "','" + std::string(id) + "',0,5,1800)");
  }

  // The links are raw SQL for two columns at once, the order line and then the receipt line. The
  // quantity is five, the same as sent_order orders, so one bill line bills such an order in full.
  void bill_line(std::string_view id, std::string_view bill_id, std::string_view tax_class,
                 std::string_view links = "NULL,NULL") {
    exec(
        "INSERT INTO bill_lines(id,bill_id,line_no,quantity,unit_price,tax_class,net,vat,"
        "po_line_id,receipt_line_id) VALUES('" +
        std::string(id) + "','" + std::string(bill_id) + "',0,5,100,'" + std::string(tax_class) +
        "',500,0," + std::string(links) + ")");
  }

  // Member m-1 submits a document with two approval steps and the given actor approves the first.
  // Passing m-1 makes it a self-approval, passing m-2 does not; the second step has no approval
  // either way.
  void approval(std::string_view actor) {
    exec(
        "INSERT INTO approval_submissions(id,doc_kind,doc_id,submission_id,policy_json,"
        "fingerprint,requester_id,withdrawn,submitted_at) VALUES('s-1','bill','doc-1','sub-1',"
        "'{\"steps\":[{},{}]}','f','m-1',0,'2025-06-03T08:00:00Z')");
    exec(
        "INSERT INTO approvals(id,doc_kind,doc_id,submission_id,step,status,actor_id,actor_name,"
        "at,claim_id) VALUES('ap-1','bill','doc-1','sub-1',1,'approved','" +
        std::string(actor) + "','A','2025-06-04T08:00:00Z','k')");
  }

  void audit(std::string_view action, std::string_view detail, std::string_view at) {
    exec("INSERT INTO audit_log(at,action,detail) VALUES('" + std::string(at) + "','" +
         std::string(action) + "','" + std::string(detail) + "')");
  }

  // Writes a run with one line, for bill b-1 whichever run it is, so two calls put the same bill
  // in two runs.
  void payment_run(std::string_view id, std::string_view status, std::string_view created) {
    exec("INSERT INTO payment_runs(requester_id,id,status,input_json,created_at) VALUES('m-1','" +
         std::string(id) + "','" + std::string(status) + "','{}','" + std::string(created) + "')");
    exec("INSERT INTO payment_run_lines(id,run_id,bill_id,amount,status) VALUES('l-" +
         std::string(id) + "','" + std::string(id) + "','b-1',100,'pending')");
  }

  // The entry id and the approval time are raw SQL, NULL or quoted. The pay date varies by caller,
  // but the period stays June 2025.
  void payroll_run(std::string_view id, std::string_view pay_date, std::string_view entry_id,
                   std::string_view approved = "NULL") {
    exec(
        "INSERT INTO payroll_runs(id,period,frequency,pay_date,kind,status,totals_json,"
        "settings_json,business_name,entry_id,approved_at,created_at,period_start,period_end) "
        "VALUES('" +
        std::string(id) + "','2025-06','monthly','" + std::string(pay_date) +
        "','regular','paid','{}','{}','Duka'," + std::string(entry_id) + "," +
        std::string(approved) + ",'2025-06-01T00:00:00Z','2025-06-01','2025-06-30')");
  }

  // The payments go to emp-1 in run r-1, so a second call differs from the first in its id, its
  // entry and, if the caller wishes, its amount.
  void payroll_payment(std::string_view id, core::Amount amount) {
    exec(
        "INSERT INTO payroll_payments(dimensions_json,id,run_id,employee_id,amount,entry_id,"
        "data_json) VALUES('{}','" +
        std::string(id) + "','r-1','emp-1'," + std::to_string(amount) + ",'e-" + std::string(id) +
        "','{}')");
  }

  // Gives one employee a May run and a June run of the same frequency and kind, as the comparison
  // of net pay requires.
  void payslips(core::Amount previous, core::Amount current) {
    payroll_run("r-0", "2025-05-25", "'e-0'", "'2025-05-20'");
    payroll_run("r-1", "2025-06-25", "NULL", "'2025-06-20'");
    // The earlier run counts as pay to compare with only if its entry is live. Without this row
    // the June line would have no predecessor and the check would stay quiet.
    exec("INSERT INTO entry_state(entry_id,live) VALUES('e-0',1)");
    exec(
        "INSERT INTO payroll_lines(id,run_id,employee_id,data_json) VALUES"
        "('l-0','r-0','emp-1','{\"net\":" +
        std::to_string(previous) +
        "}'),"
        "('l-1','r-1','emp-1','{\"net\":" +
        std::to_string(current) + "}')");
  }

  // Paying the bill writes its certificate at once; it is filed once KRA's
  // certificate number is recorded.
  void withholding(bool filed) {
    bill("b-1", "NULL", "2025-06-01");
    // The check skips a bill whose list of elections is empty, so one is put in place.
    exec("INSERT INTO bill_withholding(bill_id,elections) VALUES('b-1','[\"rent\"]')");
    exec(
        "INSERT INTO supplier_payments(id,contact_id,date,money_account_id,amount,entry_id,"
        "input_json) VALUES('sp-1','c-1','2025-06-05','cash',100,'e-5','{}')");
    exec("INSERT INTO bill_payments(id,payment_id,bill_id,amount) VALUES('bp-1','sp-1','b-1',100)");
    // The payment's entry has to be live, or the check would drop the payment before it looks for
    // a certificate.
    exec("INSERT INTO entry_state(entry_id,live) VALUES('e-5',1)");
    // The certificate names the payment's entry e-5 and bill b-1, by which the check finds it. Its
    // number is the one column that differs between filed and unfiled.
    exec(
        "INSERT INTO withholding_certificates(id,contact_id,supplier_pin,supplier_name,date,"
        "code,kind,taxable,amount,rate_bps,entry_id,bill_id,certificate_number) VALUES('wc-1',"
        "'c-1','P','S','2025-06-05','x','income',100,10,1000,'e-5','b-1'," +
        std::string(filed ? "'WHT-1'" : "NULL") + ")");
  }

  // Two payments with the same supplier, date, account and amount. The second one's reference,
  // given as raw SQL, decides whether they count as a pair.
  void supplier_payments(std::string_view second_reference) {
    exec(
        "INSERT INTO supplier_payments(id,contact_id,date,money_account_id,amount,entry_id,"
        "reference,input_json) VALUES('sp-1','c-1','2025-06-05','cash',900,'e-1','r7','{}'),"
        "('sp-2','c-1','2025-06-05','cash',900,'e-2'," +
        std::string(second_reference) + ",'{}')");
  }

  // Looks up the method behind a check's key, runs it over the dates and returns the finding ids
  // in the order the check gives them. A failed run is reported and yields an empty list.
  std::vector<std::string> finding_ids(std::string_view check, std::string_view from,
                                       std::string_view to) {
    std::string method;
    for (const AiCheckRow& row : ai_checks()) {
      if (row.read.key == check) method = row.read.method;
    }
    const auto result = run_ai_check(*ctx, services, method,
                                     ReadPeriod{std::nullopt, std::string(from), std::string(to)});
    EXPECT_TRUE(result) << check << ": " << result.error().message;
    std::vector<std::string> ids;
    if (!result) return ids;
    for (const CheckFinding& finding : result->findings) ids.push_back(finding.id);
    // The count in the scope must agree with the findings handed over, which is tested here for
    // the cases of the table at no extra cost to them.
    EXPECT_EQ(result->scope.returned, ids.size());
    return ids;
  }

  AiCheckServices services;
  FakeDomains fake;
};

using Seed = void (*)(ChecksTest&);

// A check with two seeds: one that must give exactly these ids in this order, and one that must
// give nothing. The period is June 2025 unless the case sets its own.
struct CheckCase {
  std::string_view check;
  Seed finds;
  Seed finds_nothing;
  std::vector<std::string> ids;
  std::string_view from = "2025-06-01";
  std::string_view to = "2025-06-30";
};

TEST_F(ChecksTest, EachCheckFindsWhatItLooksForAndNothingBeside) {
  const std::vector<CheckCase> cases = {
      {"uncategorised",
       [](ChecksTest& t) {
         // A new statement line with no suggested account. The quiet case has the same line with
         // one suggested.
         t.exec(
             "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,"
             "money_account_id,date,description,amount,status,imported_at) VALUES('sl-1','st',"
             "'f','csv','cash','2025-06-05','Fuel',-1500,'new','x')");
       },
       [](ChecksTest& t) {
         t.exec(
             "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,"
             "money_account_id,date,description,amount,status,suggested_account_id,"
             "imported_at) VALUES('sl-1','st','f','csv','cash','2025-06-05','Fuel',-1500,'new',"
             "'rent','x')");
       },
       {"uncategorised:sl-1"}},
      {"duplicate_payment",
       [](ChecksTest& t) {
         // Both payments carry r7, so they pair; the quiet case gives the second r8.
         t.supplier_payments("'r7'");
         // A third reversed since is no duplicate, nor is a pair after the period,
         // both without a reference.
         t.exec(
             "INSERT INTO supplier_payments(id,contact_id,date,money_account_id,amount,entry_id,"
             "reversal_entry_id,reference,input_json) VALUES('sp-3','c-1','2025-06-05','cash',"
             "900,'e-3','e-4','r7','{}'),('sp-4','c-1','2025-07-01','cash',900,'e-5',NULL,NULL,"
             "'{}'),('sp-5','c-1','2025-07-01','cash',900,'e-6',NULL,NULL,'{}')");
       },
       [](ChecksTest& t) { t.supplier_payments("'r8'"); },
       {"duplicate_payment:sp-1:sp-2"}},
      {"round_amounts",
       [](ChecksTest& t) {
         t.exec("UPDATE accounts SET role='bank' WHERE id='cash'");
         // Amounts are in minor units, so this is KES 3,000.00 leaving the bank.
         t.entry("e-1", "2025-06-05", "cash", -300000);
       },
       [](ChecksTest& t) {
         t.exec("UPDATE accounts SET role='bank' WHERE id='cash'");
         t.entry("e-1", "2025-06-05", "cash", 250000);
         t.entry("e-2", "2025-06-05", "cash", 50000);
         // A salary paid from the bank is payroll's.
         t.add_account("wages", "6100", "expense");
         t.exec("UPDATE accounts SET role='salaries' WHERE id='wages'");
         // The same amount out of the same account as the entry that is found, but against wages,
         // which shows that the counter account is what keeps it quiet.
         t.entry("e-3", "2025-06-05", "cash", -300000, "NULL", "wages");
       },
       {"round_amounts:e-1"}},
      {"weekend_postings",
       [](ChecksTest& t) {
         // 7 June 2025 is a Saturday and the 8th a Sunday.
         t.entry("e-1", "2025-06-07", "cash", 100);
         t.entry("e-2", "2025-06-08", "cash", 100);
       },
       [](ChecksTest& t) {
         // A Friday, the last day before the weekend.
         t.entry("e-1", "2025-06-06", "cash", 100);
         // The engine's own schedule: a depreciation run on a Saturday month end and
         // a recurring invoice on a Sunday.
         t.entry("e-2", "2025-05-31", "cash", 100);
         // The run names entry e-2, which is how a depreciation posting is told from one made by
         // hand.
         t.exec(
             "INSERT INTO asset_runs(id,period,claim_id,entry_id,data) VALUES('ar-1',"
             "'2025-05','c','e-2','{}')");
         t.entry("e-3", "2025-06-08", "cash", 100);
         t.exec(
             "INSERT INTO recurring_invoices(id,name,contact_id,lines_json,frequency,"
             "start_date,created_at,updated_at) VALUES('ri-1','Rent','c-1','[]','monthly',"
             "'2025-01-08','x','x')");
         // Ties entry e-3 to the recurring invoice ri-1, with a recurring date equal to the date
         // of the posting.
         t.exec(
             "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,"
             "status,lines_json,subtotal,tax,total,entry_id,recurring_id,recurring_date)"
             " VALUES('inv-9','9','c-1','C','2025-06-08','2025-06-08','issued','[]',100,0,100,"
             "'e-3','ri-1','2025-06-08')");
       },
       {"weekend_postings:e-1", "weekend_postings:e-2"},
       "2025-05-01"},
      {"overdue_invoices",
       [](ChecksTest& t) {
         // Due on 10 June with 200 of 1000 paid, so 800 is still open when the period ends.
         t.exec(
             "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,"
             "status,lines_json,subtotal,tax,total,amount_paid,credited,entry_id) VALUES('inv-1',"
             "'1','c-1','C','2025-06-01','2025-06-10','issued','[]',1000,0,1000,200,0,'e-1')");
       },
       [](ChecksTest& t) {
         // The same open 800, but due on 30 June, the period's last day, which is not yet overdue.
         t.exec(
             "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,"
             "status,lines_json,subtotal,tax,total,amount_paid,credited,entry_id) VALUES('inv-1',"
             "'1','c-1','C','2025-06-01','2025-06-30','issued','[]',1000,0,1000,200,0,'e-1')");
       },
       {"overdue_invoices:inv-1"}},
      {"sales_without_vat",
       [](ChecksTest& t) {
         t.exec(
             "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,"
             "status,lines_json,subtotal,tax,total,entry_id) VALUES('inv-1','1','c-1','C',"
             "'2025-06-01','2025-06-10','issued','[]',1000,0,1000,'e-1')");
       },
       [](ChecksTest& t) {
         t.exec(
             "INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,"
             "status,lines_json,subtotal,tax,total,entry_id) VALUES('inv-1','1','c-1','C',"
             "'2025-06-01','2025-06-10','issued','[]',1000,160,1160,'e-1')");
       },
       {"sales_without_vat:inv-1"}},
      {"duplicate_bill",
       [](ChecksTest& t) {
         // The two numbers are equal once trimmed and compared without case.
         t.bill("b-1", "' inv-7 '", "2025-06-02");
         t.bill("b-2", "'INV-7'", "2025-06-03");
       },
       [](ChecksTest& t) {
         t.bill("b-1", "' '", "2025-06-02");
         t.bill("b-2", "''", "2025-06-03");
       },
       {"duplicate_bill:b-1:b-2"}},
      {"vat_class_unusual",
       [](ChecksTest& t) {
         // The May bill, which has an entry, shows the supplier's usual class as standard; the
         // exempt line in June departs from it. In the quiet case the June line is standard too.
         t.bill("b-0", "NULL", "2025-05-01", "'e-0'");
         t.bill_line("bl-0", "b-0", "standard");
         t.bill("b-1", "NULL", "2025-06-05");
         t.bill_line("bl-1", "b-1", "exempt");
       },
       [](ChecksTest& t) {
         t.bill("b-0", "NULL", "2025-05-01", "'e-0'");
         t.bill_line("bl-0", "b-0", "standard");
         t.bill("b-1", "NULL", "2025-06-05");
         t.bill_line("bl-1", "b-1", "standard");
       },
       {"vat_class_unusual:b-1"}},
      {"received_not_billed",
       [](ChecksTest& t) {
         t.exec(
             "INSERT INTO goods_receipts(id,po_id,date,input_json) VALUES('g-1','po-1',"
             "'2025-06-05','{}')");
         t.exec(
             "INSERT INTO goods_receipt_lines(id,receipt_id,po_line_id,quantity,unit_cost) "
             "VALUES('gl-1','g-1','pl-1',5,100)");
       },
       [](ChecksTest& t) {
         t.exec(
             "INSERT INTO goods_receipts(id,po_id,date,input_json) VALUES('g-1','po-1',"
             "'2025-06-05','{}')");
         t.exec(
             "INSERT INTO goods_receipt_lines(id,receipt_id,po_line_id,quantity,unit_cost) "
             "VALUES('gl-1','g-1','pl-1',5,100)");
         // Five units billed against receipt line gl-1, the same quantity as was received, so
         // nothing is left unbilled.
         t.bill("b-1", "NULL", "2025-06-06");
         t.bill_line("bl-1", "b-1", "standard", "'pl-1','gl-1'");
       },
       {"received_not_billed:g-1:po-1"}},
      {"self_approved",
       [](ChecksTest& t) { t.approval("m-1"); },
       [](ChecksTest& t) { t.approval("m-2"); },
       {"self_approved:ap-1:doc-1"}},
      {"created_and_approved_by_same_person",
       [](ChecksTest& t) { t.approval("m-1"); },
       [](ChecksTest& t) { t.approval("m-2"); },
       {"created_and_approved_by_same_person:ap-1:doc-1"}},
      {"missing_dimension",
       [](ChecksTest& t) { t.entry("e-1", "2025-06-05", "cash", 100); },
       [](ChecksTest& t) { t.entry("e-1", "2025-07-05", "cash", 100); },
       {"missing_dimension:e-1"}},
      {"asset_without_class",
       [](ChecksTest& t) {
         // The asset does name a class, c-9, but no such class exists. The quiet case differs just
         // in adding that row.
         t.exec(
             "INSERT INTO assets(id,tag,data) VALUES('a-1','T1',"
             "'{\"input\":{\"acquisitionDate\":\"2025-06-03\",\"classId\":\"c-9\"}}')");
       },
       [](ChecksTest& t) {
         t.exec(
             "INSERT INTO assets(id,tag,data) VALUES('a-1','T1',"
             "'{\"input\":{\"acquisitionDate\":\"2025-06-03\",\"classId\":\"c-9\"}}')");
         t.exec("INSERT INTO asset_classes(id,data) VALUES('c-9','{}')");
       },
       {"asset_without_class:a-1"}},
      {"employee_paid_twice",
       [](ChecksTest& t) {
         t.payroll_run("r-1", "2025-06-25", "NULL");
         t.payroll_payment("pp-1", 5000);
         t.payroll_payment("pp-2", 5000);
       },
       [](ChecksTest& t) {
         t.payroll_run("r-1", "2025-06-25", "NULL");
         t.payroll_payment("pp-1", 5000);
         // The same employee and run, but 4000 against 5000: payments of different amounts are not
         // taken for one made twice.
         t.payroll_payment("pp-2", 4000);
       },
       {"employee_paid_twice:pp-1:pp-2"}},
      {"run_unapproved",
       [](ChecksTest& t) { t.payroll_run("r-1", "2025-06-25", "'e-1'"); },
       [](ChecksTest& t) { t.payroll_run("r-1", "2025-06-25", "'e-1'", "'2025-06-24'"); },
       {"run_unapproved:r-1"}},
      {"bill_in_two_runs",
       [](ChecksTest& t) {
         t.payment_run("pr-1", "draft", "2025-06-02T08:00:00Z");
         t.payment_run("pr-2", "approved", "2025-06-03T08:00:00Z");
       },
       [](ChecksTest& t) {
         t.payment_run("pr-1", "draft", "2025-06-02T08:00:00Z");
         // A run already paid no longer competes for the bill, so the draft stands alone.
         t.payment_run("pr-2", "paid", "2025-06-03T08:00:00Z");
       },
       {"bill_in_two_runs:pr-1:pr-2:b-1"}},
      {"etims_unsigned",
       [](ChecksTest& t) {
         t.exec(
             "INSERT INTO etims_outbox(id,ref,kind,invoice_id,seq,state,payload_json,subtotal,"
             "tax,created_at,updated_at) VALUES('eo-1','r','sale','inv-1',1,'PENDING','{}',"
             "1000,160,'2025-06-03T08:00:00Z','x')");
       },
       [](ChecksTest& t) {
         // Completed and holding a signed document, where the other case is pending without one.
         t.exec(
             "INSERT INTO etims_outbox(id,ref,kind,invoice_id,seq,state,payload_json,subtotal,"
             "tax,signed_json,created_at,updated_at) VALUES('eo-1','r','sale','inv-1',1,"
             "'COMPLETED','{}',1000,160,'{}','2025-06-03T08:00:00Z','x')");
       },
       {"etims_unsigned:eo-1:inv-1"}},
      {"purchase_not_accepted",
       [](ChecksTest& t) {
         t.exec(
             "INSERT INTO etims_purchases(id,date,total,fetched_at) VALUES('kp-1',"
             "'2025-06-04',5000,'x')");
       },
       [](ChecksTest& t) {
         t.exec(
             "INSERT INTO etims_purchases(id,date,total,decision,fetched_at) VALUES('kp-1',"
             "'2025-06-04',5000,'accepted','x')");
       },
       {"purchase_not_accepted:kp-1"}},
      {"bank_detail_changed_before_run",
       [](ChecksTest& t) {
         t.bill("b-1", "NULL", "2025-06-01");
         t.audit("supplier.payment_details", R"({"contactId":"c-1"})", "2025-06-01T09:00:00Z");
         // Made exactly seven days after the change of details, and still found.
         t.payment_run("pr-1", "draft", "2025-06-08T09:00:00Z");
       },
       [](ChecksTest& t) {
         t.bill("b-1", "NULL", "2025-06-01");
         t.audit("supplier.payment_details", R"({"contactId":"c-1"})", "2025-06-01T09:00:00Z");
         // Eight days and a second after the change, which is too late to be linked with it.
         t.payment_run("pr-1", "draft", "2025-06-09T09:00:01Z");
         // Made a day before the change. The period opens on 1 May so that this run is inside it
         // and stays quiet for its order in time, not for its date.
         t.payment_run("pr-2", "draft", "2025-05-31T09:00:00Z");
       },
       {"bank_detail_changed_before_run:pr-1:b-1"},
       "2025-05-01"},
      {"approval_overdue",
       [](ChecksTest& t) {
         t.approval("m-2");
         // Submitted seven days before the period's last day, 10 June. The quiet case moves this
         // event one day later, to six days before, and changes nothing else.
         t.audit("approval.submitted", R"({"submissionId":"sub-1"})", "2025-06-03T08:00:00Z");
       },
       [](ChecksTest& t) {
         t.approval("m-2");
         t.audit("approval.submitted", R"({"submissionId":"sub-1"})", "2025-06-04T08:00:00Z");
       },
       {"approval_overdue:s-1:doc-1"},
       "2025-06-01",
       "2025-06-10"},
      {"after_lock_edit",
       [](ChecksTest& t) {
         t.entry("e-1", "2025-06-05", "cash", 100);
         // The lock of 1 July covers June, and the entry dated 5 June was created on 15 July,
         // after it. The finding names the entry and the lock.
         t.exec(
             "INSERT INTO recon_events(id,device_id,seq,at,action,detail,prev_hash,hash) "
             "VALUES('lk-1','d',1,'2025-07-01T00:00:00.000Z','period.lock',"
             "'{\"date\":\"2025-06-30\"}','','')");
       },
       [](ChecksTest& t) {
         t.entry("e-1", "2025-06-05", "cash", 100);
         // Here the lock was set on 16 July, a day after the entry was created, so the entry is no
         // edit of a locked period.
         t.exec(
             "INSERT INTO recon_events(id,device_id,seq,at,action,detail,prev_hash,hash) "
             "VALUES('lk-1','d',1,'2025-07-16T00:00:00.000Z','period.lock',"
             "'{\"date\":\"2025-06-30\"}','','')");
       },
       {"after_lock_edit:e-1:lk-1"}},
      {"due_unpaid",
       [](ChecksTest& t) {
         t.bill("b-1", "NULL", "2025-06-01");
         t.fake.outstanding = 700;
       },
       [](ChecksTest& t) { t.bill("b-1", "NULL", "2025-06-01"); },
       {"due_unpaid:b-1"}},
      {"lock_date_status",
       [](ChecksTest& t) { t.fake.company.lock_date = "2025-06-29"; },
       [](ChecksTest& t) { t.fake.company.lock_date = "2025-06-30"; },
       {"lock_date_status:"}},
      {"depreciation_not_run",
       [](ChecksTest& t) {
         t.fake.live_months = {"2025-01"};
         // January is live and March has not ended by the 15th, which leaves February. Asset a-2
         // has nothing to depreciate and must not appear.
         t.fake.depreciation = {{"a-1", 500}, {"a-2", 0}};
       },
       [](ChecksTest& t) {
         // With February live as well, no ended month is left to preview, although the fake would
         // still offer 500.
         t.fake.live_months = {"2025-01", "2025-02"};
         t.fake.depreciation = {{"a-1", 500}};
       },
       {"depreciation_not_run:a-1:2025-02"},
       "2025-01-01",
       "2025-03-15"},
      {"budget_overrun",
       [](ChecksTest& t) {
         // Version 3 is not approved, so version 2 is the one judged, and version 1 must give way
         // to it. Of the variances below, income and the unplanned account are passed over, which
         // leaves acc-exp.
         t.fake.budgets = {{"bg-1", "f", 1, true}, {"bg-2", "f", 2, true}, {"bg-3", "f", 3, false}};
         // Spending on an account the budget has no line for is no overrun.
         t.fake.variances = {
             {"acc-exp", true, 300}, {"acc-inc", false, 500}, {"acc-unplanned", true, 700, false}};
       },
       [](ChecksTest& t) {
         t.fake.budgets = {{"bg-2", "f", 2, true}, {"bg-3", "f", 3, false}};
         // A negative variance is money left over, so nothing is overrun.
         t.fake.variances = {{"acc-exp", true, -5}};
       },
       {"budget_overrun:bg-2:acc-exp"}},
      {"po_over_remaining_budget",
       [](ChecksTest& t) {
         t.sent_order("po-1");
         t.fake.order = {9000, {"Rent: Actual spending exceeds this month's budget."}};
       },
       [](ChecksTest& t) {
         // Billed in full, though its stored status still says sent: its spending
         // is the bill's now.
         t.sent_order("po-1");
         t.bill("b-1", "NULL", "2025-06-06", "'e-9'");
         // The bill's entry has to be live for the bill to count against the order.
         t.exec("INSERT INTO entry_state(entry_id,live) VALUES('e-9',1)");
         t.bill_line("bl-1", "b-1", "standard", "'pol-po-1',NULL");
         // The budget warning is the same as in the other case, so the quiet result comes from the
         // order's worked-out status.
         t.fake.order = {9000, {"Rent: Actual spending exceeds this month's budget."}};
       },
       {"po_over_remaining_budget:po-1"}},
      {"negative_at_location",
       [](ChecksTest& t) {
         // The move is what makes the check ask about this item and location; the quantity comes
         // from the fake.
         t.exec(
             "INSERT INTO stock_moves(location_id,id,seq,item_id,date,kind,quantity,unit_cost,"
             "balance,created_at) VALUES('L1','sm-1',1,'i-1','2025-06-03','issue',2,0,-2,'x')");
         t.fake.quantity = -2;
       },
       [](ChecksTest& t) {
         // The stored balance still reads -2, but the domain answers 0, and the domain's answer is
         // what counts.
         t.exec(
             "INSERT INTO stock_moves(location_id,id,seq,item_id,date,kind,quantity,unit_cost,"
             "balance,created_at) VALUES('L1','sm-1',1,'i-1','2025-06-03','issue',2,0,-2,'x')");
       },
       {"negative_at_location:i-1:L1"}},
      {"margin_drop",
       [](ChecksTest& t) {
         // A cost of 500 against a price of 400 loses 100 a unit; at 600 in the quiet case the
         // item earns 100.
         t.exec(
             "INSERT INTO stock_items(id,key,name,cost,cost_known,price,archived,created_at,"
             "updated_at) VALUES('i-1','k','Soap',500,1,400,0,'x','x')");
       },
       [](ChecksTest& t) {
         t.exec(
             "INSERT INTO stock_items(id,key,name,cost,cost_known,price,archived,created_at,"
             "updated_at) VALUES('i-1','k','Soap',500,1,600,0,'x','x')");
       },
       {"margin_drop:i-1"}},
      {"net_pay_change_unusual",
       [](ChecksTest& t) { t.payslips(10000000, 12000001); },
       [](ChecksTest& t) {
         t.payslips(10000000, 12000000);
         // A draft correction of the June run is no pay of its own.
         t.payroll_run("r-2", "2025-06-26", "NULL");
         // The status and copied_from together mark the run as a draft correction; either one by
         // itself would not exclude it.
         t.exec("UPDATE payroll_runs SET status='draft',copied_from='r-1' WHERE id='r-2'");
         // Three times the June pay, which would certainly be a finding if the draft were weighed.
         t.exec(
             "INSERT INTO payroll_lines(id,run_id,employee_id,data_json) VALUES"
             "('l-2','r-2','emp-1','{\"net\":30000000}')");
       },
       {"net_pay_change_unusual:l-1:l-0"}},
      {"wht_missing",
       [](ChecksTest& t) { t.withholding(false); },
       [](ChecksTest& t) { t.withholding(true); },
       {"wht_missing:b-1:sp-1"}},
      {"close_checklist",
       [](ChecksTest& t) {
         t.fake.steps = {{"inbox", true}, {"taxes", false}};
       },
       [](ChecksTest& t) {
         t.fake.steps = {{"inbox", true}, {"taxes", true}};
       },
       {"close_checklist::taxes"}},
      {"three_way_mismatch",
       [](ChecksTest& t) {
         t.bill("b-1", "NULL", "2025-06-05");
         t.bill_line("bl-1", "b-1", "standard", "'pl-1',NULL");
         // One mismatch on a line and one on the bill as a whole, hence two ids, the second ending
         // at the bill.
         t.fake.match_lines = {std::string("bl-1"), std::nullopt};
       },
       [](ChecksTest& t) {
         t.bill("b-1", "NULL", "2025-06-05");
         t.bill_line("bl-1", "b-1", "standard", "'pl-1',NULL");
       },
       {"three_way_mismatch:b-1:bl-1", "three_way_mismatch:b-1"}},
  };
  // A check added to the catalogue without a case here makes the counts differ, and the test stops
  // before running the table.
  ASSERT_EQ(cases.size(), ai_checks().size());
  for (const CheckCase& c : cases) {
    for (const bool finds : {true, false}) {
      SCOPED_TRACE(std::string(c.check) + (finds ? " finds" : " finds nothing"));
      // gtest has already called SetUp once, so the book is taken down before a new one is made.
      // Rows left by the previous seed would otherwise clash with the fixed ids of the next.
      TearDown();
      SetUp();
      (finds ? c.finds : c.finds_nothing)(*this);
      EXPECT_EQ(finding_ids(c.check, c.from, c.to), finds ? c.ids : std::vector<std::string>{});
    }
  }
}

// The warning lacks the word "exceeds", so an order that merely comes close to its budget must
// stay quiet.
TEST_F(ChecksTest, AnOrderWhoseBudgetIsOnlyNearlyUsedIsNoFinding) {
  sent_order("po-1");
  fake.order = {9000, {"Rent: This month's budget is nearly used."}};
  EXPECT_EQ(finding_ids("po_over_remaining_budget", "2025-06-01", "2025-06-30"),
            std::vector<std::string>{});
}

// Compares the whole written finding, so a field added, dropped or renamed fails here. The amount
// of 123450 minor units must read KES 1,234.50.
TEST_F(ChecksTest, AFindingCarriesItsSummaryAmountAndOperation) {
  bill("b-1", "NULL", "2025-06-01");
  fake.outstanding = 123450;
  const auto result = run_ai_check(*ctx, services, "checkDueUnpaid",
                                   ReadPeriod{std::nullopt, "2025-06-01", "2025-06-30"});
  ASSERT_TRUE(result) << result.error().message;
  const Json written = write_check_result(*result);
  EXPECT_EQ(written["findings"][0],
            core::parse_json(R"({"id":"due_unpaid:b-1","summary":"Bill is currently outstanding )"
                             R"(and due before the selected end date.","evidence_ids":["b-1"],)"
                             R"("impact":{"value_minor":123450,"display":"KES 1,234.50"},)"
                             R"("suggested_op":"bill.pay"})"));
  EXPECT_EQ(written["scope"]["visibility"], "Permitted check; current record state");
  EXPECT_EQ(written["scope"]["book_revision"], "0");
}

// A check that finds more than it may show answers the first 200, and its
// scope counts them all: a business check, and a query check whose pairs of
// 21 payments alike are 210.
TEST_F(ChecksTest, ACheckShowsAtMostTwoHundredFindingsAndCountsTheRest) {
  for (int i = 0; i < 21; ++i) {
    // Padding to two digits makes text order agree with number order, on which the expected first
    // and last ids depend.
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    exec(
        "INSERT INTO supplier_payments(id,contact_id,date,money_account_id,amount,entry_id,"
        "reference,input_json) VALUES('sp-" +
        n + "','c-1','2025-06-05','cash',900,'e-1','r7','{}')");
  }
  const auto paired = run_ai_check(*ctx, services, "checkDuplicatePayment",
                                   ReadPeriod{std::nullopt, "2025-06-01", "2025-06-30"});
  ASSERT_TRUE(paired) << paired.error().message;
  ASSERT_EQ(paired->findings.size(), 200U);
  EXPECT_TRUE(paired->findings.front().id.starts_with("duplicate_payment:sp-00:"));
  // Payments sp-00 to sp-14 lead 20, 19 and so on down to 6 pairs, 195 in all. The five pairs led
  // by sp-15 bring the count to 200, where the list is cut.
  EXPECT_TRUE(paired->findings.back().id.starts_with("duplicate_payment:sp-15:"));
  const Json paired_scope = write_check_result(*paired)["scope"];
  EXPECT_EQ(paired_scope["returned"], 200);
  EXPECT_EQ(paired_scope["total"], 210);
  EXPECT_EQ(paired_scope["truncated"], true);

  // Exactly 200 must not be called truncated, while 250 must be.
  for (const int bills : {200, 250}) {
    TearDown();
    SetUp();
    // Set after SetUp, which puts the figure back to zero and would leave no bill outstanding.
    fake.outstanding = 700;
    for (int i = 0; i < bills; ++i) {
      // Counting from 1000 keeps the ids equally long, so b-1000 sorts first.
      bill("b-" + std::to_string(1000 + i), "NULL", "2025-06-01");
    }
    const auto result = run_ai_check(*ctx, services, "checkDueUnpaid",
                                     ReadPeriod{std::nullopt, "2025-06-01", "2025-06-30"});
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->findings.size(), 200U) << bills;
    EXPECT_EQ(result->findings.front().id, "due_unpaid:b-1000") << bills;
    const Json scope = write_check_result(*result)["scope"];
    EXPECT_EQ(scope["returned"], 200) << bills;
    EXPECT_EQ(scope["total"], bills) << bills;
    EXPECT_EQ(scope["truncated"], bills > 200) << bills;
  }
}

// Postings with an untagged line are counted from the days that hold them
// and listed in id order whichever walk finds them: the entries in id order
// while untagged ones are common, the untagged days' entries once the book
// holds millions of entries and few of them untagged (here the last entry is
// numbered as the ten millionth). Payroll's postings, by source or by a line
// on a payroll account, and tagged postings are neither listed nor counted.
TEST_F(ChecksTest, UntaggedPostingsAreCountedByDayAndListedInIdOrderEitherWay) {
  exec(
      "INSERT INTO accounts(id,code,name,type,role,archived) VALUES('wages','6100','Wages',"
      "'expense','salaries',0)");
  add_dimension("b-1", "branch");
  // Written from the highest id down, so a list in order of insertion would not pass for one in id
  // order.
  for (int i = 204; i >= 0; --i) {
    const std::string n = std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i);
    // The remainder by 28 spreads the entries over 1 to 28 June: entry 0 falls on the 1st, 27 on
    // the 28th and 28 on the 1st again.
    entry("u-" + n, "2025-06-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1),
          "cash", 100);
  }
  // These four must stay out: a tagged entry, one on a payroll account, one dated in July, and one
  // whose source is payroll. The total therefore stays at 205, the number of u- entries.
  entry("t-1", "2025-06-10", "cash", 100, "'b-1'");
  entry("w-1", "2025-06-11", "wages", 100);
  entry("o-1", "2025-07-01", "cash", 100);
  exec(
      "INSERT INTO entries(id,seq,date,memo,source,claim_id,created_at,prev_hash,hash) VALUES"
      "('p-1',(SELECT COUNT(*)+1 FROM entries),'2025-06-12','m','payroll','c','x','','')");
  exec("INSERT INTO entry_lines(entry_id,line_no,account_id,amount) VALUES('p-1',0,'cash',5)");
  // The trace has to exist before the check runs in order to see its statements. The two walks
  // must give the same answer, so the SQL text is what tells which of them ran; ASSERT here leaves
  // the lambda, not the test.
  const auto check = [&](std::string_view walk) {
    const test_support::StatementTrace trace(db());
    const auto result = run_ai_check(*ctx, services, "checkMissingDimension",
                                     ReadPeriod{std::nullopt, "2025-06-01", "2025-06-30"});
    ASSERT_TRUE(result) << result.error().message;
    ASSERT_EQ(result->findings.size(), 200U) << walk;
    EXPECT_EQ(result->findings.front().id, "missing_dimension:u-000") << walk;
    EXPECT_EQ(result->findings.back().id, "missing_dimension:u-199") << walk;
    EXPECT_EQ(write_check_result(*result)["scope"]["total"], 205) << walk;
    EXPECT_EQ(trace.count("FROM entries e WHERE +e.date"), walk == "by id" ? 1U : 0U) << walk;
  };
  check("by id");
  // The sequence number alone makes the book look large. The entry is dated in May and has no
  // lines, so the expected findings stay the same.
  exec(
      "INSERT INTO entries(id,seq,date,memo,source,claim_id,created_at,prev_hash,hash) VALUES"
      "('z-1',10000000,'2025-05-01','m','manual','c','x','','')");
  check("by day");
}

TEST_F(ChecksTest, NetPayFromNothingAlwaysMovesAndAFallIsNegative) {
  // From 0 to 1 the test is 100 against 0, so a rise from nothing counts however small.
  payslips(0, 1);
  EXPECT_EQ(finding_ids("net_pay_change_unusual", "2025-06-01", "2025-06-30").size(), 1U);
  TearDown();
  SetUp();
  // A fall of 3,000,000 is 30 in the hundred. The size decides whether it is found, and the impact
  // keeps its sign.
  payslips(10000000, 7000000);
  const auto result = run_ai_check(*ctx, services, "checkNetPayChangeUnusual",
                                   ReadPeriod{std::nullopt, "2025-06-01", "2025-06-30"});
  ASSERT_TRUE(result && result->findings.size() == 1);
  EXPECT_EQ((*result->findings[0].impact)["value_minor"], -3000000);
}

TEST_F(ChecksTest, AWithoutGrantOrOutsideTheCatalogueIsRefusedBeforeReading) {
  // The grant covers checkUncategorised, which succeeds below, but not the payroll check. The
  // refusals are thus seen to depend on the check asked for.
  ctx->session_actor = test_support::member_actor({"money.view"});
  const auto refused = run_ai_check(*ctx, services, "checkEmployeePaidTwice", std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "NO_PERMISSION");
  EXPECT_EQ(refused.error().message,
            "Your role cannot perform this action. Tell the user what permission is needed.");
  EXPECT_TRUE(run_ai_check(*ctx, services, "checkUncategorised", std::nullopt));
  // Method names are matched with their case, so this lower-case spelling is not in the catalogue.
  const auto unknown = run_ai_check(*ctx, services, "checkuncategorised", std::nullopt);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code, "OUT_OF_COVERAGE");
  EXPECT_EQ(unknown.error().message, "Choose a registered check.");
}

TEST_F(ChecksTest, TheEntryServesEveryCheckByItsMethodAndByName) {
  exec(
      "INSERT INTO statement_lines(id,statement_id,fingerprint,importer,money_account_id,date,"
      "description,amount,status,imported_at) VALUES('sl-1','st','f','csv','cash','2025-06-05',"
      "'Fuel',-1500,'new','x')");
  const Json period = core::parse_json(R"({"from":"2025-06-01","to":"2025-06-30"})");
  // Goes through the entry and its real services, where the fakes play no part. The method takes
  // the period by itself, while aiCheck takes the check's key and the period in one object.
  const Json by_method = ok("checkUncategorised", {period});
  const Json by_name = ok("aiCheck", {Json{{"check", "uncategorised"}, {"period", period}}});
  EXPECT_EQ(by_method["findings"], by_name["findings"]);
  EXPECT_EQ(by_method["findings"][0]["suggested_op"], "categorise");
  EXPECT_EQ(refusal("aiCheck", {Json{{"check", "nothing"}}}),
            "OUT_OF_COVERAGE: Choose a registered check.");
  // A member, and the assistant acting for one, without the check's grant.
  ctx->session_actor = test_support::member_actor({"sales.view"});
  // For the same missing grant a member gets the entry's own refusal, of which the first 13
  // characters are the code and its colon; the assistant acting for a member gets NO_PERMISSION.
  EXPECT_EQ(refusal("checkUncategorised", {period}).substr(0, 13), "HR_FORBIDDEN:");
  ctx->session_actor = test_support::actor_via(core::ActorVia::assistant(), {"sales.view"});
  EXPECT_EQ(refusal("checkUncategorised", {period}),
            "NO_PERMISSION: Your role cannot perform this action. Tell the user what permission "
            "is needed.");
}

TEST_F(ChecksTest, AnOrderBudgetCheckNeedsPurchaseOrdersSwitchedOnAsWell) {
  // Undoes the override made in SetUp, since that one would answer that purchase orders are on.
  services.feature_enabled = assistant_check_services().feature_enabled;
  // Budgets are switched on so that the refusal can come from purchase orders alone.
  set_module("budgets", true);
  set_module("purchase_orders", false);
  const auto refused = run_ai_check(*ctx, services, "checkPoOverRemainingBudget", std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "MODULE_OFF");
}

// The entry's own answers to the business checks: the company's lock and the
// month-end checklist as the books keep them.
TEST_F(ChecksTest, TheEntryAnswersTheBusinessChecksFromTheDomains) {
  const Json period = core::parse_json(R"({"from":"2025-06-01","to":"2025-06-30"})");
  // The company of this book has no lock, so the check has to speak.
  const Json unlocked = ok("checkLockDateStatus", {period});
  ASSERT_EQ(unlocked["findings"].size(), 1U) << unlocked.dump();
  EXPECT_EQ(unlocked["findings"][0]["id"], "lock_date_status:");
  const Json checklist = ok("checkCloseChecklist", {period});
  ASSERT_FALSE(checklist["findings"].empty()) << checklist.dump();
  for (const Json& finding : checklist["findings"]) {
    const std::string id = finding["id"];
    EXPECT_TRUE(id.starts_with("close_checklist::")) << id;
    // The prefix close_checklist:: is 17 characters long, and what follows it is the step's kind,
    // which the summary must repeat.
    EXPECT_EQ(finding["summary"], "Month-end " + id.substr(17) + " check is unfinished.");
  }
}

}  // namespace
}  // namespace tavoro::db
