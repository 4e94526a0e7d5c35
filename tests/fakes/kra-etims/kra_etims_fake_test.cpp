/*
 * Sends raw HTTP requests over TLS to a fake KRA server and checks two things: the envelope that
 * comes back and the records and request log the fake keeps. The fixture registers one device, and
 * a test has to initialise it before station calls are taken, since until then they are answered
 * 901. After that, bodies go out through call or code_of with the headers of the device, while
 * post serves the cases where the headers or the HTTP status are themselves under test. Within a
 * test the steps share one fake, so their order matters: an item is registered before it is sold,
 * and a sale is declared before its receipt or credit note.
 */
#include "fakes/kra-etims/kra_etims_fake.hpp"

#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <string>

#include "core/json.hpp"
#include "fakes/kenya_time.hpp"
#include "fakes/raw_http.hpp"
#include "fakes/temp_dir.hpp"

namespace tavoro::fakes {
namespace {

using core::Json;
using namespace std::chrono_literals;
using Headers = std::map<std::string, std::string>;

// GoogleTest builds a new fixture object for each test, so the directory, the authority, the fake
// and its records start fresh. That is why so many tests can declare invoice 11 as their first
// sale.
class KraEtimsFakeTest : public ::testing::Test {
 protected:
  // Registers the device but does not initialise it, so that tests can look at the first
  // initialisation and at what is refused before it.
  void SetUp() override {
    KraDeviceSetup setup;
    setup.serial = "SN-0001";
    setup.tin = "P051234567X";
    setup.bhf_id = "01";
    // Makes 10 a number KRA already holds: a sale numbered 10 is answered 921, and 11 is the next
    // one when consecutive numbers are required.
    setup.last_sale_invc_no = 10;
    // Keeps the setup that add_device returns, not the local one, because the tests need its
    // cmc_key and nothing here sets that.
    device = kra.add_device(setup);
  }

  // The endpoint is only the last part of the path. The status is passed back unchecked, so this
  // is the helper for answers other than 200, such as 404 or 415.
  RawAnswer post(const std::string& endpoint, const std::string& body, const Headers& headers) {
    const std::string request = raw_post("/etims-api/" + endpoint, headers, body);
    return read_raw_answer(exchange_tls(kra.port(), request, authority.ca_cert));
  }

  // Reads the device when called, so it works only after SetUp, and the fake accepts the cmcKey
  // only once the device is initialised. The map is returned by value, which lets a test change
  // Content-Type in its own copy.
  Headers station_headers() const {
    return {{"Content-Type", "application/json"},
            {"tin", device.tin},
            {"bhfId", device.bhf_id},
            {"cmcKey", device.cmc_key}};
  }

  // The envelope of a call with the station's headers.
  Json call(const std::string& endpoint, const std::string& body) {
    // A refusal by KRA also arrives with status 200 and its code inside the envelope, so any other
    // status here is a failure. The check is an EXPECT, so the body is still parsed and returned
    // after it fails.
    const RawAnswer answer = post(endpoint, body, station_headers());
    EXPECT_EQ(answer.status, 200) << endpoint;
    return core::parse_json(answer.body);
  }

  // Gives a plain text when the answer is no JSON object, and an empty one when resultCd is
  // missing, so that a broken answer shows up as a mismatch in the calling EXPECT and not as an
  // exception.
  std::string code_of(const std::string& endpoint, const std::string& body) {
    const Json envelope = call(endpoint, body);
    return envelope.is_object() ? envelope.value("resultCd", "") : "not an envelope";
  }

  // Asks as branch 00 although the device belongs to 01, which the fake allows as long as header
  // and body agree. No cmcKey is sent, since the device learns it from this very answer. The
  // result is not asserted here, because a second call is expected to give 902.
  Json initialise() {
    const RawAnswer answer =
        post("selectInitInfo", R"({"tin":"P051234567X","bhfId":"00","dvcSrlNo":"SN-0001"})",
             {{"Content-Type", "application/json"}, {"tin", device.tin}, {"bhfId", "00"}});
    return core::parse_json(answer.body);
  }

  // Sales and stock moves are refused for item codes the branch has not saved, so this comes
  // before them. The ASSERT leaves only this helper when it fails; the calling test goes on.
  void register_item(const std::string& code) {
    ASSERT_EQ(code_of("saveItem", R"({"itemCd":")" + code +
                                      R"(","itemClsCd":"5020230000","itemTyCd":"2",)"
                                      R"("itemNm":"Soda","pkgUnitCd":"NT","qtyUnitCd":"U",)"
                                      R"("taxTyCd":"B","dftPrc":50.0})"),
              "000");
  }

  // The same arguments give the same text, which the tests rely on to send an exact repeat and to
  // compare the stored body. Changing only the total, as from 116.0 to 232.0, makes different data
  // under the same invoice number.
  static std::string sale(std::int64_t number, const std::string& item_code,
                          const std::string& total = "116.0") {
    return R"({"tin":"P051234567X","bhfId":"01","invcNo":)" + std::to_string(number) +
           R"(,"orgInvcNo":0,"rcptTyCd":"S","totAmt":)" + total +
           R"(,"itemList":[{"itemSeq":1,"itemCd":")" + item_code + R"(","qty":1.0}]})";
  }

  // The receipt is tied to its sale by invcNo. The receipt number fills both counters, so
  // receipt(11, 2) differs from receipt(11, 1) in data but not in the invoice it belongs to.
  static std::string receipt(std::int64_t number, std::int64_t receipt_no) {
    return R"({"tin":"P051234567X","bhfId":"01","invcNo":)" + std::to_string(number) +
           R"(,"orgInvcNo":0,"curRcptNo":)" + std::to_string(receipt_no) + R"(,"totRcptNo":)" +
           std::to_string(receipt_no) + "}";
  }

