// KRA's code lists and notices, items, stock, purchases, imports and the
// issue and cloud station commands, against the loopback KRA and ledger.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "desktop/etims_station/testing/station_fixture.hpp"

namespace tavoro::desktop::etims {
namespace {

using testing::Answer;
using testing::StationFixture;

// The item that the registration test sends twice unchanged, then parses and alters to build its
// bad inputs. The stock move in that test repeats its name, class code, units and tax type.
constexpr std::string_view kItem =
    R"({"name":"Sugar 1kg","itemClassCode":"50161800","packagingUnit":"NT","quantityUnit":"U",)"
    R"("taxType":"B","kind":"goods","unitPrice":15000})";

// Builds a sale with a single line of one unit at 11600. The number is spliced in as it stands,
// without JSON escaping, so a quote or backslash in it would break the body.
std::string sale_input(std::string_view trader_no) {
  return R"({"traderInvoiceNumber":")" + std::string(trader_no) +
         R"(","date":"2025-03-01","paymentType":"CASH","lines":[{"name":"Tea",)"
         R"("itemClassCode":"5020110100","packagingUnit":"NT","quantityUnit":"U",)"
         R"("taxType":"B","quantity":1,"unitPrice":11600}]})";
}

// Wraps sale_input as a request to issue a sale. The same text serves as the station's reference
// and as the trader invoice number inside the input, so two calls with one ref give identical
// bodies.
std::string issue_body(std::string_view ref) {
  return R"({"ref":")" + std::string(ref) + R"(","kind":"sale","originalRef":null,"input":)" +
         sale_input(ref) + "}";
}

class MasterDataCommands : public StationFixture {};

// Does not call set_up_master, so the station has no configuration when the commands run. Each
// case carries a body of its own, and the same code and message are expected whatever that body
// holds.
TEST_F(MasterDataCommands, OnAComputerNeverSetUpNothingAsksKraOrTheLedger) {
  const struct {
    std::string_view command;
    std::string body;
  } cases[] = {
      {"etims_codes", "{}"},
      {"etims_notices", "{}"},
      {"etims_register_item", std::string(kItem)},
      {"etims_purchases", "{}"},
      {"etims_imports", "[1,2]"},
      {"etims_tills", "{}"},
      {"etims_lease", R"({"take":true})"},
      {"etims_z_report", "{}"},
      {"etims_x_report", "{}"},
      {"etims_journal", "{}"},
      {"etims_pair_start", "{}"},
      {"etims_station_proof", R"({"bookId":"book-1"})"},
      {"etims_cloud_issue", R"({"bookId":"b","docId":"d","ticket":"t"})"},
  };
  for (const auto& c : cases) {
    const Answer answer = call(c.command, c.body);
    EXPECT_EQ(answer.code(), "NOT_CONFIGURED") << c.command << " " << answer.text;
    EXPECT_EQ(answer.message(), "eTIMS is not set up on this device yet.") << c.command;
  }
  // The answers alone would not show that the refusal came before any traffic. The empty request
  // logs of both loopback servers do.
  EXPECT_TRUE(kra.requests().empty());
  EXPECT_TRUE(ledger.requests().empty());
}

TEST_F(MasterDataCommands, CodesAreAskedOnceADayAndNoticesEveryTime) {
  set_up_master();
  sql("DELETE FROM kv WHERE key = 'codes'");  // what the set-up cached
  const Answer first = call("etims_codes");
  ASSERT_TRUE(first.ok) << first.text;
  const Answer second = call("etims_codes");
  // An equal fetchedAt means the second answer came from the copy stored by the first call, not
  // from a new fetch.
  EXPECT_EQ(second.json["fetchedAt"], first.json["fetchedAt"]);
  EXPECT_EQ(kra.requests_to("selectCodeList").size(), 1U);

  kra.add_notice(
      R"({"noticeNo":1,"title":"Holiday","cont":"Closed Monday","regDt":"20250228120000"})");
  for (int i = 0; i < 2; ++i) {
    const Answer notices = call("etims_notices");
    ASSERT_TRUE(notices.ok) << notices.text;
    EXPECT_EQ(notices.json["items"].size(), 1U);
  }
  // Two calls made two requests, so notices are not served from a stored copy as the code list is.
  EXPECT_EQ(kra.requests_to("selectNoticeList").size(), 2U);
}

// Both halves use the same pattern: send one request twice, expect the same number back, and count
// a single save at KRA. A retry after a lost answer must not register or report anything twice.
TEST_F(MasterDataCommands, AnItemIsRegisteredOnceAndAStockMoveReportedOnce) {
  set_up_master();
  const Answer item = call("etims_register_item", std::string(kItem));
  ASSERT_TRUE(item.ok) << item.text;
  const std::string code = item.json["itemCode"];
  EXPECT_FALSE(code.empty());
  const Answer again = call("etims_register_item", std::string(kItem));
  EXPECT_EQ(again.json["itemCode"], code);
  EXPECT_EQ(kra.requests_to("saveItem").size(), 1U);

  // Works on a parsed copy so that one member at a time can be spoiled while the rest stays as in
  // kItem.
  auto bad = core::Json::parse(kItem);
  bad["itemClassCode"] = "";
  EXPECT_EQ(call("etims_register_item", bad.dump()).message(),
            "Line 1 needs a KRA item class code.");
  // The class code is still blank here, yet the answer is the general one. A missing member is
  // therefore reported before the blank class code is.
  bad.erase("name");
  EXPECT_EQ(call("etims_register_item", bad.dump()).message(),
            "Check the eTIMS details and try again.");

  const std::string move = R"({"ref":"GRN-1","kind":"purchase","date":"2025-03-01","lines":[)" +
                           std::string(R"({"name":"Sugar 1kg","itemClassCode":"50161800",)") +
                           R"("packagingUnit":"NT","quantityUnit":"U","taxType":"B",)"
                           R"("quantity":5,"unitPrice":12000,"balance":5}]})";
  const Answer moved = call("etims_stock_move", move);
  ASSERT_TRUE(moved.ok) << moved.text;
  // The body is repeated byte for byte, including its ref GRN-1. The first move's number must come
  // back without a second insertStockIO.
  const Answer repeated = call("etims_stock_move", move);
  EXPECT_EQ(repeated.json["stockMoveNumber"], moved.json["stockMoveNumber"]);
  EXPECT_EQ(kra.requests_to("insertStockIO").size(), 1U);
}

TEST_F(MasterDataCommands, PurchasesAndImportsAreFetchedAndDecided) {
  set_up_master();
  // A missing cursor and an explicit null must both mean the first page.
  for (const char* body : {"{}", R"({"cursor":null})"}) {
    const Answer page = call("etims_purchases", body);
    ASSERT_TRUE(page.ok) << page.text;
    EXPECT_FALSE(page.json.contains("nextCursor"));
  }
  // With no cursor given, the request to KRA has to carry this starting time in its body.
  for (const auto& request : kra.requests_to("selectTrnsPurchaseSalesList")) {
    EXPECT_NE(request.body.find("20180101000000"), std::string::npos) << request.body;
  }
  EXPECT_EQ(call("etims_purchases", R"({"cursor":"2025"})").message(),
            "The purchase cursor is not valid.");
  // The body is a JSON string, not a record, and the command is still expected to succeed, so it
  // must not try to read arguments from it.
  const Answer imports = call("etims_imports", "\"ignored\"");
  ASSERT_TRUE(imports.ok) << imports.text;

  const std::string item =
      R"({"id":"T1-20250220-1","taskCode":"T1","declarationDate":"20250220","itemSeq":1,)"
      R"("hsCode":"1701","name":"Sugar","quantity":10})";
  // Accepts the import without naming the item it should become. The refusal has to come before
  // KRA is told, which the empty updateImportItem log below confirms.
  const Answer refused = call("etims_decide_import", R"({"accept":true,"item":)" + item + "}");
  EXPECT_EQ(refused.message(), "Choose the item to accept this import as.");
  EXPECT_TRUE(kra.requests_to("updateImportItem").empty());
}

TEST_F(MasterDataCommands, AnIssuedReceiptIsAnsweredAgainForItsReference) {
  set_up_master();
  // References beginning with cloud_ belong to etims_cloud_issue, so the ordinary issue command
  // turns them away.
  EXPECT_EQ(call("etims_issue", issue_body("cloud_abc")).message(),
            "Use the cloud station to issue this document.");
  const Answer first = call("etims_issue", issue_body("S-1"));
  ASSERT_TRUE(first.ok) << first.text;
  // Checks the raw text, since what matters is that ref is the first member written, not merely
  // that it is present.
  EXPECT_EQ(first.text.find(R"({"ref":"S-1")"), 0U) << first.text;
  const Answer again = call("etims_issue", issue_body("S-1"));
  // The same signature shows that the second call returned the receipt already issued for S-1.
  EXPECT_EQ(again.json["rcptSign"], first.json["rcptSign"]);
  EXPECT_EQ(call("etims_receipt", R"({"ref":"S-1"})").json["invcNo"], first.json["invcNo"]);
  EXPECT_EQ(call("etims_receipt", R"({"ref":"S-404"})").message(),
            "This receipt is not on this computer.");
}

TEST_F(MasterDataCommands, TheCloudStationIssuesOnlyCloudReferences) {
  set_up_master();
  // Sits on the length limit: 100 characters pass, and the loop below shows that 101 do not. The
  // loop also refuses a dot and an empty id.
  EXPECT_TRUE(call("etims_station_proof", core::Json{{"bookId", std::string(100, 'b')}}.dump()).ok);
  for (const std::string& bad : {std::string(101, 'b'), std::string("book.1"), std::string()}) {
    EXPECT_EQ(call("etims_station_proof", core::Json{{"bookId", bad}}.dump()).message(),
              "Choose a cloud book.")
        << bad;
  }

  // The ledger does hold this document, so the refusal below is caused by its ref, S-9, which
  // lacks the cloud_ form.
  ledger.add_cloud_document(
      "book-1", "doc-1", "ticket-1",
      R"({"ref":"S-9","kind":"sale","originalRef":null,"payload":)" + sale_input("S-9") + "}");
  const std::string access = R"({"bookId":"book-1","docId":"doc-1","ticket":"ticket-1"})";
  EXPECT_EQ(call("etims_cloud_issue", access).message(), "Choose a cloud fiscal reference.");
  EXPECT_EQ(call("etims_outbox").text, "[]") << "nothing stored or allocated";

  const std::string ref = "cloud_" + std::string(40, 'c');
  // This record leaves out originalRef, where doc-1 had it as null, and its trader number C-2
  // differs from the ref. The receipt is looked up by ref below, not by trader number.
  ledger.add_cloud_document(
      "book-1", "doc-2", "ticket-1",
      R"({"ref":")" + ref + R"(","kind":"sale","payload":)" + sale_input("C-2") + "}");
  const Answer issued =
      call("etims_cloud_issue", R"({"bookId":"book-1","docId":"doc-2","ticket":"ticket-1"})");
  ASSERT_TRUE(issued.ok) << issued.text;
  const Answer receipt = call("etims_cloud_receipt", core::Json{{"ref", ref}}.dump());
  ASSERT_TRUE(receipt.ok) << receipt.text;
  EXPECT_EQ(receipt.json["invcNo"], issued.json["invcNo"]);
  // Three different refusals follow: a ref that is not a cloud reference, a well-formed one with
  // no receipt here yet, and a body with no ref at all. The second is worded as waiting, not as an
  // error in the request.
  EXPECT_EQ(call("etims_cloud_receipt", R"({"ref":"S-1"})").message(),
            "Choose a cloud fiscal reference.");
  EXPECT_EQ(call("etims_cloud_receipt", core::Json{{"ref", "cloud_" + std::string(40, 'd')}}.dump())
                .message(),
            "This receipt is still waiting for its station.");
  EXPECT_EQ(call("etims_cloud_receipt", "{}").message(), "Check the station request.");
}

}  // namespace
}  // namespace tavoro::desktop::etims
