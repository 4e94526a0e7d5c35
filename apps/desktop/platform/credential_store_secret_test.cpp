// Runs against the desktop session's real Secret Service; scripts/test.sh provides
// one (a private D-Bus session with a freshly unlocked gnome-keyring).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "desktop/platform/credential_store.hpp"

namespace tavoro::desktop::platform {
namespace {

using Read = CredentialResult<std::optional<std::string>>;

TEST(SecretServiceStore, ReadsWritesListsAndDeletesEntries) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    // scripts/test.sh provides the bus and asks for the test to run.
    ASSERT_EQ(std::getenv("TAVORO_REQUIRE_SECRET_SERVICE"), nullptr) << "no session bus";
    GTEST_SKIP() << "no D-Bus session bus; scripts/test.sh runs this with a keyring";
  }
  auto store = make_secret_service_store();
  // A service name of this run alone, so nothing of a real keyring is touched.
  const std::string service = "tavoro.test." + std::to_string(getpid());
  const std::string other_service = service + ".other";

  auto absent = store->read(service, "device-id");
  ASSERT_TRUE(absent.has_value()) << absent.error().detail;
  EXPECT_EQ(*absent, std::nullopt);

  ASSERT_TRUE(store->write(service, "device-id", "first value"));
  ASSERT_TRUE(store->write(service, "device-id", "second value"));  // replaces
  ASSERT_TRUE(store->write(service, "session-token", "tok.abc\nwith a line feed"));
  ASSERT_TRUE(store->write(other_service, "device-id", "elsewhere"));

  EXPECT_EQ(store->read(service, "device-id"), Read("second value"));
  EXPECT_EQ(store->read(service, "session-token"), Read("tok.abc\nwith a line feed"));
  EXPECT_EQ(store->read(other_service, "device-id"), Read("elsewhere"));

  auto names = store->list_entries(service);
  ASSERT_TRUE(names.has_value());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"device-id", "session-token"}));

  ASSERT_TRUE(store->remove(service, "device-id"));
  EXPECT_EQ(store->read(service, "device-id"), Read(std::nullopt));
  EXPECT_TRUE(store->remove(service, "device-id"));  // already gone is fine
  EXPECT_EQ(store->read(other_service, "device-id"), Read("elsewhere"));

  EXPECT_TRUE(store->remove(service, "session-token"));
  EXPECT_TRUE(store->remove(other_service, "device-id"));
  EXPECT_EQ(store->list_entries(service), std::vector<std::string>());
}

}  // namespace
}  // namespace tavoro::desktop::platform
