// The HTTPS client over libcurl's easy interface: a fresh handle per request, so
// requests on different threads share nothing.
#include "desktop/platform/http_client.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "desktop/platform/url.hpp"

namespace tavoro::desktop::platform {
namespace {

struct EasyFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
// Frees the whole list from its head. send() owns both resources through these deleters, so every
// early return releases them.
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Starts libcurl once per process; threads that arrive together wait in call_once for the first to
// finish. The outcome is kept, so after a failed start every later make() fails too.
bool curl_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

// A CR or LF inside a header value or the user agent would end its line on the wire, and the rest
// would be read as a further header.
bool has_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// Changes A to Z only, whatever the locale; all other bytes pass through as they are.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Also strips the CR LF that libcurl leaves at the end of a header line. Text that is all blanks
// gives an empty string.
std::string trim_spaces(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// Upper case only: "get" is refused, which lets set_method_and_body() compare method names
// exactly.
bool is_token(std::string_view method) {
  return !method.empty() &&
         std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

HttpError error(HttpFailure failure, std::string detail) {
  return HttpError{failure, std::move(detail)};
}

// What one transfer collects through libcurl's callbacks.
struct Sink {
  HttpResponse response;
  std::size_t max_body_bytes;
};

// libcurl calls this for each piece of the body, and any return other than the piece's size aborts
// the transfer. With a cap of 16384 and 10000 bytes held, a piece of 8000 has room for 6384: those
// are kept and the flag is set. A body of exactly the cap is not truncated, as bytes then equals
// room. The subtraction cannot wrap, since the body never grows past the cap.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  const std::size_t room = sink->max_body_bytes - sink->response.body.size();
  if (bytes > room) {
    sink->response.body.append(data, room);
    sink->response.body_truncated = true;
    return 0;  // stops the transfer; reported as a write error and read as truncation
  }
  sink->response.body.append(data, bytes);
  return bytes;
}

// Called once per header line, status line and closing blank line included; the data has no
// terminating zero, hence the explicit length. The blank line has no colon and is passed over. The
// full size must be returned even for skipped lines, or libcurl stops the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    sink->response.headers.clear();  // a new response (after an interim 1xx) begins
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    // Splits at the first colon only, so a value such as a URL keeps its own colons. Names are
    // lowered here because HttpResponse::header() lowers just the name it is asked for.
    sink->response.headers.push_back(HttpHeader{lower_ascii(trim_spaces(line.substr(0, colon))),
                                                trim_spaces(line.substr(colon + 1))});
  }
  return size * count;
}

// The time-out code covers both the connect and the whole-request limit. Codes not listed, such as
// a broken read, count as Transfer.
HttpFailure failure_of(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::Timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return HttpFailure::Connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return HttpFailure::Tls;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpFailure::Request;
    default:
      return HttpFailure::Transfer;
  }
}

// Runs before a handle exists, so a refused request causes no network traffic. The details are
// fixed texts and repeat nothing from the request.
std::optional<HttpError> check_request(const HttpRequest& request, bool https_only) {
  if (!is_token(request.method)) return error(HttpFailure::Request, "bad method");
  auto url = parse_url(request.url);
  if (!url) return error(HttpFailure::Request, "the URL does not parse");
  // "http" passes only when https_only is off; a scheme such as "ftp" fails either way.
  if (url->scheme != "https" && (https_only || url->scheme != "http")) {
    return error(HttpFailure::Request, "the URL is not https");
  }
  for (const auto& header : request.headers) {
    if (header.name.empty() || has_line_break(header.name) || has_line_break(header.value) ||
        header.name.find(':') != std::string::npos) {
      return error(HttpFailure::Request, "a header is malformed");
    }
  }
  return std::nullopt;
}

// libcurl keeps a pointer to the body instead of copying it, so the request must outlive the
// transfer. A body given with GET or HEAD is not sent.
void set_method_and_body(CURL* easy, const HttpRequest& request) {
  if (request.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    // CURLOPT_POSTFIELDS alone makes libcurl send a POST, so other methods need their name set as
    // well: PUT with a body takes both options, DELETE without one just the name. An empty POST
    // still sets the field, or libcurl would ask its read callback for data. The explicit size
    // lets a body contain zero bytes.
    if (request.method != "POST")
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.method == "POST" || !request.body.empty()) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
    }
  }
}

}  // namespace

