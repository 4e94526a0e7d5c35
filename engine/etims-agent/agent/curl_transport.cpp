#include "etims-agent/agent/curl_transport.hpp"

#include <curl/curl.h>

#include <array>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace tavoro::etims {
namespace {

struct EasyFree {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool curl_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

bool has_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

struct Sink {
  std::string body;
  std::size_t cap = 0;
  bool over = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  if (bytes > sink->cap - sink->body.size()) {
    sink->over = true;
    return 0;
  }
  sink->body.append(data, bytes);
  return bytes;
}

// The key exchanges offered, X25519 first: some systems' OpenSSL settings put
// P-384 first, which OpenSSL 3.0 computes several times slower on both ends.
// KRA's and the ledger's servers take each of these.
constexpr const char* kTlsCurves = "X25519:P-256:P-384";

// The TLS sessions of one transport, shared by its handles: a fresh connection
// resumes the last session (a TLS 1.3 ticket or a TLS 1.2 session id) in place
// of a full handshake. Only sessions are shared, never connections, so no
// request can ride on a connection that closes under it and be sent again.
// The worker thread and the commands may send at once, hence the locks.
class TlsSessions {
 public:
  TlsSessions() : share_(curl_share_init()) {
    if (share_ == nullptr) return;
    const bool set =
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &TlsSessions::lock) == CURLSHE_OK &&
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &TlsSessions::unlock) == CURLSHE_OK &&
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
    if (!set) {
      curl_share_cleanup(share_);
      share_ = nullptr;
    }
  }
  // Every handle using the share is freed by then: the transport outlives its
  // exchanges, and its idle handles go first.
  ~TlsSessions() {
    if (share_ != nullptr) curl_share_cleanup(share_);
  }
  TlsSessions(const TlsSessions&) = delete;
  TlsSessions& operator=(const TlsSessions&) = delete;

  CURLSH* share() const { return share_; }

 private:
  std::mutex& lock_of(curl_lock_data data) {
    const auto index = static_cast<std::size_t>(data);
    return locks_[index < locks_.size() ? index : 0];
  }
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<TlsSessions*>(user)->lock_of(data).lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<TlsSessions*>(user)->lock_of(data).unlock();
  }

  CURLSH* share_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
};

// Idle transfer handles, never idle connections: every transfer opens its own
// connection and closes it when done, so libcurl has no reused connection to
// send a request again on. What a handle keeps between transfers is the store
// of trusted authorities libcurl read for it, so a connection does not read and
// parse the authority file again.
class TransferHandles {
 public:
  class Lease {
   public:
    Lease(TransferHandles& owner, std::unique_ptr<CURL, EasyFree> handle)
        : owner_(owner), handle_(std::move(handle)) {}
    ~Lease() {
      if (handle_) owner_.give_back(std::move(handle_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    CURL* get() const { return handle_.get(); }

   private:
    TransferHandles& owner_;
    std::unique_ptr<CURL, EasyFree> handle_;
  };

  // Empty when libcurl cannot make a handle.
  std::optional<Lease> take() {
    std::unique_ptr<CURL, EasyFree> handle;
    {
      const std::lock_guard<std::mutex> held(lock_);
      if (!idle_.empty()) {
        handle = std::move(idle_.back());
        idle_.pop_back();
      }
    }
    if (!handle) handle.reset(curl_easy_init());
    if (!handle) return std::nullopt;
    return std::optional<Lease>(std::in_place, *this, std::move(handle));
  }

 private:
  // The worker and a command or two send at once; more idle handles than that
  // would only hold memory.
  static constexpr std::size_t kMostIdle = 4;

  void give_back(std::unique_ptr<CURL, EasyFree> handle) {
    curl_easy_reset(handle.get());  // nothing of the last request's options stays
    const std::lock_guard<std::mutex> held(lock_);
    if (idle_.size() < kMostIdle) idle_.push_back(std::move(handle));
  }

  std::mutex lock_;
  std::vector<std::unique_ptr<CURL, EasyFree>> idle_;
};

bool readable(const std::string& path) {
  return std::ifstream(path, std::ios::binary).is_open();
}

// Whether libcurl's own trust includes a bundle file that can be read. libcurl
// keeps the store it read for a handle only when the authorities come from a
// file alone; with the folder beside it (as Debian's libcurl is built: the
// folder and the bundle hold the same authorities, both written by the
// system's certificate tool) every connection would read and parse the whole
// bundle again, some 40 ms for its 144 certificates with OpenSSL 3.0.
bool default_bundle_readable() {
  const std::unique_ptr<CURL, EasyFree> probe(curl_easy_init());
  char* path = nullptr;
  return probe && curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &path) == CURLE_OK &&
         path != nullptr && readable(path);
}

HttpsFailure failure(std::string detail) {
  return HttpsFailure{std::move(detail)};
}

class CurlTransport final : public HttpsTransport {
 public:
  explicit CurlTransport(CurlTransportSettings settings)
      : settings_(std::move(settings)),
        bundle_alone_(settings_.test_ca_file.empty() && default_bundle_readable()) {}

