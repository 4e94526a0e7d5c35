/*
 * Plants raw JSON text in the preferences table and checks what load_ai_prefs makes of it:
 * defaults, filled-in values or a storage error.
 */
#include "db/ai/prefs_read.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/actor.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

class AiPrefsRead : public test_support::BooksTest {
 protected:
  // The text goes in unchecked, so malformed preferences can be planted too. A failed ASSERT here
  // leaves only this helper; the calling test runs on.
  void store_prefs(std::string_view text) {
    ASSERT_TRUE(sql_execute(db(), "INSERT OR REPLACE INTO ai_prefs(user_id,prefs) VALUES(?,?)",
                            {std::string(core::kDeviceOwnerId), std::string(text)}));
  }
};

TEST_F(AiPrefsRead, PreferencesReadWithTheirDefaults) {
  EXPECT_EQ(load_ai_prefs(*ctx), AiPrefs{}) << "no row: the defaults";
  store_prefs(R"({"autoApply":["categorise"],"noticeSeen":true,"shareNames":false})");
  const auto prefs = load_ai_prefs(*ctx);
  ASSERT_TRUE(prefs);
  EXPECT_EQ(prefs->mode, AiMode::Auto) << "a missing mode reads as auto";
  EXPECT_EQ(prefs->auto_apply, std::vector<std::string>{"categorise"});
  store_prefs(R"({"autoApply":[],"mode":"ask","noticeSeen":false,"shareNames":true})");
  EXPECT_EQ(load_ai_prefs(*ctx)->mode, AiMode::Ask);
  // In turn: an unknown key, no autoApply, an unknown mode and text that is not JSON. Unlike mode,
  // autoApply has no default when a row exists.
  for (std::string_view bad : {R"({"autoApply":[],"noticeSeen":true,"shareNames":false,"extra":1})",
                               R"({"noticeSeen":true,"shareNames":false})",
                               R"({"autoApply":[],"mode":"wild",)"
                               R"("noticeSeen":true,"shareNames":false})",
                               "not json"}) {
    store_prefs(bad);
    EXPECT_EQ(load_ai_prefs(*ctx).error().code, "STORAGE_ERROR") << bad;
  }
}

}  // namespace
}  // namespace tavoro::db
