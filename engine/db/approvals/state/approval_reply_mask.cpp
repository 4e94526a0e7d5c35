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

void mask_approval_history_row(const BooksContext& books, core::Json& row) {
  const auto kind = row.find("docKind");
  const FieldClasses record = kind != row.end() && kind->is_string()
                                  ? approval_record_classes(kind->get_ref<const std::string&>())
                                  : FieldClasses::every();
  for (auto& [key, value] : row.items()) {
    // A member no one declared has no class to read it by, the owner's reply
    // included: it goes out to no one until it is declared.
    const auto* declared = std::ranges::find(kApprovalHistoryMembers, key, &AuditMember::key);
    if (declared == std::end(kApprovalHistoryMembers) ||
        !caller_reads_classes(books, declared->classes.for_record(record))) {
      value = nullptr;
    }
  }
}

void mask_named_approver_reply(const BooksContext& books, core::Json& state) {
  const auto kind = state.find("docKind");
  const FieldClasses record = kind != state.end() && kind->is_string()
                                  ? approval_record_classes(kind->get_ref<const std::string&>())
                                  : FieldClasses::every();
  if (!record.has(FieldClass::Pay) || caller_reads_classes(books, FieldClass::Pay)) return;
  for (const std::string_view key : kApprovalSumMembers) {
    const auto found = state.find(key);
    if (found != state.end()) *found = nullptr;
  }
}

}  // namespace tavoro::db