  // The order of these members matters: they are built from top to bottom, the authority needs the
  // directory's path and the fake needs the authority. Destruction runs the other way, so the fake
  // goes before the certificates and the directory.
  TempDir dir;
  TestAuthority authority = TestAuthority::create(dir.path());
  KraEtimsFake kra{authority};
  KraDeviceSetup device;
};

TEST_F(KraEtimsFakeTest, InitialisesEachSerialOnceWithKrasDataInItsOrder) {
  const Json first = initialise();
  ASSERT_TRUE(first.is_object());
  EXPECT_EQ(first["resultCd"], "000");
  // The names are compared as a list to pin their order. Sorted by name, data would come first, so
  // a fake or a parser that sorts its members fails here.
  std::vector<std::string> names;
  for (const auto& [name, value] : first.items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"resultCd", "resultMsg", "resultDt", "data"}));
  const Json& info = first["data"]["info"];
  // Stops the test on a wrong size, because stepping back from end() below is only defined for an
  // object that has members.
  ASSERT_EQ(info.size(), 24u);
  EXPECT_EQ(info.begin().key(), "tin");
  EXPECT_EQ((--info.end()).key(), "vatTyCd");
  EXPECT_EQ(info["bhfId"], "01");  // KRA's branch, whatever was asked
  EXPECT_EQ(info["cmcKey"], device.cmc_key);
  EXPECT_EQ(info["lastSaleInvcNo"], 10);
  // Only the type is checked, since SetUp gives no value for the last receipt number.
  EXPECT_TRUE(info["lastRcptNo"].is_number_integer());
  EXPECT_TRUE(kra.initialised("SN-0001"));

  // A serial initialises once: the second try gets 902, and it is taken again only after
  // reset_device.
  EXPECT_EQ(initialise()["resultCd"], "902");
  kra.reset_device("SN-0001");
  EXPECT_EQ(initialise()["resultCd"], "000");

  // The headers of a set-up call, which has no cmcKey to send yet. They name the device's own PIN,
  // so the bodies below can differ from them on purpose.
  const Headers set_up = {
      {"Content-Type", "application/json"}, {"tin", device.tin}, {"bhfId", "00"}};
  const auto init_code = [&](const std::string& body) {
    return core::parse_json(post("selectInitInfo", body, set_up).body)["resultCd"];
  };
  // The PIN is right and only the serial is unknown, so this reaches the lookup of the device and
  // fails there.
  EXPECT_EQ(init_code(R"({"tin":"P051234567X","bhfId":"00","dvcSrlNo":"SN-9999"})"), "901");
  EXPECT_EQ(init_code(R"({"tin":"P000000000A","bhfId":"00","dvcSrlNo":"SN-0001"})"),
            kKraInvalidRequest)
      << "the body's PIN differs from the header's";
  // Header and body now agree on the foreign PIN, which passes the comparison between them and
  // reaches the PIN of the device itself. The answer is 903 and not 902, although the serial is
  // already initialised, because the PIN is checked first.
  const Headers other_pin = {
      {"Content-Type", "application/json"}, {"tin", "P000000000A"}, {"bhfId", "00"}};
  EXPECT_EQ(
      core::parse_json(post("selectInitInfo",
                            R"({"tin":"P000000000A","bhfId":"00","dvcSrlNo":"SN-0001"})", other_pin)
                           .body)["resultCd"],
      "903");
}

TEST_F(KraEtimsFakeTest, ChecksTheHeaderSetOfEveryStationRequest) {
  ASSERT_EQ(initialise()["resultCd"], "000");
  struct Case {
    const char* what;
    Headers headers;
    const char* body;
    int status;
    const char* code;
  };
  // Kept in a named string because the cases hold only the pointer from c_str(), which has to stay
  // valid until the loop is done.
  const std::string good_body = R"({"lastReqDt":"20180101000000"})";
  // Some rows break more than one rule and so pin the order of the checks. The text/plain row also
  // lacks bhfId but gets 415, as the content type comes first. The row without tin also lacks
  // cmcKey but is an invalid request, not 900. Branch 02 sends a real cmcKey and still gets 901,
  // because the station is looked up before its key is compared.
  const Case cases[] = {
      {"all headers", station_headers(), good_body.c_str(), 200, "000"},
      {"no cmcKey",
       {{"Content-Type", "application/json"}, {"tin", device.tin}, {"bhfId", "01"}},
       good_body.c_str(),
       200,
       "900"},
      {"another cmcKey",
       {{"Content-Type", "application/json"},
        {"tin", device.tin},
        {"bhfId", "01"},
        {"cmcKey", "WRONG"}},
       good_body.c_str(),
       200,
       "900"},
      {"a branch never initialised",
       {{"Content-Type", "application/json"},
        {"tin", device.tin},
        {"bhfId", "02"},
        {"cmcKey", device.cmc_key}},
       good_body.c_str(),
       200,
       "901"},
      {"no tin",
       {{"Content-Type", "application/json"}, {"bhfId", "01"}},
       good_body.c_str(),
       200,
       kKraInvalidRequest},
      {"a body naming another branch", station_headers(),
       R"({"bhfId":"07","lastReqDt":"20180101000000"})", 200, kKraInvalidRequest},
      {"a body that is not JSON", station_headers(), "{lastReqDt", 200, kKraInvalidRequest},
      {"form content",
       {{"Content-Type", "text/plain"}, {"tin", device.tin}},
       good_body.c_str(),
       415,
       ""},
  };
  for (const Case& c : cases) {
    const RawAnswer answer = post("selectCodeList", c.body, c.headers);
    EXPECT_EQ(answer.status, c.status) << c.what;
    // A 415 answer is checked by its status alone; only the rows with status 200 have an envelope
    // to read.
    if (c.status == 200) {
      EXPECT_EQ(core::parse_json(answer.body)["resultCd"], c.code) << c.what;
    }
  }
  EXPECT_EQ(post("selectNothing", "{}", station_headers()).status, 404);

  const std::vector<KraRequest> seen = kra.requests_to("selectCodeList");
  // Refused requests are logged too, one for each row and in the order sent, so the indexes below
  // match the rows. The call to selectNothing is not among them.
  ASSERT_EQ(seen.size(), std::size(cases));
  EXPECT_EQ(seen[0].cmc_key, device.cmc_key);
  // Row 1 sent no cmcKey, and the log keeps that as an absent value, distinct from an empty
  // header.
  EXPECT_FALSE(seen[1].cmc_key.has_value());
  EXPECT_EQ(seen[0].result_cd, "000");
  EXPECT_EQ(seen[0].tin, device.tin);
}

