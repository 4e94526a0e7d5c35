// Actor records and their channel: the via text forms with their parsing rules,
// the JSON form of an Actor, the device owner, and the settings grant check.
#include "core/actor.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/arg_record.hpp"
#include "core/registry.hpp"
#include "core/result.hpp"

namespace tavoro::core {
namespace {

constexpr std::string_view kUnknownPrincipal = "Unknown request principal";
// Counted in bytes. It limits a key id, a part id and a whole extension id, prefix and dots
// included.
constexpr std::size_t max_via_id_chars = 64;
constexpr std::string_view kApiPrefix = "api:";
constexpr std::string_view kExtPrefix = "ext:";
constexpr std::string_view kExtensionIdPrefix = "x.";

// An Actor as written: the via as its text, read into the channel afterwards so
// an unparsable via is refused with its own sentence.
struct ActorRecord {
  std::string id;
  std::string name;
  std::optional<std::string> via;
  std::optional<std::string> role;
  std::optional<std::vector<std::string>> permissions;
  std::optional<std::vector<std::string>> branch_ids;
};

// Only the kind is set; the factories below add the members that kind uses.
ActorVia of_kind(ActorViaKind kind) {
  ActorVia via;
  via.kind = kind;
  return via;
}

// Explicit ASCII ranges, so the locale has no say, unlike with `std::isalnum`.
bool is_lower_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_key_char(char c) {
  return is_lower_id_char(c) || (c >= 'A' && c <= 'Z') || c == '-';
}

// 1 to 64 characters, each accepted by `allowed`.
template <class Allowed>
bool is_short_id(std::string_view text, Allowed allowed) {
  if (text.empty() || text.size() > max_via_id_chars) return false;
  for (char c : text) {
    if (!allowed(c)) return false;
  }
  return true;
}

// Walks the dot-separated parts after `x.`, each of which must be a short id: `x.shop.tax` passes
// with `shop` and then `tax`. An empty part fails, so `x.`, `x.shop.` and `x..tax` are all
// refused.
bool is_extension_id(std::string_view id) {
  if (id.size() > max_via_id_chars || !id.starts_with(kExtensionIdPrefix)) return false;
  std::string_view rest = id.substr(kExtensionIdPrefix.size());
  for (;;) {
    const std::size_t dot = rest.find('.');
    // Without a dot, `substr(0, npos)` yields the whole rest, so the last part is checked before
    // the loop returns true.
    if (!is_short_id(rest.substr(0, dot), is_lower_id_char)) return false;
    if (dot == std::string_view::npos) return true;
    rest.remove_prefix(dot + 1);
  }
}

// A positive 32-bit number in plain decimal: no sign, no leading zeros.
std::optional<std::uint32_t> parse_run_number(std::string_view text) {
  // Turns away `0` and `007` alike, which leaves one spelling for each number.
  if (text.empty() || text.front() == '0') return std::nullopt;
  std::uint32_t number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, number);
  // `from_chars` reports overflow through `ec`, as with 4294967296, and stops early at a stray
  // character, as in `12a`; both have to be tested.
  if (ec != std::errc{} || stop != end) return std::nullopt;
  return number;
}

// The part of an extension via text after "ext:": extension/part@number.
std::optional<ActorVia> parse_extension_via(std::string_view text) {
  // Splits at the first `@` and then at the first `/`. For `x.shop/report@12` that gives `x.shop`,
  // `report` and 12. A second separator ends up inside the part id or the number and fails the
  // check there.
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view reference = text.substr(0, at);
  const std::size_t slash = reference.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view extension_id = reference.substr(0, slash);
  const std::string_view part_id = reference.substr(slash + 1);
  const auto number = parse_run_number(text.substr(at + 1));
  if (!number || !is_extension_id(extension_id) || !is_short_id(part_id, is_lower_id_char)) {
    return std::nullopt;
  }
  return ActorVia::extension(std::string(extension_id), std::string(part_id), *number);
}

// Whole words come first and are matched exactly; prefixes follow. An empty text matches nothing
// and is refused, unlike an absent one, which `parse_actor_via` takes as direct.
std::optional<ActorVia> parse_via_text(std::string_view text) {
  if (text == "ai") return ActorVia::assistant();
  if (text == "support") return ActorVia::support();
  if (text == "workflow:recurring") return ActorVia::workflow(WorkflowSource::Recurring);
  if (text == "workflow:cloud") return ActorVia::workflow(WorkflowSource::Cloud);
  if (text.starts_with(kApiPrefix)) {
    const std::string_view key_id = text.substr(kApiPrefix.size());
    if (!is_short_id(key_id, is_key_char)) return std::nullopt;
    return ActorVia::api_key(std::string(key_id));
  }
  if (text.starts_with(kExtPrefix)) return parse_extension_via(text.substr(kExtPrefix.size()));
  return std::nullopt;
}

// Each entry ties a JSON name to a member; `branchIds` is the one whose two spellings differ.
constexpr auto record_fields(RecordTag<ActorRecord>) {
  using R = ActorRecord;
  return fields(member<&R::id, as_text>("id"), member<&R::name, as_text>("name"),
                member<&R::via, as_text>("via"), member<&R::role, as_text>("role"),
                member<&R::permissions, as_text_list>("permissions"),
                member<&R::branch_ids, as_text_list>("branchIds"));
}

EngineError record_error(std::string_view detail) {
  return invalid_input("Cannot read struct Actor: " + std::string(detail));
}

EngineError record_failure_error(const RecordFailure& failure) {
  const std::string member = "`" + failure.member + "`";
  switch (failure.fault) {
    case RecordFault::UnknownMember:
      return record_error("unknown field " + member);
    case RecordFault::RepeatedMember:
      return record_error("duplicate field " + member);
    case RecordFault::MissingMember:
      return record_error("missing field " + member);
    case RecordFault::BadValue:
      return record_error("invalid type for " + member);
    // Both come out as the same sentence, which names no member.
    case RecordFault::WrongShape:
    case RecordFault::TooManyValues:
      return record_error("expected an object");
  }
  return internal_error("A record fault outside its enumeration.");
}

// An empty list gives `[]`, never null, because the array is made before the loop.
Json text_list_json(const std::vector<std::string>& texts) {
  Json list = Json::array();
  for (const std::string& text : texts) list.push_back(text);
  return list;
}

}  // namespace

