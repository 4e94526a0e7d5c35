// A raw TLS round trip on loopback, and the plain HTTP forms around it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "fakes/raw_http.hpp"

namespace tavoro::fakes {
namespace {

struct ContextFree {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SessionFree {
  void operator()(SSL* session) const { SSL_free(session); }
};

int connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Splits the timeout into seconds and microseconds: 10250 ms becomes 10 and 250000. The limit
  // holds for each single send or receive, not for the exchange as a whole, and zero means no
  // limit.
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  limit.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 127 can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string exchange_tls(std::uint16_t port, std::string_view request,
                         const std::filesystem::path& ca_cert, std::chrono::milliseconds timeout) {
  std::unique_ptr<SSL_CTX, ContextFree> context(SSL_CTX_new(TLS_client_method()));
  if (!context || SSL_CTX_load_verify_locations(context.get(), ca_cert.c_str(), nullptr) != 1) {
    return {};
  }
  // A TLS client does not verify its peer by default; without this line any certificate would be
  // accepted.
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  const int fd = connect_loopback(port, timeout);
  if (fd < 0) return {};
  std::string answer;
  std::unique_ptr<SSL, SessionFree> session(SSL_new(context.get()));
  // The order matters: the expected address has to be set before SSL_connect, which checks the
  // certificate during the handshake. The first step that fails skips the rest and leaves `answer`
  // empty.
  if (session && SSL_set_fd(session.get(), fd) == 1 &&
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session.get()), "127.0.0.1") == 1 &&
      SSL_connect(session.get()) == 1) {
    bool sent = true;
    while (!request.empty()) {
      const int wrote = SSL_write(session.get(), request.data(), static_cast<int>(request.size()));
      // A failed write also skips the reading below, so the caller gets an empty answer.
      if (wrote <= 0) {
        sent = false;
        break;
      }
      request.remove_prefix(static_cast<std::size_t>(wrote));
    }
    char chunk[4096];
    // Reads until the peer closes, an error occurs or the socket's receive limit passes; what
    // arrived before that is kept.
    for (int got = 0; sent && (got = SSL_read(session.get(), chunk, sizeof chunk)) > 0;) {
      answer.append(chunk, static_cast<std::size_t>(got));
    }
  }
  // OpenSSL's error queue belongs to the thread, so errors left here could be mistaken for those
  // of a later TLS call.
  ERR_clear_error();
  // SSL_set_fd leaves the descriptor with the caller, so freeing the session does not close it and
  // the socket is closed separately.
  session.reset();
  ::close(fd);
  return answer;
}

std::string raw_post(std::string_view target, const std::map<std::string, std::string>& headers,
                     std::string_view body) {
  std::string request = "POST " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
  // The length counts the bytes of `body`. Asking for a close lets a reader that waits for the end
  // of the connection finish without running into its timeout.
  request += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  request += body;
  return request;
}

RawAnswer read_raw_answer(std::string_view bytes) {
  RawAnswer answer;
  const auto head_end = bytes.find("\r\n\r\n");
  // Without the blank line the head is incomplete, and the answer goes back with status 0.
  if (!bytes.starts_with("HTTP/1.") || head_end == std::string_view::npos) return answer;
  const std::string_view head = bytes.substr(0, head_end);
  const auto first_space = head.find(' ');
  // Room for three digits after the space: in "HTTP/1.1 200" the space is at 8, so the head needs
  // at least 12 characters.
  if (first_space == std::string_view::npos || head.size() < first_space + 4) return answer;
  const std::string code(head.substr(first_space + 1, 3));
  if (!std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return answer;
  }
  // Finds the end of the status line. With no headers there is none within the head, and the loop
  // does not run.
  std::size_t line_start = head.find("\r\n");
  while (line_start != std::string_view::npos) {
    line_start += 2;
    const auto line_end = head.find("\r\n", line_start);
    // On the last header `line_end` is npos; the count is then larger than what remains, and
    // substr stops at the end of the head.
    const std::string_view line = head.substr(line_start, line_end - line_start);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      // A name that appears twice keeps its last value. Lines without a colon are passed over.
      answer.headers[lower(std::string(line.substr(0, colon)))] = std::string(value);
    }
    line_start = line_end;
  }
  // Set only after the checks have passed, so a nonzero status marks a parsed answer. The three
  // characters are known to be digits, so stoi cannot throw.
  answer.status = std::stoi(code);
  // Everything after the blank line, taken as it came: a chunked body keeps its chunk sizes, and
  // Content-Length is not compared.
  answer.body = std::string(bytes.substr(head_end + 4));
  return answer;
}

}  // namespace tavoro::fakes
