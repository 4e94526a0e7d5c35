// The requests CSV through the engine entry: exported and brought back in one
// write, formula-guarded notes, and rows refused with their message leaving
// the book as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/requests/requests.hpp"
#include "db/requests/testing/request_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr std::string_view kHeader =
    "id,kind,employeeId,amount,categoryAccountId,neededBy,returnBy,branchId,departmentId,"
    "projectId,note,lines,receiptAttachmentId\r\n";

class RequestsCsvTest : public test_support::RequestTest {
 public:
  std::string row(std::string_view note, std::string_view lines = R"("[]")") {
    return ",expense,emp-1,2500," + account("6200") + ",2024-03-01,,,,," + std::string(note) + "," +
           std::string(lines) + ",\r\n";
  }
  std::string requests() { return rows_text("SELECT COUNT(*) AS n FROM requests"); }
};

TEST_F(RequestsCsvTest, AnExportReadsBackAsTheSameRequests) {
  const std::string soap = stocked_item("Soap", 10, 120);
  Json claim = expense_input(2'500);
  claim["note"] = "=SUM(A1)";
  const std::string claim_id = ok("saveRequest", {claim})["id"];
  Json stock = stock_input(soap, 2.5);
  stock["note"] = "\tNight, shift \"B\"";
  stock["returnBy"] = "2024-04-01";
  const std::string stock_id = ok("saveRequest", {stock})["id"];

  const std::string text = ok("requestsCsv", {});
  EXPECT_TRUE(text.starts_with(kHeader)) << text;
  EXPECT_NE(text.find(",'=SUM(A1),"), std::string::npos) << text;
  // A note starting with a tab is guarded too, and the shared reader takes the
  // guard off again, so both notes come back as they were written.
  EXPECT_NE(text.find("\"'\tNight, shift \"\"B\"\"\""), std::string::npos) << text;
  EXPECT_NE(text.find(",2500,"), std::string::npos) << text;

  const Json before = ok("listRequests", {});
  const Json imported = ok("importRequestsCsv", {Json(text)});
  ASSERT_EQ(imported.size(), 2u);
  // Made at the same instant, they list by id, as the file does.
  EXPECT_EQ(imported[0]["id"], std::min(claim_id, stock_id));
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(imported[i]["id"], before[i]["id"]) << i;
    EXPECT_EQ(imported[i]["input"], before[i]["input"]) << i;
  }
  EXPECT_EQ(requests(), "2");

  // A header only saves nothing.
  EXPECT_EQ(ok("importRequestsCsv", {Json(std::string(kHeader))}), Json::array());

  // A fulfilled request's row must be taken out first.
  ok("submitRequest", {Json(claim_id)});
  ok("fulfilRequest", {fulfil_arg(claim_id)});
  EXPECT_EQ(refusal("importRequestsCsv", {Json(ok("requestsCsv", {}))}),
            "INVALID_INPUT: Undo fulfilment before changing this request");
}

TEST_F(RequestsCsvTest, ABadRowRefusesTheWholeFileWithItsMessage) {
  const std::string good = row("Taxi");
  struct Case {
    std::string text;
    std::string refusal;
  };
  std::string swapped(kHeader);
  swapped.replace(0, 7, "kind,id");
  std::string capitalised(kHeader);
  capitalised.replace(0, 2, "Id");
  const std::vector<Case> cases = {
      {"", "INVALID_INPUT: Add a CSV header"},
      {swapped + good, "INVALID_INPUT: Use the exported request CSV columns"},
      {capitalised + good, "INVALID_INPUT: Use the exported request CSV columns"},
      {std::string(kHeader) + good + good + ",expense,emp-1\r\n" + good + good,
       "INVALID_INPUT: Check the number of CSV columns"},
      {std::string(kHeader) + good + good + row("x", "[oops") + good + good,
       "INVALID_INPUT: Use whole minor units for amounts and JSON for lines"},
      {std::string(kHeader) + good + good + ",expense,emp-1,12.5," + account("6200") +
           ",,,,,,x,\"[]\",\r\n" + good + good,
       "INVALID_INPUT: Check the request fields and dates"},
      {std::string(kHeader) + good + good + ",expense,emp-1,abc," + account("6200") +
           ",,,,,,x,\"[]\",\r\n" + good + good,
       "INVALID_INPUT: Use whole minor units for amounts and JSON for lines"},
      {std::string(kHeader) + good + good + ",stock,emp-1,0,,,,,,,x,\"[]\",\r\n" + good + good,
       "INVALID_INPUT: Add a request line"},
      {std::string(kHeader) + good + good + ",expense,emp-1,100," + account("6200") +
           ",2024-02-30,,,,,x,\"[]\",\r\n" + good + good,
       "INVALID_INPUT: Check the request fields and dates"},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(refusal("importRequestsCsv", {Json(one.text)}), one.refusal) << one.text;
  }
  EXPECT_EQ(requests(), "0");
  EXPECT_EQ(refusal("importRequestsCsv", {Json(1)}), "INVALID_INPUT: Enter a text value");
  // Past the entry's own argument limit this is the import's own refusal.
  const auto large =
      import_requests_csv(books(), std::string(kHeader) + std::string(1'048'577, ' '));
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().message, "CSV must be under 1 MB");
}

}  // namespace
}  // namespace tavoro::db