ActorVia ActorVia::direct() {
  return of_kind(ActorViaKind::Direct);
}

ActorVia ActorVia::assistant() {
  return of_kind(ActorViaKind::Assistant);
}

ActorVia ActorVia::support() {
  return of_kind(ActorViaKind::Support);
}

ActorVia ActorVia::api_key(std::string key_id) {
  ActorVia via = of_kind(ActorViaKind::ApiKey);
  via.key_id = std::move(key_id);
  return via;
}

// Stores the ids and number as given; `parse_extension_via` has checked their form before it calls
// this.
ActorVia ActorVia::extension(std::string extension_id, std::string part_id, std::uint32_t number) {
  ActorVia via = of_kind(ActorViaKind::Extension);
  via.extension_id = std::move(extension_id);
  via.part_id = std::move(part_id);
  via.number = number;
  return via;
}

ActorVia ActorVia::workflow(WorkflowSource source) {
  ActorVia via = of_kind(ActorViaKind::Workflow);
  via.workflow_source = source;
  return via;
}

// Compares only the members the shared kind uses, so leftover text in the others does not make two
// equal channels differ.
bool actor_via_equals(const ActorVia& a, const ActorVia& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ActorViaKind::Direct:
    case ActorViaKind::Assistant:
    case ActorViaKind::Support:
      return true;
    case ActorViaKind::ApiKey:
      return a.key_id == b.key_id;
    case ActorViaKind::Extension:
      return a.extension_id == b.extension_id && a.part_id == b.part_id && a.number == b.number;
    case ActorViaKind::Workflow:
      return a.workflow_source == b.workflow_source;
  }
  return false;
}

