// Stand-in: The approval kind catalogue as the dispatcher head reads it, and the handler
// look-up that has no handlers yet.
#include "db/approvals/approvals.hpp"

#include <array>

namespace tavoro::db {
namespace {

constexpr std::string_view kExtensionRecordPrefix = "x.";

// Only the kind and names_module are given, so labels, grants and module stay empty views.
constexpr std::array kKinds{
    ApprovalKind{"leave_request", false},
    ApprovalKind{"overtime", false},
    ApprovalKind{"employee_change", false},
    ApprovalKind{"exit", false},
    ApprovalKind{"job_opening", false},
    ApprovalKind{"bill", true},
    ApprovalKind{"purchase_order", true},
    ApprovalKind{"payment_run", true},
    ApprovalKind{"request", true},
    ApprovalKind{"payroll_run", true},
    ApprovalKind{"journal", true},
    ApprovalKind{"credit_note", true},
    ApprovalKind{"stock_adjustment", true},
    ApprovalKind{"shift_swap", false},
    ApprovalKind{"extension_activation", true},
};

constexpr ApprovalKind kExtensionRecordKind{"x.", true};

}  // namespace

// Exact, case-sensitive names come first, then the prefix. "x.tasks" gets the shared row whose
// kind reads "x.", so a caller needing the full id must keep its own text; "bills" is refused.
core::Result<ApprovalKind> approval_kind(std::string_view kind) {
  for (const ApprovalKind& entry : kKinds) {
    if (entry.kind == kind) return entry;
  }
  if (kind.starts_with(kExtensionRecordPrefix)) return kExtensionRecordKind;
  return std::unexpected(core::approval_unregistered());
}

// Refuses whatever it is given, including kinds that approval_kind accepts, so a known kind does
// not mean its document can be described.
core::Result<ApprovalDocumentScope> describe_approval_document(BooksContext&, std::string_view,
                                                               std::string_view) {
  return std::unexpected(core::approval_unregistered());
}

}  // namespace tavoro::db
