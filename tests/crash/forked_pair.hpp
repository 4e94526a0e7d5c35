// Two processes writing one book file at the same moment, as two devices or two
// windows of the desktop do: forked children of the test, each on a connection
// of its own, released together. A check made before its write transaction is
// passed by both of them; one made inside it holds.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

#include "db/entry/testing/shared_file_fixture.hpp"
#include "pipe_text.hpp"

namespace tavoro::db::test_support {

class ForkedPairTest : public SharedFileTest {
 protected:
  // What a child did, in words the test compares: "ok", or the refusal.
  using Step = std::function<std::string(BooksContext& books, int child)>;

  static std::string outcome(const core::Result<core::Json>& reply) {
    return reply ? "ok" : reply.error().message;
  }

  // Runs `step` in two children at once (the n-th race's child 0 on ids
  // "a<n>-", child 1 on "b<n>-"), child 1 held back by `stagger`; their
  // outcomes in child order. A test sweeps the stagger over its rounds, so some
  // land inside the other's window whatever either spends before its write. The caller holds no
  // connection open across the call: a connection is never carried over a fork.
  std::array<std::string, 2> race(
      const Step& step, std::chrono::microseconds stagger = std::chrono::microseconds(0)) {
    ++races_;
    std::array<std::string, 2> outcomes{"not run", "not run"};
    int go[2];
    if (::pipe(go) != 0) return outcomes;
    std::array<pid_t, 2> children{-1, -1};
    std::array<int, 2> reports{-1, -1};
    for (std::size_t child = 0; child < 2; ++child) {
      int report[2];
      if (::pipe(report) != 0) break;
      children[child] = ::fork();
      if (children[child] == 0) {
        ::close(go[1]);
        ::close(report[0]);
        run_child(step, static_cast<int>(child),
                  child == 1 ? stagger : std::chrono::microseconds(0), go[0], report[1]);
      }
      ::close(report[1]);
      reports[child] = report[0];
    }
    ::close(go[0]);
    ::close(go[1]);  // both start at once
    for (std::size_t child = 0; child < 2; ++child) {
      if (children[child] <= 0) continue;
      outcomes[child] = read_pipe_text(reports[child]);
      ::close(reports[child]);
      int status = 0;
      EXPECT_EQ(::waitpid(children[child], &status, 0), children[child]);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return outcomes;
  }

 private:
  [[noreturn]] void run_child(const Step& step, int child, std::chrono::microseconds stagger,
                              int go, int report) {
    auto books = open((child == 0 ? "a" : "b") + std::to_string(races_) + "-");
    char byte = 0;
    (void)::read(go, &byte, 1);
    std::this_thread::sleep_for(stagger);
    const std::string done = books ? step(*books, child) : "open failed";
    (void)::write(report, done.data(), done.size());
    ::_exit(0);
  }

  int races_ = 0;
};

}  // namespace tavoro::db::test_support