// The view points into this response and lasts only as long as it does, unchanged.
std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  const std::string wanted = lower_ascii(name);
  for (const auto& h : headers) {
    if (h.name == wanted) return std::string_view(h.value);
  }
  return std::nullopt;
}

HttpClient::HttpClient(HttpClientSettings settings) : settings_(std::move(settings)) {}

HttpResult<HttpClient> HttpClient::make(HttpClientSettings settings) {
  if (settings.user_agent.empty() || has_line_break(settings.user_agent)) {
    return std::unexpected(error(HttpFailure::Settings, "bad user agent"));
  }
  // Zero must be refused because libcurl does not read it as "at once": a zero request time-out
  // means no limit, and a zero connect time-out means its own default.
  if (settings.connect_timeout.count() <= 0 || settings.request_timeout.count() <= 0 ||
      settings.max_response_bytes == 0) {
    return std::unexpected(error(HttpFailure::Settings, "bad time-out or cap"));
  }
  if (!settings.test_ca_file.empty() && access(settings.test_ca_file.c_str(), R_OK) != 0) {
    return std::unexpected(error(HttpFailure::Settings, "the test authority file is unreadable"));
  }
  if (!curl_ready())
    return std::unexpected(error(HttpFailure::Settings, "libcurl failed to start"));
  return HttpClient(std::move(settings));
}

HttpResult<HttpResponse> HttpClient::send(const HttpRequest& request) const {
  if (auto bad = check_request(request, settings_.https_only)) return std::unexpected(*bad);
  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  if (!easy) return std::unexpected(error(HttpFailure::Settings, "no transfer handle"));

  std::unique_ptr<curl_slist, SlistFree> headers;
  // Appending returns the list's head, so ownership is released to the call and taken back from
  // its result. The first call passes null, which starts a new list. libcurl copies the text, so a
  // temporary string will do.
  auto add_header = [&headers](const std::string& line) {
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  };
  for (const auto& h : request.headers) add_header(h.name + ": " + h.value);
  add_header("Expect:");  // no 100-continue round trip before a body

  // The handle holds raw pointers to these two locals, which must stay in place until
  // curl_easy_perform() returns.
  Sink sink{HttpResponse{}, settings_.max_response_bytes};
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, settings_.https_only ? "https" : "http,https");
  // A 3xx answer goes back to the caller as it is, so the request's headers are not carried on to
  // another address.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for time-outs, which would not work with requests on several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(settings_.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.request_timeout.count()));
  curl_easy_setopt(h, CURLOPT_USERAGENT, settings_.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 demands that the certificate names the host; the option above checks its chain of
  // trust.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings_.test_ca_file.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, settings_.test_ca_file.c_str());
    // Clears the default authority folder, which would otherwise be trusted alongside the test
    // file.
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  set_method_and_body(h, request);

  const CURLcode code = curl_easy_perform(h);
  // A write error with the flag set is on_body() stopping at the cap, so it counts as success; the
  // status and headers arrived before the body.
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && sink.response.body_truncated)) {
    // The buffer stays empty when libcurl has nothing specific to say; its general text for the
    // code is used then.
    std::string detail = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    return std::unexpected(error(failure_of(code), std::move(detail)));
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  sink.response.status = static_cast<int>(status);
  // A member of a local is not moved implicitly; without std::move the body would be copied.
  return std::move(sink.response);
}

HttpResult<HttpResponse> HttpClient::get(std::string url, std::vector<HttpHeader> headers) const {
  return send(HttpRequest{"GET", std::move(url), std::move(headers), {}});
}

HttpResult<HttpResponse> HttpClient::post_json(std::string url, std::string json_text,
                                               std::vector<HttpHeader> headers) const {
  // Added after the caller's headers without replacing any, so callers should not pass a
  // Content-Type themselves.
  headers.push_back(HttpHeader{"Content-Type", "application/json"});
  return send(HttpRequest{"POST", std::move(url), std::move(headers), std::move(json_text)});
}

HttpResult<HttpResponse> HttpClient::post_form(std::string url, const FormFields& fields,
                                               std::vector<HttpHeader> headers) const {
  headers.push_back(HttpHeader{"Content-Type", "application/x-www-form-urlencoded"});
  return send(HttpRequest{"POST", std::move(url), std::move(headers), form_urlencode(fields)});
}

}  // namespace tavoro::desktop::platform
