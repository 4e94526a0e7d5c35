#include "desktop/window/navigation.hpp"

#include <gtest/gtest.h>

#include "desktop/platform/testing/recording_url_opener.hpp"

namespace tavoro::desktop {
namespace {

TEST(Navigation, OnlyTheProgramsOwnOriginWithoutCredentialsOrPort) {
  struct Case {
    std::string_view url;
    bool allowed;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"tavoro://localhost/index.html", true},
           {"tavoro://localhost/", true},
           {"TAVORO://LOCALHOST/reports#x", true},
           {"tavoro://user@localhost/", false},
           {"tavoro://:secret@localhost/", false},
           {"tavoro://localhost:8080/", false},
           {"tavoro://localhost.evil.com/", false},
           {"tavoro:localhost/", false},
           {"http://tavoro.localhost/", false},
           {"https://localhost/", false},
           {"about:blank", false},
           {"javascript:alert(1)", false},
           {"file:///etc/passwd", false},
       }) {
    EXPECT_EQ(allow_navigation(c.url), c.allowed) << c.url;
  }
}

TEST(LinkCheck, SecureWebLinksWithAHostAndNoCredentials) {
  struct Case {
    std::string_view link;
    bool admitted;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"https://example.com/path?q=1#top", true},
           {"HTTPS://Example.COM", true},
           {"https://example.com:8443/", true},
           {"https://@example.com/", true},
           {"https://user@example.com/", false},
           {"https://:pass@example.com/", false},
           {"https://user:pass@example.com/", false},
           {"https:///path", false},
           {"https://exa mple.com/", false},
           {"https://example.com:99999/", false},
           {"https:example.com", false},
           {"http://example.com/", false},
           {"file:///etc/passwd", false},
           {"ms-settings:privacy", false},
           {"not a link", false},
           {"https://example.com/\x01", false},
           {"https://example.com/\xc2\x85", false},
       }) {
    EXPECT_EQ(link_admitted(c.link), c.admitted) << c.link;
  }
}

TEST(LinkCheck, PlainMailLinks) {
  struct Case {
    std::string link;
    bool admitted;
  };
  const std::string body_2000(2000, 'x');
  for (const Case& c : std::vector<Case>{
           {"mailto:help@tavoro.co.ke", true},
           {"mailto:first.last+tag@mail-host.example", true},
           {"mailto:help@tavoro.co.ke?subject=Hi%20there&body=Line", true},
           {"mailto:help@tavoro.co.ke?body=" + body_2000, true},
           {"mailto:help@tavoro.co.ke?body=" + body_2000 + "x", false},
           {"mailto:help@tavoro.co.ke?body=%" + std::string("41") + body_2000.substr(1), true},
           {"mailto:help@tavoro.co.ke?subject=a&body=b&subject=c", false},
           {"mailto:help@tavoro.co.ke?cc=boss@tavoro.co.ke", false},
           {"mailto:help@tavoro.co.ke?body=a%0Ab", false},
           {"mailto:@tavoro.co.ke", false},
           {"mailto:help@localhost", false},
           {"mailto:help@a@b.co", false},
           {"mailto:he lp@tavoro.co.ke", false},
           {"mailto:help,boss@tavoro.co.ke", false},
           {"mailto:" + std::string(250, 'a') + "@b.co", false},
           {"mailto://help@tavoro.co.ke", false},
       }) {
    EXPECT_EQ(link_admitted(c.link), c.admitted) << c.link.substr(0, 80);
  }
}

TEST(LinkCheck, LengthLimitIsInclusive) {
  const std::string prefix = "https://example.com/";
  EXPECT_TRUE(link_admitted(prefix + std::string(kMaxLinkBytes - prefix.size(), 'a')));
  EXPECT_FALSE(link_admitted(prefix + std::string(kMaxLinkBytes + 1 - prefix.size(), 'a')));
}

TEST(OpenCheckedUrl, RefusesBeforeTheOpenerAndReportsAnOpenerRefusal) {
  platform::testing::RecordingUrlOpener opener;
  const auto refused = open_checked_url("http://example.com", opener);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), desktop_error(DesktopErrorCode::InvalidInput));
  EXPECT_TRUE(opener.opened().empty());

  EXPECT_TRUE(open_checked_url("https://example.com", opener));
  opener.answer = false;
  const auto not_opened = open_checked_url("https://example.com/2", opener);
  ASSERT_FALSE(not_opened);
  EXPECT_EQ(not_opened.error().code, DesktopErrorCode::FileAccess);
  EXPECT_EQ(opener.opened().size(), 2U);
}

}  // namespace
}  // namespace tavoro::desktop