TEST_F(KraEtimsFakeTest, AnswersInKraTimeAndItsSoftwareVersionToAFormRequest) {
  ASSERT_EQ(initialise()["resultCd"], "000");
  kra.set_clock_offset(-2h);
  // The clock readings before and after the call bracket the answer, so the test needs no exact
  // match. Two hours are 2 * 3'600'000 = 7'200'000 ms, the same shift as the offset given to the
  // fake.
  const std::int64_t before = system_now_ms() - 2 * 3'600'000;
  const Json time = call("selectServerTime", "{}");
  const std::int64_t after = system_now_ms() - 2 * 3'600'000;
  const std::string current = time["data"]["currentTime"];
  // Comparing the texts compares the times, since both have the same fixed width with the largest
  // unit first.
  EXPECT_GE(current, kenya_datetime(before));
  EXPECT_LE(current, kenya_datetime(after));
  EXPECT_EQ(time["resultDt"], current);

  kra.set_software_version("1.0.8");
  Headers form = station_headers();
  // selectSwVersion is the one endpoint that takes form content; the other station headers stay as
  // they are.
  form["Content-Type"] = "application/x-www-form-urlencoded";
  const RawAnswer version =
      post("selectSwVersion", "tin=P051234567X&bhfId=01&dvcSrlNo=SN-0001&fnlIntlVer=1.0.7", form);
  EXPECT_EQ(core::parse_json(version.body)["data"]["info"]["ver"], "1.0.8");
  // SN-0002 is not the serial this station was initialised with, so the branch is found but the
  // device is refused.
  EXPECT_EQ(
      core::parse_json(post("selectSwVersion", "tin=P051234567X&bhfId=01&dvcSrlNo=SN-0002", form)
                           .body)["resultCd"],
      "901");
  // The rule holds the other way round as well: a JSON body sent to the form endpoint is refused
  // by its content type before it is read.
  EXPECT_EQ(post("selectSwVersion", R"({"tin":"P051234567X"})", station_headers()).status, 415);
}

TEST_F(KraEtimsFakeTest, ReadsAFormEncodedSerialByteForByte) {
  KraDeviceSetup setup;
  // A space and a slash are characters that a form body encodes, so this serial matches only if
  // the fake decodes it exactly.
  setup.serial = "AB 12/3";
  setup.tin = "A012345678Z";
  // This second device has its own PIN and its own cmc_key, so its calls cannot use
  // station_headers. Its branch is left at the default, and the requests below name it as 00.
  const KraDeviceSetup other = kra.add_device(setup);
  const Headers json = {{"Content-Type", "application/json"}, {"tin", other.tin}, {"bhfId", "00"}};
  ASSERT_EQ(
      core::parse_json(
          post("selectInitInfo", R"({"tin":"A012345678Z","bhfId":"00","dvcSrlNo":"AB 12/3"})", json)
              .body)["resultCd"],
      "000");
  const Headers form = {{"Content-Type", "application/x-www-form-urlencoded"},
                        {"tin", other.tin},
                        {"bhfId", "00"},
                        {"cmcKey", other.cmc_key}};
  // AB+12%2F3 has to read as AB 12/3: the plus becomes a space and %2F becomes byte 2 * 16 + 15 =
  // 47, the slash. Left undecoded, the serial would not match and the answer would be 901.
  EXPECT_EQ(
      core::parse_json(post("selectSwVersion", "tin=A012345678Z&bhfId=00&dvcSrlNo=AB+12%2F3", form)
                           .body)["resultCd"],
      "000");
}

TEST_F(KraEtimsFakeTest, RefusesAVersionFormOfAnotherBranchThanItsHeaders) {
  ASSERT_EQ(initialise()["resultCd"], "000");
  Headers form = station_headers();
  form["Content-Type"] = "application/x-www-form-urlencoded";
  // The headers name branch 01 and the form names 00. No station exists for 00, so a lookup would
  // give 901; the invalid request code shows that form and headers are compared first.
  EXPECT_EQ(
      core::parse_json(post("selectSwVersion",
                            "tin=P051234567X&bhfId=00&dvcSrlNo=SN-0001&fnlIntlVer=1.0.7", form)
                           .body)["resultCd"],
      kKraInvalidRequest);
}

