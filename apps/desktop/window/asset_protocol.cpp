// Serving assets and carrying host commands over the program's scheme.
#include "desktop/window/asset_protocol.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "db/base/request_limits.hpp"

namespace tavoro::desktop {
namespace {

using platform::SchemeResponse;

// Matched against the end of the path with case kept, so "A.CSS" finds nothing here. Types missing
// from this table, such as PNG or WebAssembly, are recognised by their leading bytes instead.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kTypesByExtension{{
    {".css", "text/css"},
    {".csv", "text/csv"},
    {".html", "text/html"},
    {".ico", "image/vnd.microsoft.icon"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".jsonld", "application/ld+json"},
    {".mp4", "video/mp4"},
    {".rtf", "application/rtf"},
    {".svg", "image/svg+xml"},
    {".txt", "text/plain"},
}};

struct Signature {
  std::string_view leading;
  std::string_view type;
};

// The first entry needs its explicit length: made from the bare literal, the view would end at the
// leading NUL and be empty, and every file starts with an empty string.
constexpr std::array<Signature, 8> kSignatures{{
    {std::string_view("\0asm", 4), "application/wasm"},
    {"\x89PNG\r\n\x1a\n", "image/png"},
    {"wOF2", "font/woff2"},
    {"wOFF", "font/woff"},
    {"\x1f\x8b", "application/gzip"},
    {"\xff\xd8\xff", "image/jpeg"},
    {"GIF8", "image/gif"},
    {"%PDF-", "application/pdf"},
}};

SchemeResponse text_response(int status, std::string text) {
  return SchemeResponse{status, "text/plain; charset=utf-8", {}, std::move(text)};
}

int refusal_status(Refusal refusal) {
  switch (refusal) {
    case Refusal::UnknownCommand:
      return 404;
    case Refusal::NotPermitted:
      return 403;
    case Refusal::BadArgument:
      return 422;
    case Refusal::Failed:
      return 500;
  }
  // Reached only by a value outside the enumerators, which then counts as a failure.
  return 500;
}

// The served path: without a trailing slash, "/index.html" for the root.
std::string trimmed(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

// Decodes once and leaves malformed escapes as they stand: "%41" gives 4 × 16 + 1 = 65, "A", while
// "%4" and "%zz" are copied unchanged. "%2541" becomes "%41" and is not decoded again.
std::string percent_decode_path(std::string_view path) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && hex(path[i + 1]) >= 0 && hex(path[i + 2]) >= 0) {
      out += static_cast<char>(hex(path[i + 1]) * 16 + hex(path[i + 2]));
      // Skips the two digits; the loop's own step passes the percent sign.
      i += 2;
    } else {
      out += path[i];
    }
  }
  return out;
}

// The extension wins over the content, so a ".txt" file that begins with "%PDF-" is still
// text/plain. The bytes are looked at only when no extension matches.
std::string content_type_for(std::string_view path, std::string_view bytes) {
  for (const auto& [extension, type] : kTypesByExtension) {
    if (path.ends_with(extension)) return std::string(type);
  }
  for (const Signature& signature : kSignatures) {
    if (bytes.starts_with(signature.leading)) return std::string(signature.type);
  }
  return "application/octet-stream";
}

// Rebuilds the policy directive by directive and appends both sets of hashes to script-src.
// "default-src 'self';script-src 'self'" with one hash H becomes "default-src 'self'; script-src
// 'self' H". A policy without script-src comes back without hashes, since none is added for it.
std::string html_policy(std::string_view production_policy,
                        std::span<const std::string_view> script_hashes,
                        const std::vector<std::string>& inline_hashes) {
  std::string policy;
  std::size_t start = 0;
  // The start may equal the size after a closing semicolon; that last turn finds an empty
  // directive, drops it and moves the start past the end.
  while (start <= production_policy.size()) {
    std::size_t end = production_policy.find(';', start);
    if (end == std::string_view::npos) end = production_policy.size();
    std::string_view directive = production_policy.substr(start, end - start);
    while (directive.starts_with(' ')) directive.remove_prefix(1);
    while (directive.ends_with(' ')) directive.remove_suffix(1);
    if (!directive.empty()) {
      std::string line(directive);
      // Compares the whole first word, so script-src-elem is not taken for script-src.
      if (directive.substr(0, directive.find(' ')) == "script-src") {
        for (std::string_view hash : script_hashes) line += " " + std::string(hash);
        for (const std::string& hash : inline_hashes) line += " " + hash;
      }
      if (!policy.empty()) policy += "; ";
      policy += line;
    }
    start = end + 1;
  }
  return policy;
}

// Marks a WebAssembly file as cacheable for a year when it lies directly in /assets/ and has a
// dash in its name: "/assets/engine-1a2b.wasm" qualifies, "/assets/engine.wasm" and
// "/assets/x/engine-1.wasm" do not. Other responses are left as they came.
void set_asset_headers(std::string_view request_path, SchemeResponse& response) {
  constexpr std::string_view kAssets = "/assets/";
  if (response.status < 200 || response.status > 299) return;
  if (!request_path.starts_with(kAssets) || !request_path.ends_with(".wasm")) return;
  const std::string_view name = request_path.substr(kAssets.size());
  if (name.find('/') != std::string_view::npos || name.find('-') == std::string_view::npos) return;
  platform::set_header(response.headers, "Cache-Control", "public, max-age=31536000, immutable");
  platform::set_header(response.headers, "Content-Type", "application/wasm");
  response.content_type = "application/wasm";
}

