/*
 * Checks the callback parser on raw request bytes, without sockets, and pins the exact bytes of
 * the listener's answers. One table lists requests that must yield the code, the other near misses
 * that must yield nothing.
 */
#include "desktop/native_auth/loopback_callback.hpp"

#include <gtest/gtest.h>

namespace tavoro::desktop::native_auth {
namespace {

// 26 lower-case letters, 10 capitals, 4 digits and the 3 characters "_-9" make 43.
const std::string kCode = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123_-9";  // 43

TEST(LoopbackCallback, YieldsTheCodeOfAWellFormedGet) {
  struct Case {
    std::string request;
    std::string code;
  };
  // The first "code" field wins when there are two. Names are compared after decoding, so "c%6Fde"
  // counts as "code", and "#" ends the query.
  const Case cases[] = {
      {"GET /cb?code=" + kCode + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", kCode},
      {"GET /cb?code=" + kCode + " HTTP/1.0\r\n", kCode},
      {"GET /cb?state=x&code=" + kCode + " HTTP/1.1\r\n", kCode},
      {"GET /cb?code=" + kCode + "&code=" + std::string(43, 'z') + " HTTP/1.1\r\n", kCode},
      {"GET /cb?c%6Fde=" + kCode + " HTTP/1.1\r\n", kCode},
      {"GET /cb?code=" + kCode + "#frag HTTP/1.1\r\n", kCode},
      {"GET /cb?code=" + kCode + " HTTP/1.1", kCode},  // the peer closed before CR LF
  };
  for (const auto& c : cases) EXPECT_EQ(callback_code(c.request), c.code) << c.request;
}

TEST(LoopbackCallback, RefusesEveryOtherShape) {
  const std::string good_target = "/cb?code=" + kCode;
  // Dropping one character leaves 42, and adding "!" restores 43, so that case fails on the
  // alphabet alone; "%21" shows the check runs after decoding. A short first code is refused
  // although a good one follows. A doubled space adds an empty part, making four instead of three.
  const std::string cases[] = {
      "POST " + good_target + " HTTP/1.1\r\n",
      "GET /cb/?code=" + kCode + " HTTP/1.1\r\n",
      "GET /cbx?code=" + kCode + " HTTP/1.1\r\n",
      "GET /cb HTTP/1.1\r\n",
      "GET " + good_target + " HTTP/2\r\n",
      "GET /cb?code=" + kCode.substr(1) + " HTTP/1.1\r\n",
      "GET /cb?code=" + kCode + "a HTTP/1.1\r\n",
      "GET /cb?code=" + kCode.substr(1) + "! HTTP/1.1\r\n",
      "GET /cb?code=" + kCode.substr(1) + "%21 HTTP/1.1\r\n",
      "GET /cb?other=" + kCode + " HTTP/1.1\r\n",
      "GET /cb?code=" + std::string(42, 'a') + "&code=" + kCode + " HTTP/1.1\r\n",
      "GET " + good_target + " HTTP/1.1 extra\r\n",
      "GET  " + good_target + " HTTP/1.1\r\n",
      "GET " + good_target + "  HTTP/1.1\r\n",
      "get " + good_target + " HTTP/1.1\r\n",
      "\r\nGET " + good_target + " HTTP/1.1\r\n",
      "",
      "GET " + good_target + " HTTP/1.1\r\n\xff\xfe",  // not UTF-8
  };
  for (const auto& request : cases) {
    EXPECT_EQ(callback_code(request), std::nullopt) << request;
  }
}

TEST(LoopbackCallback, AnswersAreTheExactBytes) {
  EXPECT_EQ(kNotFoundAnswer.size(), 64u);
  EXPECT_EQ(see_other_answer("https://svc.test/signin/native?done=1"),
            "HTTP/1.1 303 See Other\r\nLocation: https://svc.test/signin/native?done=1\r\n"
            "Cache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

}  // namespace
}  // namespace tavoro::desktop::native_auth