TEST_F(KraEtimsFakeTest, TakesEachInvoiceOnceAndItsReceiptOnlyAfterTheSale) {
  ASSERT_EQ(initialise()["resultCd"], "000");
  register_item("KE2NTU0000001");
  struct Step {
    const char* what;
    const char* endpoint;
    std::string body;
    const char* code;
  };
  // The steps run in this order against one branch, and later ones depend on earlier ones. A
  // number already taken gives 994 when the body is the same and 921 when it differs. Number 10
  // gives 921 though the fake has no body for it, because the device was set up with 10 as its
  // last. Numbers may skip and come back, as 14 before 12 shows, and the credit note 15 refers to
  // sale 11.
  const Step steps[] = {
      {"a receipt before its sale", "saveTrnsSalesReceipt", receipt(11, 1), "922"},
      {"a new sale", "saveTrnsSales", sale(11, "KE2NTU0000001"), "000"},
      {"the same sale again", "saveTrnsSales", sale(11, "KE2NTU0000001"), "994"},
      {"other data under its number", "saveTrnsSales", sale(11, "KE2NTU0000001", "232.0"), "921"},
      {"a number KRA held before the device", "saveTrnsSales", sale(10, "KE2NTU0000001"), "921"},
      {"a later number first", "saveTrnsSales", sale(14, "KE2NTU0000001"), "000"},
      {"an earlier one after it", "saveTrnsSales", sale(12, "KE2NTU0000001"), "000"},
      {"an item saveItem never saw", "saveTrnsSales", sale(13, "KE2NTU0000999"),
       kKraInvalidRequest},
      {"no invoice number", "saveTrnsSales", R"({"itemList":[]})", kKraInvalidRequest},
      {"the receipt after its sale", "saveTrnsSalesReceipt", receipt(11, 1), "000"},
      {"the same receipt again", "saveTrnsSalesReceipt", receipt(11, 1), "994"},
      {"another receipt for it", "saveTrnsSalesReceipt", receipt(11, 2), "921"},
      {"a credit note of a declared sale", "saveTrnsSales",
       R"({"invcNo":15,"orgInvcNo":11,"rcptTyCd":"R","itemList":[{"itemCd":"KE2NTU0000001"}]})",
       "000"},
      {"a credit note of no sale", "saveTrnsSales",
       R"({"invcNo":16,"orgInvcNo":99,"rcptTyCd":"R","itemList":[{"itemCd":"KE2NTU0000001"}]})",
       kKraInvalidRequest},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(code_of(step.endpoint, step.body), step.code) << step.what;
  }
  // Sends the refused sale once more to read its message, which has to name the field at fault.
  const Json unknown = call("saveTrnsSales", sale(13, "KE2NTU0000999"));
  EXPECT_NE(unknown["resultMsg"].get<std::string>().find("itemCd"), std::string::npos);

  const KraBranchRecords held = kra.records("P051234567X", "01");
  EXPECT_EQ(held.sales.size(), 4u);  // 11, 12, 14 and the credit note 15
  // The first body is kept exactly as it was sent; the later one with total 232.0 left no trace.
  EXPECT_EQ(held.sales.at(11), sale(11, "KE2NTU0000001"));
  EXPECT_EQ(held.receipts.size(), 1u);
  EXPECT_EQ(held.items.count("KE2NTU0000001"), 1u);

  // With the check off even an empty item code passes. Number 13 is still free, because the
  // refused attempts above did not use it up.
  kra.set_check_item_codes(false);
  EXPECT_EQ(code_of("saveTrnsSales", sale(13, "")), "000");
}

TEST_F(KraEtimsFakeTest, RefusesASaleWhoseOwnFiguresDoNotHold) {
  ASSERT_EQ(initialise()["resultCd"], "000");
  register_item("KE2NTU0000001");
  // Builds an invoice with two equal lines whose figures add up unless an argument spoils them: 50
  // + 50 = 100 taxable, 8 + 8 = 16 tax and 58 + 58 = 116 in total, with a count of 2. A row can
  // therefore break one rule at a time.
  const auto with = [](std::int64_t number, const std::string& customer,
                       const std::string& tax_type, const std::string& total,
                       const std::string& count) {
    const std::string item = R"({"itemSeq":1,"itemCd":"KE2NTU0000001","taxTyCd":")" + tax_type +
                             R"(","taxblAmt":50.0,"taxAmt":8.0,"totAmt":58.0})";
    return R"({"invcNo":)" + std::to_string(number) + R"(,"custTin":")" + customer +
           R"(","totItemCnt":)" + count + R"(,"totTaxblAmt":100.0,"totTaxAmt":16.0,"totAmt":)" +
           total + R"(,"itemList":[)" + item + "," + item + "]}";
  };
  struct Case {
    const char* what;
    std::string body;
    const char* code;
    const char* word;  // what KRA's message names
  };
  // Accepted rows need numbers of their own, while the refused ones can all use 13, since a
  // refusal leaves the number free. The count may be written as 2.0, an empty customer PIN is
  // allowed, and 116.01 against 116.00 is already too far off.
  const Case cases[] = {
      {"figures that hold", with(11, "P051234567X", "B", "116.0", "2"), "000", ""},
      {"no customer PIN", with(12, "", "B", "116.0", "2.0"), "000", ""},
      {"a PIN of another form", with(13, "051234567", "B", "116.0", "2"), kKraInvalidRequest,
       "custTin"},
      {"a tax type KRA has not", with(13, "", "F", "116.0", "2"), kKraInvalidRequest, "taxTyCd"},
      {"a total off by a cent", with(13, "", "B", "116.01", "2"), kKraInvalidRequest, "totAmt"},
      {"a wrong count of items", with(13, "", "B", "116.0", "3"), kKraInvalidRequest, "totItemCnt"},
  };
  for (const Case& c : cases) {
    const Json answer = call("saveTrnsSales", c.body);
    EXPECT_EQ(answer["resultCd"], c.code) << c.what;
    // An empty word is found at position 0 of any text, so the accepted rows pass this check
    // without a case of their own.
    EXPECT_NE(answer["resultMsg"].get<std::string>().find(c.word), std::string::npos) << c.what;
  }
}