// The inverse of `parse_actor_via`: direct has no text at all, and an extension gives
// `ext:x.shop/report@12`, which parses back to the same channel.
std::optional<std::string> actor_via_text(const ActorVia& via) {
  switch (via.kind) {
    case ActorViaKind::Direct:
      return std::nullopt;
    case ActorViaKind::Assistant:
      return "ai";
    case ActorViaKind::Support:
      return "support";
    case ActorViaKind::ApiKey:
      return std::string(kApiPrefix) + via.key_id;
    case ActorViaKind::Extension:
      return std::string(kExtPrefix) + via.extension_id + "/" + via.part_id + "@" +
             std::to_string(via.number);
    case ActorViaKind::Workflow:
      return via.workflow_source == WorkflowSource::Cloud ? "workflow:cloud" : "workflow:recurring";
  }
  return std::nullopt;
}

Result<ActorVia> parse_actor_via(std::optional<std::string_view> text) {
  if (!text) return ActorVia::direct();
  auto via = parse_via_text(*text);
  if (!via) return std::unexpected(invalid_input(kUnknownPrincipal));
  return *std::move(via);
}

// A null session actor stands for the device owner.
std::string ai_actor_id(const Actor* session_actor) {
  return session_actor != nullptr ? session_actor->id : std::string(kDeviceOwnerId);
}

Actor device_owner_actor() {
  // Takes the full list that `grant_names` returns and copies it into strings the actor owns, so a
  // grant added there reaches the owner without a change here.
  const auto grants = grant_names();
  return Actor{
      .id = std::string(kDeviceOwnerId),
      .name = "Owner",
      .via = ActorVia::direct(),
      .role = "Owner",
      .permissions = std::vector<std::string>(grants.begin(), grants.end()),
      .branch_ids = std::nullopt,
  };
}

Json actor_to_json(const Actor& actor) {
  Json out = Json::object();
  out["id"] = actor.id;
  out["name"] = actor.name;
  const auto via = actor_via_text(actor.via);
  // `via` and `role` are written as null when empty, while `branchIds` is left out when there is
  // no list; an empty list is still written as `[]`.
  out["via"] = via ? Json(*via) : Json(nullptr);
  out["role"] = actor.role ? Json(*actor.role) : Json(nullptr);
  out["permissions"] = text_list_json(actor.permissions);
  if (actor.branch_ids) out["branchIds"] = text_list_json(*actor.branch_ids);
  return out;
}

Result<Actor> actor_from_json(const Json& value) {
  RecordResult<ActorRecord> record = read_record_detail<ActorRecord>(value);
  if (!record) return std::unexpected(record_failure_error(record.error()));
  Actor actor;
  actor.id = std::move(record->id);
  actor.name = std::move(record->name);
  // A via that cannot be parsed returns from here with its error, so no half-filled actor gets
  // out.
  actor.via = TAVORO_TRY(parse_actor_via(record->via));
  actor.role = std::move(record->role);
  // With no list in the record, the actor keeps its default permissions.
  if (record->permissions) actor.permissions = std::move(*record->permissions);
  // Moved as an optional, so no list stays distinct from an empty one.
  actor.branch_ids = std::move(record->branch_ids);
  return actor;
}

// Passes when there is no session actor; otherwise the grant has to be present under its exact
// name, and the role's name plays no part.
Status require_settings_edit(const Actor* session_actor) {
  if (!session_actor) return {};
  if (std::ranges::find(session_actor->permissions, "settings.edit") !=
      session_actor->permissions.end()) {
    return {};
  }
  return std::unexpected(no_permission("Your role cannot change book settings."));
}

}  // namespace tavoro::core
