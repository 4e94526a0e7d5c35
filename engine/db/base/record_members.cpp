/*
 * Declares the base's own record kind and looks up kinds, by exact name, in whatever declarations
 * the caller passes.
 */
#include "db/base/record_members.hpp"

#include <algorithm>

namespace tavoro::db {
namespace {

using enum MemberShown;

// An audit event: what happened, when and by whom; its detail is the written record
// itself and never goes out.
constexpr RecordMember kAuditEventMembers[] = {
    {"id", FieldClass::Directory, AsIs},      {"handle", FieldClass::Directory, AsIs},
    {"at", FieldClass::Directory, AsIs},      {"action", FieldClass::Directory, AsIs},
    {"actorId", FieldClass::Directory, AsIs}, {"actorName", FieldClass::Directory, Text},
    {"via", FieldClass::Directory, AsIs},     {"detail", FieldClass::General, Never},
};

// Constants with static storage, so the spans handed out stay valid for the whole run.
constexpr RecordMembers kBaseKinds[] = {{"audit_event", kAuditEventMembers}};

}  // namespace

// The first match wins if a kind is listed twice. The pointer leads into the caller's array and
// lasts only as long as that does.
const RecordMembers* find_record_kind(std::span<const RecordMembers> kinds, std::string_view kind) {
  const auto found = std::ranges::find(kinds, kind, &RecordMembers::kind);
  return found == kinds.end() ? nullptr : &*found;
}

std::optional<std::span<const RecordMember>> find_record_members(
    std::span<const RecordMembers> kinds, std::string_view kind) {
  const RecordMembers* found = find_record_kind(kinds, kind);
  // Keeps an undeclared kind apart from one declared with no members.
  if (found == nullptr) return std::nullopt;
  return found->members;
}

std::span<const RecordMembers> base_record_members() {
  return kBaseKinds;
}

}  // namespace tavoro::db
