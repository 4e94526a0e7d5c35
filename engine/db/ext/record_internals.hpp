// What the record files share beneath the domain header: who acts, the sync
// claim on a record, the create body, and the events the workflow triggers are
// offered.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/actor.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db {

// The signed-in member, or the device owner.
inline core::Actor acting_actor(const BooksContext& ctx) {
  return ctx.session_actor ? *ctx.session_actor : core::device_owner_actor();
}

inline core::Json optional_text_json(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

// The key a unique value is claimed by: a text with its white space collapsed
// and in lower case, any other value as its JSON text.
std::string xr_unique_norm(const core::Json& value);

// Adds the record's document key to the open write's sync claim.
core::Status claim_xr_record(BooksContext& ctx, std::string_view id, std::string_view action);

// The insert of a checked record with its number, clocks, claims and derived
// rows, inside the caller's write.
core::Status create_xr_record(BooksContext& ctx, const XrList& list, std::string_view id,
                              const core::Json& input, const core::Dims& dims,
                              const core::Actor& actor);

// The bodies of the record methods that act on one record.
std::span<const MethodBinding> xr_record_bindings();

// Hands the approvals the records of installed lists.
void install_xr_approval_source();

core::Status start_xr_trigger_runs(BooksContext& ctx, const XrRecordEvent& event);

}  // namespace tavoro::db
