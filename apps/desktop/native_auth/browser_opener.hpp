// How the sign-in opens its page in the system browser: a checked opener that
// admits only an https address with a host and no user name or password.
#pragma once

#include <functional>
#include <string>

#include "desktop/lib/desktop_error.hpp"
#include "desktop/platform/url_opener.hpp"

namespace tavoro::desktop::native_auth {

// Done when the system took the address; INVALID_INPUT when the address is refused,
// FILE_ACCESS when the system could not open it.
using BrowserOpener = std::function<DesktopResult<void>(const std::string& url)>;

inline constexpr std::size_t kMaxLinkBytes = 4096;

// The https rule of the shell's link check over `opener`, which must outlive the
// result: at most 4,096 bytes, no control character, scheme https with a host,
// no user name and no password.
BrowserOpener checked_https_opener(platform::UrlOpener& opener);

}  // namespace tavoro::desktop::native_auth
