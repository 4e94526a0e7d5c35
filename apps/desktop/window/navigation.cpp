// The origin rule of the web view and the link check of open_checked_url.
#include "desktop/window/navigation.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "core/unicode_text.hpp"

namespace tavoro::desktop {
namespace {

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return out;
}

bool is_scheme(std::string_view text) {
  return !text.empty() && std::isalpha(static_cast<unsigned char>(text.front())) != 0 &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' ||
                  c == '.';
         });
}

// The code points a host may not hold (space, "#", "%", "/", ":", "<", ">", "?",
// "@", "[", "\", "]", "^", "|" and the controls).
bool forbidden_host_char(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7F ||
         std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos;
}

bool valid_host(std::string_view host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    const std::string_view inside = host.substr(1, host.size() - 2);
    return std::all_of(inside.begin(), inside.end(), [](char c) {
      return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
    });
  }
  return std::none_of(host.begin(), host.end(), forbidden_host_char);
}

bool valid_port(std::string_view port) {
  if (port.empty()) return true;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  return error == std::errc{} && end == port.data() + port.size() && value <= 65535;
}

// Splits "userinfo@host:port" into the parts of `url`.
bool read_authority(std::string_view authority, ParsedUrl& url) {
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
    const std::size_t colon = userinfo.find(':');
    url.user = std::string(userinfo.substr(0, colon));
    if (colon != std::string_view::npos) url.password = std::string(userinfo.substr(colon + 1));
  }
  std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) != std::string_view::npos) {
    colon = std::string_view::npos;  // a colon inside an IPv6 literal
  }
  if (colon != std::string_view::npos) {
    url.port = std::string(authority.substr(colon + 1));
    authority = authority.substr(0, colon);
    if (!valid_port(*url.port)) return false;
  }
  url.host = lower_ascii(authority);
  return valid_host(url.host);
}

int url_hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" decoded, "+" kept as it is (a mailto query is not a form).
std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && url_hex_value(text[i + 1]) >= 0 &&
        url_hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(url_hex_value(text[i + 1]) * 16 + url_hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool mail_address_admitted(std::string_view address) {
  const std::size_t at = address.find('@');
  if (address.size() > kMaxMailAddressBytes || at == std::string_view::npos || at == 0) {
    return false;
  }
  const std::string_view domain = address.substr(at + 1);
  if (domain.find('.') == std::string_view::npos || domain.find('@') != std::string_view::npos) {
    return false;
  }
  return std::all_of(address.begin(), address.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("@._+-").find(c) != std::string_view::npos;
  });
}

bool mail_query_admitted(std::string_view query) {
  std::vector<std::string_view> parameters;
  for (std::size_t start = 0;;) {
    const std::size_t amp = query.find('&', start);
    parameters.push_back(query.substr(start, amp == std::string_view::npos ? amp : amp - start));
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  if (parameters.size() > kMaxMailParameters) return false;
  return std::all_of(parameters.begin(), parameters.end(), [](std::string_view parameter) {
    const std::size_t equals = parameter.find('=');
    const std::string name = percent_decode(parameter.substr(0, equals));
    const std::string value =
        equals == std::string_view::npos ? "" : percent_decode(parameter.substr(equals + 1));
    return (name == "subject" || name == "body") && value.size() <= kMaxMailParameterBytes &&
           !core::holds_control_character(value);
  });
}

bool mailto_admitted(const ParsedUrl& url) {
  if (url.has_authority || !mail_address_admitted(url.path)) return false;
  return !url.query || mail_query_admitted(*url.query);
}

}  // namespace

std::optional<ParsedUrl> parse_url(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || !is_scheme(text.substr(0, colon))) return std::nullopt;
  ParsedUrl url;
  url.scheme = lower_ascii(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
    url.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  if (rest.starts_with("//")) {
    url.has_authority = true;
    rest = rest.substr(2);
    const std::size_t slash = rest.find('/');
    if (!read_authority(rest.substr(0, slash), url)) return std::nullopt;
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  url.path = std::string(rest);
  return url;
}

bool allow_navigation(const ParsedUrl& target) {
  if (!target.user.empty() || target.password) return false;
  return target.has_authority && target.scheme == kAssetScheme && target.host == kAssetHost &&
         !target.port;
}

bool allow_navigation(std::string_view target) {
  const auto url = parse_url(target);
  return url && allow_navigation(*url);
}

bool link_admitted(std::string_view link) {
  if (link.size() > kMaxLinkBytes || core::holds_control_character(link)) return false;
  const auto url = parse_url(link);
  if (!url) return false;
  if (url->scheme == "https") {
    return url->has_authority && !url->host.empty() && url->user.empty() && !url->password;
  }
  if (url->scheme == "mailto") return mailto_admitted(*url);
  return false;
}

DesktopError unsupported_link_error() {
  return desktop_error(DesktopErrorCode::InvalidInput);
}

std::expected<void, DesktopError> open_checked_url(std::string_view link,
                                                   platform::UrlOpener& opener) {
  if (!link_admitted(link)) return std::unexpected(unsupported_link_error());
  if (!opener.open(link)) return std::unexpected(desktop_error(DesktopErrorCode::FileAccess));
  return {};
}

}  // namespace tavoro::desktop
