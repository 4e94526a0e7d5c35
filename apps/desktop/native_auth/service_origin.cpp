// Parsing the service origin and joining paths to it.
#include "desktop/native_auth/service_origin.hpp"

#include "desktop/platform/url.hpp"

namespace tavoro::desktop::native_auth {

std::optional<ServiceOrigin> ServiceOrigin::parse(std::string_view text) {
  auto url = platform::parse_url(text);
  if (!url || url->scheme != "https" || url->user || url->password || url->path != "/" ||
      url->query || url->fragment) {
    return std::nullopt;
  }
  // Rebuilt from the parsed parts, so a final "/" in the input drops out and join() can add a path
  // that brings its own.
  std::string origin = "https://" + url->host;
  if (url->port) origin += ":" + *url->port;
  return ServiceOrigin(std::move(origin));
}

std::optional<std::string> ServiceOrigin::join(std::string_view path_and_query) const {
  // Without the slash the text would extend the host or port: ":8443" followed by "1/x" reads as
  // port 84431.
  if (!path_and_query.starts_with('/')) return std::nullopt;
  return origin_ + std::string(path_and_query);
}

}  // namespace tavoro::desktop::native_auth
