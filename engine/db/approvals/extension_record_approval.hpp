// The approval of extension records: every kind starting "x." (a record type an
// installed list adds) shares one describe/apply pair that reads the record,
// its type's approval section, its material fields and its transitions. The
// extension layer sits above the approvals, so its records reach them through
// this narrow source, which it installs with its methods; without a source
// every "x." kind answers APPROVAL_UNREGISTERED.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The approval section of a record type.
struct ExtensionApprovalSection {
  std::string submit_action;                // the transition that sends a record
  std::optional<std::string> amount_field;  // the money field the policy minimum compares
};

struct ExtensionRecordField {
  std::string key;
  bool material = false;                         // part of the approval fingerprint
  std::vector<std::string> material_sub_fields;  // of a `lines` field, in order
};

// A transition of a record type; `outcome` is the approval outcome that fires
// it (Approved or Rejected), none when only a person does.
struct ExtensionTransition {
  std::string name;
  std::string kind;  // "submit" for a transition that sends a record for approval
  std::optional<ApprovalStatus> outcome;
  std::vector<std::string> from;
  std::string to;
};

struct ExtensionRecordType {
  std::optional<ExtensionApprovalSection> approval;
  bool carries_dims = false;
  std::vector<ExtensionRecordField> fields;      // in manifest order
  std::vector<ExtensionTransition> transitions;  // in manifest order
};

struct ExtensionRecord {
  std::string id;
  std::string type;  // the "x." kind
  std::string created_by_id;
  std::optional<std::string> branch_id;
  bool discarded = false;
  core::Json input;
  std::string state;
};

class ExtensionRecordSource {
 public:
  virtual core::Result<std::optional<ExtensionRecord>> record(BooksContext& books,
                                                              std::string_view id) const = 0;
  // The type as its installed list defines it; none when the list is not installed.
  virtual core::Result<std::optional<ExtensionRecordType>> record_type(
      BooksContext& books, std::string_view type) const = 0;
  // Runs the transition inside the caller's write, with the approval reference
  // and note an approval outcome gives it.
  virtual core::Status run_transition(BooksContext& books, const ExtensionRecord& record,
                                      std::string_view transition,
                                      const std::optional<std::string>& approval_ref,
                                      const std::optional<std::string>& note) const = 0;
  // The list's access for sending the record (NO_PERMISSION).
  virtual core::Status check_submit_access(BooksContext& books,
                                           const ExtensionRecord& record) const = 0;

 protected:
  ExtensionRecordSource() = default;
  ExtensionRecordSource(const ExtensionRecordSource&) = default;
  ExtensionRecordSource& operator=(const ExtensionRecordSource&) = default;
  ~ExtensionRecordSource() = default;
};

// Kept for the life of the process; a later install replaces it, none removes it.
void install_extension_record_source(const ExtensionRecordSource* source);
bool extension_record_source_installed();

core::Result<ApprovalDocument> describe_extension_record(BooksContext& books, std::string_view id);
core::Status apply_extension_record_decision(BooksContext& books, std::string_view id,
                                             ApprovalStatus status);
// Sends the record for approval, first through its submit transition when it
// does not yet wait in the state that transition leads to; its state after.
core::Result<ApprovalState> submit_extension_record(BooksContext& books, std::string_view id);

}  // namespace tavoro::db
