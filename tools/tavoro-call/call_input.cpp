#include "call_input.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "db/base/request_limits.hpp"

namespace tavoro::tools {

using core::Json;

core::Result<std::vector<Json>> read_arguments(std::string_view text) {
  Json parsed = TAVORO_TRY(db::parse_request_json(text));
  if (!parsed.is_array()) return std::unexpected(core::invalid_request());
  // Moved out, not copied: a copy would walk every value, recursively.
  return std::move(parsed.get_ref<Json::array_t&>());
}

core::Result<std::optional<core::Actor>> read_actor(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const Json parsed = TAVORO_TRY(db::parse_request_json(*text));
  return core::actor_from_json(parsed);
}

core::Result<LineRequest> read_line_request(std::string_view line) {
  Json request = TAVORO_TRY(db::parse_request_json(line));
  if (!request.is_object()) return std::unexpected(core::invalid_request());
  for (const auto& member : request.items()) {
    const std::string& key = member.key();
    if (key != "method" && key != "args" && key != "actor") {
      return std::unexpected(core::invalid_request());
    }
  }
  const auto method = request.find("method");
  const auto args = request.find("args");
  const auto actor = request.find("actor");
  if (method == request.end() || !method->is_string()) {
    return std::unexpected(core::invalid_request());
  }
  if (args != request.end() && !args->is_array()) return std::unexpected(core::invalid_request());
  LineRequest read{method->get_ref<const std::string&>(), {}, std::nullopt};
  if (actor != request.end() && !actor->is_null()) {
    read.actor = TAVORO_TRY(core::actor_from_json(*actor));
  }
  if (args != request.end()) read.args = std::move(args->get_ref<Json::array_t&>());
  return read;
}

std::optional<core::Result<std::string>> next_request_line(std::istream& in) {
  std::string line;
  bool too_long = false;
  std::istream::int_type next = in.get();
  if (next == std::istream::traits_type::eof()) return std::nullopt;
  for (; next != std::istream::traits_type::eof() && next != '\n'; next = in.get()) {
    if (too_long) continue;
    if (line.size() == db::kMaxRequestJsonBytes + 1) {  // room for a trailing carriage return
      too_long = true;
      line = std::string();
      continue;
    }
    line.push_back(std::istream::traits_type::to_char_type(next));
  }
  if (!too_long && line.ends_with('\r')) line.pop_back();
  if (too_long || line.size() > db::kMaxRequestJsonBytes) {
    return core::Result<std::string>(std::unexpected(core::invalid_input(db::kTooLargeOrDeep)));
  }
  return core::Result<std::string>(std::move(line));
}

}  // namespace tavoro::tools