TEST_F(KraEtimsFakeTest, RefusesACreditNoteBeyondItsInvoice) {
  ASSERT_EQ(initialise()["resultCd"], "000");
  register_item("KE2NTU0000001");
  register_item("KE2NTU0000002");
  // Quantity, price and total are passed as text, so each figure stands in the body as the test
  // wrote it, and a row can set one without the others following.
  const auto item = [](const std::string& code, const std::string& qty, const std::string& prc,
                       const std::string& total) {
    return R"({"itemCd":")" + code + R"(","qty":)" + qty + R"(,"prc":)" + prc + R"(,"totAmt":)" +
           total + "}";
  };
  // The original number decides the receipt type: 0 makes a sale of type S, any other number makes
  // a credit note of type R against that invoice.
  const auto declared = [](std::int64_t number, std::int64_t original, const std::string& items) {
    return R"({"invcNo":)" + std::to_string(number) + R"(,"orgInvcNo":)" +
           std::to_string(original) + R"(,"rcptTyCd":")" + (original == 0 ? "S" : "R") +
           R"(","itemList":[)" + items + "]}";
  };
  // The invoice to be credited sells 2 units at 58.0, for 116.0. The limits in the cases below
  // come from these figures.
  ASSERT_EQ(
      code_of("saveTrnsSales", declared(11, 0, item("KE2NTU0000001", "2.0", "58.0", "116.0"))),
      "000");
  // A second invoice sells one unit for nothing, so that its price limit is zero.
  ASSERT_EQ(code_of("saveTrnsSales", declared(12, 0, item("KE2NTU0000001", "1.0", "0.0", "0.0"))),
            "000");
  struct Case {
    const char* what;
    std::string body;
    const char* code;
    const char* word;  // what KRA's message names
  };
  // One of the two units of invoice 11, at its full price.
  const std::string half = item("KE2NTU0000001", "1.0", "58.0", "58.0");
  // Quantities are added up over the lines of a note: two halves make 2 and fit the invoice, three
  // make 3 and do not. Price has its own limit, so 1 unit at 60.0 fails against 58.0. Against
  // invoice 12 the limit is 0, and 100000.0 is refused by its price although the quantity fits.
  const Case cases[] = {
      {"part of the invoice", declared(20, 11, half), "000", ""},
      {"the whole invoice in two lines", declared(21, 11, half + "," + half), "000", ""},
      {"more than was sold", declared(22, 11, item("KE2NTU0000001", "3.0", "58.0", "174.0")),
       kKraInvalidRequest, "qty"},
      {"two lines more than was sold", declared(22, 11, half + "," + half + "," + half),
       kKraInvalidRequest, "qty"},
      {"above the invoice's price", declared(22, 11, item("KE2NTU0000001", "1.0", "60.0", "60.0")),
       kKraInvalidRequest, "prc"},
      {"an item the invoice did not sell",
       declared(22, 11, item("KE2NTU0000002", "1.0", "58.0", "58.0")), kKraInvalidRequest,
       "itemCd"},
      {"a large credit of a sale of nothing",
       declared(22, 12, item("KE2NTU0000001", "1.0", "100000.0", "100000.0")), kKraInvalidRequest,
       "prc"},
  };
  for (const Case& c : cases) {
    const Json answer = call("saveTrnsSales", c.body);
    EXPECT_EQ(answer["resultCd"], c.code) << c.what;
    EXPECT_NE(answer["resultMsg"].get<std::string>().find(c.word), std::string::npos) << c.what;
  }
}

TEST_F(KraEtimsFakeTest, CanHoldANewInvoiceToTheNumberAfterTheHighest) {
  ASSERT_EQ(initialise()["resultCd"], "000");
  register_item("KE2NTU0000001");
  // Off until a test asks for it; in the other tests an invoice may leave a gap.
  kra.set_require_consecutive_invoices(true);
  EXPECT_EQ(code_of("saveTrnsSales", sale(12, "KE2NTU0000001")), kKraInvalidRequest)
      << "KRA's last number is 10";
  EXPECT_EQ(code_of("saveTrnsSales", sale(11, "KE2NTU0000001")), "000");
  // The check for a repeat has to come before the one for a gap. At this point the next number is
  // 12, so 11 would otherwise be refused.
  EXPECT_EQ(code_of("saveTrnsSales", sale(11, "KE2NTU0000001")), "994") << "a repeat is no gap";
  EXPECT_EQ(code_of("saveTrnsSales", sale(13, "KE2NTU0000001")), kKraInvalidRequest);
  EXPECT_EQ(code_of("saveTrnsSales", sale(12, "KE2NTU0000001")), "000");
  // Number 12 was taken just before and the refused 13 did not count, so the next number is 12 + 1
  // = 13 and the message says so.
  const Json gap = call("saveTrnsSales", sale(15, "KE2NTU0000001"));
  EXPECT_NE(gap["resultMsg"].get<std::string>().find("expects 13"), std::string::npos);
}

