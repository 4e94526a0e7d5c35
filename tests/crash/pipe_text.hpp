// What a forked child wrote to its report pipe, read to the pipe's end: the
// crash and race tests learn each child's outcome this way.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <string>

namespace tavoro::db::test_support {

inline std::string read_pipe_text(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n = ::read(fd, buffer, sizeof buffer); n > 0;
       n = ::read(fd, buffer, sizeof buffer)) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace tavoro::db::test_support
