// What the approvals layer's own files share and nobody else uses.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/actor.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxApprovalNoteBytes = 2'048;
inline constexpr std::string_view kDeviceOwner = "device-owner";
// Rows whose sync claim lost count nowhere.
inline constexpr std::string_view kClaimNotLost =
    "COALESCE((SELECT c.standing FROM doc_claims c WHERE c.id=r.claim_id),'pending')<>'lost'";

// A text column as an owned string; whether a column holds a value.
core::Result<std::string> approval_row_string(const RowMap& row, std::string_view column);
core::Result<bool> approval_row_has(const RowMap& row, std::string_view column);

core::Result<bool> approval_module_enabled(BooksContext& books, std::string_view module);
core::Status approval_feature_enabled(BooksContext& books, std::string_view module);

// The lowercase hex SHA-256 of a text.
std::string sha256_hex(std::string_view text);
// The lowercase hex SHA-256 of the compact JSON text of a value.
core::Result<std::string> json_fingerprint(const core::Json& value);

// The state written out with its policy already written (JSON null for none).
core::Json serialize_approval_state_with(const ApprovalState& state, core::Json policy);

// ASCII letters compared without regard to case.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
bool holds_grant(const core::Actor& actor, std::string_view grant);
std::string trimmed_text(std::string_view text);

inline constexpr std::string_view kPolicyInputMessage =
    "Choose a document kind, a non-negative minimum and one to three approval steps";

// The state as the acting principal may read it: APPROVAL_FORBIDDEN otherwise.
core::Status check_approval_state_access(BooksContext& books, const ApprovalState& state,
                                         const ApprovalDocument& document);

// Whether the acting principal approved a step of the state's submission.
core::Result<bool> actor_approved_in_submission(BooksContext& books, const ApprovalState& state);

// A decision as the state reads it; `standing` is its sync claim's.
struct DecisionRow {
  std::string submission_id;
  int step = 0;
  bool approved = false;
  std::optional<std::string> note;
  std::string standing;
  std::string actor_id;
};
using DecisionRows = std::vector<DecisionRow>;

// Whether the actor approved a step of the state's submission among its
// decisions.
bool actor_approved_among(const DecisionRows& decisions, const ApprovalState& state,
                          std::string_view actor_id);

// How far the decisions of a pending submission have come: pending at the
// step reached, or decided.
struct ApprovalProgress {
  ApprovalStatus status = ApprovalStatus::PendingApproval;
  int step = 0;
  std::optional<std::string> note;
};
core::Result<ApprovalProgress> approval_progress(BooksContext& books, std::string_view kind,
                                                 std::string_view document_id,
                                                 std::string_view submission_id, std::size_t steps);
// The same over decisions already read, in the order they were made.
ApprovalProgress approval_progress_among(const DecisionRows& decisions,
                                         std::string_view submission_id, std::size_t steps);

// Why approving the state's step needs a note from the actor (approving their
// own people request or activation, or a second step of one submission), as
// the decision refuses an approval without one; none when it needs none.
std::optional<core::EngineError> approval_note_refusal(const core::Actor& actor,
                                                       const ApprovalState& state,
                                                       bool approved_before);

// Whether the acting principal may decide the state's step; `decisions`, when
// given, are the submission's already read (none: they are looked up).
core::Result<bool> approver_may_decide_among(BooksContext& books, const ApprovalState& state,
                                             const DecisionRows* decisions);

// A document's submission row as the state reads it, its policy copy read.
struct StoredSubmission {
  std::string submission_id;
  std::optional<ApprovalPolicy> policy;
  std::string fingerprint;
  bool withdrawn = false;
  // The submission's decisions already read, in the order they were made
  // (none: the state looks them up).
  const DecisionRows* decisions = nullptr;
};

// The policy copy a submission keeps (JSON null when none held it).
core::Result<std::optional<ApprovalPolicy>> read_stored_policy(std::string_view policy_text);

// The state with the document already described.
core::Result<ApprovalState> approval_state_of(BooksContext& books, std::string_view kind,
                                              std::string_view document_id,
                                              const ApprovalDocument& document);
// The same with the document's submission row already read (none: never
// submitted).
core::Result<ApprovalState> approval_state_from(BooksContext& books, std::string_view kind,
                                                std::string_view document_id,
                                                const ApprovalDocument& document,
                                                const StoredSubmission* submission);

// The held journals of the live journal submissions by id, each described (or
// refused) as describe_journal_for_approval would, read in one query for a
// whole inbox; a journal with no row is left out.
using HeldJournalDocuments = std::map<std::string, core::Result<ApprovalDocument>, std::less<>>;
core::Result<HeldJournalDocuments> describe_live_held_journals(BooksContext& books);

// The discard of a credit-note or stock-adjustment request by its requester.
core::Status discard_approval_request(BooksContext& books, std::string_view kind,
                                      std::string_view id,
                                      const std::optional<std::string>& reason);

}  // namespace tavoro::db
