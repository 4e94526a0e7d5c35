/*
 * Turns request text into typed call inputs and refuses members it doesn't know or that don't
 * belong together. On a stream, next_request_line takes one line and read_line_request parses it
 * and reports how many raw bytes follow. Those bytes have to be consumed with read_body or
 * skip_body before the next line is read, or they would be taken for a request. Bad input comes
 * back as an error value or an empty optional.
 */
#include "call_input.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <span>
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
  // No text means no actor and is a success; text that is present must parse.
  if (!text) return std::nullopt;
  const Json parsed = TAVORO_TRY(db::parse_request_json(*text));
  return core::actor_from_json(parsed);
}

namespace {

// The size is allowed here but read by raw_size, so read_raw_head doesn't look at its value.
constexpr std::string_view kRawMembers[] = {"businessId", "method", "mime", "entryId", "size"};

// The size of a raw head, when it has one that reads.
std::optional<std::size_t> raw_size(const Json& request) {
  // Gives none instead of an error, because it runs before the request has been checked and must
  // cope with any shape.
  if (!request.is_object()) return std::nullopt;
  const auto raw = request.find("raw");
  if (raw == request.end() || !raw->is_object()) return std::nullopt;
  const auto size = raw->find("size");
  // The parser stores whole numbers from zero up as unsigned, so -1, 5.0 and "5" all count as no
  // size.
  if (size == raw->end() || !size->is_number_unsigned()) return std::nullopt;
  return size->get<std::size_t>();
}

// Returns null for an absent member. bad is set but never cleared, so one flag can gather the
// outcome of several calls. The pointer leads into the object, which must outlive it; an explicit
// null is not text and sets bad.
const Json* optional_text(const Json& object, std::string_view name, bool& bad) {
  const auto found = object.find(name);
  if (found == object.end()) return nullptr;
  if (!found->is_string()) bad = true;
  return &*found;
}

core::Result<RawHead> read_raw_head(const Json& raw, std::size_t size) {
  if (!raw.is_object()) return std::unexpected(core::invalid_request());
  for (const auto& member : raw.items()) {
    if (std::ranges::find(kRawMembers, member.key()) == std::end(kRawMembers)) {
      return std::unexpected(core::invalid_request());
    }
  }
  bool bad = false;
  const Json* business = optional_text(raw, "businessId", bad);
  const Json* method = optional_text(raw, "method", bad);
  const Json* mime = optional_text(raw, "mime", bad);
  const Json* entry = optional_text(raw, "entryId", bad);
  // This has to come before the values are taken, since get<std::string> throws on another type.
  if (bad || business == nullptr || method == nullptr) {
    return std::unexpected(core::invalid_request());
  }
  RawHead head{business->get<std::string>(), method->get<std::string>(), std::nullopt, std::nullopt,
               size};
  if (mime != nullptr) head.mime = mime->get<std::string>();
  if (entry != nullptr) head.entry_id = entry->get<std::string>();
  return head;
}

// The texts of exactly the members named, in their order: each present, each text.
core::Result<std::vector<std::string>> text_members(const Json& object,
                                                    std::span<const std::string_view> names) {
  if (!object.is_object()) return std::unexpected(core::invalid_request());
  for (const auto& member : object.items()) {
    if (std::ranges::find(names, member.key()) == names.end()) {
      return std::unexpected(core::invalid_request());
    }
  }
  std::vector<std::string> texts;
  for (const std::string_view name : names) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) {
      return std::unexpected(core::invalid_request());
    }
    texts.push_back(found->get<std::string>());
  }
  // Same order and count as names, so callers can index the result.
  return texts;
}

constexpr std::string_view kStationMembers[] = {"key", "identity", "linkId"};
// read_station picks these texts by position, so a change in order or number must be matched
// there.
constexpr std::string_view kIdentityMembers[] = {"installId", "deviceId", "serial",
                                                 "tin",       "bhfId",    "name"};

// Only the key is required. An identity that is present must have all six texts, and a null
// identity or linkId is refused, not treated as absent.
core::Result<db::LocalEtimsStation> read_station(const Json& station) {
  if (!station.is_object()) return std::unexpected(core::invalid_request());
  for (const auto& member : station.items()) {
    if (std::ranges::find(kStationMembers, member.key()) == std::end(kStationMembers)) {
      return std::unexpected(core::invalid_request());
    }
  }
  const auto key = station.find("key");
  if (key == station.end() || !key->is_string()) return std::unexpected(core::invalid_request());
  db::LocalEtimsStation read{.key = key->get<std::string>(), .identity = {}, .link_id = {}};
  if (const auto identity = station.find("identity"); identity != station.end()) {
    const std::vector<std::string> texts = TAVORO_TRY(text_members(*identity, kIdentityMembers));
    read.identity = db::EtimsStationIdentity{.install_id = texts[0],
                                             .device_id = texts[1],
                                             .serial = texts[2],
                                             .tin = texts[3],
                                             .bhf_id = texts[4],
                                             .name = texts[5]};
  }
  if (const auto link = station.find("linkId"); link != station.end()) {
    if (!link->is_string()) return std::unexpected(core::invalid_request());
    read.link_id = link->get<std::string>();
  }
  return read;
}

