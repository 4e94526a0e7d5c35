/*
 * Runs the listener and its connections against a real peer on the loopback interface. The peer
 * works on a second thread through `exchange_raw`, while the test thread polls `accept_within` and
 * then drives the connection. One test follows a request and answer through to the close on both
 * sides; the other lets a receive run into its time-out.
 */
#include "desktop/platform/tcp_socket.hpp"

#include <gtest/gtest.h>

#include <array>
#include <future>
#include <string>
#include <thread>

#include "fakes/raw_http.hpp"

namespace tavoro::desktop::platform {
namespace {

using namespace std::chrono_literals;

// Takes the next connection, waiting up to five seconds for one to arrive.
TcpConnection accept_within(TcpLoopbackListener& listener) {
  // The steady clock keeps the deadline unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  TcpConnection connection;
  while (std::chrono::steady_clock::now() < deadline) {
    const AcceptOutcome outcome = listener.accept(connection);
    if (outcome == AcceptOutcome::Accepted) return connection;
    // A failed accept is recorded against the test, but polling goes on until the deadline.
    EXPECT_EQ(outcome, AcceptOutcome::NoneWaiting);
    std::this_thread::sleep_for(5ms);
  }
  ADD_FAILURE() << "no connection arrived";
  // Still closed at this point, which callers notice through `is_open` or a failing
  // `set_blocking`.
  return connection;
}

TEST(TcpLoopback, CarriesBytesBothWaysAndSeesThePeerClose) {
  auto listener = TcpLoopbackListener::open(4);
  ASSERT_TRUE(listener);
  EXPECT_NE(listener->port(), 0);
  TcpConnection none;
  EXPECT_EQ(listener->accept(none), AcceptOutcome::NoneWaiting);
  EXPECT_FALSE(none.is_open());

  // Needs its own thread, since the exchange waits for an answer that this thread sends later.
  auto peer = std::async(std::launch::async, [port = listener->port()] {
    return fakes::exchange_raw(port, "GET /callback\r\n", 5s);
  });
  TcpConnection connection = accept_within(*listener);
  ASSERT_TRUE(connection.is_open());
  ASSERT_TRUE(connection.set_blocking());
  ASSERT_TRUE(connection.set_receive_timeout(5s));
  ASSERT_TRUE(connection.set_send_timeout(5s));

  std::string received;
  std::array<char, 4> chunk{};  // smaller than the request: several receives
  // The request is 15 bytes, so chunks of 4 take at least four receives.
  while (!received.ends_with("\r\n")) {
    const auto got = connection.receive(chunk);
    ASSERT_TRUE(got && *got > 0);
    received.append(chunk.data(), *got);
  }
  EXPECT_EQ(received, "GET /callback\r\n");

  std::string_view answer = "HTTP/1.1 200 OK\r\n\r\n";
  // A send may take only part of the answer, so what went is cut off the front until nothing is
  // left.
  while (!answer.empty()) {
    const auto sent = connection.send(answer);
    ASSERT_TRUE(sent && *sent > 0);
    answer.remove_prefix(*sent);
  }
  // Marks the end of the answer for the peer while this side can still receive, which the check
  // for 0 bytes below relies on.
  connection.shutdown_sending();
  EXPECT_EQ(peer.get(), "HTTP/1.1 200 OK\r\n\r\n");
  // The peer has read the end and closed its side.
  EXPECT_EQ(connection.receive(chunk), 0u);
  connection.close();
  EXPECT_FALSE(connection.is_open());
}

TEST(TcpLoopback, AReceiveTimesOutWhenThePeerSendsNothing) {
  auto listener = TcpLoopbackListener::open(4);
  ASSERT_TRUE(listener);
  // The peer connects, sends nothing and waits for the end of the stream.
  auto peer = std::async(std::launch::async,
                         [port = listener->port()] { return fakes::exchange_raw(port, "", 5s); });
  TcpConnection connection = accept_within(*listener);
  ASSERT_TRUE(connection.set_blocking());
  // Far shorter than the peer's five seconds, so the time-out here comes first.
  ASSERT_TRUE(connection.set_receive_timeout(50ms));
  std::array<char, 16> chunk{};
  const auto got = connection.receive(chunk);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), std::errc::resource_unavailable_try_again) << got.error().message();
  // Closing gives the waiting peer its end of stream, so it has to come before `peer.get()`.
  connection.close();
  EXPECT_EQ(peer.get(), "");
}

}  // namespace
}  // namespace tavoro::desktop::platform
