/*
 * Ties records of installable list types to the approval engine in both directions. A record is
 * read through one shared source pointer, described as an approval document with amount, branch
 * and fingerprint, and moved between states when it is submitted or decided. Calls that read a
 * record fail with the unregistered error until a source has been installed. Describing and
 * submitting share one notion of the waiting state, the target of the type's submit action, so a
 * record counts as open only while it stands there. State changes themselves are left to the
 * source, which runs a named transition.
 */
#include "db/approvals/extension_record_approval.hpp"

#include <nlohmann/json.hpp>

#include "core/json_lookup.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

// Borrowed, not owned: the installed object must outlive its use here, and null means that nothing
// is installed.
const ExtensionRecordSource* g_source = nullptr;

core::EngineError record_gone() {
  return core::invalid_input("This record no longer exists");
}

core::EngineError cannot_send() {
  return core::EngineError{"TRANSITION_REFUSED", "This record can't be sent for approval now."};
}

core::Result<const ExtensionRecordSource*> record_source() {
  if (g_source == nullptr) return std::unexpected(core::approval_unregistered());
  return g_source;
}

// Keeps two failures apart: an error from the source passes through unchanged, while an empty
// lookup becomes record_gone, so callers past this point hold a real record.
core::Result<ExtensionRecord> read_record(BooksContext& books, std::string_view id) {
  const ExtensionRecordSource* from = TAVORO_TRY(record_source());
  std::optional<ExtensionRecord> record = TAVORO_TRY(from->record(books, id));
  if (!record) return std::unexpected(record_gone());
  return std::move(*record);
}

core::Result<ExtensionRecordType> read_type(BooksContext& books, const ExtensionRecord& record) {
  const ExtensionRecordSource* from = TAVORO_TRY(record_source());
  std::optional<ExtensionRecordType> type = TAVORO_TRY(from->record_type(books, record.type));
  if (!type) return std::unexpected(core::invalid_input("This list is not installed"));
  return std::move(*type);
}

// The state a submitted record waits in: where the submit action leads.
std::optional<std::string> submitted_state(const ExtensionRecordType& type) {
  if (!type.approval) return std::nullopt;
  for (const ExtensionTransition& transition : type.transitions) {
    if (transition.name == type.approval->submit_action) return transition.to;
  }
  // A submit action that names no transition ends here as well, and such a type can be neither
  // open nor submitted.
  return std::nullopt;
}

bool starts_from(const ExtensionTransition& transition, std::string_view state) {
  return std::ranges::find(transition.from, state) != transition.from.end();
}

// Hashes only what is marked material, so an edit to another field keeps the fingerprint while a
// changed material value gives a new one.
std::string fingerprint_of(const ExtensionRecordType& type, const core::Json& input) {
  core::Json material = core::Json::object();
  for (const ExtensionRecordField& field : type.fields) {
    if (field.material) {
      material[field.key] = core::json_member_or_null(input, field.key);
    } else if (!field.material_sub_fields.empty()) {
      // A field that isn't material as a whole can still hold lines with material parts, and each
      // line is cut down to those. Line order counts: swapping two lines whose kept parts differ
      // changes the hash. A value that is not an array hashes like an empty list.
      core::Json lines = core::Json::array();
      const core::Json given = core::json_member_or_null(input, field.key);
      if (given.is_array()) {
        for (const core::Json& line : given) {
          core::Json kept = core::Json::object();
          for (const std::string& sub : field.material_sub_fields) {
            kept[sub] = core::json_member_or_null(line, sub);
          }
          lines.push_back(std::move(kept));
        }
      }
      material[field.key] = std::move(lines);
    }
  }
  return core::to_hex_lower(core::sha256(material.dump()));
}

// Zero stands for a type without an amount field and for a null amount. The sign is dropped, so
// -2500 gives 2500; find_approval_policy refuses negative amounts.
core::Result<core::Amount> amount_of(const ExtensionRecordType& type, const core::Json& input) {
  if (!type.approval || !type.approval->amount_field) return 0;
  const core::Json value = core::json_member_or_null(input, *type.approval->amount_field);
  if (value.is_null()) return 0;
  const core::Amount amount = TAVORO_TRY(core::read_amount(value));
  return amount < 0 ? -amount : amount;
}

}  // namespace

void install_extension_record_source(const ExtensionRecordSource* installed) {
  g_source = installed;
}

bool extension_record_source_installed() {
  return g_source != nullptr;
}

