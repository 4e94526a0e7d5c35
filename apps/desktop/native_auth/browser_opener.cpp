// The https link check in front of the system opener.
#include "desktop/native_auth/browser_opener.hpp"

#include <algorithm>

#include "desktop/platform/url.hpp"

namespace tavoro::desktop::native_auth {
namespace {

// U+0000 to U+001F and U+007F to U+009F (the latter as UTF-8: C2 80 to C2 9F).
bool has_control_chars(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

bool admitted(const std::string& url) {
  if (url.size() > kMaxLinkBytes || has_control_chars(url)) return false;
  auto parts = platform::parse_url(url);
  return parts && parts->scheme == "https" && !parts->host.empty() &&
         parts->user.value_or("").empty() && parts->password.value_or("").empty();
}

}  // namespace

BrowserOpener checked_https_opener(platform::UrlOpener& opener) {
  return [&opener](const std::string& url) -> DesktopResult<void> {
    if (!admitted(url)) return std::unexpected(desktop_error(DesktopErrorCode::InvalidInput));
    if (!opener.open(url)) return std::unexpected(desktop_error(DesktopErrorCode::FileAccess));
    return {};
  };
}

}  // namespace tavoro::desktop::native_auth
