// The space key kept sealed under the host's key: the book and a copy of its
// file never hold it in the clear, the engine and the interface get it back
// opened, and a book moved to another device holds a key that does not open.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/base/book_image.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/sync/sync_key.hpp"
#include "db/sync/testing/sync_fixture.hpp"
#include "db/sync/testing/test_sealer.hpp"

namespace tavoro::db::test_support {
namespace {

constexpr std::string_view kClearKey = "c2VjcmV0";

using SyncKeyTest = SyncTest;

TEST_F(SyncKeyTest, TheKeyIsStoredSealedAndReadBackOpened) {
  set_meta_sealer(books(), test_meta_sealer("device1"));
  turn_on();
  const std::string stored = rows_text("SELECT value FROM meta WHERE key='sync.key'");
  EXPECT_EQ(stored.find(kClearKey), std::string::npos) << stored;
  EXPECT_TRUE(stored.starts_with(R"({"v":1,"sealed":"device1/sync.key/)")) << stored;
  const auto image = serialize_main_database(books().connection);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->find(kClearKey), std::string::npos) << "a copy of the book carries the key";

  EXPECT_EQ(ok("syncKey", {}), kClearKey);
  // The claim keys are derived from the opened key, as on every other device.
  const core::Json plan = ok("syncClaimPlan", {{"invoice:a"}, "pay"});
  EXPECT_EQ(plan["claims"][0]["key"], sync_head_key(kClearKey, "invoice:a"));

  // The same book on another device: its key reads as not there.
  set_meta_sealer(books(), test_meta_sealer("device2"));
  EXPECT_TRUE(ok("syncKey", {}).is_null());
  EXPECT_EQ(refusal("syncClaimPlan", {{"invoice:a"}, "pay"}), "INVALID_INPUT: Sharing is off");
}

TEST_F(SyncKeyTest, AKeyStoredInTheClearStillReads) {
  exec("INSERT INTO meta(key,value) VALUES('sync.key','c2VjcmV0')");
  set_meta_sealer(books(), test_meta_sealer("device1"));
  EXPECT_EQ(ok("syncKey", {}), kClearKey);
}

}  // namespace
}  // namespace tavoro::db::test_support
