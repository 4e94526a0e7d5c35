#include "desktop/lib/desktop_error.hpp"

#include <gtest/gtest.h>

#include <new>

namespace tavoro::desktop {
namespace {

TEST(DesktopError, EachCodeIsTwoMembersCodeFirstWithItsSentence) {
  const std::pair<DesktopErrorCode, const char*> cases[] = {
      {DesktopErrorCode::InvalidInput,
       R"({"code":"INVALID_INPUT","message":"Choose a supported file name and try again."})"},
      {DesktopErrorCode::TooLarge,
       R"({"code":"TOO_LARGE","message":"This file is too large. Choose a file smaller than 50 MB."})"},
      {DesktopErrorCode::PermissionDenied,
       R"({"code":"PERMISSION_DENIED","message":"Choose the file again to continue."})"},
      {DesktopErrorCode::FileAccess,
       R"({"code":"FILE_ACCESS","message":"Tavoro could not access this file. Check its permissions and try again."})"},
      {DesktopErrorCode::KeychainUnavailable,
       R"({"code":"KEYCHAIN_UNAVAILABLE","message":"Unlock your system keychain and try again."})"},
      {DesktopErrorCode::Unavailable,
       R"({"code":"UNAVAILABLE","message":"Tavoro could not check for updates. It will try again later."})"},
      {DesktopErrorCode::SignIn,
       R"({"code":"SIGN_IN","message":"Sign-in didn't finish. Try again."})"},
  };
  for (const auto& [code, json] : cases) {
    EXPECT_EQ(serialize_desktop_error(desktop_error(code)), json);
  }
}

TEST(DesktopError, AJobThatThrowsAnswersFileAccess) {
  const DesktopResult<int> thrown =
      run_blocking_job([]() -> DesktopResult<int> { throw std::bad_alloc(); });
  EXPECT_EQ(thrown, fail(DesktopErrorCode::FileAccess));
  EXPECT_EQ(run_blocking_job([]() -> DesktopResult<int> { return 7; }), 7);
}

}  // namespace
}  // namespace tavoro::desktop