SchemeResponse serve_asset(const AssetProvider& assets, std::string_view production_policy,
                           std::span<const std::string_view> script_hashes, std::string_view path) {
  const std::string base = trimmed(percent_decode_path(path));
  const std::string index = "/index.html";
  // Tried in order, the first hit being served: "/docs/" looks for "/docs", "/docs.html",
  // "/docs/index.html" and then "/index.html". An unknown path therefore gets the index page, and
  // 404 is left for assets that lack even that.
  for (const std::string& candidate :
       {base.empty() ? index : base, base + ".html", base + "/index.html", index}) {
    auto bytes = assets.lookup(candidate);
    if (!bytes) continue;
    // Braced initialisers are evaluated from left to right, so the type is worked out before the
    // bytes are moved away.
    SchemeResponse response{200, content_type_for(candidate, *bytes), {}, std::move(*bytes)};
    if (candidate.ends_with(".html")) {
      // Uses the hashes of the page that was found and not of the requested path, as the two
      // differ when a fallback is served.
      platform::set_header(
          response.headers, "Content-Security-Policy",
          html_policy(production_policy, script_hashes, assets.csp_hashes(candidate)));
    }
    set_asset_headers(path, response);
    return response;
  }
  return text_response(404, "Not found");
}

// Turns a request into a call, or into the finished response that refuses it: 405 for a wrong
// method or path, 413 for too much JSON, 422 for JSON that is not an object. Whether the command
// exists is not decided here.
std::expected<CommandCall, SchemeResponse> command_call(const platform::SchemeRequest& request) {
  const std::string path = percent_decode_path(request.path);
  if (request.method != "POST" || !path.starts_with(kCommandPathPrefix)) {
    return std::unexpected(text_response(405, "Host commands are sent with POST to /ipc/."));
  }
  CommandCall call{path.substr(kCommandPathPrefix.size()), request.window_label, nullptr,
                   std::nullopt, request.headers};
  const std::string* type = platform::find_header(request.headers, "Content-Type");
  // A prefix test, so a parameter after the type, such as a charset, is accepted.
  if (type == nullptr || !type->starts_with(kJsonContentType)) {
    // A body of another type, or of none stated, is passed on unparsed; arguments then stays null
    // and raw is set, the reverse of a JSON call.
    call.raw = RawBody{request.body, request.headers};
    return call;
  }
  // Read with the engine's request bounds (db_request carries engine requests),
  // so a body too deep or of too many values stops while it is read.
  static_assert(kMaxJsonBodyBytes <= db::kMaxRequestJsonBytes);
  const std::string too_large = "The arguments of " + call.name + " are too large.";
  // Tested before parsing, so no work is spent on a body that is over the byte limit.
  if (request.body.size() > kMaxJsonBodyBytes) {
    return std::unexpected(text_response(413, too_large));
  }
  // An empty body counts as an empty object, so a command without arguments can be sent without a
  // body.
  auto arguments = request.body.empty() ? core::Result<core::Json>(core::Json::object())
                                        : db::parse_request_json(request.body);
  // The message text is what separates a body over the bounds (413) from malformed JSON (422), so
  // this depends on the parser reporting exactly that constant.
  if (!arguments && arguments.error().message == db::kTooLargeOrDeep) {
    return std::unexpected(text_response(413, too_large));
  }
  if (!arguments || !arguments->is_object()) {
    return std::unexpected(
        text_response(422, "The arguments of " + call.name + " must be one JSON object."));
  }
  call.arguments = std::make_shared<const core::Json>(std::move(*arguments));
  return call;
}

// A command that ran and failed answers 400 with a JSON body, while a refusal is plain text under
// the status of its reason, so the two differ in content type as well.
SchemeResponse command_response(const CommandReply& reply) {
  switch (reply.kind) {
    case CommandReply::Kind::Json:
      return SchemeResponse{200, std::string(kJsonContentType), {}, reply.body};
    case CommandReply::Kind::Bytes: {
      // Bytes (a book image, a stored file in its frame) are data for the
      // interface's script; were the view ever to open one, it must neither
      // sniff a page out of it nor show it in place.
      SchemeResponse response{200, "application/octet-stream", {}, reply.body};
      platform::set_header(response.headers, "X-Content-Type-Options", "nosniff");
      platform::set_header(response.headers, "Content-Disposition", "attachment");
      return response;
    }
    case CommandReply::Kind::Failure:
      return SchemeResponse{400, std::string(kJsonContentType), {}, reply.body};
    case CommandReply::Kind::Refused:
      return text_response(refusal_status(reply.refusal), reply.body);
  }
  return text_response(500, "");
}

}  // namespace tavoro::desktop
