// Handing a link to the desktop's default handler for it (the system browser for
// https). The link is passed as one argument to a program, never through a shell.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tavoro::desktop::platform {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // True when the system took the link. Nothing waits for the browser itself.
  virtual bool open(std::string_view url) = 0;
};

// Runs `program` (looked up on PATH) with the link as its only argument: exit
// status 0 counts as taken, any other status or a failure to start as refused. A
// handler still running after a short grace counts as taken, and is reaped later.
std::unique_ptr<UrlOpener> make_system_url_opener(std::string program = "xdg-open");

}  // namespace tavoro::desktop::platform
