#include "etims-agent/agent/curl_transport.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <utility>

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

HttpsFailure failure(std::string detail) {
  return HttpsFailure{std::move(detail)};
}

class CurlTransport final : public HttpsTransport {
 public:
  explicit CurlTransport(CurlTransportSettings settings) : settings_(std::move(settings)) {}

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
    std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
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
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, target.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings_.connect_timeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(h, CURLOPT_USERAGENT, settings_.user_agent.c_str());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.test_ca_file.empty()) {
      curl_easy_setopt(h, CURLOPT_CAINFO, settings_.test_ca_file.c_str());
      curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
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
};

}  // namespace

AgentResult<std::shared_ptr<HttpsTransport>> make_curl_transport(CurlTransportSettings settings) {
  if (settings.user_agent.empty() || has_line_break(settings.user_agent) ||
      settings.connect_timeout.count() <= 0 || settings.max_answer_bytes == 0 || !curl_ready()) {
    return std::unexpected(EtimsAgentError::kra_unavailable());
  }
  return std::make_shared<CurlTransport>(std::move(settings));
}

}  // namespace tavoro::etims
