// Scripted failures and the dropped connection.
#include "fakes/scripted_failure.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace tavoro::fakes {

ScriptedFailure ScriptedFailure::delayed(std::chrono::milliseconds delay) {
  ScriptedFailure failure;
  failure.delay = delay;
  return failure;
}

ScriptedFailure ScriptedFailure::dropped() {
  ScriptedFailure failure;
  failure.drop = true;
  return failure;
}

ScriptedFailure ScriptedFailure::http_status(int status, std::string body) {
  ScriptedFailure failure;
  failure.status = status;
  failure.body = std::move(body);
  return failure;
}

ScriptedFailure ScriptedFailure::malformed(std::string body) {
  ScriptedFailure failure;
  failure.body = std::move(body);
  return failure;
}

ScriptedFailure ScriptedFailure::kra_result(std::string code, std::string message) {
  ScriptedFailure failure;
  failure.result_code = std::move(code);
  failure.result_message = std::move(message);
  return failure;
}

void FailureScript::add(const std::string& route, ScriptedFailure failure, int times) {
  if (times == 0) return;
  waiting_[route].push_back({std::move(failure), times});
}

std::optional<ScriptedFailure> FailureScript::take(const std::string& route) {
  const auto found = waiting_.find(route);
  if (found == waiting_.end() || found->second.empty()) return std::nullopt;
  Waiting& next = found->second.front();
  ScriptedFailure failure = next.failure;
  if (next.left > 0 && --next.left == 0) found->second.pop_front();
  return failure;
}

bool answer_scripted(const ScriptedFailure& failure, const httplib::Request& request,
                     httplib::Response& response) {
  if (failure.drop) {
    drop_connection(request);
    return true;
  }
  if (failure.status == 0 && !failure.body) return false;
  response.status = failure.status == 0 ? 200 : failure.status;
  // The body goes out as it is; a content type would only dress it up.
  response.set_content(failure.body.value_or(""), "text/plain");
  return true;
}

void drop_connection(const httplib::Request& request) {
  // The request does not carry its socket, so it is found by its two ports.
  // Putting /dev/null in its place closes the connection (the peer sees it go)
  // while the server's own writes and its closing still find a descriptor.
  const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devnull < 0) return;
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t local_size = sizeof local;
    socklen_t peer_size = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0) continue;
    if (local.sin_family != AF_INET) continue;
    if (request.local_port > 0 && ntohs(local.sin_port) != request.local_port) continue;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) continue;
    if (ntohs(peer.sin_port) != request.remote_port) continue;
    ::shutdown(fd, SHUT_RDWR);
    ::dup2(devnull, fd);
    break;
  }
  ::close(devnull);
}

}  // namespace tavoro::fakes
