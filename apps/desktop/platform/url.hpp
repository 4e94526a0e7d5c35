// Hierarchical URLs ("scheme://…") taken apart by libcurl's parser, for the checks
// the shell makes on addresses before it uses them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavoro::desktop::platform {

struct UrlParts {
  std::string scheme;  // lower case
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::string host;                 // IPv6 addresses keep their brackets
  std::optional<std::string> port;  // only when written in the URL
  std::string path;                 // "/" when none was written
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// Nothing when the text is not an absolute URL with a host, or holds bytes a URL
// may not (spaces, control characters).
std::optional<UrlParts> parse_url(std::string_view text);

}  // namespace tavoro::desktop::platform