  bool ready() const { return sessions_.share() != nullptr; }

  HttpsResult https_post(std::string_view url, std::span<const HttpsHeader> headers,
                         std::string_view body, std::chrono::milliseconds timeout) override {
    return exchange(url, headers, &body, timeout);
  }
  HttpsResult https_get(std::string_view url, std::span<const HttpsHeader> headers,
                        std::chrono::milliseconds timeout) override {
    return exchange(url, headers, nullptr, timeout);
  }

 private:
  HttpsResult exchange(std::string_view url, std::span<const HttpsHeader> headers,
                       const std::string_view* body, std::chrono::milliseconds timeout) const {
    if (timeout.count() <= 0) return std::unexpected(failure("the time-out is not positive"));
    // Declared first, so the handle goes back only once the header list and the
    // sink it points at are no longer needed.
    std::optional<TransferHandles::Lease> easy = handles_.take();
    if (!easy) return std::unexpected(failure("no transfer handle"));
    std::unique_ptr<curl_slist, SlistFree> list;
    auto add = [&list](const std::string& line) {
      list.reset(curl_slist_append(list.release(), line.c_str()));
    };
    for (const auto& header : headers) {
      if (header.name.empty() || header.name.find(':') != std::string::npos ||
          has_line_break(header.name) || has_line_break(header.value)) {
        return std::unexpected(failure("a header is malformed"));
      }
      add(header.name + ": " + header.value);
    }
    add("Expect:");  // no 100-continue round trip before the body

    const std::string target(url);
    Sink sink{{}, settings_.max_answer_bytes, false};
    char error_text[CURL_ERROR_SIZE] = {};
    CURL* h = easy->get();
    curl_easy_setopt(h, CURLOPT_URL, target.c_str());
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings_.connect_timeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(h, CURLOPT_USERAGENT, settings_.user_agent.c_str());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSL_EC_CURVES, kTlsCurves);
    curl_easy_setopt(h, CURLOPT_SHARE, sessions_.share());
    if (!settings_.test_ca_file.empty()) {
      curl_easy_setopt(h, CURLOPT_CAINFO, settings_.test_ca_file.c_str());
      curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    } else if (bundle_alone_) {
      curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);  // the system's bundle file only
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    if (body != nullptr) {
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = curl_easy_perform(h);
    if (sink.over) return std::unexpected(failure("the answer is too large"));
    if (code != CURLE_OK) {
      return std::unexpected(
          failure(error_text[0] != '\0' ? error_text : curl_easy_strerror(code)));
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return HttpsAnswer{static_cast<int>(status), std::move(sink.body)};
  }

  CurlTransportSettings settings_;
  bool bundle_alone_;
  TlsSessions sessions_;
  // After the sessions: idle handles still hold the share until they are freed.
  mutable TransferHandles handles_;
};

}  // namespace

AgentResult<std::shared_ptr<HttpsTransport>> make_curl_transport(CurlTransportSettings settings) {
  if (settings.user_agent.empty() || has_line_break(settings.user_agent) ||
      settings.connect_timeout.count() <= 0 || settings.max_answer_bytes == 0 ||
      (!settings.test_ca_file.empty() && !readable(settings.test_ca_file)) || !curl_ready()) {
    return std::unexpected(EtimsAgentError::kra_unavailable());
  }
  auto transport = std::make_shared<CurlTransport>(std::move(settings));
  if (!transport->ready()) return std::unexpected(EtimsAgentError::kra_unavailable());
  return transport;
}

}  // namespace tavoro::etims
