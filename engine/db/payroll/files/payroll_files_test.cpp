/*
 * Checks the payroll return and payment files from two sides. The fixture tests create a run of
 * three employees paid by bank, M-PESA and cash, post it, ask for files by method name and compare
 * text, totals and warnings; several then change employee records, payments or the run directly in
 * the database to see the next file react. The plain tests at the end call the builder, the
 * statutory checks and the M-PESA normalizer without a book. Files are read afresh after each
 * change, so the order of posting, changing and asking is part of what is tested.
 */
#include "db/payroll/files/payroll_files.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/payroll/testing/posted_run.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::member_actor;
using test_support::pay_record;

// The same refusal answers for a run not yet posted and for one that is reversed; an unknown run
// id has a message of its own.
constexpr std::string_view kNotChosen =
    "INVALID_INPUT: Choose an approved or paid payroll run that has not been reversed";
constexpr std::string_view kFieldsRefusal =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

// Adds to a basic pay record the details that the files print or check. Surname and other names
// are given apart from the full name because the NSSF file has a column for each, while the other
// returns print the full name.
EmployeeInput staff(std::string name, std::string surname, std::string other_names,
                    core::Amount basic_pay, std::string kra_pin, std::string identity,
                    std::string nssf, std::string sha, PayrollPaymentMethod method) {
  EmployeeInput input = pay_record(std::move(name), basic_pay);
  input.surname = std::move(surname);
  input.other_names = std::move(other_names);
  input.kra_pin = std::move(kra_pin);
  input.identity_number = std::move(identity);
  input.nssf_number = std::move(nssf);
  input.sha_number = std::move(sha);
  input.payment_method = std::move(method);
  return input;
}

// Puts the real run id wherever an expected text says {run}; 5 is the length of that mark. The
// search restarts at the beginning after each replacement, so it ends only because a run id does
// not itself contain the mark.
std::string with_run(std::string text, std::string_view run_id) {
  for (std::size_t at = text.find("{run}"); at != std::string::npos; at = text.find("{run}")) {
    text.replace(at, 5, run_id);
  }
  return text;
}

// A March 2026 monthly run of three residents, worked by hand on the set in
// force from 2026-02-01 (NSSF 6% to 9,000.00 then to 108,000.00 on each side;
// SHIF 2.75%; housing levy 1.5% on each side; PAYE 10% to 24,000.00, 25% to
// 32,333.00, 30% above, less the 2,400.00 relief):
//
// Amina, 100,000.00 by bank: NSSF 540.00 (Tier I) + 5,460.00 (Tier II) =
// 6,000.00; SHIF 2,750.00; levy 1,500.00; taxable 89,750.00; PAYE 2,400.00 +
// 2,083.25 + 17,225.10 - 2,400.00 = 19,308.35; net 70,441.65.
// Baraka and Chege, 30,000.00 each, by M-PESA and in cash: NSSF 540.00 +
// 1,260.00 = 1,800.00; SHIF 825.00; levy 450.00; taxable 26,925.00; PAYE
// 731.25; net 26,193.75.
//
// Run totals: PAYE 19,308.35 + 2 x 731.25 = 20,770.85; NSSF (both sides)
// 2 x (6,000 + 1,800 + 1,800) = 19,200.00; SHIF 4,400.00; levy (both sides)
// 2 x (1,500 + 450 + 450) = 4,800.00; net 70,441.65 + 2 x 26,193.75 =
// 122,829.15. Baraka's name starts with "=" and holds a comma.
class PayrollFilesTest : public test_support::PostedRunTest {
 public:
  // Employees are stored before the run is created, so that the run has a line for each of them.
  // The run is left unposted: a test that needs files calls post itself, which lets another check
  // the refusal before posting.
  void SetUp() override {
    PostedRunTest::SetUp();
    store_employee("e-amina", staff("Amina Wanjiru", "Wanjiru", "Amina", 10'000'000, "A123456789B",
                                    "12345678", "123456789", "SHA-000101",
                                    BankPayment{.bank = "Equity Bank",
                                                .branch = "001",
                                                .account = "0123456789",
                                                .account_name = std::nullopt}));
    // The spaces in the number are deliberate, since the M-PESA file must send 254712345678.
    store_employee("e-baraka", staff("=Baraka, Otieno", "Otieno", "Baraka", 3'000'000,
                                     "P987654321Z", "23456789", "2345678901", "SHA-000102",
                                     MpesaPayment{.number = "0712 345 678"}));
    // An NSSF number of nine digits and a final X is an accepted form, so this record raises no
    // warning about it.
    store_employee("e-chege", staff("Chege Kamau", "Kamau", "Chege", 3'000'000, "A111222333C",
                                    "34567890", "345678901X", "SHA-000103", CashPayment{}));
    run_id = create();
  }

  // This helper and the two after it read run_id at the time of the call, so a test can point them
  // at another run by assigning the member.
  Json statutory(std::string_view kind) {
    return ok("payrollStatutoryFile", {Json{{"runId", run_id}, {"kind", kind}}});
  }
  Json bank_file(std::string_view bank) {
    return ok("payrollBankFile", {Json{{"runId", run_id}, {"bank", bank}}});
  }
  Json mpesa_file() { return ok("payrollMpesaFile", {Json{{"runId", run_id}}}); }

