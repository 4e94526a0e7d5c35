// Reading the browser's callback request line and writing the listener's answers.
#include "desktop/native_auth/loopback_callback.hpp"

#include <vector>

#include "core/unicode_text.hpp"
#include "desktop/platform/form_urlencoded.hpp"

namespace tavoro::desktop::native_auth {
namespace {

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (!core::next_code_point(bytes, pos)) return false;
  }
  return true;
}

std::vector<std::string_view> split_at_spaces(std::string_view line) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t space = line.find(' ');
    parts.push_back(line.substr(0, space));
    if (space == std::string_view::npos) return parts;
    line.remove_prefix(space + 1);
  }
}

// The query of "http://127.0.0.1" + target, where the target starts with "/cb?":
// the path is then "/cb" by construction. A URL parser drops tabs and line breaks
// wherever they stand and ends the query at "#"; the same is done here.
std::string query_of_callback_target(std::string_view target) {
  std::string query;
  for (char c : target.substr(4)) {
    if (c == '#') break;
    if (c != '\t' && c != '\n' && c != '\r') query += c;
  }
  return query;
}

bool is_code_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

bool is_one_time_code(std::string_view text) {
  if (text.size() != kOneTimeCodeChars) return false;
  for (char c : text) {
    if (!is_code_char(c)) return false;
  }
  return true;
}

std::optional<std::string> callback_code(std::string_view request_bytes) {
  if (!is_valid_utf8(request_bytes)) return std::nullopt;
  const std::string_view line = request_bytes.substr(0, request_bytes.find("\r\n"));
  if (line.empty()) return std::nullopt;
  const auto parts = split_at_spaces(line);
  if (parts.size() != 3 || parts[0] != "GET" || !parts[1].starts_with("/cb?") ||
      !parts[2].starts_with("HTTP/1.")) {
    return std::nullopt;
  }
  for (auto& [name, value] : platform::form_urldecode(query_of_callback_target(parts[1]))) {
    if (name != "code") continue;
    if (!is_one_time_code(value)) return std::nullopt;
    return std::move(value);
  }
  return std::nullopt;
}

std::string see_other_answer(std::string_view location) {
  std::string answer = "HTTP/1.1 303 See Other\r\nLocation: ";
  answer += location;
  answer += "\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  return answer;
}

}  // namespace tavoro::desktop::native_auth
