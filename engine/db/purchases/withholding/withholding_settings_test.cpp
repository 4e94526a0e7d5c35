/*
 * Runs the withholding settings methods by name, with JSON arguments, against a test book. The
 * tests cover the defaults, a save and its audit event, refused input and damaged stored text,
 * looking into the meta value and the audit log directly where the method's answer alone would not
 * prove what was kept.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/store.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"
#include "db/purchases/withholding/bill_withholding.hpp"

namespace tavoro::db {
namespace {

class WithholdingSettingsTest : public test_support::PurchaseTest {
 public:
  // The base fixture is set up first, then the withholding module is switched on for each test.
  void SetUp() override {
    PurchaseTest::SetUp();
    set_module("withholding", true);
  }
};

TEST_F(WithholdingSettingsTest, ABookThatNeverSavedThemNeitherWithholdsVatNorAppliesIncomeCodes) {
  const auto settings = call("withholdingSettings");
  ASSERT_TRUE(settings) << settings.error().message;
  // Compares the text, so the order of keys counts too: `vatAgent` comes before `incomeCodes`, as
  // the serializer writes them.
  EXPECT_EQ(settings->dump(), R"({"vatAgent":false,"incomeCodes":[]})");
}

TEST_F(WithholdingSettingsTest, SavedSettingsReadBackAsSentWithTheirAuditEvent) {
  // One unknown code between two good ones is enough to refuse the whole list.
  const auto saved = call("saveWithholdingSettings",
                          R"([{"incomeCodes":["professional_resident","rent_x_never",
                               "professional_resident"],"vatAgent":true}])");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "Choose an income withholding code");

  // The keys are sent in the other order and one code twice. The stored text has the serializer's
  // key order but keeps the repeated code.
  ASSERT_TRUE(call("saveWithholdingSettings",
                   R"([{"incomeCodes":["professional_resident","interest_nonresident",
                        "professional_resident"],"vatAgent":true}])"));
  const std::string stored =
      R"({"vatAgent":true,"incomeCodes":["professional_resident","interest_nonresident","professional_resident"]})";
  EXPECT_EQ(call("withholdingSettings")->dump(), stored);
  EXPECT_EQ(get_meta_value(books(), kWithholdingSettingsKey).value(), stored);
  const auto detail =
      query_scalar(db(), "SELECT json_extract(detail,'$.settings') FROM audit_log WHERE action=?",
                   {std::string("withholding.settings")});
  ASSERT_TRUE(detail);
  EXPECT_EQ(std::get<std::string>(*detail), stored);
}

TEST_F(WithholdingSettingsTest, RefusesWhatIsNotAnIncomeCodeOrNotTheRecord) {
  struct Case {
    std::string_view args;
    std::string_view message;
  };
  // The first three have the right shape but name no income code: the VAT code, a shortened code
  // and one with a capital letter. The other five break the record's shape, so they get the
  // general message.
  for (const Case& c : {
           Case{R"([{"vatAgent":false,"incomeCodes":["vat"]}])",
                "Choose an income withholding code"},
           Case{R"([{"vatAgent":false,"incomeCodes":["professional"]}])",
                "Choose an income withholding code"},
           Case{R"([{"vatAgent":false,"incomeCodes":["Professional_resident"]}])",
                "Choose an income withholding code"},
           Case{R"([{"vatAgent":true}])", core::kCheckFields},
           Case{R"([{"incomeCodes":[]}])", core::kCheckFields},
           Case{R"([{"vatAgent":true,"incomeCodes":[],"extra":1}])", core::kCheckFields},
           Case{R"([{"vatAgent":"yes","incomeCodes":[]}])", core::kCheckFields},
           Case{R"([{"vatAgent":true,"incomeCodes":[7]}])", core::kCheckFields},
       }) {
    const auto saved = call("saveWithholdingSettings", c.args);
    ASSERT_FALSE(saved) << c.args;
    EXPECT_EQ(saved.error().code, "INVALID_INPUT") << c.args;
    EXPECT_EQ(saved.error().message, c.message) << c.args;
  }
  // Checked after all the cases, so it proves that none of the refused calls stored anything.
  EXPECT_FALSE(get_meta_value(books(), kWithholdingSettingsKey).value());
}

TEST_F(WithholdingSettingsTest, StoredSettingsThatDoNotReadAreAStorageError) {
  // An extra key, a missing key, a repeated key and text that is not JSON, written straight to the
  // meta value because the save method would never store them.
  for (std::string_view stored :
       {R"({"vatAgent":true,"incomeCodes":[],"more":1})", R"({"vatAgent":true})",
        R"({"vatAgent":true,"vatAgent":false,"incomeCodes":[]})", "not json"}) {
    ASSERT_TRUE(set_meta_value(books(), kWithholdingSettingsKey, stored));
    const auto settings = call("withholdingSettings");
    ASSERT_FALSE(settings) << stored;
    EXPECT_EQ(settings.error().code, "STORAGE_ERROR") << stored;
  }
}

TEST_F(WithholdingSettingsTest, TheCodesAreTheTwentyFiveOfTheTableVatFirst) {
  const auto codes = call("withholdingCodes");
  ASSERT_TRUE(codes) << codes.error().message;
  ASSERT_EQ(codes->size(), 25u);
  EXPECT_EQ((*codes)[0]["id"], "vat");
  // Index 24 is the last of the 25.
  EXPECT_EQ((*codes)[24]["id"], "insurance_commission_nonresident");
}

}  // namespace
}  // namespace tavoro::db