  // Keeps the order and any repeats, because the tests compare which warning comes first as well
  // as which are present.
  static std::vector<std::string> codes(const Json& file) {
    std::vector<std::string> out;
    for (const Json& warning : file["warnings"]) out.push_back(warning["code"]);
    return out;
  }

  // Writes one field straight into the stored record, past the checks of the employee methods, so
  // that odd values can be stored too. The value goes in as JSON text through json(?), so an
  // object is stored as an object and not as a quoted string. The path has SQLite's form, such as
  // $.kraPin.
  void set_employee(std::string_view id, std::string_view path, const Json& value) {
    const auto done = sql_execute(
        db(), "UPDATE employees SET data_json=json_set(data_json,?,json(?)) WHERE id=?",
        {SqlValue(std::string(path)), SqlValue(value.dump()), SqlValue(std::string(id))});
    ASSERT_TRUE(done) << done.error().message;
  }

  std::string run_id;
};

TEST_F(PayrollFilesTest, FilesOfTheRunMatchTheirLayoutsByteForByte) {
  post(run_id);
  // The argument leaves out runId, which is known only once the fixture has created the run; the
  // loop adds it. The file name and the text carry {run} for the same reason.
  struct Golden {
    std::string method;
    Json argument;
    std::string filename;
    std::string csv;
  };
  // The PAYE sheet has no header line. NSSF gives two rows per employee, one per tier: for Amina
  // 540.00 + 540.00 = 1,080.00 under 101 and 5,460.00 + 5,460.00 = 10,920.00 under 102. The M-PESA
  // file pays whole shillings, so 26,193.75 goes out as 26193. Chege, paid in cash, is in the
  // returns but in neither kind of payment file.
  const Golden goldens[] = {
      {"payrollStatutoryFile",
       {{"kind", "paye"}},
       "paye-2026-03-{run}.csv",
       "A123456789B,Amina Wanjiru,Resident,Primary Employee,No,,100000.00,0.00,0.00,0.00,"
       "Benefit not given,0.00,0.00,100000.00,2750.00,6000.00,0.00,0.00,0.00,1500.00,89750.00,"
       "2400.00,0.00,,19308.35\r\n"
       "P987654321Z,\"'=Baraka, Otieno\",Resident,Primary Employee,No,,30000.00,0.00,0.00,0.00,"
       "Benefit not given,0.00,0.00,30000.00,825.00,1800.00,0.00,0.00,0.00,450.00,26925.00,"
       "2400.00,0.00,,731.25\r\n"
       "A111222333C,Chege Kamau,Resident,Primary Employee,No,,30000.00,0.00,0.00,0.00,"
       "Benefit not given,0.00,0.00,30000.00,825.00,1800.00,0.00,0.00,0.00,450.00,26925.00,"
       "2400.00,0.00,,731.25"},
      {"payrollStatutoryFile",
       {{"kind", "nssf"}},
       "nssf-unverified-2026-03-{run}.csv",
       "PAYROLL NUMBER,SURNAME,OTHER NAMES,ID NO,KRA PIN,NSSF NO.,CONTRIBUTIONS TYPE,INCOME,"
       "INCOME TYPE,MEMBER,EMPLOYER,TOTAL\r\n"
       "e-amina,Wanjiru,Amina,12345678,A123456789B,123456789,101,100000.00,1,540.00,540.00,"
       "1080.00\r\n"
       "e-amina,Wanjiru,Amina,12345678,A123456789B,123456789,102,100000.00,1,5460.00,5460.00,"
       "10920.00\r\n"
       "e-baraka,Otieno,Baraka,23456789,P987654321Z,2345678901,101,30000.00,1,540.00,540.00,"
       "1080.00\r\n"
       "e-baraka,Otieno,Baraka,23456789,P987654321Z,2345678901,102,30000.00,1,1260.00,1260.00,"
       "2520.00\r\n"
       "e-chege,Kamau,Chege,34567890,A111222333C,345678901X,101,30000.00,1,540.00,540.00,"
       "1080.00\r\n"
       "e-chege,Kamau,Chege,34567890,A111222333C,345678901X,102,30000.00,1,1260.00,1260.00,"
       "2520.00"},
      {"payrollStatutoryFile",
       {{"kind", "shif"}},
       "shif-unverified-2026-03-{run}.csv",
       "ID Number,Employee Name,SHA Number,Gross Salary,Contribution\r\n"
       "12345678,Amina Wanjiru,SHA-000101,100000.00,2750.00\r\n"
       "23456789,\"'=Baraka, Otieno\",SHA-000102,30000.00,825.00\r\n"
       "34567890,Chege Kamau,SHA-000103,30000.00,825.00"},
      {"payrollStatutoryFile",
       {{"kind", "ahl"}},
       "ahl-unverified-2026-03-{run}.csv",
       "Member Number (ID Number),Member Name,KRA PIN,Gross Salary,Basic Salary,Member "
       "Contribution - Housing Levy (A),Employer Contribution (B),Total Contribution (A+B) "
       "(Ksh)\r\n"
       "12345678,Amina Wanjiru,A123456789B,100000.00,100000.00,1500.00,1500.00,3000.00\r\n"
       "23456789,\"'=Baraka, Otieno\",P987654321Z,30000.00,30000.00,450.00,450.00,900.00\r\n"
       "34567890,Chege Kamau,A111222333C,30000.00,30000.00,450.00,450.00,900.00"},
      {"payrollBankFile",
       {{"bank", "equity"}},
       "bank-equity-unverified-2026-03-{run}.csv",
       "account,accountName,bank,branch,amount,reference,date\r\n"
       "0123456789,Amina Wanjiru,68,001,70441.65,Salary 2026-03 {run} e-amina,2026-03-27"},
      {"payrollBankFile",
       {{"bank", "generic"}},
       "bank-generic-2026-03-{run}.csv",
       "date,method,accountName,bank,branch,account,paybill,till,accountReference,amount,"
       "reference\r\n"
       "2026-03-27,bank_transfer,Amina Wanjiru,68,001,0123456789,,,,70441.65,Salary 2026-03 "
       "{run} e-amina"},
      {"payrollMpesaFile", Json::object(), "mpesa-unverified-2026-03-{run}.csv",
       "Mobile Number,Document Type,Document Number,Amount,Purpose Of Payment,Name\r\n"
       "254712345678,National ID,23456789,26193,Salary 2026-03 {run} e-baraka,\"'=Baraka, "
       "Otieno\""},
  };
  for (const Golden& golden : goldens) {
    Json argument = golden.argument;
    argument["runId"] = run_id;
    const Json file = ok(golden.method, {argument});
    SCOPED_TRACE(golden.filename);
    EXPECT_EQ(file["filename"], with_run(golden.filename, run_id));
    EXPECT_EQ(file["mimeType"], "text/csv;charset=utf-8");
    // The comparison is of the whole text, so a stray CRLF after the last row or a change in
    // quoting fails it.
    EXPECT_EQ(file["csv"], with_run(golden.csv, run_id));
  }
}