// Takes the request as mutable because the host envelope and the arguments are moved out of it;
// afterwards it shouldn't be read for them.
core::Result<LineRequest> read_request(Json& request, std::size_t body_size) {
  if (!request.is_object()) return std::unexpected(core::invalid_request());
  for (const auto& member : request.items()) {
    const std::string& key = member.key();
    if (key != "method" && key != "args" && key != "actor" && key != "station" && key != "host" &&
        key != "raw" && key != "loginEmail") {
      return std::unexpected(core::invalid_request());
    }
  }
  const auto method = request.find("method");
  const auto args = request.find("args");
  const auto actor = request.find("actor");
  const auto station = request.find("station");
  const auto host = request.find("host");
  const auto raw = request.find("raw");
  // A request takes exactly one path: method, host or raw. An empty object counts 0 and one with
  // both method and raw counts 2, and both are refused.
  const int paths = (method != request.end() ? 1 : 0) + (host != request.end() ? 1 : 0) +
                    (raw != request.end() ? 1 : 0);
  if (paths != 1) return std::unexpected(core::invalid_request());
  if (method != request.end() && !method->is_string()) {
    return std::unexpected(core::invalid_request());
  }
  // Arguments belong to the method path alone; without them a method call is still valid.
  if (args != request.end() && (method == request.end() || !args->is_array())) {
    return std::unexpected(core::invalid_request());
  }
  LineRequest read;
  // For actor, station and loginEmail a null means the same as leaving the member out.
  if (actor != request.end() && !actor->is_null()) {
    read.actor = TAVORO_TRY(core::actor_from_json(*actor));
  }
  if (station != request.end() && !station->is_null()) {
    read.station = TAVORO_TRY(read_station(*station));
  }
  if (const auto email = request.find("loginEmail"); email != request.end() && !email->is_null()) {
    // A login email is accepted only beside an actual actor; a null actor isn't enough.
    if (!email->is_string() || actor == request.end() || actor->is_null()) {
      return std::unexpected(core::invalid_request());
    }
    read.login_email = email->get<std::string>();
  }
  if (host != request.end()) {
    read.envelope = std::make_unique<Json>(std::move(*host));
    return read;
  }
  if (raw != request.end()) {
    // body_size is 0 both for a missing size and for a size of 0, so presence has to be tested
    // separately. A raw request without a readable size is refused.
    if (!raw_size(request)) return std::unexpected(core::invalid_request());
    read.raw = TAVORO_TRY(read_raw_head(*raw, body_size));
    return read;
  }
  read.method = method->get_ref<const std::string&>();
  if (args != request.end()) read.args = std::move(args->get_ref<Json::array_t&>());
  return read;
}

}  // namespace

LineRead read_line_request(std::string_view line) {
  core::Result<Json> parsed = db::parse_request_json(line);
  if (!parsed) return LineRead{std::unexpected(parsed.error())};
  // Taken before read_request moves parts out, and returned even when the request is refused. A
  // raw head with size 10 and an unknown member gives an error and a body size of 10, so the
  // caller can step over those bytes.
  const std::size_t body_size = raw_size(*parsed).value_or(0);
  return LineRead{read_request(*parsed, body_size), body_size};
}

// A stream that ends early gives none, not a partial body. Size 0 gives an empty body.
std::optional<std::string> read_body(std::istream& in, std::size_t size) {
  std::string body(size, '\0');
  in.read(body.data(), static_cast<std::streamsize>(size));
  if (static_cast<std::size_t>(in.gcount()) != size) return std::nullopt;
  return body;
}

void skip_body(std::istream& in, std::size_t size) {
  // Read through a small buffer: istream::ignore peeks past its count, which on
  // a pipe waits for the next request.
  std::array<char, 65'536> scratch{};
  // For 100,000 bytes this reads 65,536 and then 34,464. A short read puts the stream in a failed
  // state, which ends the loop although the full step is subtracted.
  while (size > 0 && in) {
    const std::size_t step = std::min(size, scratch.size());
    in.read(scratch.data(), static_cast<std::streamsize>(step));
    size -= step;
  }
}

// None means the stream has ended, while an error inside the result means one line was too long.
// Such a line is still consumed up to its newline, so the next call starts at the line after it.
std::optional<core::Result<std::string>> next_request_line(std::istream& in) {
  std::string line;
  bool too_long = false;
  std::istream::int_type next = in.get();
  // Only an end before the first character counts as the end; a last line without a newline is
  // still returned.
  if (next == std::istream::traits_type::eof()) return std::nullopt;
  for (; next != std::istream::traits_type::eof() && next != '\n'; next = in.get()) {
    if (too_long) continue;
    if (line.size() == db::kMaxRequestJsonBytes + 1) {  // room for a trailing carriage return
      too_long = true;
      // Assigning a new string lets the large buffer go, where clear would usually keep it while
      // the rest of the line is read past.
      line = std::string();
      continue;
    }
    line.push_back(std::istream::traits_type::to_char_type(next));
  }
  if (!too_long && line.ends_with('\r')) line.pop_back();
  // The limit applies after the carriage return is dropped: one character over it passes if the
  // last is that return, and is refused otherwise.
  if (too_long || line.size() > db::kMaxRequestJsonBytes) {
    return core::Result<std::string>(std::unexpected(core::invalid_input(db::kTooLargeOrDeep)));
  }
  return core::Result<std::string>(std::move(line));
}

}  // namespace tavoro::tools
