/*
 * Checks the payslip, the paged payslips of a run and the P9 card on a book holding two employees.
 * A test creates runs, posts them or marks them reversed, then reads the answers through the named
 * methods with JSON arguments; some tests also call the C++ builders directly to compare or print
 * their results. Expected figures are fixed amounts in cents, so a change to the rates in force on
 * the 2026 dates shows up here. Order matters inside a test: posting brings a run into the year to
 * date, and reversing takes it out again.
 */
#include "db/payroll/payslips/payslips.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/amount_text.hpp"
#include "db/payroll/testing/pdf_text.hpp"
#include "db/payroll/testing/posted_run.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::pay_record;
using test_support::pdf_text;

// Amina, 100,000.00 a month by bank, worked by hand on the set in force from
// 2026-02-01: NSSF 6,000.00, SHIF 2,750.00, levy 1,500.00, taxable 89,750.00,
// PAYE 19,308.35, net 70,441.65. Baraka, 30,000.00 by M-PESA: PAYE 731.25,
// net 26,193.75.
class PayslipTest : public test_support::PostedRunTest {
 public:
  void SetUp() override {
    PostedRunTest::SetUp();
    // Amounts are in cents, so 10'000'000 is 100,000.00 a month. Amina gets an identity number and
    // full bank details so the tests can see both withheld from her payslip.
    EmployeeInput amina = pay_record("Amina Wanjiru", 10'000'000);
    amina.identity_number = "12345678";
    amina.payment_method = BankPayment{.bank = "Equity Bank",
                                       .branch = "001",
                                       .account = "0123456789",
                                       .account_name = std::nullopt};
    store_employee("e-amina", amina);
    EmployeeInput baraka = pay_record("Baraka Otieno", 3'000'000);
    // A phone number instead of a bank account, so masking is also checked behind the "M-PESA"
    // name.
    baraka.payment_method = MpesaPayment{.number = "0712345678"};
    store_employee("e-baraka", baraka);
  }

  void reverse(std::string_view run, std::string_view entry) {
    // Sets the column directly and posts no counter-entry. The tests pass the run's own posting
    // entry, which is enough for the payslip and the P9 card to treat the run as reversed.
    exec("UPDATE payroll_runs SET reversal_entry_id='" + std::string(entry) + "' WHERE id='" +
         std::string(run) + "'");
  }

  Json payslip(std::string_view run, std::string_view employee) {
    return ok("payrollPayslip", {Json(run), Json(employee)});
  }

  Json p9(Json input) { return ok("payrollP9", {std::move(input)}); }
};

TEST_F(PayslipTest, APayslipCarriesTheLineMaskedAndTheYearToDate) {
  const std::string february = create("2026-02", "2026-02-27");
  const std::string march = create("2026-03", "2026-03-27");

  // A draft's own line is not in its year to date; the posted February one is.
  post(february);
  Json slip = payslip(march, "e-amina");
  EXPECT_EQ(slip["status"], "draft");
  // Only February is posted here, so the year to date is one month's net of 70,441.65 even though
  // March already has a worked line.
  EXPECT_EQ(slip["ytd"]["net"], 7'044'165);
  EXPECT_EQ(slip["ytd"]["paye"], 1'930'835);

  const std::string entry = post(march);
  slip = payslip(march, "e-amina");
  EXPECT_EQ(slip["businessName"], "Duka");
  EXPECT_EQ(slip["period"], "2026-03");
  EXPECT_EQ(slip["label"], "March 2026");
  EXPECT_EQ(slip["payDate"], "2026-03-27");
  EXPECT_EQ(slip["status"], "approved");
  EXPECT_EQ(slip["reversed"], false);
  // Posting March brings its own line in: 2 x 70,441.65 = 140,883.30.
  EXPECT_EQ(slip["ytd"]["net"], 2 * 7'044'165);
  EXPECT_EQ(slip["line"]["result"]["netPay"], 7'044'165);
  EXPECT_EQ(slip["paymentMethod"], "Equity Bank \u2022\u2022\u2022\u2022 6789");
  // The line inside the reply shows plain cash in place of the bank details and null in place of
  // the identity number; how she is really paid is told by the masked text above.
  EXPECT_EQ(slip["line"]["employee"]["data"]["paymentMethod"], (Json{{"kind", "cash"}}));
  EXPECT_EQ(slip["line"]["employee"]["data"]["identityNumber"], nullptr);
  // The stored line keeps the details.
  EXPECT_EQ(rows_text("SELECT json_extract(data_json,'$.employee.data.identityNumber') FROM "
                      "payroll_lines WHERE run_id=? AND employee_id='e-amina'",
                      {march}),
            "12345678");
  EXPECT_EQ(payslip(march, "e-baraka")["paymentMethod"], "M-PESA \u2022\u2022\u2022\u2022 5678");

  // A reversed run says so, and its own line leaves the year to date.
  reverse(march, entry);
  slip = payslip(march, "e-amina");
  EXPECT_EQ(slip["reversed"], true);
  EXPECT_EQ(slip["ytd"]["net"], 7'044'165);
  // The notice is found by position, so a new line printed ahead of it moves this index.
  EXPECT_EQ(slip["printed"][4], "Reversed: this pay is no longer in the books");
}