TEST_F(KraEtimsFakeTest, KeepsZReportsItemsAndStockPerBranch) {
  ASSERT_EQ(initialise()["resultCd"], "000");
  // A Z report is known by its day, rptDe. The same body for that day is a repeat, 994, while
  // another report number on the same day is a conflict, 921.
  const std::string z = R"({"rptDe":"20250301","rptNo":"4","rcptPbctCnt":"2"})";
  EXPECT_EQ(code_of("saveReportZ", z), "000");
  EXPECT_EQ(code_of("saveReportZ", z), "994");
  EXPECT_EQ(code_of("saveReportZ", R"({"rptDe":"20250301","rptNo":"5"})"), "921");
  EXPECT_EQ(code_of("saveReportZ", R"({"rptDe":"2025-03-01"})"), kKraInvalidRequest);
  // Tomorrow is counted from the fake's own clock, one day being 86'400'000 ms, so the date stays
  // in the future even if that clock is shifted.
  const std::string tomorrow = kenya_day(kra.now_ms() + 86'400'000);
  EXPECT_EQ(code_of("saveReportZ", R"({"rptDe":")" + tomorrow + R"("})"), kKraInvalidRequest);

  EXPECT_EQ(code_of("saveItem", R"({"itemCd":"KE2NTU0000002","itemClsCd":null,"taxTyCd":"B",)"
                                R"("pkgUnitCd":"NT","qtyUnitCd":"U"})"),
            kKraInvalidRequest)
      << "an item without a category";
  EXPECT_EQ(code_of("saveItem", R"({"itemCd":"KE2NTU0000002","itemClsCd":"5020230000",)"
                                R"("taxTyCd":"F","pkgUnitCd":"NT","qtyUnitCd":"U"})"),
            kKraInvalidRequest)
      << "a tax type KRA does not have";
  // Unlike a sale, an item may be saved twice under its code without a repeat or conflict code.
  register_item("KE2NTU0000002");
  register_item("KE2NTU0000002");  // taken again as an update

  const std::string move =
      R"({"sarNo":7,"orgSarNo":7,"sarTyCd":"02","itemList":[{"itemSeq":1,"itemCd":"KE2NTU0000002"}]})";
  EXPECT_EQ(code_of("insertStockIO", move), "000");
  EXPECT_EQ(code_of("insertStockIO", move), "994");
  // All three use number 8, which is not taken, so none of them can be refused as a repeat or a
  // conflict with move 7. The first names an item that was not saved, the second another sarTyCd,
  // the third a date with dashes.
  for (const char* other :
       {R"({"sarNo":8,"sarTyCd":"02","itemList":[{"itemSeq":1,"itemCd":"KE2NTU0000777"}]})",
        R"({"sarNo":8,"sarTyCd":"05","itemList":[{"itemSeq":1,"itemCd":"KE2NTU0000002"}]})",
        R"({"sarNo":8,"sarTyCd":"02","ocrnDt":"2025-03-01","itemList":[]})"}) {
    EXPECT_EQ(code_of("insertStockIO", other), kKraInvalidRequest) << other;
  }
  // A stock level replaces the one before and is not added to it: 5.0 followed by 2.5 leaves 2.5,
  // as the records show below.
  EXPECT_EQ(code_of("saveStockMaster", R"({"itemCd":"KE2NTU0000002","rsdQty":5.0})"), "000");
  EXPECT_EQ(code_of("saveStockMaster", R"({"itemCd":"KE2NTU0000002","rsdQty":2.5})"), "000");
  EXPECT_EQ(code_of("saveStockMaster", R"({"itemCd":"KE2NTU0000777","rsdQty":1})"),
            kKraInvalidRequest);
  EXPECT_EQ(code_of("saveStockMaster", R"({"itemCd":"KE2NTU0000002","rsdQty":"lots"})"),
            kKraInvalidRequest);

  const KraBranchRecords held = kra.records("P051234567X", "01");
  EXPECT_EQ(held.z_reports.at("20250301"), z);
  EXPECT_EQ(held.stock_moves.size(), 1u);
  EXPECT_DOUBLE_EQ(held.stock.at("KE2NTU0000002"), 2.5);
  // Everything above was declared for branch 01, so another branch of the same taxpayer has to
  // stay empty.
  EXPECT_TRUE(kra.records("P051234567X", "02").items.empty());
}

TEST_F(KraEtimsFakeTest, ListsSupplierSalesSinceTheCursorAndTakesEachAnswerOnce) {
  ASSERT_EQ(initialise()["resultCd"], "000");
  // The last argument is the time the cursor is compared with. Two sales go to branch 01 a day
  // apart, and the third goes to branch 02 to prove that lists are kept apart.
  kra.add_supplier_sale("P051234567X", "01", R"({"spplrTin":"P000111222B","spplrInvcNo":41})",
                        "20250301090000");
  kra.add_supplier_sale("P051234567X", "01", R"({"spplrTin":"P000111222B","spplrInvcNo":42})",
                        "20250302090000");
  kra.add_supplier_sale("P051234567X", "02", R"({"spplrTin":"P000111222B","spplrInvcNo":43})",
                        "20250302090000");
  const auto listed = [&](const std::string& since) {
    return call("selectTrnsPurchaseSalesList", R"({"lastReqDt":")" + since + R"("})");
  };
  // Two and not three: the sale of branch 02 is left out even though its time would match.
  EXPECT_EQ(listed("20180101000000")["data"]["saleList"].size(), 2u);
  const Json later = listed("20250302090000");  // a record of the cursor's own second is listed
  ASSERT_EQ(later["data"]["saleList"].size(), 1u);
  EXPECT_EQ(later["data"]["saleList"][0]["spplrInvcNo"], 42);
  const Json none = listed("20250303000000");
  // An empty result has a code of its own and null as data, not an empty saleList.
  EXPECT_EQ(none["resultCd"], "001");
  EXPECT_TRUE(none["data"].is_null());
  EXPECT_EQ(listed("2025-03-01")["resultCd"], kKraInvalidRequest);

  // A purchase is known by its invcNo. The same body again gives 994, and another body under
  // number 1 gives 921.
  const std::string accept = R"({"invcNo":1,"spplrTin":"P000111222B","pchsSttsCd":"02"})";
  EXPECT_EQ(code_of("insertTrnsPurchase", accept), "000");
  EXPECT_EQ(code_of("insertTrnsPurchase", accept), "994");
  EXPECT_EQ(code_of("insertTrnsPurchase", R"({"invcNo":1,"pchsSttsCd":"04"})"), "921");
  // Number 2 is still free, so this refusal and the next come from the status and from the form of
  // the date, not from a conflict.
  EXPECT_EQ(code_of("insertTrnsPurchase", R"({"invcNo":2,"pchsSttsCd":"03"})"), kKraInvalidRequest);
  EXPECT_EQ(code_of("insertTrnsPurchase", R"({"invcNo":2,"pchsSttsCd":"02","pchsDt":"1/3/25"})"),
            kKraInvalidRequest);
  EXPECT_EQ(kra.records("P051234567X", "01").purchases.at(1), accept);
}

