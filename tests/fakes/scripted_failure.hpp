// Failures a test scripts on one route of a loopback fake: the next requests
// there are answered late, not at all, with another HTTP status or with bytes
// that are not what the service would send. A scripted answer takes the place
// of the fake's own, so the request changes nothing of what the fake keeps.
#pragma once

#include <httplib.h>

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "fakes/loopback_https_server.hpp"

namespace tavoro::fakes {

struct ScriptedFailure {
  // Waited before answering (cut short when the fake stops). A failure that is
  // only a delay lets the fake answer as usual afterwards, state included.
  std::chrono::milliseconds delay{0};
  bool drop = false;                // the connection is closed with no answer at all
  int status = 0;                   // this HTTP status in place of the usual (0: 200)
  std::optional<std::string> body;  // these bytes as the body, sent as they are
  // KRA only: the usual envelope with this `resultCd` and `resultMsg`.
  std::optional<std::string> result_code;
  std::string result_message;

  static ScriptedFailure delayed(std::chrono::milliseconds delay);
  static ScriptedFailure dropped();
  static ScriptedFailure http_status(int status, std::string body = {});
  // A 200 answer whose body is not JSON.
  static ScriptedFailure malformed(std::string body = "<html><body>Gateway</body></html>");
  static ScriptedFailure kra_result(std::string code, std::string message = {});

  // True when the fake answers as usual once the delay has passed.
  bool only_delays() const {
    return !drop && status == 0 && !body.has_value() && !result_code.has_value();
  }
};

// The failures waiting per route. Not locked: the fake holds its own lock.
class FailureScript {
 public:
  // `times` requests to `route` get the failure, after the ones already waiting
  // there; a negative count means every request from then on.
  void add(const std::string& route, ScriptedFailure failure, int times);
  std::optional<ScriptedFailure> take(const std::string& route);
  void clear() { waiting_.clear(); }

 private:
  struct Waiting {
    ScriptedFailure failure;
    int left;
  };
  std::map<std::string, std::deque<Waiting>> waiting_;
};

// Answers a failure that is a drop, a status or a body; false when it is none of
// those (a delay alone, or a KRA result the caller writes itself).
bool answer_scripted(const ScriptedFailure& failure, const httplib::Request& request,
                     httplib::Response& response);

// Closes the connection `request` came on without a byte of answer: the client
// sees the peer go away. What the server writes afterwards goes nowhere.
void drop_connection(const httplib::Request& request);

}  // namespace tavoro::fakes
