// Item and code records, import records and stock move records.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "etims-agent/records/import_records.hpp"
#include "etims-agent/records/item_records.hpp"
#include "etims-agent/records/stock_records.hpp"
#include "etims-agent/testing/record_texts.hpp"

namespace tavoro::etims {
namespace {

using testing::expect_refusals;
using testing::expect_round_trip;
using testing::refusal;
using testing::replaced;

// The cache writes a class without a tax type as null, unlike the item records below, which leave
// a none member out. level is a double, hence 4.0 and 1.0.
constexpr std::string_view kCodes =
    R"({"itemClasses":[{"code":"5020230100","name":"Flour","level":4.0,"taxType":"B"},)"
    R"({"code":"50","name":"Food","level":1.0,"taxType":null}],)"
    R"("codeLists":{"10":[{"code":"KG","name":"Kilogram"},{"code":"U","name":"Unit"}],)"
    R"("17":[{"code":"NT","name":"Net"}]},"fetchedAt":"2024-05-31T14:02:09+03:00"})";

TEST(ItemRecords, TheCodeCacheWritesItsListsInKeyOrder) {
  const EtimsCodes codes = expect_round_trip<EtimsCodes>(kCodes);
  // Index 1 is the Food class, whose null tax type has to read as none and not as a default
  // letter.
  EXPECT_EQ(codes.item_classes[1].tax_type, std::nullopt);
  // Read in descending key order, written ascending; entries keep their order.
  auto reversed = read_record_text<EtimsCodes>(
      R"({"fetchedAt":"2024-05-31T14:02:09+03:00","codeLists":{"17":[{"code":"NT","name":"Net"}],)"
      R"("10":[{"code":"KG","name":"Kilogram"},{"code":"U","name":"Unit"}]},"itemClasses":[)"
      R"({"code":"5020230100","name":"Flour","level":4,"taxType":"B"},{"code":"50","name":"Food",)"
      R"("level":1}]})");
  ASSERT_TRUE(reversed) << reversed.error().what;
  // The text read above differs from kCodes in four ways: its members are in another order, list
  // 17 comes before 10, the levels have no fraction, and Food has no taxType at all. Writing evens
  // these out, so 4 becomes 4.0 and the missing tax type becomes null.
  EXPECT_EQ(write_record_text(*reversed), kCodes);
}

// An item needs its kind and a whole-number price, while origin and itemCode may be missing and
// then stay out of the written text. The word-to-code mapping is checked here too.
TEST(ItemRecords, AnItemToRegisterLeavesOutWhatItDoesNotGive) {
  const std::string item =
      R"({"name":"Maize flour","itemClassCode":"5020230100","packagingUnit":"NT",)"
      R"("quantityUnit":"U","taxType":"B","kind":"goods","unitPrice":11650})";
  const EtimsItemInput read = expect_round_trip<EtimsItemInput>(item);
  EXPECT_EQ(read.origin, std::nullopt);
  // The closing brace is part of the text replaced, so the two optional members land at the end,
  // after unitPrice, where the writer puts them.
  expect_round_trip<EtimsItemInput>(
      replaced(item, "11650}", R"(11650,"origin":"KE","itemCode":"KE2NTU0000001"})"));
  EXPECT_EQ(write_record_text(EtimsItemResult{"KE2NTU0000001"}), R"({"itemCode":"KE2NTU0000001"})");
  EXPECT_EQ(item_type_code("raw"), "1");
  EXPECT_EQ(item_type_code("service"), "3");
  EXPECT_EQ(item_type_code("goods"), "2");
  // The match is exact in case: "Service" is not "service" and gets the same code as goods. The
  // mapping itself does not fail on such a word, whereas reading an item refuses an unknown kind,
  // as the "stock" case below shows.
  EXPECT_EQ(item_type_code("Service"), "2");
  // The expected reasons show how an error gives its place from the outside in: member, then item
  // counted from 0 or map key, then struct, then the member inside it. A bad letter in the first
  // class is therefore reported under `itemClasses`, item 0.
  expect_refusals({
      {"without kind", refusal<EtimsItemInput>, replaced(item, R"("kind":"goods",)", ""),
       "missing member `kind`"},
      {"a price with a fraction", refusal<EtimsItemInput>, replaced(item, "11650", "116.5"),
       "member `unitPrice`"},
      {"a kind outside the three", refusal<EtimsItemInput>,
       replaced(item, R"("goods")", R"("stock")"),
       "unknown word `stock`, expected one of `raw`, `goods`, `service`"},
      {"a class with a letter outside A to E", refusal<EtimsCodes>,
       replaced(kCodes, R"("taxType":"B")", R"("taxType":"Z")"),
       "member `itemClasses`: item 0: struct EtimsItemClass: member `taxType`"},
      {"a code entry without its name", refusal<EtimsCodes>,
       replaced(kCodes, R"({"code":"NT","name":"Net"})", R"({"code":"NT"})"),
       "member `codeLists`: member `17`: item 0: struct EtimsCodeEntry"},
      {"code lists as an array", refusal<EtimsCodes>,
       replaced(
           kCodes,
           R"({"10":[{"code":"KG","name":"Kilogram"},{"code":"U","name":"Unit"}],"17":[{"code":"NT","name":"Net"}]})",
           "[]"),
       "member `codeLists`"},
      {"no fetch time", refusal<EtimsCodes>,
       replaced(kCodes, R"(,"fetchedAt":"2024-05-31T14:02:09+03:00")", ""), "missing member"},
  });
}

// The id is made of the task code, the declaration date and the item sequence, joined by colons.
// itemSeq, quantity and packages are doubles, so the writer gives them a fraction even when they
// are whole.
constexpr std::string_view kImportItem =
    R"({"id":"T-9:20240530:1","taskCode":"T-9","declarationDate":"20240530","itemSeq":1.0,)"
    R"("declarationNumber":"C-77","hsCode":"1001","name":"Wheat","origin":"UA","quantity":20.0,)"
    R"("quantityUnit":"KG","packages":2.0,"packagingUnit":"BG","supplierName":"Grain Co",)"
    R"("agentName":"Clear Ltd","invoiceAmount":1500.5,"invoiceCurrency":"USD","status":"2"})";

TEST(ImportRecords, ImportsRoundTripAndLeaveOutWhatIsNotGiven) {
  expect_round_trip<EtimsImportItem>(kImportItem);
  // The fewest members these tests read an import item with; the page and the decisions below are
  // built around it.
  const std::string bare =
      R"({"id":"T-9:20240530:1","taskCode":"T-9","declarationDate":"20240530","itemSeq":1.0,)"
      R"("hsCode":"1001","name":"Wheat","quantity":20.0})";
  expect_round_trip<EtimsImportItem>(bare);
  expect_round_trip<EtimsImportsPage>(std::string(R"({"items":[)") + bare + "]}");
  // The sequence comes in as a double but goes into the id without a fraction, 1.0 as "1" and 12.0
  // as "12". An id holding "1.0" would not match the one in the sample item.
  EXPECT_EQ(import_item_id("T-9", "20240530", 1.0), "T-9:20240530:1");
  EXPECT_EQ(import_item_id("T-9", "20240530", 12.0), "T-9:20240530:12");

  // The `as` part describes the item much as an item to register does, but here the unit price may
  // be missing and reads as none.
  const std::string decision =
      std::string(R"({"item":)") + bare +
      R"(,"accept":true,"as":{"name":"Wheat","itemClassCode":"5020",)"
      R"("packagingUnit":"BG","quantityUnit":"KG","taxType":"C","kind":"raw"}})";
  const EtimsImportDecision read = expect_round_trip<EtimsImportDecision>(decision);
  EXPECT_EQ(read.as->unit_price, std::nullopt);
  // A decision that declines the import is complete without an `as` part.
  expect_round_trip<EtimsImportDecision>(std::string(R"({"item":)") + bare + R"(,"accept":false})");
  expect_round_trip<EtimsImportDecisionResult>(R"({"id":"T-9:20240530:1","status":"cancelled"})");
  expect_round_trip<EtimsImportDecisionResult>(
      R"({"id":"T-9:20240530:1","status":"approved","itemCode":"KE1BGKG0000001"})");
  // A record can also be given as an array, its members by position in spec order: id, status,
  // itemCode. The null in third place stands for no item code. Reordering the spec would therefore
  // change what such a text means.
  auto listed = read_record_text<EtimsImportDecisionResult>(R"(["a","approved",null])");
  ASSERT_TRUE(listed) << listed.error().what;

  // Import results know `approved` and `cancelled`. `rejected` is refused here although it is a
  // valid answer for a purchase, so the two sets of words must not be mixed.
  expect_refusals({
      {"an as without its tax type", refusal<EtimsImportDecision>,
       replaced(decision, R"("taxType":"C",)", ""),
       "struct EtimsImportDecisionAs: missing member `taxType`"},
      {"a result status of rejected", refusal<EtimsImportDecisionResult>,
       R"({"id":"a","status":"rejected"})",
       "unknown word `rejected`, expected one of `approved`, `cancelled`"},
      {"a result without id", refusal<EtimsImportDecisionResult>, R"({"status":"approved"})",
       "missing member `id`"},
      {"an item without its HS code", refusal<EtimsImportItem>,
       replaced(kImportItem, R"("hsCode":"1001",)", ""), "missing member `hsCode`"},
      {"an item sequence as text", refusal<EtimsImportItem>,
       replaced(kImportItem, R"("itemSeq":1.0)", R"("itemSeq":"1")"), "member `itemSeq`"},
  });
}

// The balance is negative on purpose: a stock balance below zero is read and written like any
// other number.
constexpr std::string_view kStockMove =
    R"({"ref":"SM-1","kind":"return_in","date":"2024-05-31","lines":[{"name":"Maize",)"
    R"("itemClassCode":"5020230100","packagingUnit":"NT","quantityUnit":"U","taxType":"B",)"
    R"("quantity":2.0,"unitPrice":11650,"itemCode":"KE2NTU0000001","balance":-3.5}],)"
    R"("counterpartyPin":"P051234567X","counterpartyName":"Wanjiku"})";

TEST(StockRecords, StockMovesRoundTripWithTheirKindsAndCodes) {
  const EtimsStockMoveInput move = expect_round_trip<EtimsStockMoveInput>(kStockMove);
  EXPECT_EQ(move.kind, EtimsStockMoveKind::ReturnIn);
  EXPECT_EQ(move.lines[0].balance, -3.5);
  // Zero is a value and not a gap: a price of 0 and a balance of 0.0 are written out, while the
  // missing counterparty and item code stay left out.
  expect_round_trip<EtimsStockMoveInput>(
      R"({"ref":"SM-2","kind":"discard","date":"2024-05-31","lines":[{"name":"Milk",)"
      R"("itemClassCode":"50","packagingUnit":"NT","quantityUnit":"U","taxType":"A",)"
      R"("quantity":1.0,"unitPrice":0,"balance":0.0}]})");
  expect_round_trip<EtimsStockMoveResult>(
      R"({"ref":"SM-1","status":"COMPLETED","stockMoveNumber":"17","itemCodes":["KE2NTU0000001"]})");
  // An empty list of item codes is written as [] and has to be present; the refusals below show
  // that leaving the member out is an error.
  expect_round_trip<EtimsStockMoveResult>(
      R"({"ref":"SM-1","status":"COMPLETED","stockMoveNumber":"17","itemCodes":[]})");
  const char* kinds[] = {"import", "purchase",   "return_in", "adjust_in",
                         "sale",   "return_out", "discard",   "adjust_out"};
  // Paired by index with the kinds above, so return_in at index 2 goes with "03" and discard at
  // index 6 with "15". A new kind needs an entry in both arrays and a higher bound in the loop.
  const char* codes[] = {"01", "02", "03", "06", "11", "12", "15", "16"};
  for (int i = 0; i < 8; ++i) {
    // The quotes are replaced together with the word, so each pass reads the same move with
    // another kind.
    auto read = read_record_text<EtimsStockMoveInput>(
        replaced(kStockMove, R"("return_in")", std::string("\"") + kinds[i] + "\""));
    ASSERT_TRUE(read) << kinds[i];
    EXPECT_EQ(stock_move_kra_code(read->kind), codes[i]);
  }
  // An adjustment has to say its direction, adjust_in or adjust_out; the bare `adjust` is no kind.
  // The balance is required on each line, with no fallback to 0.
  expect_refusals({
      {"a kind without direction", refusal<EtimsStockMoveInput>,
       replaced(kStockMove, R"("return_in")", R"("adjust")"), "unknown word `adjust`"},
      {"a line without balance", refusal<EtimsStockMoveInput>,
       replaced(kStockMove, R"(,"balance":-3.5)", ""),
       "struct EtimsStockLine: missing member `balance`"},
      {"a result without item codes", refusal<EtimsStockMoveResult>,
       R"({"ref":"SM-1","status":"COMPLETED","stockMoveNumber":"17"})",
       "missing member `itemCodes`"},
      {"an item code that is not text", refusal<EtimsStockMoveResult>,
       R"({"ref":"SM-1","status":"COMPLETED","stockMoveNumber":"17","itemCodes":["a",2]})",
       "member `itemCodes`: item 1: expected a string"},
  });
}

// Expects the text of a JSON array. The elements are copied into the vector because the parsed
// list is gone when the function returns.
std::vector<core::Json> items_of(std::string_view text) {
  const core::Json list = core::parse_json(text);
  return std::vector<core::Json>(list.begin(), list.end());
}

// Turning loose item values into lines is more lenient than reading a record: some members fall
// back to a default when missing or of the wrong kind. The first item gives usable values and two
// extra keys, balance and extra, which are skipped; the second leans on the defaults.
TEST(StockRecords, ItemValuesBecomeDocumentLinesWithTheirDefaults) {
  const auto items = items_of(
      R"([{"name":"Maize","itemClassCode":"5020230100","packagingUnit":"BG","quantityUnit":"KG",)"
      R"("taxType":"E","quantity":2.5,"unitPrice":11650,"discount":100,"itemCode":"KE1","kind":"raw",)"
      R"("balance":4,"extra":true},)"
      R"({"name":7,"quantity":1,"unitPrice":12.5,"taxType":null,"itemCode":null}])");
  auto lines = lines_from_item_values(items);
  ASSERT_TRUE(lines) << lines.error().what;
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ((*lines)[0], (Line{"Maize", "5020230100", "BG", "KG", "E", 2.5, 11650, std::nullopt,
                               std::nullopt, 100, "KE1", "raw"}));
  // Texts that are not texts fall back; a price that is not a whole number is 0.
  EXPECT_EQ((*lines)[1], (Line{"", "", "NT", "U", "B", 1.0, 0, std::nullopt, std::nullopt,
                               std::nullopt, std::nullopt, std::nullopt}));
}

// One bad item fails the whole list, with no partial result, and the error names its index from 0.
// Quantity, discount and item code have no fallback for a wrong kind, unlike name and unit price
// in the test before.
TEST(StockRecords, TheFirstItemThatMakesNoLineFailsTheList) {
  struct Case {
    const char* name;
    const char* items;
    const char* reason;
  };
  // In the first case items 1 and 2 are both bad and the error is about item 1, so the values are
  // taken in order and the work stops at the first failure. The last case shows that an array is
  // not taken as a line.
  const Case cases[] = {
      {"the second of three has no quantity",
       R"([{"name":"A","quantity":1},{"name":"B"},{"name":"C","quantity":"x"}])",
       "item 1: struct Line: member `quantity`"},
      {"a quantity given as text", R"([{"name":"A","quantity":"2"}])",
       "item 0: struct Line: member `quantity`"},
      {"a discount that is not a whole number", R"([{"name":"A","quantity":1,"discount":2.5}])",
       "item 0: struct Line: member `discount`"},
      {"an item code that is not text", R"([{"name":"A","quantity":1,"itemCode":5}])",
       "member `itemCode`"},
      {"an item that is not an object", R"([{"name":"A","quantity":1},[1,2]])", "item 1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = lines_from_item_values(items_of(c.items));
    ASSERT_FALSE(lines);
    // The reason is looked for inside the message, so a case may give just the part that matters
    // to it.
    EXPECT_NE(lines.error().what.find(c.reason), std::string::npos) << lines.error().what;
  }
}

}  // namespace
}  // namespace tavoro::etims