core::Result<ApprovalDocument> describe_extension_record(BooksContext& books, std::string_view id) {
  const ExtensionRecord record = TAVORO_TRY(read_record(books, id));
  const ExtensionRecordType type = TAVORO_TRY(read_type(books, record));
  if (!type.approval) return std::unexpected(core::invalid_input("This list has no approvals"));
  ApprovalDocument out;
  out.requester_id = record.created_by_id;
  out.amount = TAVORO_TRY(amount_of(type, record.input));
  if (type.carries_dims) out.branch_id = record.branch_id;
  out.fingerprint = fingerprint_of(type, record.input);
  const std::optional<std::string> waiting = submitted_state(type);
  // A discarded record is closed even if its state is still the waiting one.
  out.open = !record.discarded && waiting && record.state == *waiting;
  return out;
}

// Picks the first transition that has this outcome and may start from the record's present state.
// Finding none is success without a change, so a decision that fits no step from here leaves the
// record alone.
core::Status apply_extension_record_decision(BooksContext& books, std::string_view id,
                                             ApprovalStatus status) {
  if (status != ApprovalStatus::Approved && status != ApprovalStatus::Rejected) return {};
  const ExtensionRecord record = TAVORO_TRY(read_record(books, id));
  const ExtensionRecordType type = TAVORO_TRY(read_type(books, record));
  const auto fired = std::ranges::find_if(type.transitions, [&](const ExtensionTransition& t) {
    return t.outcome == status && starts_from(t, record.state);
  });
  if (fired == type.transitions.end()) return {};
  const std::string key = approval_submission_key(record.type, id);
  // The submission id limits the lookup below to the present round, so the note of a decision on
  // an earlier submission isn't passed on.
  const SqlValue submission = TAVORO_TRY(query_scalar(
      books.connection, "SELECT submission_id FROM approval_submissions WHERE id=?", {key}));
  const auto* submission_id = std::get_if<std::string>(&submission);
  if (submission_id == nullptr) return std::unexpected(core::storage_error());
  const std::optional<RowMap> decision = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT id,note FROM approvals WHERE doc_kind=? AND doc_id=? AND submission_id=? ORDER BY "
      "rowid DESC LIMIT 1",
      {record.type, std::string(id), *submission_id}));
  const ExtensionRecordSource* from = TAVORO_TRY(record_source());
  if (decision) {
    const std::string_view decision_text = TAVORO_TRY(row_str(*decision, "id"));
    const std::string decision_id(decision_text);
    const std::optional<std::string> note = TAVORO_TRY(row_text(*decision, "note"));
    return from->run_transition(books, record, fired->name, decision_id, note);
  }
  // Approved with no step to take: the reference names the submission.
  if (status == ApprovalStatus::Rejected) return {};
  // An approval without an approvals row still moves the record, under a reference such as "auto:"
  // plus the submission id, whereas a rejection without one has already returned.
  return from->run_transition(books, record, fired->name, "auto:" + *submission_id, std::nullopt);
}

core::Result<ApprovalState> submit_extension_record(BooksContext& books, std::string_view id) {
  const ExtensionRecord record = TAVORO_TRY(read_record(books, id));
  const ExtensionRecordType type = TAVORO_TRY(read_type(books, record));
  const std::optional<std::string> waiting = submitted_state(type);
  if (!waiting) return std::unexpected(cannot_send());
  const ExtensionTransition* submit = nullptr;
  // A record already in the waiting state needs no transition and is only submitted again. From
  // another state there must be a submit transition that both starts there and ends in the waiting
  // state.
  if (record.state != *waiting) {
    const auto found = std::ranges::find_if(type.transitions, [&](const ExtensionTransition& t) {
      return t.kind == "submit" && t.to == *waiting && starts_from(t, record.state);
    });
    if (found == type.transitions.end()) return std::unexpected(cannot_send());
    submit = &*found;
  }
  const ExtensionRecordSource* from = TAVORO_TRY(record_source());
  // Access is checked before the transaction opens, and also when no transition will run.
  TAVORO_TRY(from->check_submit_access(books, record));
  ApprovalState state;
  // The transition and the submission share one write transaction, so that a failed submission
  // doesn't leave the record waiting with nothing to decide.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    if (submit != nullptr) {
      TAVORO_TRY(from->run_transition(inner, record, submit->name, std::nullopt, std::nullopt));
    }
    // Described after the transition, by reading the record again, so amount and branch come from
    // the row as it now stands.
    const ApprovalDocument described = TAVORO_TRY(describe_extension_record(inner, id));
    state = TAVORO_TRY(submit_document_for_approval(inner, record.type, id, described.amount,
                                                    described.branch_id));
    return {};
  }));
  return state;
}

}  // namespace tavoro::db
