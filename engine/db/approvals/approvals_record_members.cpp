#include "db/approvals/approvals_record_members.hpp"

namespace tavoro::db {
namespace {

using enum MemberShown;

// A saved approval route: its steps name members and roles by id.
constexpr RecordMember kPolicyMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"documentKind", FieldClass::Directory, AsIs},
    {"docKind", FieldClass::Directory, AsIs},
    {"minimumAmount", FieldClass::Directory, AsIs},
    {"minAmount", FieldClass::Directory, AsIs},
    {"branchId", FieldClass::Directory, AsIs},
    {"steps", FieldClass::Directory, AsIs},
    {"allowSelf", FieldClass::Directory, AsIs},
    {"active", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

constexpr RecordMembers kApprovalsKinds[] = {{"approval_policy", kPolicyMembers}};

}  // namespace

std::span<const RecordMembers> approvals_record_members() {
  return kApprovalsKinds;
}

}  // namespace tavoro::db
