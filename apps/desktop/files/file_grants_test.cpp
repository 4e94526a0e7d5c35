/*
 * Exercises the grant store alone, with a clock moved by hand, so that expiry can be tested to the
 * millisecond. The paths are never opened, because the store just keeps them and hands them back.
 * The tests cover single use, token parsing, lifetime, the limit on live grants and a repeated
 * token.
 */
#include "desktop/files/file_grants.hpp"

#include <gtest/gtest.h>

#include "desktop/platform/testing/manual_clock.hpp"
#include "desktop/platform/testing/scripted_random.hpp"

namespace tavoro::desktop::files {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const DesktopError kDenied = desktop_error(DesktopErrorCode::PermissionDenied);

class FileGrantsTest : public ::testing::Test {
 protected:
  // Answers the token as text, the form in which take_file_grant receives it.
  std::string grant(GrantAccess access = GrantAccess::Read) {
    auto token = grants.add_grant("/books/a.tavoro", access);
    EXPECT_TRUE(token);
    return token ? platform::format_uuid(*token) : std::string();
  }

  platform::testing::ManualClock clock;
  FileGrants grants{clock};
};

TEST_F(FileGrantsTest, ATokenWorksOnceAndOnlyForItsAccess) {
  const std::string token = grant();
  EXPECT_EQ(grants.take_file_grant(token, GrantAccess::Read),
            std::filesystem::path("/books/a.tavoro"));
  EXPECT_EQ(grants.take_file_grant(token, GrantAccess::Read).error(), kDenied);

  const std::string write_token = grant(GrantAccess::Write);
  EXPECT_EQ(grants.take_file_grant(write_token, GrantAccess::Read).error(), kDenied);
  // The attempt with the wrong access already removed the grant, so even the right access is
  // denied now.
  EXPECT_EQ(grants.take_file_grant(write_token, GrantAccess::Write).error(), kDenied);
  EXPECT_EQ(grants.live_count(), 0u);
}

TEST_F(FileGrantsTest, UpperCaseTokensFindTheGrantAndMalformedOnesAreDenied) {
  std::string token = grant();
  // The first two do not parse as a UUID; the third does but was never issued. All get the same
  // error, so the answer does not tell them apart.
  for (const char* bad : {"", "not-a-token", "00000000-0000-4000-8000-000000000000"}) {
    EXPECT_EQ(grants.take_file_grant(bad, GrantAccess::Read).error(), kDenied) << bad;
  }
  EXPECT_EQ(grants.take_file_grant(token.substr(1), GrantAccess::Read).error(), kDenied);
  EXPECT_EQ(grants.live_count(), 1u);
  // Tokens are compared as parsed UUIDs and not as text, so letter case makes no difference.
  for (char& c : token) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(grants.take_file_grant(token, GrantAccess::Read));
}

TEST_F(FileGrantsTest, AGrantLivesFewerThan300WholeSeconds) {
  const std::string young = grant();
  const std::string old = grant();
  // An age of 299.999 seconds is cut to 299 whole seconds, which is below 300; the extra
  // millisecond further down makes it 300 and the grant expires.
  clock.advance(seconds(299) + milliseconds(999));
  EXPECT_TRUE(grants.take_file_grant(young, GrantAccess::Read));
  clock.advance(milliseconds(1));
  EXPECT_EQ(grants.take_file_grant(old, GrantAccess::Read).error(), kDenied);
  EXPECT_EQ(grants.live_count(), 0u);  // quoted after expiry: still removed
}

TEST_F(FileGrantsTest, TheNinthLiveGrantIsRefusedUntilOneIsSweptOut) {
  const std::string first = grant();
  clock.advance(seconds(1));
  // Seven more, one second younger than the first, fill the store to its limit of 8.
  for (int i = 1; i < 8; ++i) grant();
  EXPECT_EQ(grants.add_grant("/books/b.tavoro", GrantAccess::Read).error(), kDenied);
  clock.advance(seconds(299));  // the first grant is now 300 seconds old
  EXPECT_TRUE(grants.add_grant("/books/b.tavoro", GrantAccess::Read));
  // At 300 seconds the first grant was swept out while the seven aged 299 stayed, and the new one
  // makes 8 again.
  EXPECT_EQ(grants.live_count(), 8u);
  EXPECT_EQ(grants.take_file_grant(first, GrantAccess::Read).error(), kDenied);
}

TEST(FileGrants, ARepeatingRandomSourceNeverOverwritesAGrant) {
  platform::testing::ManualClock clock;
  // Gives the same bytes for both grants, so the second add_grant draws the token that is already
  // in use.
  platform::testing::ScriptedRandom random{{7}};
  FileGrants grants(clock, random);
  const auto token = grants.add_grant("/a.csv", GrantAccess::Write);
  ASSERT_TRUE(token);
  EXPECT_EQ(grants.add_grant("/b.csv", GrantAccess::Write).error(),
            desktop_error(DesktopErrorCode::FileAccess));
  // The first path is still under the token, so the refused add changed nothing.
  EXPECT_EQ(grants.take_file_grant(platform::format_uuid(*token), GrantAccess::Write),
            std::filesystem::path("/a.csv"));
}

}  // namespace
}  // namespace tavoro::desktop::files
