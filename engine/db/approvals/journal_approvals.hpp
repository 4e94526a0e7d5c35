// What documents ask of the approval policies before they act: the policy
// record, whether a policy holds a document of a kind for an amount at a
// branch, and whether a request's
// fulfilment or payment posted an entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// One step of a policy: a role, a named login, the requester's manager or the
// HR group; only role and person carry an id.
enum class ApprovalStepKind : std::uint8_t { Role, Person, Manager, HrGroup };

struct ApprovalStep {
  ApprovalStepKind kind = ApprovalStepKind::Role;
  std::optional<std::string> id;

  bool operator==(const ApprovalStep&) const = default;
};

// A stored approval policy, and the copy a submission keeps of it.
struct ApprovalPolicy {
  std::string id;
  std::string doc_kind;
  core::Amount min_amount = 0;
  std::optional<std::string> branch_id;
  std::vector<ApprovalStep> steps;
  bool allow_self = false;
  bool active = true;

  bool operator==(const ApprovalPolicy&) const = default;
};

// The name the documents' own code knows the applying policy by.
using ApprovalPolicyRef = ApprovalPolicy;

// The approval policy that holds a document of `kind` for `amount` at `branch`,
// or none when the document needs no approval. A negative amount is
// INVALID_INPUT "Amount cannot be negative".
core::Result<std::optional<ApprovalPolicyRef>> find_approval_policy(
    BooksContext& books, std::string_view kind, core::Amount amount,
    const std::optional<std::string>& branch);

// Whether a live fulfilment or payment event of a staff request names the entry.
core::Result<bool> entry_of_request(BooksContext& books, std::string_view entry_id);

}  // namespace tavoro::db