TEST_F(KraEtimsFakeTest, DecidesEachImportItemOnceAndListsItsStatus) {
  ASSERT_EQ(initialise()["resultCd"], "000");
  register_item("KE1NTKG0000003");
  // The two items differ in how they show their status: the first is listed with imptItemsttsCd,
  // spelt with a small s, and the second has no status member at all.
  kra.add_import_item("P051234567X", "01",
                      R"({"taskCd":"2025TK01","dclDe":"20250301","itemSeq":1,"hsCd":"0901",)"
                      R"("itemNm":"Coffee","imptItemsttsCd":"2"})");
  kra.add_import_item("P051234567X", "01",
                      R"({"taskCd":"2025TK01","dclDe":"20250301","itemSeq":2,"hsCd":"0902"})");
  // Builds the decision for one item of the declaration. Status 3 sends an item class and any
  // other sends null; an empty code also becomes JSON null instead of an empty string.
  const auto decide = [&](int seq, const std::string& status, const std::string& code) {
    return code_of("updateImportItem",
                   R"({"taskCd":"2025TK01","dclDe":"20250301","itemSeq":)" + std::to_string(seq) +
                       R"(,"hsCd":"0901","itemClsCd":)" +
                       (status == "3" ? R"("5010000000")" : "null") + R"(,"itemCd":)" +
                       (code.empty() ? "null" : "\"" + code + "\"") + R"(,"imptItemSttsCd":")" +
                       status + R"(","remark":null})");
  };
  // The refused decision must leave item 1 undecided, or the valid one on the next line would not
  // be accepted.
  EXPECT_EQ(decide(1, "3", "KE1NTKG0000404"), kKraInvalidRequest) << "an unregistered item";
  EXPECT_EQ(decide(1, "3", "KE1NTKG0000003"), "000");
  EXPECT_EQ(decide(1, "3", "KE1NTKG0000003"), "994");
  // Item 1 is already decided with 3. Repeating that gave 994, while changing it to 4 is a
  // conflict.
  EXPECT_EQ(decide(1, "4", ""), "921");
  EXPECT_EQ(decide(2, "4", ""), "000");
  EXPECT_EQ(decide(9, "4", ""), kKraInvalidRequest) << "no such item";
  // Item 2 is already decided with 4, yet status 5 gives an invalid request and not 921, so the
  // value is checked before it is compared with the earlier decision.
  EXPECT_EQ(decide(2, "5", ""), kKraInvalidRequest);

  const Json listed = call("selectImportItemList", R"({"lastReqDt":"20180101000000"})");
  ASSERT_EQ(listed["data"]["itemList"].size(), 2u);
  // Each item shows its status under the spelling it was listed with.
  EXPECT_EQ(listed["data"]["itemList"][0].value("imptItemsttsCd", ""), "3");
  EXPECT_FALSE(listed["data"]["itemList"][0].contains("imptItemSttsCd"));
  // The second item came without a status, so its decision appears under the spelling of the
  // request.
  EXPECT_EQ(listed["data"]["itemList"][1].value("imptItemSttsCd", ""), "4");
  // Decisions are kept under task code, declaration date and item number joined by colons, since
  // item numbers repeat between declarations.
  EXPECT_EQ(kra.records("P051234567X", "01").import_decisions.at("2025TK01:20250301:1"), "3");
}

TEST_F(KraEtimsFakeTest, ServesCodeListsItemClassesAndNoticesSinceTheirChange) {
  ASSERT_EQ(initialise()["resultCd"], "000");
  const Json codes = call("selectCodeList", R"({"lastReqDt":"20180101000000"})");
  ASSERT_TRUE(codes["data"]["clsList"].is_array());
  EXPECT_EQ(codes["data"]["clsList"][0]["cdCls"], "04");
  EXPECT_EQ(call("selectItemClsList",
                 R"({"lastReqDt":"20180101000000"})")["data"]["itemClsList"][0]["itemClsCd"],
            "5000000000");
  // This cursor lies after the last change of the lists, so there is nothing new to serve.
  EXPECT_EQ(call("selectCodeList", R"({"lastReqDt":"20990101000000"})")["resultCd"], "001");
  kra.set_code_lists(R"([{"cdCls":"99","useYn":"Y","dtlList":[]}])");
  // Setting the lists also marks them as changed now. The cursor is put one second earlier, so the
  // change counts as newer even if both fall close together.
  const std::string now = kenya_datetime(kra.now_ms() - 1000);
  EXPECT_EQ(
      call("selectCodeList", R"({"lastReqDt":")" + now + R"("})")["data"]["clsList"][0]["cdCls"],
      "99");

  // The fake starts without notices, so even the earliest cursor finds none.
  EXPECT_EQ(call("selectNoticeList", R"({"lastReqDt":"20180101000000"})")["resultCd"], "001");
  kra.add_notice(R"({"noticeNo":1,"title":"Old","cont":"a","regDt":"20240101090000"})");
  kra.add_notice(R"({"noticeNo":2,"title":"New","cont":"b","regDt":"20250301090000"})");
  // Notices are filtered one by one by regDt, unlike the code lists, which are served whole. The
  // cursor lies between the two dates, so only the second remains.
  const Json notices = call("selectNoticeList", R"({"lastReqDt":"20250101000000"})");
  ASSERT_EQ(notices["data"]["noticeList"].size(), 1u);
  EXPECT_EQ(notices["data"]["noticeList"][0]["title"], "New");
}

