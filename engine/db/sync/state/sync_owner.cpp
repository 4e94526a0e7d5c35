// Who the device's own sync methods serve. The interface's runner calls them
// as the device; a member signed in at the device is no reason to hand that
// member the space key or the raw outbox.
#include <string_view>

#include "core/actor.hpp"
#include "db/sync/sync.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kOwnerRole = "Owner";

}  // namespace

core::Status require_sync_owner(const BooksContext& books) {
  if (!books.session_actor) return {};
  const core::Actor& actor = *books.session_actor;
  if (actor.id == core::kDeviceOwnerId) return {};
  if (actor.via.kind == core::ActorViaKind::Direct && actor.role == kOwnerRole) return {};
  return std::unexpected(
      core::no_permission("Only the owner can manage sharing between devices on this device."));
}

}  // namespace tavoro::db
