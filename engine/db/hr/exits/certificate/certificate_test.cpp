// The certificate of service: required from four weeks of service, the jobs
// held, the wages only for those who may see pay, its printed lines, and an
// issue date that is set once.
#include "db/hr/exits/certificate/certificate.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/hr/exits/dues/testing/dues_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// One cashier, in service from 1 January 2025 with a basic pay of 52,000.00, and a clock that
// stands at 20 February, after the exits used below.
class CertificateTest : public test_support::DuesTest {
 public:
  void SetUp() override {
    // The base set-up runs first, because the host clock and the store used below belong to it.
    DuesTest::SetUp();
    host->now = "2025-02-20T09:00:00.000Z";
    EmployeeInput record = test_support::pay_record("Achieng", 52'000'00, "2025-01-01");
    record.job_title = "Cashier";
    put("e-1", record);
  }

  static Json asked(std::string_view exit_id, bool wages) {
    return Json{{"exitId", exit_id}, {"includeWages", wages}};
  }
};

// From 1 January, the 28th is the 28th day and completes four weeks, while the 27th is one day
// short and brings the note. Both exits are drafts, which shows that the data can be read before
// an exit is submitted.
TEST_F(CertificateTest, FourWeeksOfServiceCountingBothEndsMakeItRequired) {
  struct Case {
    const char* last_day;
    bool required;
    Json note;
  };
  const Case cases[] = {{"2025-01-28", true, nullptr},
                        {"2025-01-27", false, "Not required (s.51(1))"}};
  for (const Case& c : cases) {
    // The last day is part of the id, so the two exits are stored side by side.
    const std::string id = std::string("x-") + c.last_day;
    stored_exit(id, resignation("e-1", c.last_day), "draft");
    const Json got = ok("certificateOfServiceData", {asked(id, false)});
    EXPECT_EQ(got["required"], c.required) << c.last_day;
    EXPECT_EQ(got["note"], c.note) << c.last_day;
  }
}

TEST_F(CertificateTest, ListsEachJobFromItsFirstDayAndLeavesOutReversedOnes) {
  // This repeats the title already held, so the first line must run on from 1 January and not
  // restart on the 10th.
  record_event("e-1", EventKind::Job, "2025-01-10", R"({"jobTitle":"Cashier"})");
  record_event("e-1", EventKind::Job, "2025-01-15", R"({"jobTitle":"Supervisor"})");
  const std::string undone =
      record_event("e-1", EventKind::Job, "2025-01-20", R"({"jobTitle":"Manager"})");
  // With the manager's event undone, the supervisor's line runs to the last day instead of ending
  // on 19 January. The address is expected empty, as neither a profile address nor a contract is
  // set up here.
  record_event("e-1", EventKind::Reversal, "2025-01-20", "{}", undone);
  stored_exit("x-1", resignation("e-1", "2025-01-31"), "submitted");

  EXPECT_EQ(ok("certificateOfServiceData", {asked("x-1", false)}),
            (Json{{"employerName", "Duka"},
                  {"employerPostalAddress", ""},
                  {"employeeName", "Achieng"},
                  {"startDate", "2025-01-01"},
                  {"jobs",
                   {{{"title", "Cashier"}, {"from", "2025-01-01"}, {"to", "2025-01-14"}},
                    {{"title", "Supervisor"}, {"from", "2025-01-15"}, {"to", "2025-01-31"}}}},
                  {"usualPlaceOfWork", ""},
                  {"endDate", "2025-01-31"},
                  {"wages", nullptr},
                  {"required", true},
                  {"note", nullptr}}));
}

// The same caller gets the certificate without wages and is refused the one with them;
// payroll.view on top of hr.view makes the difference. The refusal covers the whole certificate
// and does not just blank the wages.
TEST_F(CertificateTest, WagesNeedPayrollViewAndPrintInTheBookCurrency) {
  stored_exit("x-1", resignation("e-1", "2025-01-31"), "submitted");
  as_hr({"hr.view"});
  EXPECT_EQ(ok("certificateOfServiceData", {asked("x-1", false)})["wages"], nullptr);
  EXPECT_EQ(refusal("certificateOfServiceData", {asked("x-1", true)}),
            "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.");
  as_hr({"hr.view", "payroll.view"});
  EXPECT_EQ(ok("certificateOfServiceData", {asked("x-1", true)})["wages"], 52'000'00);

  const std::vector<std::string> lines{"Employer: Duka",
                                       "Postal address: ",
                                       "",
                                       "Employee: Achieng",
                                       "Continuous employment began: 2025-01-01",
                                       "Employment ended: 2025-01-31",
                                       "Usual place of employment: ",
                                       "",
                                       "Nature of employment:",
                                       "2025-01-01 to 2025-01-31: Cashier",
                                       "Wages at exit: KSh 52,000.00",
                                       "",
                                       "Issued under section 51 of the Employment Act.",
                                       "",
                                       "Employer's signature: ____________________",
                                       "Date: ____________________"};
  const Json printed = ok("certificateOfServicePdf", {asked("x-1", true)});
  EXPECT_EQ(printed["name"], "certificate-x-1.pdf");
  // The whole file is compared with one rendered from the expected lines, so a changed, missing or
  // moved line fails the test even though the PDF itself is not read.
  EXPECT_EQ(printed,
            serialize_hr_file(hr_pdf_file("certificate-x-1", "Certificate of service", lines)));
  // Leaving includeWages out is an input error, not a request without wages.
  EXPECT_EQ(refusal("certificateOfServiceData", {Json{{"exitId", "x-1"}}}),
            "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor "
            "units greater "
            "than zero where required.");
}

// A draft is refused with a message that says what to do first. The submitted exit takes its date
// from the clock, 20 February.
TEST_F(CertificateTest, TheFirstIssueDateStandsAndADraftHasNone) {
  stored_exit("x-draft", resignation("e-1", "2025-01-31"), "draft");
  EXPECT_EQ(refusal("issueCertificate", {Json{{"id", "x-draft"}, {"note", nullptr}}}),
            "INVALID_INPUT: Submit the exit before issuing its certificate");
  stored_exit("x-1", resignation("e-1", "2025-01-31"), "submitted");
  const Json issued = ok("issueCertificate", {Json{{"id", "x-1"}, {"note", "Handed over"}}});
  EXPECT_EQ(issued["certificateIssuedOn"], "2025-02-20");
  // A day later the second issue succeeds but gives back the first date.
  host->now = "2025-02-21T09:00:00.000Z";
  EXPECT_EQ(ok("issueCertificate", {Json{{"id", "x-1"}, {"note", "Again"}}})["certificateIssuedOn"],
            "2025-02-20");
  // One row is expected, with the first note: a second issue that recorded its own action would
  // add a row reading Again.
  EXPECT_EQ(
      rows_text("SELECT json_extract(data_json,'$.issuedOn')||' '||json_extract(data_json,"
                "'$.note') AS a FROM exit_actions WHERE exit_id='x-1' AND kind='certificate'"),
      "2025-02-20 Handed over");
}

}  // namespace
}  // namespace tavoro::db
