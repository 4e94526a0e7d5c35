#include "db/requests/requests_record_members.hpp"

#include <vector>

#include "db/approvals/approvals_record_members.hpp"
#include "db/purchases/purchases_record_members.hpp"

namespace tavoro::db {
namespace {

using enum MemberShown;

constexpr RecordMember kRequestLineMembers[] = {
    {"itemId", FieldClass::Directory, AsIs},
    {"description", FieldClass::Directory, Text},
    {"quantity", FieldClass::Directory, AsIs},
    {"estimatedCost", FieldClass::Directory, AsIs},
};

// What the requester filled in. The employee whose request it is, and whose
// pay may recover it, is met only by readers of pay, as a stock move's.
constexpr RecordMember kRequestInputMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"kind", FieldClass::Directory, AsIs},
    {"employeeId", FieldClass::Pay, AsIs},
    {"lines", FieldClass::Directory, Nested, kRequestLineMembers},
    {"amount", FieldClass::Directory, AsIs},
    {"categoryAccountId", FieldClass::Directory, AsIs},
    {"receiptAttachmentId", FieldClass::Directory, AsIs},
    {"neededBy", FieldClass::Directory, AsIs},
    {"returnBy", FieldClass::Directory, AsIs},
    {"branchId", FieldClass::Directory, AsIs},
    {"departmentId", FieldClass::Directory, AsIs},
    {"projectId", FieldClass::Directory, AsIs},
    {"note", FieldClass::Directory, Text},
};

}  // namespace

std::span<const RecordMembers> requests_record_members() {
  // Built on first use: the approval state and the purchase order are other
  // domains' declarations, whose spans are not constants here.
  static const std::vector<RecordMember> kFulfilment = {
      {"id", FieldClass::Directory, AsIs},
      {"requestId", FieldClass::Directory, AsIs},
      {"requestInput", FieldClass::Directory, Nested, kRequestInputMembers},
      {"purchaseOrder", FieldClass::Directory, Nested, purchase_order_members()},
      {"entryIds", FieldClass::Directory, AsIs},
      {"moveIds", FieldClass::Directory, AsIs},
      {"contactId", FieldClass::Directory, AsIs},
      {"payableAccountId", FieldClass::Directory, AsIs},
      {"cost", FieldClass::Directory, AsIs},
      {"date", FieldClass::Directory, AsIs},
      {"returned", FieldClass::Directory, AsIs},
      {"paid", FieldClass::Directory, AsIs},
      {"payrollRunId", FieldClass::Pay, AsIs},
      {"deductionRunId", FieldClass::Pay, AsIs},
      {"inPayroll", FieldClass::Pay, AsIs},
  };
  // A request as its list unpacks the stored input beside its columns, and as
  // it is read one at a time with its approval and fulfilment.
  static const std::vector<RecordMember> kRequest = [] {
    std::vector<RecordMember> members = {
        {"id", FieldClass::Directory, AsIs},
        {"handle", FieldClass::Directory, AsIs},
        {"requesterId", FieldClass::Directory, AsIs},
        {"status", FieldClass::Directory, AsIs},
        {"createdAt", FieldClass::Directory, AsIs},
        {"input", FieldClass::Directory, Nested, kRequestInputMembers},
        {"approval", FieldClass::Directory, Nested, approval_state_members()},
        {"fulfilment", FieldClass::Directory, Nested, kFulfilment},
        {"warnings", FieldClass::Directory, Text},
        {"foreign", FieldClass::Directory, AsIs},
    };
    for (const RecordMember& member : kRequestInputMembers) {
      if (member.key != "id") members.push_back(member);
    }
    return members;
  }();
  static const RecordMembers kKinds[] = {{"request", kRequest}};
  return kKinds;
}

}  // namespace tavoro::db
