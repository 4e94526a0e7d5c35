// A writer program run as a child whose standard output is a pipe of
// acknowledgements (one number and a newline per committed write), read until a
// deadline and then killed with SIGKILL: what the crash tests share.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tavoro::crash {

using Clock = std::chrono::steady_clock;

struct Writer {
  pid_t pid = -1;
  int out = -1;  // read end of the writer's standard output
  std::string received;
  bool ended = false;  // the pipe reached end of file
};

// Runs the program with the words (the program's path first).
inline Writer start_writer(std::vector<std::string> words) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(ends[1]);
  Writer writer;
  writer.pid = pid;
  writer.out = ends[0];
  return writer;
}

// Reads what the writer has sent until the deadline, end of file, or (when asked)
// the first complete acknowledgement.
inline void drain_until(Writer& writer, Clock::time_point deadline, bool stop_at_first_ack) {
  char buffer[4096];
  while (!writer.ended) {
    if (stop_at_first_ack && writer.received.find('\n') != std::string::npos) return;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    pollfd ready{.fd = writer.out, .events = POLLIN, .revents = 0};
    if (poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t got = read(writer.out, buffer, sizeof buffer);
    if (got <= 0) {
      writer.ended = true;
    } else {
      writer.received.append(buffer, static_cast<std::size_t>(got));
    }
  }
}

// SIGKILL, then everything the writer wrote before it died.
inline void kill_writer(Writer& writer) {
  kill(writer.pid, SIGKILL);
  int status = 0;
  waitpid(writer.pid, &status, 0);
  drain_until(writer, Clock::now() + std::chrono::seconds(5), false);
  close(writer.out);
}

// The last acknowledged number: every acknowledgement is a whole line.
inline std::optional<std::uint64_t> last_ack(const std::string& received) {
  if (received.empty()) return std::nullopt;
  const std::size_t end = received.rfind('\n');
  if (end == std::string::npos) return std::nullopt;
  const std::size_t start = end == 0 ? std::string::npos : received.rfind('\n', end - 1);
  const std::size_t from = start == std::string::npos ? 0 : start + 1;
  std::uint64_t number = 0;
  const auto [stop, error] = std::from_chars(received.data() + from, received.data() + end, number);
  if (error != std::errc() || stop != received.data() + end) return std::nullopt;
  return number;
}

}  // namespace tavoro::crash
