/*
 * Drives getBusinessProfile and setBusinessProfile with JSON arguments and compares their answers,
 * and the stored meta text, with expected profiles. The tests go from the defaults through merging
 * patches and refusals to the size limits and the strict reading of a stored text. Many
 * comparisons use the dumped JSON, so every key has to be there, with null for an absent text.
 */
#include "db/books/company/business_profile.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/books/testing/company_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class ProfileTest : public test_support::CompanyTest {};

const Json kDefaults{
    {"phone", nullptr},       {"email", nullptr},       {"address", nullptr},
    {"taxId", nullptr},       {"vatRegistered", false}, {"allowNegativeStock", false},
    {"tillNumber", nullptr},  {"paybill", nullptr},     {"paybillAccount", nullptr},
    {"bankDetails", nullptr}, {"logoDataUrl", nullptr}};

TEST_F(ProfileTest, ANewBookHasTheDefaults) {
  EXPECT_EQ(ok("getBusinessProfile").dump(), kDefaults.dump());
  EXPECT_EQ(*get_business_profile(*ctx), BusinessProfile{});
}

TEST_F(ProfileTest, APatchChangesOnlyTheFieldsItNames) {
  ok("setBusinessProfile",
     R"([{"phone":" 0712 345678 ","vatRegistered":true,"email":"owner@duka.co.ke"}])");
  // Names neither the phone nor the email, so both must survive from the first patch.
  const Json saved =
      ok("setBusinessProfile", R"([{"paybill":"400200","allowNegativeStock":true}])");
  Json expected = kDefaults;
  expected["phone"] = "0712 345678";
  expected["email"] = "owner@duka.co.ke";
  expected["vatRegistered"] = true;
  expected["allowNegativeStock"] = true;
  expected["paybill"] = "400200";
  EXPECT_EQ(saved.dump(), expected.dump());
  // The stored text is the same JSON as the answer, with the phone already trimmed.
  EXPECT_EQ(stored_meta(kBusinessProfileMetaKey), expected.dump());
  EXPECT_EQ(ok("getBusinessProfile").dump(), expected.dump());

  // Blank or null clears; {} stores the same profile again; no audit is written.
  expected["phone"] = nullptr;
  expected["paybill"] = nullptr;
  // The phone is a no-break space between two plain spaces, so trimming has to treat that
  // character as white space too.
  EXPECT_EQ(ok("setBusinessProfile", R"([{"phone":" \u00a0 ","paybill":null}])").dump(),
            expected.dump());
  EXPECT_EQ(ok("setBusinessProfile", R"([{}])").dump(), expected.dump());
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), 0);
}

TEST_F(ProfileTest, RefusalsLeaveTheStoredProfileAlone) {
  ok("setBusinessProfile", R"([{"phone":"0712 345 678"}])");
  const std::string before = stored_meta(kBusinessProfileMetaKey);
  // The prefix is 22 bytes, so the whole text is 700,001 bytes, one over kMaxLogoDataUrlBytes.
  const std::string logo_too_long = "data:image/png;base64," + std::string(700'001 - 22, 'A');
  // The first case passes an array and the second no argument, and both are refused as not an
  // object. The third puts a known key beside an unknown one, which refuses the whole patch. The
  // address is 16,385 bytes, one over its limit.
  const struct {
    std::string args;
    std::string_view message;
  } cases[] = {
      {R"([["phone"]])", "Choose business profile fields"},
      {R"([])", "Choose business profile fields"},
      {R"([{"phone":"1","website":"x"}])", "Unknown business profile field"},
      {R"([{"allowNegativeStock":"false"}])", "Choose whether the business is VAT registered"},
      {R"([{"vatRegistered":null}])", "Choose whether the business is VAT registered"},
      {R"([{"phone":712345678}])", "Enter text or clear this field"},
      {R"([{"address":")" + std::string(16'385, 'a') + R"("}])", core::kTextTooLong},
      {R"([{"logoDataUrl":")" + logo_too_long + R"("}])", core::kTextTooLong},
      {R"([{"email":"a@@duka.ke"}])", "Enter a valid email address"},
      {R"([{"email":"@duka.ke"}])", "Enter a valid email address"},
      {R"([{"email":"a@duka."}])", "Enter a valid email address"},
      {R"([{"email":"a b@duka.ke"}])", "Enter a valid email address"},
      {R"([{"phone":"07abc"}])", "Enter a phone number, like 0712 345 678"},
      {R"([{"logoDataUrl":"data:image/bmp;base64,Qk0="}])",
       "The logo must be a PNG, JPEG, WebP, GIF or SVG image"},
  };
  for (const auto& c : cases) {
    // The label is cut to 60 characters because the logo case alone is over 700,000 long.
    EXPECT_EQ(refused("setBusinessProfile", c.args), core::invalid_input(c.message))
        << c.args.substr(0, 60);
  }
  EXPECT_EQ(stored_meta(kBusinessProfileMetaKey), before);
}

TEST_F(ProfileTest, TextLimitsCountTheTrimmedText) {
  // With its 26-byte prefix the logo is exactly 700,000 bytes. The patch adds two spaces on each
  // side, 700,004 in all, which passes only if trimming comes before the limit check.
  const std::string logo = "data:image/svg+xml;base64," + std::string(700'000 - 26, 'A');
  const Json saved =
      ok("setBusinessProfile", R"([{"logoDataUrl":"  )" + logo + R"(  ","address":")" +
                                   std::string(16'384, 'a') + R"("}])");
  EXPECT_EQ(saved["logoDataUrl"], logo);
}

TEST_F(ProfileTest, AStoredProfileIsReadStrictly) {
  // Holds the one required key and nothing else; the missing switch must read as false.
  ASSERT_TRUE(set_meta_value(*ctx, kBusinessProfileMetaKey, R"({"vatRegistered":true})"));
  const BusinessProfile read = *get_business_profile(*ctx);
  EXPECT_TRUE(read.vat_registered);
  EXPECT_FALSE(read.allow_negative_stock);

  // In turn: the required flag missing, an unknown key, a text where a flag belongs, and text that
  // is not JSON.
  for (std::string_view stored : {R"({"phone":"1"})", R"({"vatRegistered":true,"website":"x"})",
                                  R"({"vatRegistered":"yes"})", "not json"}) {
    ASSERT_TRUE(set_meta_value(*ctx, kBusinessProfileMetaKey, stored));
    EXPECT_EQ(refused("getBusinessProfile").code, "INVALID_DATABASE") << stored;
    // A patch starts from the stored profile, so a damaged one refuses the patch as well.
    EXPECT_EQ(refused("setBusinessProfile", R"([{"phone":"1"}])").code, "INVALID_DATABASE");
  }
}

}  // namespace
}  // namespace tavoro::db
