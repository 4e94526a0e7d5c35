// One request of the program's own URI scheme and its answer, as plain values:
// the web view's layer fills the request, the program answers it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavoro::desktop::platform {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The value of header `name` (compared without regard to case), or nothing.
const std::string* find_header(const HeaderList& headers, std::string_view name);
// Sets `name` to `value`, replacing every value it had.
void set_header(HeaderList& headers, std::string_view name, std::string value);

struct SchemeRequest {
  std::string method;  // "GET", "POST", …
  std::string path;    // "/index.html", still percent-encoded
  HeaderList headers;
  std::string body;
  std::string window_label;  // the window whose web view asked
  std::string page_uri;      // the page the web view shows
};

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  HeaderList headers;
  std::string body;
};

using SchemeResponder = std::function<void(SchemeResponse)>;

}  // namespace tavoro::desktop::platform
