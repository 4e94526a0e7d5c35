// Reading tavoro-call's input: the arguments and actor of one call, and the
// request lines of --lines. Every text is a request's text, read with the
// request size guard's bounds, so no input is ever held, parsed or built past
// them.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/actor.hpp"
#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::tools {

// ARGS: a JSON array of positional arguments, given back as its values.
core::Result<std::vector<core::Json>> read_arguments(std::string_view text);

// --actor: an actor's JSON object, or none when not given.
core::Result<std::optional<core::Actor>> read_actor(const std::optional<std::string>& text);

// One request line: exactly an object with a text method, an optional array of
// arguments and an optional actor (null for the device owner).
struct LineRequest {
  std::string method;
  std::vector<core::Json> args;
  std::optional<core::Actor> actor;
};
core::Result<LineRequest> read_line_request(std::string_view line);

// The next line of `in` (without its line break), or none at the end. A line
// longer than a request may be is skipped to its end and refused, so it is
// never held whole.
std::optional<core::Result<std::string>> next_request_line(std::istream& in);

}  // namespace tavoro::tools
