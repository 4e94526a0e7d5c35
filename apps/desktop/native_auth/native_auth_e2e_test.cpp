// One sign-in and sign-out over the wire: the real HTTPS client against the
// loopback fake of the sign-in service, which also plays the browser.
#include <gtest/gtest.h>

#include "desktop/native_auth/native_auth.hpp"
#include "desktop/platform/http_client.hpp"
#include "desktop/platform/testing/memory_credential_store.hpp"
#include "fakes/sign_in_service_fake.hpp"
#include "fakes/temp_dir.hpp"

namespace tavoro::desktop::native_auth {
namespace {

using Read = DesktopResult<std::optional<std::string>>;

TEST(NativeSignInEndToEnd, SignsInAndOutAgainstTheLoopbackService) {
  fakes::TempDir dir;
  const auto authority = fakes::TestAuthority::create(dir.path());
  fakes::SignInServiceFake service(authority);
  service.play_browser(true);

  // The system browser: shows the page, over HTTPS, as any browser would.
  auto browser = platform::HttpClient::make(
      {.user_agent = "FakeBrowser/1.0", .test_ca_file = authority.ca_cert.string()});
  ASSERT_TRUE(browser.has_value());
  BrowserOpener open_page = [&](const std::string& url) -> DesktopResult<void> {
    auto page = browser->get(url);
    if (!page || page->status != 200) {
      return std::unexpected(desktop_error(DesktopErrorCode::FileAccess));
    }
    return {};
  };

  platform::testing::MemoryCredentialStore store;
  const std::string app_id = "ke.tavoro.desktop.test";
  NativeAuth auth(NativeAuthSetup{credentials::CredentialEntries(store, app_id), service.origin(),
                                  open_page, send_with_http_client, authority.ca_cert.string()});
  const std::string agent = native_user_agent("0.3.0");

  auto signed_in = auth.native_sign_in_task(agent);
  ASSERT_TRUE(signed_in.has_value()) << signed_in.error().message;
  ASSERT_TRUE(service.wait_for_done_pages(1, std::chrono::seconds(10)));
  EXPECT_EQ(service.done_values(), std::vector<std::string>{"1"});

  const auto visits = service.visits();
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].query_names, (std::vector<std::string>{"challenge", "redirect"}));
  EXPECT_EQ(visits[0].challenge.size(), 43u);
  const auto exchanges = service.exchanges();
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_TRUE(exchanges[0].accepted);
  EXPECT_EQ(exchanges[0].user_agent, "Tavoro/0.3.0 (linux)");
  EXPECT_EQ(exchanges[0].content_type, "application/json");

  const auto issued = service.issued_tokens();
  ASSERT_EQ(issued.size(), 1u);
  EXPECT_EQ(store.peek(app_id, "session-token"), issued[0]);
  EXPECT_EQ(auth.native_auth_token_task(), Read(issued[0]));

  ASSERT_TRUE(auth.native_sign_out_task(agent).has_value());
  EXPECT_EQ(service.signed_out(), issued);
  EXPECT_EQ(store.peek(app_id, "session-revoke"), std::nullopt);
  EXPECT_EQ(auth.native_auth_token_task(), Read(std::nullopt));
}

}  // namespace
}  // namespace tavoro::desktop::native_auth
