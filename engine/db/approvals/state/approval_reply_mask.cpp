// What a reply of an approval's state hands its caller, by the same classes the
// approval's audit events keep.
#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "db/approvals/approvals.hpp"
#include "db/base/class_reads.hpp"

namespace tavoro::db {
namespace {

bool stays_in_reply(std::string_view key) {
  return std::ranges::find(kApprovalStandingMembers, key, &AuditMember::key) !=
             std::end(kApprovalStandingMembers) ||
         std::ranges::find(kApprovalDocumentMembers, key) != std::end(kApprovalDocumentMembers) ||
         std::ranges::find(kApprovalReaderMembers, key) != std::end(kApprovalReaderMembers);
}

}  // namespace

void mask_approval_state_reply(const BooksContext& books, core::Json& state) {
  const auto kind = state.find("docKind");
  if (kind == state.end() || !kind->is_string()) return;
  if (caller_reads_classes(books, approval_record_classes(kind->get_ref<const std::string&>()))) {
    return;
  }
  // A list stays a list, emptied, so a reader finds every member in its shape.
  for (auto& [key, value] : state.items()) {
    if (!stays_in_reply(key)) value = value.is_array() ? core::Json::array() : core::Json(nullptr);
  }
}

}  // namespace tavoro::db
