// The maker's web service as a setting: an https origin (scheme and host, an
// optional port, no path), joined with the paths of the calls made to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavoro::desktop::native_auth {

class ServiceOrigin {
 public:
  // Nothing unless the text is "https://host[:port]" with an optional final "/",
  // without user name, password, query or fragment.
  static std::optional<ServiceOrigin> parse(std::string_view text);

  // The origin followed by `path_and_query`; nothing unless that starts with "/".
  std::optional<std::string> join(std::string_view path_and_query) const;

  const std::string& text() const { return origin_; }

 private:
  explicit ServiceOrigin(std::string origin) : origin_(std::move(origin)) {}
  std::string origin_;  // "https://host[:port]"
};

}  // namespace tavoro::desktop::native_auth
