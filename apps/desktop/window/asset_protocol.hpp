// The program's own URI scheme: GET serves the interface's files (with their
// content type, the security policy on HTML pages and the cache headers of
// hashed WebAssembly files); POST to "/ipc/<command>" carries a host command,
// with a JSON argument object or a raw body with its request headers.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/lib/asset_provider.hpp"
#include "desktop/lib/host_commands.hpp"
#include "desktop/platform/scheme_request.hpp"

namespace tavoro::desktop {

inline constexpr std::string_view kCommandPathPrefix = "/ipc/";
inline constexpr std::string_view kJsonContentType = "application/json";
// Larger JSON argument bodies are refused before they are parsed.
inline constexpr std::size_t kMaxJsonBodyBytes = 64U * 1024U * 1024U;

// The content type of an asset: by extension for the text types, else by the
// file's leading bytes, else application/octet-stream.
std::string content_type_for(std::string_view path, std::string_view bytes);

// The production policy with every script hash (and the page's own inline
// hashes) appended to script-src; every other directive as it was.
std::string html_policy(std::string_view production_policy,
                        std::span<const std::string_view> script_hashes,
                        const std::vector<std::string>& inline_hashes);

// The cache headers of a hashed WebAssembly file under /assets/ in a 2xx answer;
// every other answer is left as it is.
void set_asset_headers(std::string_view request_path, platform::SchemeResponse& response);

// The answer to GET `path`: the asset, else the path with ".html", else with
// "/index.html", else "/index.html" itself, so every route loads the interface.
platform::SchemeResponse serve_asset(const AssetProvider& assets,
                                     std::string_view production_policy,
                                     std::span<const std::string_view> script_hashes,
                                     std::string_view path);

// The call a command request carries: JSON when its content type is JSON (an
// empty body is an empty argument object), raw otherwise. A refusal answers
// the request at once.
std::expected<CommandCall, platform::SchemeResponse> command_call(
    const platform::SchemeRequest& request);

// The HTTP form of a command's answer: 200 with JSON or bytes, 400 with the
// failure payload, and 404 / 403 / 422 / 500 with the text of a refusal.
platform::SchemeResponse command_response(const CommandReply& reply);

std::string percent_decode_path(std::string_view path);

}  // namespace tavoro::desktop
