// The match tolerances through the engine entry: defaults, the bounds of a
// save, and a stored value the reader cannot trust.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/purchases/matching/bill_match.hpp"

namespace tavoro::db {
namespace {

// Goes through the dispatched methods, so argument parsing, the record reader and the write are
// tested together.
class PurchaseMatchSettingsTest : public test_support::DispatchTest {
 public:
  void SetUp() override {
    // The base set-up has to be called explicitly, since overriding SetUp replaces it; the module
    // is switched on afterwards.
    DispatchTest::SetUp();
    set_module("purchases", true);
  }

  // The answer of purchaseMatchSettings, numbers compared by value.
  ::testing::AssertionResult settings_are(std::string_view expected) {
    const auto settings = call("purchaseMatchSettings");
    if (!settings) return ::testing::AssertionFailure() << settings.error().code;
    if (*settings != core::parse_json(expected)) {
      return ::testing::AssertionFailure() << settings->dump();
    }
    return ::testing::AssertionSuccess();
  }

  // Gives "read" on success, so a stored value that loads against expectation shows up plainly in
  // the failed comparison.
  std::string settings_error() {
    const auto settings = call("purchaseMatchSettings");
    return settings ? "read" : settings.error().code;
  }
};

// The saved price tolerance is 0 while the default is 100, which shows that a stored zero is kept
// and not taken for a missing value.
TEST_F(PurchaseMatchSettingsTest, DefaultsUntilSavedThenTheSavedRecord) {
  EXPECT_TRUE(settings_are(R"({"quantityTolerance":0,"priceToleranceBps":100})"));
  const auto saved =
      call("setPurchaseMatchSettings", R"([{"quantityTolerance":2.5,"priceToleranceBps":0}])");
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_TRUE(saved->is_null());
  EXPECT_TRUE(settings_are(R"({"quantityTolerance":2.5,"priceToleranceBps":0})"));
}

TEST_F(PurchaseMatchSettingsTest, SavingKeepsWithinTheBounds) {
  constexpr std::string_view kTolerance =
      "INVALID_INPUT Use a non-negative quantity tolerance and a price tolerance up to 100%";
  constexpr std::string_view kFields =
      "INVALID_INPUT Check the fields, kind and valid dates. Amounts must be whole minor units "
      "greater than zero where required.";
  struct Case {
    std::string_view settings;
    std::string_view outcome;  // "saved" or the error
  };
  // The two accepted records sit exactly on the upper bounds. The other rows separate two
  // refusals: a record that reads but lies out of bounds gets the tolerance text, and one that
  // does not read as the record gets the general fields text.
  const Case cases[] = {
      {R"({"quantityTolerance":0,"priceToleranceBps":10000})", "saved"},
      {R"({"quantityTolerance":1000000000,"priceToleranceBps":0})", "saved"},
      {R"({"quantityTolerance":-1,"priceToleranceBps":100})", kTolerance},
      {R"({"quantityTolerance":-0.0000001,"priceToleranceBps":100})", kTolerance},
      {R"({"quantityTolerance":1000000000.5,"priceToleranceBps":100})", kTolerance},
      {R"({"quantityTolerance":0,"priceToleranceBps":10001})", kTolerance},
      {R"({"quantityTolerance":0,"priceToleranceBps":-1})", kFields},
      {R"({"quantityTolerance":0,"priceToleranceBps":1.5})", kFields},
      {R"({"quantityTolerance":"1","priceToleranceBps":100})", kFields},
      {R"({"quantityTolerance":0})", kFields},
      {R"({"quantityTolerance":0,"priceToleranceBps":100,"extra":1})", kFields},
      {R"([0,100])", kFields},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    const auto saved = call("setPurchaseMatchSettings", "[" + std::string(c.settings) + "]");
    EXPECT_EQ(saved ? std::string("saved") : saved.error().code + " " + saved.error().message,
              c.outcome);
  }
  // A refusal leaves the last saved record in place.
  EXPECT_TRUE(settings_are(R"({"quantityTolerance":1000000000,"priceToleranceBps":0})"));
}

TEST_F(PurchaseMatchSettingsTest, AStoredValueThatDoesNotReadIsAStorageErrorUntilSavedAgain) {
  // The second text repeats a key with the same value, so it is the repetition itself that has to
  // be refused, not a conflict between values.
  const std::string_view stored[] = {
      R"({"quantityTolerance":0,"priceToleranceBps":100,"roundTo":1})",
      R"({"quantityTolerance":0,"priceToleranceBps":100,"priceToleranceBps":100})",
      R"({"priceToleranceBps":100})",
      R"({"quantityTolerance":0,"priceToleranceBps":"100"})",
      R"({"quantityTolerance":-1,"priceToleranceBps":100})",
      R"({"quantityTolerance":0,"priceToleranceBps":10001})",
      "not json",
  };
  for (const std::string_view value : stored) {
    SCOPED_TRACE(value);
    // Written directly to the meta table, because the save method would turn these texts away.
    ASSERT_TRUE(set_meta_value(books(), kPurchaseMatchKey, value));
    EXPECT_EQ(settings_error(), "STORAGE_ERROR");
  }
  // The loop leaves "not json" stored, so this save succeeds only because the method does not load
  // the old settings first.
  ASSERT_TRUE(
      call("setPurchaseMatchSettings", R"([{"quantityTolerance":1,"priceToleranceBps":50}])"));
  EXPECT_TRUE(settings_are(R"({"quantityTolerance":1,"priceToleranceBps":50})"));
}

}  // namespace
}  // namespace tavoro::db
