/*
 * Compares the exact JSON text of two errors and looks up one sentence and one code, so a reworded
 * sentence, a shifted table row or a changed member order shows up here for the codes it covers.
 */
#include "desktop/lib/desktop_error.hpp"

#include <gtest/gtest.h>

namespace tavoro::desktop {
namespace {

TEST(DesktopErrors, SerialisesCodeFirstThenTheSharedSentence) {
  EXPECT_EQ(
      serialize_desktop_error(keychain_error()),
      R"({"code":"KEYCHAIN_UNAVAILABLE","message":"Unlock your system keychain and try again."})");
  EXPECT_EQ(serialize_desktop_error(sign_in_error()),
            R"({"code":"SIGN_IN","message":"Sign-in didn't finish. Try again."})");
  EXPECT_EQ(desktop_error(DesktopErrorCode::FileAccess).message,
            "Tavoro could not access this file. Check its permissions and try again.");
  EXPECT_EQ(desktop_error_code_text(DesktopErrorCode::InvalidInput), "INVALID_INPUT");
}

}  // namespace
}  // namespace tavoro::desktop
