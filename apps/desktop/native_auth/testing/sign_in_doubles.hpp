// Doubles for sign-in tests: a browser that, when the sign-in page is opened,
// sends planned raw requests to the app's loopback callback; and a scripted
// service that answers the app's HTTP calls by path. Header-only: tests alone use it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/native_auth/native_auth.hpp"
#include "fakes/raw_http.hpp"

namespace tavoro::desktop::native_auth::testing {

// The port in "redirect=loopback%3A<port>" of a sign-in page address.
inline std::uint16_t redirect_port(const std::string& url) {
  const std::string marker = "redirect=loopback%3A";
  const auto at = url.find(marker);
  if (at == std::string::npos) return 0;
  return static_cast<std::uint16_t>(std::stoul(url.substr(at + marker.size())));
}

inline std::string callback_request(const std::string& code) {
  return "GET /cb?code=" + code + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

class BrowserDouble {
 public:
  ~BrowserDouble() { join(); }

  // The raw requests the browser sends, one connection each, for the next page
  // opened that has no plan yet. Pages beyond the plans get nothing.
  void plan_visit(std::vector<std::string> requests) {
    std::lock_guard hold(mutex_);
    plans_.push_back(std::move(requests));
  }
  void refuse_with(DesktopError error) {
    std::lock_guard hold(mutex_);
    refusal_ = std::move(error);
  }

  BrowserOpener opener() {
    return [this](const std::string& url) -> DesktopResult<void> {
      std::lock_guard hold(mutex_);
      urls_.push_back(url);
      changed_.notify_all();
      if (refusal_) return std::unexpected(*refusal_);
      std::vector<std::string> plan;
      if (!plans_.empty()) {
        plan = std::move(plans_.front());
        plans_.pop_front();
      }
      threads_.emplace_back([this, port = redirect_port(url), plan = std::move(plan)] {
        for (const auto& request : plan) {
          auto answer = fakes::exchange_raw(port, request);
          std::lock_guard inner(mutex_);
          answers_.push_back(std::move(answer));
          changed_.notify_all();
        }
      });
      return {};
    };
  }

  bool wait_for_pages(std::size_t count) {
    std::unique_lock hold(mutex_);
    return changed_.wait_for(hold, std::chrono::seconds(10), [&] { return urls_.size() >= count; });
  }
  void join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard hold(mutex_);
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
  }
  std::vector<std::string> urls() {
    std::lock_guard hold(mutex_);
    return urls_;
  }
  // The app's raw answers, in the order received (join() first).
  std::vector<std::string> answers() {
    std::lock_guard hold(mutex_);
    return answers_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::string>> plans_;
  std::optional<DesktopError> refusal_;
  std::vector<std::string> urls_;
  std::vector<std::string> answers_;
  std::vector<std::thread> threads_;
};

class ScriptedService {
 public:
  using Reply = platform::HttpResult<platform::HttpResponse>;
  using Handler = std::function<Reply(const platform::HttpRequest&)>;

  struct Call {
    platform::HttpClientSettings settings;
    platform::HttpRequest request;
  };

  static Reply status(int code, std::string body = {}) {
    return platform::HttpResponse{code, {}, std::move(body), false};
  }
  static Reply unreachable() {
    return std::unexpected(platform::HttpError{platform::HttpFailure::Connect, "refused"});
  }

  void on(const std::string& path, Handler handler) {
    std::lock_guard hold(mutex_);
    handlers_[path] = std::move(handler);
  }

  HttpSender sender() {
    return [this](const platform::HttpClientSettings& settings,
                  const platform::HttpRequest& request) -> Reply {
      Handler handler;
      {
        std::lock_guard hold(mutex_);
        calls_.push_back(Call{settings, request});
        const auto path = request.url.substr(request.url.find('/', 8));
        auto it = handlers_.find(path);
        if (it == handlers_.end()) return status(404);
        handler = it->second;
      }
      return handler(request);  // called without the lock: it may call back into the app
    };
  }

  std::vector<Call> calls_to(const std::string& path) {
    std::lock_guard hold(mutex_);
    std::vector<Call> out;
    for (const auto& call : calls_) {
      if (call.request.url.ends_with(path)) out.push_back(call);
    }
    return out;
  }
  // The bearer tokens of the sign-out calls, in order.
  std::vector<std::string> signed_out() {
    std::vector<std::string> tokens;
    for (const auto& call : calls_to("/api/auth/sign-out")) {
      for (const auto& h : call.request.headers) {
        if (h.name == "Authorization") tokens.push_back(h.value.substr(7));
      }
    }
    return tokens;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, Handler> handlers_;
  std::vector<Call> calls_;
};

}  // namespace tavoro::desktop::native_auth::testing