TEST_F(PayrollFilesTest, ReturnsReconcileWithTheRunAndWarnAsTheyShould) {
  post(run_id);
  struct Want {
    std::string_view kind;
    core::Amount total;
    std::uint64_t rows;
    std::vector<std::string> codes;
  };
  // NSSF and housing levy totals count both the employee's and the employer's side, and NSSF has 3
  // x 2 = 6 rows for its two tiers. PAYE has a confirmed layout, so it carries a note on its scope
  // in place of the unconfirmed warning.
  for (const Want& want : {Want{"paye", 2'077'085, 3, {"PAYE_SCOPE"}},
                           Want{"nssf", 1'920'000, 6, {"LAYOUT_UNCONFIRMED"}},
                           Want{"shif", 440'000, 3, {"LAYOUT_UNCONFIRMED"}},
                           Want{"ahl", 480'000, 3, {"LAYOUT_UNCONFIRMED"}}}) {
    const Json file = statutory(want.kind);
    SCOPED_TRACE(want.kind);
    EXPECT_EQ(file["rowCount"], want.rows);
    EXPECT_EQ(codes(file), want.codes);
    // For a return the file must add up to the run exactly, with nothing excluded. The split by
    // payment method is left at zero, as it belongs to the payment files.
    EXPECT_EQ(file["reconciliation"], (Json{{"fileTotal", want.total},
                                            {"runTotal", want.total},
                                            {"excludedTotal", 0},
                                            {"roundingDifference", 0},
                                            {"bank", 0},
                                            {"mpesa", 0},
                                            {"cash", 0},
                                            {"nonPositive", 0}}));
  }
  const Json paye = statutory("paye");
  EXPECT_EQ(paye["layout"]["purpose"], "upload");
  EXPECT_EQ(paye["layout"]["confirmed"], true);
  EXPECT_EQ(paye["layout"]["columns"].size(), 25U);
  // Column 23, counted from 0, has a fixed empty text as its literal. It is the blank cell just
  // before the last amount in the PAYE rows above.
  EXPECT_EQ(
      paye["layout"]["columns"][23],
      (Json{
          {"key", "calculatedPaye"}, {"label", "PAYE Tax"}, {"numeric", false}, {"literal", ""}}));
  EXPECT_EQ(paye["warnings"][0]["message"], paye["layout"]["notes"]);
}

TEST_F(PayrollFilesTest, PaymentFilesAccountForEveryCentOfNetPay) {
  post(run_id);
  const Json mpesa = mpesa_file();
  // The excluded total is all net pay the file does not send: 122,829.15 - 26,193.00 = 96,636.15.
  // That is the bank and cash pay, 96,635.40, plus the 0.75 rounded off, so the rounding
  // difference is already inside it and must not be added again. The mpesa figure keeps the full
  // 26,193.75.
  EXPECT_EQ(mpesa["reconciliation"], (Json{{"fileTotal", 2'619'300},
                                           {"runTotal", 12'282'915},
                                           {"excludedTotal", 9'663'615},
                                           {"roundingDifference", 75},
                                           {"bank", 7'044'165},
                                           {"mpesa", 2'619'375},
                                           {"cash", 2'619'375},
                                           {"nonPositive", 0}}));
  EXPECT_EQ(codes(mpesa), (std::vector<std::string>{"LAYOUT_UNCONFIRMED", "MPESA_ROUNDING"}));
  EXPECT_EQ(mpesa["warnings"][1], (Json{{"code", "MPESA_ROUNDING"},
                                        {"employeeId", "e-baraka"},
                                        {"employeeName", "=Baraka, Otieno"},
                                        {"field", "netPay"},
                                        {"message",
                                         "M-PESA sends KES 26193.00; KES 0.75 remains payable. "
                                         "Record the actual amount sent and settle the remainder "
                                         "separately."}}));

  const Json bank = bank_file("equity");
  // The bank file sends Amina's 70,441.65 in full, with cents. The rest, 2 x 26,193.75 =
  // 52,387.50, is excluded.
  EXPECT_EQ(bank["reconciliation"], (Json{{"fileTotal", 7'044'165},
                                          {"runTotal", 12'282'915},
                                          {"excludedTotal", 5'238'750},
                                          {"roundingDifference", 0},
                                          {"bank", 7'044'165},
                                          {"mpesa", 2'619'375},
                                          {"cash", 2'619'375},
                                          {"nonPositive", 0}}));
  // A warning about the whole file has null for the employee and the field; the keys are still
  // there.
  EXPECT_EQ(bank["warnings"], (Json::array({Json{{"code", "LAYOUT_UNCONFIRMED"},
                                                 {"employeeId", nullptr},
                                                 {"employeeName", nullptr},
                                                 {"field", nullptr},
                                                 {"message",
                                                  "Check this layout with your bank before "
                                                  "upload."}}})));
  // The generic bank layout counts as confirmed, so a run with complete details gives an empty
  // list, not a missing one.
  EXPECT_EQ(bank_file("generic")["warnings"], Json::array());
}

TEST_F(PayrollFilesTest, OnlyAPostedUnreversedRunHasFiles) {
  // Each entry is a method name followed by its argument, so the same three calls can be repeated
  // in both states of the run.
  const std::vector<Json> methods[] = {
      {Json("payrollStatutoryFile"), Json{{"runId", run_id}, {"kind", "paye"}}},
      {Json("payrollBankFile"), Json{{"runId", run_id}, {"bank", "kcb"}}},
      {Json("payrollMpesaFile"), Json{{"runId", run_id}}},
  };
  // The run exists but has not been posted yet.
  for (const auto& method : methods) {
    EXPECT_EQ(refusal(method[0].get<std::string>(), {method[1]}), kNotChosen) << method[0];
  }
  const std::string entry = post(run_id);
  // The reversal is marked directly in the table. The run's own entry serves as the reversing one
  // because only an id that exists is wanted here.
  exec("UPDATE payroll_runs SET reversal_entry_id='" + entry + "' WHERE id='" + run_id + "'");
  for (const auto& method : methods) {
    EXPECT_EQ(refusal(method[0].get<std::string>(), {method[1]}), kNotChosen) << method[0];
  }
  EXPECT_EQ(refusal("payrollMpesaFile", {Json{{"runId", "no-such-run"}}}),
            "INVALID_INPUT: Payroll run not found");
}

TEST_F(PayrollFilesTest, MalformedArgumentsAreRefused) {
  // The run id "r" belongs to no run, yet the answer is about the fields, so the shape of the
  // argument is checked before the run is looked up. Bank words are matched exactly, which is why
  // "Equity" fails where "equity" passes, and an unexpected extra field is refused as well as a
  // missing one.
  const std::pair<std::string, Json> cases[] = {
      {"payrollStatutoryFile", Json{{"runId", "r"}, {"kind", "p10"}}},
      {"payrollStatutoryFile", Json{{"runId", "r"}}},
      {"payrollStatutoryFile", Json{{"runId", "r"}, {"kind", "paye"}, {"extra", 1}}},
      {"payrollBankFile", Json{{"runId", "r"}, {"bank", "pesalink"}}},
      {"payrollBankFile", Json{{"runId", "r"}, {"bank", "Equity"}}},
      {"payrollMpesaFile", Json{{"id", "r"}}},
      {"payrollMpesaFile", Json::array({"r", "extra"})},
      {"payrollP9", Json{{"year", 70000}}},
  };
  for (const auto& [method, argument] : cases) {
    EXPECT_EQ(refusal(method, {argument}), kFieldsRefusal) << method << " " << argument;
  }
  // A kind may also come as an object naming it.
  post(run_id);
  // The object's key is the word and its value is null. It selects the same layout as the plain
  // text "shif".
  EXPECT_EQ(ok("payrollStatutoryFile",
               {Json{{"runId", run_id}, {"kind", {{"shif", nullptr}}}}})["layout"]["id"],
            "shif");
  // And a record as the array of its fields in order.
  EXPECT_EQ(ok("payrollBankFile", {Json::array({run_id, "generic"})})["rowCount"], 1);
}

TEST_F(PayrollFilesTest, DetailsChangedSincePostingAreTakenFromTheCurrentRecord) {
  post(run_id);
  // These changes come after post, so the run's lines still hold the old details, and the files
  // have to bring them up to date when they are built.
  set_employee("e-amina", "$.kraPin", "A999999999Z");
  set_employee("e-chege", "$.paymentMethod",
               Json{{"kind", "mpesa"}, {"number", "+254 711-000-111"}});
  set_employee("e-chege", "$.basicPay", 1);  // not a detail a file takes up
  const Json paye = statutory("paye");
  EXPECT_TRUE(paye["csv"].get<std::string>().starts_with("A999999999Z,Amina Wanjiru,"));
  EXPECT_NE(paye["csv"].get<std::string>().find("100000.00"), std::string::npos);
  // The notice of updated details comes ahead of the PAYE sheet's own warnings, and names the
  // employee without naming a field.
  EXPECT_EQ(paye["warnings"][0], (Json{{"code", "DETAILS_UPDATED"},
                                       {"employeeId", "e-amina"},
                                       {"employeeName", "Amina Wanjiru"},
                                       {"field", nullptr},
                                       {"message",
                                        "Details updated since posting; this file uses the "
                                        "current ones."}}));
  // Chege moved from cash to M-PESA after posting: the M-PESA file pays him.
  const Json mpesa = mpesa_file();
  EXPECT_EQ(mpesa["rowCount"], 2);
  // Both lines still count at 26,193.75, although Chege's stored basic pay is now 1. Payment
  // details follow the current record, while amounts stay as the run calculated them.
  EXPECT_EQ(mpesa["reconciliation"]["mpesa"], 2 * 2'619'375);
  EXPECT_EQ(mpesa["reconciliation"]["cash"], 0);
  // The stored "+254 711-000-111" is sent without its plus sign, space and hyphens.
  EXPECT_NE(mpesa["csv"].get<std::string>().find("\r\n254711000111,National ID,34567890,26193,"),
            std::string::npos);
}

TEST_F(PayrollFilesTest, NewAccountDetailsAreHeldUntilASecondPersonConfirms) {
  post(run_id);
  // The change is recorded in the name of whoever is signed in, so the session is set first. The
  // member has the payroll permissions, which shows that the refusals below turn on being the same
  // person and not on lacking access.
  books().session_actor = member_actor({"payroll.edit", "payroll.view"});
  ASSERT_TRUE(record_pay_detail_change(books(), "e-amina", PayDetailSource::Hr));

  const Json held = bank_file("generic");
  EXPECT_EQ(held["rowCount"], 0);
  // The bank figure still shows Amina's 70,441.65, as it splits net pay by method, whether sent or
  // not. With her row held back, the excluded total is the run's whole net pay of 122,829.15.
  EXPECT_EQ(held["reconciliation"]["bank"], 7'044'165);
  EXPECT_EQ(held["reconciliation"]["excludedTotal"], 12'282'915);
  EXPECT_EQ(held["warnings"][0]["code"], "bank_detail_changed_before_run");
  EXPECT_EQ(held["warnings"][0]["message"],
            "Payment held: a second person with payroll access must confirm the new account "
            "details.");

  // The person who made the change cannot release it, with or without a note.
  for (std::string_view note : {"", "it is fine"}) {
    EXPECT_EQ(refusal("confirmPayDetailChange", {Json{{"id", "e-amina"}, {"note", note}}}),
              "HR_FORBIDDEN: A second person with payroll access must confirm new account "
              "details.");
  }
  // A refused confirmation must leave the hold in place, so the file is still without rows.
  EXPECT_EQ(bank_file("generic")["rowCount"], 0);
  // Nor can they as the book's owner while member sessions exist.
  books().session_actor->role = "owner";
  // Only the role of the session changed, not its id, so this is still the person who made the
  // change. A note does not help them here, unlike the device owner in the next test.
  EXPECT_EQ(refusal("confirmPayDetailChange", {Json{{"id", "e-amina"}, {"note", "it is fine"}}}),
            "HR_FORBIDDEN: A second person with payroll access must confirm new account "
            "details.");

  books().session_actor = member_actor({"payroll.edit", "payroll.view"});
  // A different id is what makes this the second person; the permissions are the same as before.
  books().session_actor->id = "m-2";
  // The argument is given as an array of the fields in order. The note may be empty because
  // someone else made the change.
  EXPECT_EQ(ok("confirmPayDetailChange", {Json::array({"e-amina", ""})}), Json(nullptr));
  EXPECT_EQ(rows_text("SELECT confirmed_by FROM pay_detail_changes"), "m-2");
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM audit_log WHERE action='hr.pay_details.confirmed'"),
            "1");
  // Once confirmed, Amina's row is back in a file of the same run, with no need to post again.
  EXPECT_EQ(bank_file("generic")["rowCount"], 1);
}

TEST_F(PayrollFilesTest, TheDeviceOwnerReleasesTheirOwnChangeOnlyWithANote) {
  // No member session: the device owner made the change and confirms it.
  ASSERT_TRUE(record_pay_detail_change(books(), "e-baraka", PayDetailSource::Hr));
  // Two spaces count as no note at all.
  EXPECT_EQ(refusal("confirmPayDetailChange", {Json{{"id", "e-baraka"}, {"note", "  "}}}),
            "NOTE_REQUIRED: You made this change yourself. Add a note to release the payment.");
  EXPECT_EQ(refusal("confirmPayDetailChange", {Json{{"id", "e-nobody"}, {"note", "x"}}}),
            "NOT_FOUND: Employee not found");
  // Leaving the note out is a malformed argument, which differs from sending it empty.
  EXPECT_EQ(refusal("confirmPayDetailChange", {Json{{"id", "e-baraka"}}}), kFieldsRefusal);
  EXPECT_EQ(ok("confirmPayDetailChange", {Json{{"id", "e-baraka"}, {"note", "Called Baraka"}}}),
            Json(nullptr));
  EXPECT_EQ(rows_text("SELECT note FROM pay_detail_changes"), "Called Baraka");
  // Nothing open: nothing written.
  EXPECT_EQ(ok("confirmPayDetailChange", {Json{{"id", "e-baraka"}, {"note", ""}}}), Json(nullptr));
  // The count is still 1 after the second confirmation, so a call that finds nothing open leaves
  // no trace in the audit log.
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM audit_log WHERE action='hr.pay_details.confirmed'"),
            "1");
}

TEST_F(PayrollFilesTest, PaymentDetailsAreCheckedButTheRowIsWrittenAsRecorded) {
  set_employee("e-amina", "$.paymentMethod",
               Json{{"kind", "bank"},
                    {"bank", " Family Bank "},
                    {"branch", "1"},
                    {"account", ""},
                    {"accountName", "   "}});
  set_employee("e-baraka", "$.paymentMethod", Json{{"kind", "mpesa"}, {"number", "712345678"}});
  set_employee("e-baraka", "$.identityNumber", "");
  // The new run is created after the records were changed, so its lines already hold these
  // details. The files then report the faults themselves, with no notice of details updated since
  // posting.
  const std::string second = create();
  post(second);
  // The file helpers read this member, so from here on they ask for the second run.
  run_id = second;
  const Json bank = bank_file("generic");
  EXPECT_EQ(bank["rowCount"], 1);
  // Faults raise warnings but do not drop the row. The bank name is written without its outer
  // spaces, the blank account name gives way to the employee's name, and the empty account leaves
  // its cell empty, followed by the three unused cells for paybill, till and account reference.
  EXPECT_NE(bank["csv"].get<std::string>().find(
                ",bank_transfer,Amina Wanjiru,Family Bank,1,,,,,70441.65,"),
            std::string::npos);
  std::vector<std::pair<std::string, std::string>> faults;
  for (const Json& warning : bank["warnings"])
    faults.emplace_back(warning["code"], warning["field"]);
  EXPECT_EQ(faults, (std::vector<std::pair<std::string, std::string>>{
                        {"MALFORMED_FIELD", "paymentMethod.bank"},
                        {"MALFORMED_FIELD", "paymentMethod.branch"},
                        {"MISSING_FIELD", "paymentMethod.account"}}));
  EXPECT_EQ(bank["warnings"][2]["message"], "Missing account number.");

  const Json mpesa = mpesa_file();
  // File and rounding warnings come before those about the fields, so the number's own warning is
  // at index 2.
  EXPECT_EQ(codes(mpesa), (std::vector<std::string>{"LAYOUT_UNCONFIRMED", "MPESA_ROUNDING",
                                                    "MALFORMED_FIELD", "MISSING_FIELD"}));
  EXPECT_EQ(mpesa["warnings"][2]["message"], "Check M-PESA number; the format is unusual.");
  // Nine digits without a leading 0 are not a form the normalizer completes, so the number goes
  // out unchanged. The missing identity number leaves an empty cell after "National ID".
  EXPECT_NE(mpesa["csv"].get<std::string>().find("\r\n712345678,National ID,,26193,"),
            std::string::npos);
}

TEST_F(PayrollFilesTest, APaymentAlreadyRecordedIsPointedOut) {
  const std::string entry = post(run_id);
  EXPECT_EQ(codes(bank_file("generic")), std::vector<std::string>{});
  // This has the fields of a recorded payment and is stored below as the row's data_json. The
  // amount is only 1.00 of Amina's 70,441.65, so a part payment is enough to raise the warning.
  const Json input{{"runId", run_id},      {"employeeId", "e-amina"},
                   {"liability", nullptr}, {"accountId", nullptr},
                   {"amount", 100},        {"moneyAccountId", account("1020")},
                   {"date", "2026-04-01"}, {"note", nullptr}};
  const auto done = sql_execute(
      db(),
      "INSERT INTO payroll_payments(dimensions_json,id,run_id,employee_id,amount,entry_id,"
      "data_json) VALUES('[[{},100]]','p-1',?,'e-amina',100,?,?)",
      {SqlValue(run_id), SqlValue(entry), SqlValue(input.dump())});
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(codes(bank_file("generic")), std::vector<std::string>{"PAYMENTS_ALREADY_RECORDED"});
  // A reversed payment no longer counts, and the warning goes with it.
  exec("UPDATE payroll_payments SET reversal_entry_id='" + entry + "' WHERE id='p-1'");
  EXPECT_EQ(codes(bank_file("generic")), std::vector<std::string>{});
}

TEST_F(PayrollFilesTest, ASecondPostedRunOfTheMonthIsPointedOutUntilReversed) {
  post(run_id);
  // The second run covers only Chege but falls in the same period as the first, which is enough
  // for the warning.
  const std::string one_off = ok("createPayrollRun", {Json{{"period", "2026-03"},
                                                           {"frequency", "monthly"},
                                                           {"payDate", "2026-03-28"},
                                                           {"kind", "oneOff"},
                                                           {"employeeIds", {"e-chege"}}}})
                                  .value("id", "");
  const std::string entry = post(one_off);
  // The file asked for is that of the first run, since run_id was not changed. The warning is
  // about its month and is added after the others.
  EXPECT_EQ(codes(statutory("shif")).back(), "MULTIPLE_RUNS_IN_MONTH");
  exec("UPDATE payroll_runs SET reversal_entry_id='" + entry + "' WHERE id='" + one_off + "'");
  EXPECT_EQ(codes(statutory("shif")), std::vector<std::string>{"LAYOUT_UNCONFIRMED"});
}

// ---- the builder and the checks on their own -------------------------------------

TEST(PayrollFileBuilder, UnknownLayoutIdsAreRefused) {
  // Ids are matched byte for byte: a capital letter, a trailing space or a bank prefix with no
  // bank after it is already a different id.
  for (std::string_view id : {"Paye", "bank-", "bank-Equity", "mpesa ", "p10", ""}) {
    const auto layout = payroll_file_layout(id);
    ASSERT_FALSE(layout) << id;
    EXPECT_EQ(layout.error(), core::invalid_input("Choose a payroll file layout"));
  }
  // "bank-pesalink" is a layout the builder knows, although payrollBankFile refuses "pesalink" as
  // a bank. Being accepted here does not mean that a method offers it.
  for (std::string_view id : {"bank-pesalink", "bank-mpesa", "bank-absa", "p9"}) {
    EXPECT_TRUE(payroll_file_layout(id)) << id;
  }
}

TEST(PayrollFileBuilder, CellsAreGuardedQuotedAndNamed) {
  // The same text "-1500.00" stands in employeeId, a text column, and in basic, a numeric one, so
  // that the guard's two treatments show side by side. The remaining keys are there because the
  // layout needs them.
  const PayrollFileRow row{{"employeeId", "-1500.00"},
                           {"name", " Amina, W"},
                           {"kraPin", "@x"},
                           {"businessName", "Duka \"Bora\""},
                           {"businessPin", "+1"},
                           {"year", "2026"},
                           {"month", "3"},
                           {"basic", "-1500.00"},
                           {"benefits", "=1+1"},
                           {"gross", "0.00"},
                           {"nssf", "1."},
                           {"ownerOccupiedInterest", "0"},
                           {"retirementContribution", "0"},
                           {"retirementDeductible", "0"},
                           {"shif", "0"},
                           {"housingLevy", "0"},
                           {"chargeablePay", "0"},
                           {"taxCharged", "0"},
                           {"personalRelief", "0"},
                           {"insuranceRelief", "0"},
                           {"paye", "-0.05"}};
  const auto file = build_payroll_file("p9", "2026/03 run", std::span(&row, 1), {}, {});
  ASSERT_TRUE(file) << file.error().message;
  // The slash and the space in the name each become an underscore, so the name cannot be read as a
  // path.
  EXPECT_EQ(file->filename, "p9-2026_03_run.csv");
  const std::string csv = file->csv;
  const std::string line = csv.substr(csv.find("\r\n") + 2);
  // A leading -, + or @ in a text cell gets an apostrophe in front, while a negative amount in a
  // numeric column stays a number. The column alone is not enough: "=1+1" in benefits is no
  // number, so it is guarded as well. The comma and the quotation marks in the names lead to
  // quoted cells.
  EXPECT_EQ(line,
            "'-1500.00,\" Amina, W\",'@x,\"Duka \"\"Bora\"\"\",'+1,2026,3,-1500.00,'=1+1,0.00,"
            "1.,0,0,0,0,0,0,0,0,0,-0.05");

  // A row without a key its layout needs is a broken producer, not a file.
  const PayrollFileRow short_row{{"employeeId", "e-1"}};
  // The missing keys are reported as an error and not filled with blanks, so a field forgotten by
  // the code that makes the rows does not reach a file.
  EXPECT_EQ(build_payroll_file("p9", "x", std::span(&short_row, 1), {}, {}).error(),
            core::invalid_database());
}

TEST(PayrollFileBuilder, EmptyFilesWarningsAndTheReviewOfNonTaxableEarnings) {
  const auto paye = build_payroll_file("paye", "2026-03-r1", {}, {}, {});
  ASSERT_TRUE(paye);
  // With no header in the layout and no rows, the text is empty and the call still succeeds.
  EXPECT_EQ(paye->csv, "");
  EXPECT_EQ(paye->row_count, 0U);
  EXPECT_EQ(paye->filename, "paye-2026-03-r1.csv");
  // The builder adds no warning of its own to a confirmed layout. The scope note seen on the run's
  // PAYE file is therefore handed in by its caller.
  EXPECT_TRUE(paye->warnings.empty());

  const auto shif = build_payroll_file("shif", "2026-03-r1", {}, {}, {});
  ASSERT_TRUE(shif);
  // A layout with a header gives that line alone, with no CRLF after it.
  EXPECT_EQ(shif->csv, "ID Number,Employee Name,SHA Number,Gross Salary,Contribution");

  const Employee amina{.id = "e-1", .data = pay_record("Amina", 1), .warnings = {}};
  const Employee baraka{.id = "e-2", .data = pay_record("Baraka", 1), .warnings = {}};
  // The second and third are the same in every field, so one is dropped. The fourth differs by its
  // employee and stays. Three remain, and the layout's own warning makes four.
  const std::vector<PayrollFileWarning> warnings = {
      file_warning("NON_TAXABLE_EARNINGS", &amina, std::nullopt, "m"),
      file_warning("MISSING_FIELD", &amina, "kraPin", "Missing KRA PIN."),
      file_warning("MISSING_FIELD", &amina, "kraPin", "Missing KRA PIN."),
      file_warning("MISSING_FIELD", &baraka, "kraPin", "Missing KRA PIN."),
  };
  const auto review = build_payroll_file("paye", "2026-03-r1", {}, warnings, {});
  ASSERT_TRUE(review);
  // The non-taxable earnings warning turns a confirmed layout into one for review: the file name
  // gains "unverified", and the purpose and the confirmed flag change with it.
  EXPECT_EQ(review->filename, "paye-unverified-2026-03-r1.csv");
  EXPECT_EQ(review->layout.purpose, PayrollFilePurpose::Intermediate);
  EXPECT_FALSE(review->layout.confirmed);
  ASSERT_EQ(review->warnings.size(), 4U);
  EXPECT_EQ(review->warnings[0].code, "LAYOUT_UNCONFIRMED");
  EXPECT_EQ(review->warnings[0].message,
            "Review excluded non-taxable earnings against the current P10 return before filing.");
  EXPECT_EQ(review->warnings[3].employee_id, "e-2");
}

TEST(PayrollFileChecks, StatutoryNumbers) {
  struct Case {
    std::string_view field;
    std::string value;
    std::string_view code;  // empty: passes
  };
  // A KRA PIN is a capital letter, nine digits and a capital letter, with outer spaces ignored;
  // eight digits or a small letter fail. An NSSF number passes with nine or ten digits, or nine
  // and a final X, but not with an X in the middle. A value of spaces alone counts as missing, not
  // malformed.
  const Case cases[] = {
      {"kraPin", "P123456789Z", ""},
      {"kraPin", " A123456789B ", ""},
      {"kraPin", "p123456789Z", "MALFORMED_FIELD"},
      {"kraPin", "P12345678Z", "MALFORMED_FIELD"},
      {"kraPin", "P123456789z", "MALFORMED_FIELD"},
      {"kraPin", "   ", "MISSING_FIELD"},
      {"identityNumber", "123456", ""},
      {"identityNumber", "12345", "MALFORMED_FIELD"},
      {"nssfNumber", "123456789", ""},
      {"nssfNumber", "1234567890", ""},
      {"nssfNumber", "123456789X", ""},
      {"nssfNumber", "12345678", "MALFORMED_FIELD"},
      {"nssfNumber", "1234X56789", "MALFORMED_FIELD"},
      {"shaNumber", "SHA-123456", ""},
      {"shaNumber", "ABCDEFGH", "MALFORMED_FIELD"},
      {"shaNumber", "SHA-123", "MALFORMED_FIELD"},
  };
  for (const Case& c : cases) {
    // Each case starts from four numbers that pass and replaces one of them, so a warning can only
    // come from the field under test.
    Employee employee{.id = "e-1", .data = pay_record("Amina", 1), .warnings = {}};
    employee.data.kra_pin = "A123456789B";
    employee.data.identity_number = "12345678";
    employee.data.nssf_number = "123456789";
    employee.data.sha_number = "SHA-000001";
    if (c.field == "kraPin") employee.data.kra_pin = c.value;
    if (c.field == "identityNumber") employee.data.identity_number = c.value;
    if (c.field == "nssfNumber") employee.data.nssf_number = c.value;
    if (c.field == "shaNumber") employee.data.sha_number = c.value;
    const std::vector<PayrollFileWarning> warnings = check_statutory_fields(employee);
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    if (c.code.empty()) {
      EXPECT_TRUE(warnings.empty());
    } else {
      // Exactly one warning is expected, as a missing number must not be reported as malformed
      // too.
      ASSERT_EQ(warnings.size(), 1U);
      EXPECT_EQ(warnings[0].code, c.code);
      EXPECT_EQ(warnings[0].field, c.field);
    }
  }
}

TEST(PayrollFileChecks, MpesaNumbersAreNormalized) {
  // Only the length and the leading 0 decide whether 254 is put in front, so "0612345678" is
  // changed just like the numbers beginning 07 and 01. "712345678" has nine digits and stays as it
  // is, and an empty number stays empty; telling the user about either is left to the warnings.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"0712 345 678", "254712345678"},
      {"0112345678", "254112345678"},
      {"+254 712-345-678", "254712345678"},
      {"(254)712345678", "254712345678"},
      {"712345678", "712345678"},
      {"0612345678", "254612345678"},
      {"", ""},
  };
  for (const auto& [stored, sent] : cases) EXPECT_EQ(normalize_mpesa_number(stored), sent);
}

}  // namespace
}  // namespace tavoro::db
