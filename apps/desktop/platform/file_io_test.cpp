#include "desktop/platform/file_io.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace tavoro::desktop::platform {
namespace {

// A pipe stands in for a file that keeps growing: its size says nothing.
Bytes read_from_writer(std::size_t written, std::size_t max_bytes) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  UniqueFd reader(ends[0]);
  std::thread writer([fd = UniqueFd(ends[1]), written]() {
    const Bytes data(written, 0x5A);
    (void)write_all(fd.get(), data);
  });
  auto read = read_at_most(reader.get(), max_bytes, 0);
  reader.reset();  // a writer still blocked on a full pipe gets EPIPE and ends
  writer.join();
  EXPECT_TRUE(read);
  return read ? *read : Bytes{};
}

TEST(ReadAtMost, StopsAtTheLimitOrAtTheEnd) {
  std::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(read_from_writer(300'000, 200'001).size(), 200'001u);
  EXPECT_EQ(read_from_writer(1'000, 200'001).size(), 1'000u);
  EXPECT_EQ(read_from_writer(0, 10).size(), 0u);
}

}  // namespace
}  // namespace tavoro::desktop::platform
