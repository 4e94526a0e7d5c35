// Plain bytes to a loopback port and whatever comes back, for driving listeners
// whose exact wire bytes matter (as a browser's request, or a malformed one).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace tavoro::fakes {

// Connects to 127.0.0.1:port, sends `request`, and reads until the peer closes or
// `timeout` passes. Empty when no connection could be made.
std::string exchange_raw(std::uint16_t port, std::string_view request,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The same over TLS, trusting only `ca_cert` and checking the certificate is
// for 127.0.0.1: the wire bytes of an HTTPS exchange with a loopback fake.
// Empty when no connection or handshake could be made, or when the peer closed
// the connection without answering.
std::string exchange_tls(std::uint16_t port, std::string_view request,
                         const std::filesystem::path& ca_cert,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A POST of `body` to `target` that asks the server to close afterwards, with
// the headers given (each "Name: value"), Host and Content-Length added.
std::string raw_post(std::string_view target, const std::map<std::string, std::string>& headers,
                     std::string_view body);

// An HTTP/1.1 answer taken apart; status 0 when the bytes are not one.
struct RawAnswer {
  int status = 0;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};
RawAnswer read_raw_answer(std::string_view bytes);

}  // namespace tavoro::fakes