TEST_F(KraEtimsFakeTest, ScriptedFailuresTakeThePlaceOfTheAnswerAndChangeNothing) {
  ASSERT_EQ(initialise()["resultCd"], "000");
  register_item("KE2NTU0000001");
  // Scripts for one endpoint queue up, and each of these four serves one request, in the order
  // they were added.
  kra.script("saveTrnsSales", ScriptedFailure::kra_result("910", "Busy"));
  kra.script("saveTrnsSales", ScriptedFailure::http_status(503, "down"));
  kra.script("saveTrnsSales", ScriptedFailure::malformed());
  kra.script("saveTrnsSales", ScriptedFailure::dropped());
  const std::string body = sale(11, "KE2NTU0000001");
  // One request text is sent four times below, so the different answers can only come from the
  // scripts.
  const std::string request = raw_post("/etims-api/saveTrnsSales", station_headers(), body);

  const RawAnswer coded = read_raw_answer(exchange_tls(kra.port(), request, authority.ca_cert));
  const Json envelope = core::parse_json(coded.body);
  EXPECT_EQ(envelope["resultCd"], "910");
  EXPECT_EQ(envelope["resultMsg"], "Busy");
  // A scripted code still comes in a full envelope, with the 14 characters of a KRA time.
  EXPECT_EQ(envelope["resultDt"].get<std::string>().size(), 14u);

  const RawAnswer status = read_raw_answer(exchange_tls(kra.port(), request, authority.ca_cert));
  EXPECT_EQ(status.status, 503);
  EXPECT_EQ(status.body, "down");

  const RawAnswer malformed = read_raw_answer(exchange_tls(kra.port(), request, authority.ca_cert));
  EXPECT_EQ(malformed.status, 200);
  // The status is 200 but the body does not parse, which a client can notice only by reading it.
  EXPECT_TRUE(core::parse_json(malformed.body).is_discarded());

  EXPECT_EQ(exchange_tls(kra.port(), request, authority.ca_cert), "") << "dropped";

  // None of them declared the sale: the next one is new to KRA.
  EXPECT_TRUE(kra.records("P051234567X", "01").sales.empty());
  // The same body gives 000 and not 994, which confirms that the scripted answers stored nothing,
  // and that the queue is used up after four requests.
  EXPECT_EQ(code_of("saveTrnsSales", body), "000");
  EXPECT_EQ(code_of("saveTrnsSalesReceipt", receipt(11, 1)), "000") << "other endpoints unscripted";

  const std::vector<KraRequest> seen = kra.requests_to("saveTrnsSales");
  // Four scripted requests and the real one are all logged. The dropped one has status 0, because
  // no answer was sent.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].result_cd, "910");
  EXPECT_EQ(seen[1].status, 503);
  EXPECT_EQ(seen[3].status, 0);
  EXPECT_EQ(seen[4].result_cd, "000");
}

TEST_F(KraEtimsFakeTest, AScriptedDelayHoldsTheAnswerThenAnswersAsUsual) {
  ASSERT_EQ(initialise()["resultCd"], "000");
  register_item("KE2NTU0000001");
  // Drops the set-up requests from the log, so that waiting for one request means the delayed one
  // and index 0 refers to it.
  kra.clear_requests();
  kra.script("saveTrnsSales", ScriptedFailure::delayed(1500ms));
  const std::string request =
      raw_post("/etims-api/saveTrnsSales", station_headers(), sale(11, "KE2NTU0000001"));
  // The request runs on another thread so that this one can look at the fake during the delay. The
  // lambda holds references, which stay valid even if an ASSERT below returns early: the future
  // from std::async waits for its task when destroyed, and it is destroyed before request.
  auto answer = std::async(std::launch::async, [&] {
    return read_raw_answer(exchange_tls(kra.port(), request, authority.ca_cert));
  });
  // Waits until the fake has logged the request, not until it has answered. The checks below then
  // have to run within the delay of 1500 ms.
  ASSERT_TRUE(kra.wait_for_requests(1, 5s));
  EXPECT_EQ(kra.requests()[0].status, 0) << "seen, not answered yet";
  EXPECT_TRUE(kra.records("P051234567X", "01").sales.empty());
  // Blocks until the delayed answer has arrived. Only after this may the status and the sale be
  // expected in the fake.
  const RawAnswer late = answer.get();
  EXPECT_EQ(core::parse_json(late.body)["resultCd"], "000");
  EXPECT_EQ(kra.requests()[0].status, 200);
  EXPECT_EQ(kra.records("P051234567X", "01").sales.count(11), 1u) << "declared once answered";
}

TEST_F(KraEtimsFakeTest, AClientThatGivesUpOnADelayedAnswerLeavesTheFakeServing) {
  ASSERT_EQ(initialise()["resultCd"], "000");
  kra.clear_requests();
  kra.script("selectServerTime", ScriptedFailure::delayed(800ms));
  const std::string request = raw_post("/etims-api/selectServerTime", station_headers(), "{}");
  // The client waits 100 ms and the answer takes 800 ms, so the exchange ends with no text at all.
  EXPECT_EQ(exchange_tls(kra.port(), request, authority.ca_cert, 100ms), "");
  // The late answer goes to a closed connection; the next request is served.
  ASSERT_TRUE(kra.wait_for_requests(1, 5s));
  // The script was used up by the abandoned request, so this one is answered normally.
  EXPECT_EQ(code_of("selectServerTime", "{}"), "000");
  EXPECT_EQ(kra.requests().size(), 2u);
}

TEST_F(KraEtimsFakeTest, AScriptWithoutACountStaysUntilCleared) {
  ASSERT_EQ(initialise()["resultCd"], "000");
  // A count of -1 keeps the script in place for any number of requests, while 2 ends it after two.
  // The third notice request therefore gets the real answer, 001, as there are no notices.
  kra.script("selectCodeList", ScriptedFailure::kra_result("999"), -1);
  kra.script("selectNoticeList", ScriptedFailure::kra_result("991"), 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(code_of("selectCodeList", R"({"lastReqDt":"20180101000000"})"), "999");
  }
  EXPECT_EQ(code_of("selectNoticeList", R"({"lastReqDt":"20180101000000"})"), "991");
  EXPECT_EQ(code_of("selectNoticeList", R"({"lastReqDt":"20180101000000"})"), "991");
  EXPECT_EQ(code_of("selectNoticeList", R"({"lastReqDt":"20180101000000"})"), "001");
  // Ends the script that has no count, after which the endpoint serves its list again.
  kra.clear_scripts();
  EXPECT_EQ(code_of("selectCodeList", R"({"lastReqDt":"20180101000000"})"), "000");
}

}  // namespace
}  // namespace tavoro::fakes
