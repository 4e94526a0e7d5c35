/*
 * Checks that initialisation data and parked set-ups survive reading and writing unchanged, and
 * that incomplete or malformed ones are refused with a message naming the record and member. One
 * complete JSON text serves as the base, and most other inputs are made from it by replacing a
 * piece. The parked set-up test also covers `without_keys` together with the writer.
 */
#include "etims-agent/records/init_records.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "etims-agent/testing/record_texts.hpp"

namespace tavoro::etims {
namespace {

using testing::expect_refusals;
using testing::expect_round_trip;
using testing::refusal;
using testing::replaced;

// The members stand in spec order with no spaces, because the round trip compares bytes. The
// replacements below search for exact pieces of this text, so an edit here has to be carried into
// them.
constexpr std::string_view kInitInfo =
    R"({"tin":"P051234567X","taxprNm":"Duka Ltd","bsnsActv":"Retail","bhfId":"00",)"
    R"("bhfNm":"Headquarter","prvncNm":"Nairobi","dstrtNm":"Westlands","sctrNm":"Parklands",)"
    R"("locDesc":"Ring Road","hqYn":"Y","mgrNm":"Amina","mgrTelNo":"0700000000",)"
    R"("mgrEmail":"amina@example.com","dvcId":"KRACU01000001","sdcId":"KRACU0100000001",)"
    R"("mrcNo":"WIS01000001","intrlKey":"INTRLKEY","signKey":"SIGNKEY","cmcKey":"CMCKEY",)"
    R"("lastSaleInvcNo":12,"lastPchsInvcNo":0,"lastRcptNo":12,"lastZreportRptNo":3,"vatTyCd":"2"})";

TEST(InitRecords, KrasInitialisationDataReadsAndWritesBackByteForByte) {
  const InitInfoVO info = expect_round_trip<InitInfoVO>(kInitInfo);
  // lastSaleInvcNo is 12 as well, while the purchase number is 0 and the report number 3.
  EXPECT_EQ(info.last_rcpt_no, 12);
  // From KRA's reply value too, with extra members.
  auto reply =
      core::parse_json(replaced(kInitInfo, R"("vatTyCd":"2")", R"("vatTyCd":"2","newer":1)"));
  // This goes through the parsed JSON value instead of the text. The added `newer` member must be
  // skipped, and the result must equal the record read from text.
  auto from_value = read_record<InitInfoVO>(reply);
  ASSERT_TRUE(from_value) << from_value.error().what;
  EXPECT_EQ(*from_value, info);
}

TEST(InitRecords, AParkedSetUpKeepsNoKeys) {
  InitInfoVO info = *read_record_text<InitInfoVO>(kInitInfo);
  // The values are given by position, so they follow the declaration order of PendingSetup. `info`
  // goes in as a copy without its keys; the local record keeps them.
  const PendingSetup pending{"1b4e28ba-2fa1-4d3b-a3f5-ef19b5a7633b",
                             "sandbox",
                             "P051234567X",
                             "00",
                             "SN-0042",
                             "31052024",
                             without_keys(info)};
  const std::string text = write_record_text(pending);
  // The expected text is the base record with the three key values emptied. The keys themselves
  // must still be present, since every member is required when the text is read back.
  EXPECT_EQ(text, R"({"vaultId":"1b4e28ba-2fa1-4d3b-a3f5-ef19b5a7633b","environment":"sandbox",)"
                  R"("tin":"P051234567X","bhfId":"00","serial":"SN-0042","installDate":"31052024",)"
                  R"("info":)" +
                      replaced(kInitInfo,
                               R"("intrlKey":"INTRLKEY","signKey":"SIGNKEY","cmcKey":"CMCKEY")",
                               R"("intrlKey":"","signKey":"","cmcKey":"")") +
                      "}");
  const PendingSetup back = expect_round_trip<PendingSetup>(text);
  EXPECT_EQ(back.info.sign_key, "");
  // Searches the whole text, so the key value would also be found if it turned up under another
  // member.
  EXPECT_EQ(text.find("SIGNKEY"), std::string::npos);
}

TEST(InitRecords, AnIncompleteAnswerIsRefused) {
  // Each case gives a label, the reader, the input and a piece of the expected message. The number
  // 12.0 is refused because an integer member takes no decimal form, even for a whole value. A
  // repeated key is refused too, instead of one value winning. In the last case the messages nest:
  // the outer record names `info`, then the inner record names its missing `tin`.
  expect_refusals({
      {"a null e-mail", refusal<InitInfoVO>, replaced(kInitInfo, R"("amina@example.com")", "null"),
       "struct InitInfoVO: member `mgrEmail`"},
      {"a receipt number written 12.0", refusal<InitInfoVO>,
       replaced(kInitInfo, R"("lastRcptNo":12)", R"("lastRcptNo":12.0)"), "member `lastRcptNo`"},
      {"no VAT type", refusal<InitInfoVO>, replaced(kInitInfo, R"(,"vatTyCd":"2")", ""),
       "missing member `vatTyCd`"},
      {"a key given twice", refusal<InitInfoVO>,
       replaced(kInitInfo, R"("hqYn":"Y")", R"("hqYn":"Y","hqYn":"N")"), "struct InitInfoVO"},
      {"a parked set-up without info", refusal<PendingSetup>,
       R"({"vaultId":"v","environment":"sandbox","tin":"t","bhfId":"00","serial":"s","installDate":"d"})",
       "struct PendingSetup: missing member `info`"},
      {"a parked set-up whose info is incomplete", refusal<PendingSetup>,
       R"({"vaultId":"v","environment":"sandbox","tin":"t","bhfId":"00","serial":"s","installDate":"d","info":{}})",
       "struct PendingSetup: member `info`: struct InitInfoVO: missing member `tin`"},
  });
}

}  // namespace
}  // namespace tavoro::etims