TEST_F(PayslipTest, TheRunsPayslipsComeByThePageEachTheEmployeesPayslip) {
  post(create("2026-02", "2026-02-27"));
  const std::string march = create("2026-03", "2026-03-27");
  // With no page given, the defaults start at the first line and set no limit, so the whole run
  // comes back.
  const auto all = build_run_payslips(books(), march);
  ASSERT_TRUE(all) << all.error().message;
  ASSERT_EQ(all->payslips.size(), 2U);
  EXPECT_EQ(all->employees, 2U);
  for (const PayslipData& payslip : all->payslips) {
    // The run is read once for the page but again for each single payslip; comparing the
    // serialized forms keeps the two ways of building one from drifting apart.
    const auto one = build_payslip(books(), march, payslip.line.employee.id);
    ASSERT_TRUE(one);
    EXPECT_EQ(serialize_payslip(payslip), serialize_payslip(*one));
  }
  // February is the posted month behind this figure; March is still a draft and adds nothing.
  EXPECT_EQ(all->payslips[0].ytd.net, 7'044'165);

  // The method answers pages in line order, each payslip as payrollPayslip answers it.
  const auto page = [&](Json wanted) { return ok("payrollRunPayslips", {Json(march), wanted}); };
  const Json first = page({{"limit", 1}});
  EXPECT_EQ(first["employees"], 2);
  ASSERT_EQ(first["payslips"].size(), 1U);
  EXPECT_EQ(first["payslips"][0], payslip(march, all->payslips[0].line.employee.id));
  // 500 is the largest page allowed, and asking for more than is left gives just the one remaining
  // payslip.
  const Json second = page({{"offset", 1}, {"limit", 500}});
  ASSERT_EQ(second["payslips"].size(), 1U);
  EXPECT_EQ(second["payslips"][0], payslip(march, all->payslips[1].line.employee.id));
  // An offset equal to the number of employees is past the end, which is an empty page and not an
  // error.
  EXPECT_EQ(page({{"offset", 2}, {"limit", 10}})["payslips"], Json::array());

  // A limit outside 1 to 500 has a message of its own. A negative offset, an unknown member or a
  // missing page argument gets the general field message instead.
  const std::string kPage = "INVALID_INPUT: Ask for 1 to 500 payslips at a time";
  const std::string kFields = std::string("INVALID_INPUT: ") + std::string(core::kCheckFields);
  const struct {
    std::vector<Json> args;
    std::string want;
  } refused[] = {
      {{Json(march), Json{{"limit", 0}}}, kPage},
      {{Json(march), Json{{"limit", 501}}}, kPage},
      {{Json(march), Json{{"offset", -1}, {"limit", 1}}}, kFields},
      {{Json(march), Json{{"limit", 1}, {"size", 1}}}, kFields},
      {{Json(march)}, kFields},
      {{Json("no-run"), Json{{"limit", 1}}}, "INVALID_INPUT: Payroll run not found"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(refusal("payrollRunPayslips", c.args), c.want) << Json(c.args).dump();
  }
}

TEST_F(PayslipTest, ARunWithoutTheEmployeeIsRefused) {
  const std::string march = create("2026-03", "2026-03-27");
  EXPECT_EQ(refusal("payrollPayslip", {Json(march), Json("e-nobody")}),
            "INVALID_INPUT: Employee is not in this run");
  EXPECT_EQ(refusal("payrollPayslip", {Json("no-run"), Json("e-amina")}),
            "INVALID_INPUT: Payroll run not found");
  // Compares just the 13 characters of the code "INVALID_INPUT", leaving the wording for a missing
  // argument open.
  EXPECT_EQ(refusal("payrollPayslip", {Json(march)}).substr(0, 13), "INVALID_INPUT");
}

TEST_F(PayslipTest, APrintedPayslipReadsBackWithTheLinesFigures) {
  const std::string march = create("2026-03", "2026-03-27");
  post(march);
  const auto slip = build_payslip(books(), march, "e-amina");
  ASSERT_TRUE(slip) << slip.error().message;
  const std::vector<std::string> lines =
      payslip_text_lines(*slip, PaperMoney(core::currency_style("KES")));
  const std::string pdf = payroll_text_pdf("Payslip", lines);
  // Laid out as the HR letters are: 10 pt Helvetica.
  EXPECT_NE(pdf.find("/BaseFont /Helvetica /Encoding"), std::string::npos);
  // The business name opens the body in 10 point type at x 56, y 762, measured in points from the
  // bottom left of the page. Searching the raw bytes works only while the page content is written
  // uncompressed.
  EXPECT_NE(pdf.find("BT /F1 10 Tf 56 762 Td (Duka"), std::string::npos);
  const std::string text = pdf_text(pdf, "payslip");
  for (std::string_view want :
       {"Duka", "Employee: Amina Wanjiru", "Pay period: March 2026", "Pay date: 27 Mar 2026",
        "Gross pay: KSh 100,000.00", "PAYE: KSh 19,308.35", "NSSF: KSh 6,000.00",
        "SHIF: KSh 2,750.00", "Housing levy: KSh 1,500.00", "Net pay: KSh 70,441.65"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
  }
}

TEST_F(PayslipTest, TheP9CardAddsUpTheYearsPostedRuns) {
  const std::string february = create("2026-02", "2026-02-27");
  const std::string march = create("2026-03", "2026-03-27");
  // A second run in March, so one month of the card has to add up two runs.
  const std::string one_off = create("2026-03", "2026-03-30", "oneOff");
  const std::string april = create("2026-04", "2026-04-27");  // stays a draft
  post(february);
  post(march);
  post(one_off);
  const std::string reversed = create("2026-05", "2026-05-27");
  // The post runs first, as the argument, and its entry id is what marks the run reversed. May
  // must then stay empty on the card.
  reverse(reversed, post(reversed));

  const Json card = p9(Json{{"year", 2026}});
  ASSERT_EQ(card["employees"].size(), 2U);
  const Json& amina = card["employees"][0];
  EXPECT_EQ(amina["employeeId"], "e-amina");
  EXPECT_EQ(amina["businessName"], "Duka");
  ASSERT_EQ(amina["months"].size(), 12U);
  // Months are indexed from 0, so [0] is January. A month without posted pay is still present,
  // with no run ids and zero amounts.
  EXPECT_EQ(amina["months"][0]["runIds"], Json::array());
  EXPECT_EQ(amina["months"][0]["amounts"]["gross"], 0);
  EXPECT_EQ(amina["months"][1]["runIds"], Json::array({february}));
  // Both March runs are listed, the regular one before the one-off.
  EXPECT_EQ(amina["months"][2]["runIds"], Json::array({march, one_off}));
  EXPECT_EQ(amina["months"][3]["runIds"], Json::array());
  EXPECT_EQ(amina["months"][4]["runIds"], Json::array());

  // The year's totals are the sums of the posted, unreversed runs.
  core::Amount paye = 0;
  core::Amount gross = 0;
  // The expected sums come from the runs' own totals, read through another method, so the card is
  // not checked against itself.
  for (const std::string& run : {february, march, one_off}) {
    const Json loaded = ok("payrollRun", {Json(run)});
    paye += loaded["totals"]["paye"].get<core::Amount>();
    gross += loaded["totals"]["gross"].get<core::Amount>();
  }
  EXPECT_EQ(card["totals"]["paye"], paye);
  EXPECT_EQ(card["totals"]["gross"], gross);
  EXPECT_EQ(card["employees"][0]["totals"]["paye"].get<core::Amount>() +
                card["employees"][1]["totals"]["paye"].get<core::Amount>(),
            paye);
  // The file reconciles PAYE: the total of its rows must equal the total of the runs behind them.
  EXPECT_EQ(card["file"]["reconciliation"]["fileTotal"], paye);
  EXPECT_EQ(card["file"]["reconciliation"]["runTotal"], paye);
  // Two employees with 12 months each make 24 rows, empty months included.
  EXPECT_EQ(card["file"]["rowCount"], 24);
  EXPECT_EQ(card["file"]["filename"], "p9-2026.csv");
  EXPECT_EQ(card["file"]["warnings"].back()["code"], "P9_SCOPE");

  // One CSV row per card and month; a month without pay is all zeros.
  const std::string csv = card["file"]["csv"];
  EXPECT_TRUE(
      csv.starts_with("employeeId,name,kraPin,businessName,businessPin,year,month,"
                      "basic,benefits,gross,nssf,"));
  // The empty field after "Duka" is the business PIN, which this book does not have. Amounts in
  // the CSV carry no thousands separators, unlike the printed card.
  EXPECT_NE(csv.find("\r\ne-amina,Amina Wanjiru,A123456789B,Duka,,2026,1,0.00,0.00,0.00,"),
            std::string::npos);
  EXPECT_NE(csv.find("\r\ne-amina,Amina Wanjiru,A123456789B,Duka,,2026,2,100000.00,0.00,"
                     "100000.00,6000.00,"),
            std::string::npos);
}

TEST_F(PayslipTest, TheP9CardFollowsChangedDetailsAndWarns) {
  const std::string february = create("2026-02", "2026-02-27");
  post(february);
  // The name changes between the two runs and the PIN after both are posted, so the posted lines
  // disagree with each other on the name and with the employee's record on the PIN. The card must
  // show the present value of both.
  exec(
      "UPDATE employees SET data_json=json_set(data_json,'$.name','Amina W. Kariuki') "
      "WHERE id='e-amina'");
  const std::string march = create("2026-03", "2026-03-27");
  post(march);
  exec(
      "UPDATE employees SET data_json=json_set(data_json,'$.kraPin','A999999999Z') "
      "WHERE id='e-amina'");

  const Json card = p9(Json{{"year", 2026}, {"employeeId", "e-amina"}});
  ASSERT_EQ(card["employees"].size(), 1U);
  EXPECT_EQ(card["employees"][0]["name"], "Amina W. Kariuki");
  EXPECT_EQ(card["employees"][0]["kraPin"], "A999999999Z");
  std::vector<std::string> codes;
  for (const Json& warning : card["file"]["warnings"]) codes.push_back(warning["code"]);
  // The pay record's NSSF and SHA numbers of the fixture are not well formed.
  EXPECT_EQ(codes, (std::vector<std::string>{"IDENTITY_CHANGED", "DETAILS_UPDATED",
                                             "MALFORMED_FIELD", "MALFORMED_FIELD", "P9_SCOPE"}));
  EXPECT_EQ(card["file"]["warnings"][1]["message"],
            "Details updated since posting; the card uses the current ones.");

  const auto built = payroll_p9_rows(books(), 2026, std::string("e-amina"));
  ASSERT_TRUE(built);
  const std::string text = pdf_text(
      payroll_text_pdf(
          "P9 tax deduction card 2026",
          p9_card_text_lines(built->employees[0], PaperMoney(core::currency_style("KES")))),
      "p9");
  EXPECT_NE(text.find("Month 01: gross KSh 0.00, chargeable KSh 0.00, PAYE KSh 0.00"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find("Month 03: gross KSh 100,000.00, chargeable KSh 89,750.00, PAYE KSh 19,308.35"),
      std::string::npos);
  EXPECT_NE(text.find("Month 12:"), std::string::npos);
  // Two posted months: 2 x 100,000.00 gross and 2 x 19,308.35 = 38,616.70 PAYE.
  EXPECT_NE(text.find("Year to date: gross KSh 200,000.00, PAYE KSh 38,616.70"), std::string::npos);
}

TEST_F(PayslipTest, TheP9YearIsChecked) {
  // The first years outside the range on either side; 1900 and 9999 below are the last ones
  // accepted.
  for (int year : {1899, 10000}) {
    const std::string refused = refusal("payrollP9", {Json{{"year", year}}});
    EXPECT_TRUE(refused.starts_with("INVALID_INPUT")) << refused;
  }
  EXPECT_EQ(refusal("payrollP9", {Json{{"year", 1899}}}),
            "INVALID_INPUT: Choose a year from 1900 to 9999");
  for (int year : {1900, 9999}) {
    const Json card = p9(Json{{"year", year}, {"employeeId", "e-amina"}});
    EXPECT_EQ(card["employees"], Json::array());
    EXPECT_EQ(card["file"]["rowCount"], 0);
    // With no rows the CSV is its header alone, without a line break after it, so a break comes
    // before a row and not after the header.
    EXPECT_EQ(card["file"]["csv"].get<std::string>().find("\r\n"), std::string::npos);
    std::vector<std::string> codes;
    for (const Json& warning : card["file"]["warnings"]) codes.push_back(warning["code"]);
    EXPECT_EQ(codes, (std::vector<std::string>{"NO_POSTED_PAY", "P9_SCOPE"}));
  }
}

TEST(PayslipText, MasksAndGroupedMoney) {
  const std::pair<std::string_view, std::string_view> masks[] = {
      {"0123456789", "\u2022\u2022\u2022\u2022 6789"},
      {"12", "12"},
      {"1234", "\u2022\u2022\u2022\u2022 1234"},
      {"99\u00e9\u00e9\u00e9\u00e9", "\u2022\u2022\u2022\u2022 \u00e9\u00e9\u00e9\u00e9"},
  };
  // Fewer than four characters come back as they are, while exactly four still get the dots
  // although nothing is hidden. The accented case counts characters: its last four take eight
  // bytes, so cutting by bytes would keep only two of them.
  for (const auto& [text, masked] : masks) EXPECT_EQ(mask_account_tail(text), masked);
  const std::pair<core::Amount, std::string_view> amounts[] = {
      {123456789, "1,234,567.89"}, {-5, "-0.05"},     {0, "0.00"},
      {100000, "1,000.00"},        {99999, "999.99"}, {-123456789, "-1,234,567.89"},
  };
  // Covers the sign on an amount below one unit, where -5 gives "-0.05", and the grouping edge
  // between 999.99 and 1,000.00.
  for (const auto& [amount, text] : amounts) EXPECT_EQ(core::format_amount_text(amount), text);
}

}  // namespace
}  // namespace tavoro::db
