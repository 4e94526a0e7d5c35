/*
 * Checks which texts parse as a service origin, how paths join to it, and which addresses
 * checked_https_opener hands on. The parse cases run through one table, while the opener cases
 * share one recording double and therefore depend on their order.
 */
#include "desktop/native_auth/service_origin.hpp"

#include <gtest/gtest.h>

#include "desktop/native_auth/browser_opener.hpp"

namespace tavoro::desktop::native_auth {
namespace {

TEST(ServiceOrigin, AcceptsOnlyAnHttpsOrigin) {
  struct Case {
    const char* text;
    // Nothing here means that parse must refuse the text.
    std::optional<std::string> origin;
  };
  const Case cases[] = {
      {"https://auth.tavoro.test", "https://auth.tavoro.test"},
      {"https://auth.tavoro.test/", "https://auth.tavoro.test"},
      {"https://127.0.0.1:8443", "https://127.0.0.1:8443"},
      {"http://auth.tavoro.test", std::nullopt},
      {"https://auth.tavoro.test/app", std::nullopt},
      {"https://user@auth.tavoro.test", std::nullopt},
      {"https://auth.tavoro.test/?x=1", std::nullopt},
      {"https://auth.tavoro.test/#x", std::nullopt},
      {"auth.tavoro.test", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto origin = ServiceOrigin::parse(c.text);
    EXPECT_EQ(origin ? std::optional(origin->text()) : std::nullopt, c.origin) << c.text;
  }
  auto origin = ServiceOrigin::parse("https://auth.tavoro.test");
  EXPECT_EQ(origin->join("/api/auth/sign-out"), "https://auth.tavoro.test/api/auth/sign-out");
  EXPECT_EQ(origin->join("api/auth/sign-out"), std::nullopt);
}

// Stands in for the system's opener: it keeps each address it is given, even when `accept` makes
// it report failure.
class RecordingOpener : public platform::UrlOpener {
 public:
  bool open(std::string_view url) override {
    opened.emplace_back(url);
    return accept;
  }
  bool accept = true;
  std::vector<std::string> opened;
};

TEST(CheckedHttpsOpener, AdmitsHttpsWithAHostAndNoCredentials) {
  RecordingOpener system;
  auto open = checked_https_opener(system);
  const auto invalid = std::unexpected(desktop_error(DesktopErrorCode::InvalidInput));
  EXPECT_TRUE(open("https://auth.tavoro.test/signin/native?challenge=x").has_value());
  EXPECT_EQ(open("https://user@auth.tavoro.test/"), invalid);
  EXPECT_EQ(open("https://:secret@auth.tavoro.test/"), invalid);
  EXPECT_EQ(open("http://auth.tavoro.test/"), invalid);
  EXPECT_EQ(open("file:///etc/passwd"), invalid);
  EXPECT_EQ(open("https://auth.tavoro.test/\x01"), invalid);
  const std::string head = "https://auth.tavoro.test/";
  // The padding brings the whole address to exactly kMaxLinkBytes, which still passes; the next
  // line is one byte longer and is refused.
  EXPECT_TRUE(open(head + std::string(kMaxLinkBytes - head.size(), 'a')).has_value());
  EXPECT_EQ(open(head + std::string(kMaxLinkBytes + 1 - head.size(), 'a')), invalid);
  // Two addresses were admitted above, so a count of 2 shows that the refused ones were stopped
  // before they reached the system opener.
  EXPECT_EQ(system.opened.size(), 2u);

  // The address itself is valid now, so the error must come from the opener's refusal and differ
  // from InvalidInput.
  system.accept = false;
  EXPECT_EQ(open("https://auth.tavoro.test/"),
            std::unexpected(desktop_error(DesktopErrorCode::FileAccess)));
}

}  // namespace
}  // namespace tavoro::desktop::native_auth
