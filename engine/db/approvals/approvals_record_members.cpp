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

// A document waiting for a decision: the submissions list's columns and the
// inbox's state of each. The label, notes and warnings are written of the
// document (a supplier's or an employee's name in them); the amount and the
// pay warnings are masked for readers without pay before they come here.
constexpr RecordMember kApprovalMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"documentKind", FieldClass::Directory, AsIs},
    {"documentId", FieldClass::Directory, AsIs},
    {"withdrawn", FieldClass::Directory, AsIs},
    {"docKind", FieldClass::Directory, AsIs},
    {"docId", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},
    {"branchId", FieldClass::Directory, AsIs},
    {"submissionId", FieldClass::Directory, AsIs},
    {"status", FieldClass::Directory, AsIs},
    {"step", FieldClass::Directory, AsIs},
    {"policy", FieldClass::Directory, Nested, kPolicyMembers},
    {"requesterId", FieldClass::Directory, AsIs},
    {"note", FieldClass::Directory, Text},
    {"label", FieldClass::Directory, Text},
    {"routingNote", FieldClass::Directory, Text},
    {"warnings", FieldClass::Directory, Text},
    {"autoApproved", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

constexpr RecordMembers kApprovalsKinds[] = {{"approval_policy", kPolicyMembers},
                                             {"approval", kApprovalMembers}};

}  // namespace

std::span<const RecordMembers> approvals_record_members() {
  return kApprovalsKinds;
}

std::span<const RecordMember> approval_state_members() {
  return kApprovalMembers;
}

}  // namespace tavoro::db
