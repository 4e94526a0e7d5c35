// Reading tavoro-call's input: the arguments and actor of one call, and the
// request lines of --lines. Every text is a request's text, read with the
// request size guard's bounds, so no input is ever held, parsed or built past
// them.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/actor.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/tax_links/tax_links.hpp"

namespace tavoro::tools {

// ARGS: a JSON array of positional arguments, given back as its values.
core::Result<std::vector<core::Json>> read_arguments(std::string_view text);

// --actor: an actor's JSON object, or none when not given.
core::Result<std::optional<core::Actor>> read_actor(const std::optional<std::string>& text);

// The head of a raw body: what the desktop's db_request reads from the
// tavoro-* headers (the entry already decoded), and the size of the body, whose
// bytes follow the line.
struct RawHead {
  std::string business_id;
  std::string method;
  std::optional<std::string> mime;
  std::optional<std::string> entry_id;
  std::size_t size = 0;
};

// One request line, an object with an optional actor (null for the device
// owner), an optional station session (null or absent for none) and one of
// three paths:
//   {"method", "args"?}    the engine's dispatch;
//   {"host": ENVELOPE}     db_request's JSON envelope {businessId, method, args},
//                          served as the desktop's books holder serves it;
//   {"raw": HEAD}          a raw body of db_request: HEAD is {businessId, method,
//                          mime?, entryId?, size}, and size bytes follow the line.
// The station session is what a host serving a cloud book attaches once it
// has verified who asks: {"key", "identity"?: {installId, deviceId, serial,
// tin, bhfId, name}, "linkId"?}, every member text.
// Any other member is refused.
struct LineRequest {
  std::string method;
  std::vector<core::Json> args;
  std::unique_ptr<core::Json> envelope;
  std::optional<RawHead> raw;
  std::optional<core::Actor> actor;
  std::optional<db::LocalEtimsStation> station;
  // The address the member signed in with, which takes up an invitation sent to it.
  std::optional<std::string> login_email;
};

// The request, and how many bytes follow the line: a raw head's size, known
// even when the rest of the line is refused, so the reader can pass them by.
struct LineRead {
  core::Result<LineRequest> request;
  std::size_t body_size = 0;
};
LineRead read_line_request(std::string_view line);

// The `size` bytes that follow a raw head, or none at the end of the input.
std::optional<std::string> read_body(std::istream& in, std::size_t size);
// Passes by `size` bytes of the input without holding them.
void skip_body(std::istream& in, std::size_t size);

// The next line of `in` (without its line break), or none at the end. A line
// longer than a request may be is skipped to its end and refused, so it is
// never held whole.
std::optional<core::Result<std::string>> next_request_line(std::istream& in);

}  // namespace tavoro::tools
