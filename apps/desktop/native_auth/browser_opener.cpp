// The https link check in front of the system opener.
#include "desktop/native_auth/browser_opener.hpp"

#include <algorithm>

#include "core/unicode_text.hpp"
#include "desktop/platform/url.hpp"

namespace tavoro::desktop::native_auth {
namespace {

// The length and control character checks come first, so the parser sees at most 4,096 bytes of
// plain text.
bool admitted(const std::string& url) {
  if (url.size() > kMaxLinkBytes || core::holds_control_character(url)) return false;
  auto parts = platform::parse_url(url);
  // A missing user name and an empty one count alike, and so do passwords; a non-empty one is
  // refused even when scheme and host are fine.
  return parts && parts->scheme == "https" && !parts->host.empty() &&
         parts->user.value_or("").empty() && parts->password.value_or("").empty();
}

}  // namespace

BrowserOpener checked_https_opener(platform::UrlOpener& opener) {
  return [&opener](const std::string& url) -> DesktopResult<void> {
    if (!admitted(url)) return std::unexpected(desktop_error(DesktopErrorCode::InvalidInput));
    // Reached only with an admitted address, so FileAccess here means the system opener failed.
    if (!opener.open(url)) return std::unexpected(desktop_error(DesktopErrorCode::FileAccess));
    return {};
  };
}

}  // namespace tavoro::desktop::native_auth
