// Fencing the web view in: the only origin it may show (the program's own
// scheme at host localhost, without credentials or port), and the check every
// link passes before the system's default handler gets it (secure web links
// and plain e-mail links, nothing else).
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/lib/desktop_error.hpp"
#include "desktop/platform/url_opener.hpp"

namespace tavoro::desktop {

inline constexpr std::string_view kAssetScheme = "tavoro";
inline constexpr std::string_view kAssetHost = "localhost";
inline constexpr std::size_t kMaxLinkBytes = 4096;
inline constexpr std::size_t kMaxMailAddressBytes = 254;
inline constexpr std::size_t kMaxMailParameterBytes = 2000;
inline constexpr std::size_t kMaxMailParameters = 2;

// A URL taken apart: "scheme:" then either "//authority" and a path, or an
// opaque path; then "?query" and "#fragment".
struct ParsedUrl {
  std::string scheme;  // lower case
  bool has_authority = false;
  std::string user;
  std::optional<std::string> password;
  std::string host;  // lower case
  std::optional<std::string> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// Nothing when the text is not a URL (no scheme, a host with a forbidden
// character, a port that is not a number up to 65535).
std::optional<ParsedUrl> parse_url(std::string_view text);

// True for the program's own origin only.
bool allow_navigation(const ParsedUrl& target);
bool allow_navigation(std::string_view target);

// Steps 1 to 5 of the link check: true when the link may be handed over.
bool link_admitted(std::string_view link);

// INVALID_INPUT for a refused link.
DesktopError unsupported_link_error();

// Checks the link and hands an admitted one to the system opener: INVALID_INPUT
// when refused, FILE_ACCESS when the system did not take it.
std::expected<void, DesktopError> open_checked_url(std::string_view link,
                                                   platform::UrlOpener& opener);

}  // namespace tavoro::desktop
