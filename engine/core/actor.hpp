// Who makes a request and how it arrived: the Actor record, its JSON form, the
// channel kind ActorVia with its text forms, and the settings grant check that
// the store layer applies to the signed-in actor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::core {

enum class ActorViaKind { Direct, Assistant, Support, ApiKey, Extension, Workflow };
enum class WorkflowSource { Recurring, Cloud };

// The channel of a request. Only the members of its kind carry meaning; equality
// compares only those.
struct ActorVia {
  ActorViaKind kind = ActorViaKind::Direct;
  std::string key_id;                                          // ApiKey
  std::string extension_id;                                    // Extension
  std::string part_id;                                         // Extension
  std::uint32_t number = 0;                                    // Extension
  WorkflowSource workflow_source = WorkflowSource::Recurring;  // Workflow

  static ActorVia direct();
  static ActorVia assistant();
  static ActorVia support();
  static ActorVia api_key(std::string key_id);
  static ActorVia extension(std::string extension_id, std::string part_id, std::uint32_t number);
  static ActorVia workflow(WorkflowSource source);
};

bool actor_via_equals(const ActorVia& a, const ActorVia& b);
inline bool operator==(const ActorVia& a, const ActorVia& b) {
  return actor_via_equals(a, b);
}

// "ai", "support", "api:<key>", "ext:<extension>/<part>@<number>",
// "workflow:recurring" or "workflow:cloud"; nothing for a direct request.
std::optional<std::string> actor_via_text(const ActorVia& via);

// Absent text is direct; any text that is not one of the via forms with its rules
// kept is INVALID_INPUT "Unknown request principal".
Result<ActorVia> parse_actor_via(std::optional<std::string_view> text);

struct Actor {
  std::string id;
  std::string name;
  ActorVia via;
  std::optional<std::string> role;
  std::vector<std::string> permissions;
  std::optional<std::vector<std::string>> branch_ids;  // absent: not limited to branches

  bool operator==(const Actor&) const = default;
};

inline constexpr std::string_view kDeviceOwnerId = "device-owner";

// The actor standing in when no member is signed in: holds every grant.
Actor device_owner_actor();

// Who the authorship columns name for whoever acts now: the signed-in member's
// id, or "device-owner" when the books have no member session.
std::string ai_actor_id(const Actor* session_actor);

// Members id, name, via, role, permissions and branchIds; via and role are null
// when absent, branchIds is left out when absent.
Json actor_to_json(const Actor& actor);

// Reads exactly the members actor_to_json writes. A missing id or name, an
// unknown member or a wrong type is INVALID_INPUT naming struct Actor; a via that
// does not parse is INVALID_INPUT "Unknown request principal".
Result<Actor> actor_from_json(const Json& value);

// Passes with no session actor (the device owner acts); otherwise the actor must
// hold settings.edit, else NO_PERMISSION.
Status require_settings_edit(const Actor* session_actor);

}  // namespace tavoro::core
