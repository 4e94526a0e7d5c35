// The approvals' methods: policies, submission and decisions, the inbox, a
// document's state and history, and the reads and discards of the credit-note
// and stock-adjustment requests approvals keeps.
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/approvals/approval_internals.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/read_snapshot.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

constexpr std::array<std::string_view, 5> kSelfApprovalKinds{"payment_run", "payroll_run",
                                                             "journal", "request", "credit_note"};
constexpr std::size_t kMaxRequestRows = 200;

struct StepInput {
  std::string kind;
  std::optional<std::string> id;
};
constexpr auto record_fields(core::RecordTag<StepInput>) {
  return core::fields(core::member<&StepInput::kind, core::as_text>("kind"),
                      core::member<&StepInput::id, core::as_text>("id"));
}

struct PolicyInput {
  std::optional<std::string> id;
  std::string doc_kind;
  core::Amount min_amount = 0;
  std::optional<std::string> branch_id;
  std::vector<StepInput> steps;
  std::optional<bool> allow_self;
  std::optional<bool> active;
};
constexpr auto record_fields(core::RecordTag<PolicyInput>) {
  using R = PolicyInput;
  return core::fields(core::member<&R::id, core::as_text>("id"),
                      core::member<&R::doc_kind, core::as_text>("docKind"),
                      core::member<&R::min_amount, core::as_int<std::int64_t>>("minAmount"),
                      core::member<&R::branch_id, core::as_text>("branchId"),
                      core::member<&R::steps, core::as_list<core::as_record<StepInput>>>("steps"),
                      core::member<&R::allow_self, core::as_bool>("allowSelf"),
                      core::member<&R::active, core::as_bool>("active"));
}

struct SubmissionInput {
  std::string doc_kind;
  std::string doc_id;
  core::Amount amount = 0;
  std::optional<std::string> branch_id;
};
constexpr auto record_fields(core::RecordTag<SubmissionInput>) {
  using R = SubmissionInput;
  return core::fields(core::member<&R::doc_kind, core::as_text>("docKind"),
                      core::member<&R::doc_id, core::as_identifier>("docId"),
                      core::member<&R::amount, core::as_int<std::int64_t>>("amount"),
                      core::member<&R::branch_id, core::as_text>("branchId"));
}

struct InboxQuery {
  std::optional<std::uint32_t> limit;
};
constexpr auto record_fields(core::RecordTag<InboxQuery>) {
  return core::fields(core::member<&InboxQuery::limit, core::as_int<std::uint32_t>>("limit"));
}

struct DocumentRequestFilter {
  std::optional<std::string> id;
  std::optional<bool> applied;
};
constexpr auto record_fields(core::RecordTag<DocumentRequestFilter>) {
  using R = DocumentRequestFilter;
  return core::fields(core::member<&R::id, core::as_identifier>("id"),
                      core::member<&R::applied, core::as_bool>("applied"));
}

core::Result<std::vector<ApprovalStep>> steps_of(const std::vector<StepInput>& inputs) {
  static constexpr std::array<std::string_view, 4> kWords{"role", "person", "manager", "hr_group"};
  std::vector<ApprovalStep> steps;
  for (const StepInput& input : inputs) {
    const auto found = std::ranges::find(kWords, input.kind);
    if (found == kWords.end()) return std::unexpected(core::fields_error());
    ApprovalStep step{static_cast<ApprovalStepKind>(found - kWords.begin()), std::nullopt};
    const bool has_id =
        step.kind == ApprovalStepKind::Role || step.kind == ApprovalStepKind::Person;
    if (has_id != input.id.has_value()) {
      if (has_id)
        return std::unexpected(core::invalid_input("Choose a role or person for each step"));
      return std::unexpected(core::fields_error());
    }
    step.id = input.id;
    steps.push_back(std::move(step));
  }
  return steps;
}

template <class Record>
core::Result<Record> optional_record(const core::Json& argument) {
  if (argument.is_null()) return Record{};
  return core::read_checked_record<Record>(argument);
}

core::Result<core::Json> list_policies_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const std::optional<std::vector<std::string>> ids =
      TAVORO_TRY(read_named_ids(argument_at(args, 0)));
  core::Json out = core::Json::array();
  const std::vector<ApprovalPolicy> policies = TAVORO_TRY(load_approval_policies(books, ids));
  for (const ApprovalPolicy& policy : policies) {
    out.push_back(serialize_approval_policy(policy));
  }
  return out;
}

core::Result<core::Json> save_policy_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  const PolicyInput input =
      TAVORO_TRY(core::read_checked_record<PolicyInput>(argument_at(args, 0)));
  TAVORO_TRY(require_permission(books, "approvals.manage"));
  const auto kind = approval_kind(input.doc_kind);
  if (!kind || is_extension_kind(input.doc_kind)) {
    return std::unexpected(core::invalid_input(kPolicyInputMessage));
  }
  ApprovalPolicy policy;
  policy.doc_kind = input.doc_kind;
  policy.min_amount = input.min_amount;
  policy.branch_id = input.branch_id;
  policy.steps = TAVORO_TRY(steps_of(input.steps));
  TAVORO_TRY(check_approval_policy_input(policy.min_amount, policy.steps, policy.branch_id));
  if (input.id) {
    policy.id = *input.id;
  } else {
    policy.id = TAVORO_TRY(new_id(books));
  }
  TAVORO_TRY(core::check_text_length(policy.id.size(), 128));
  if (policy.id.find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
    return std::unexpected(core::invalid_input("Invalid policy id"));
  }
  policy.active = input.active.value_or(true);
  const bool team = books.session_actor.has_value();
  if (team && input.allow_self == true &&
      std::ranges::find(kSelfApprovalKinds, policy.doc_kind) != kSelfApprovalKinds.end()) {
    return std::unexpected(core::invalid_input(
        "On a team, payments, journals, requests and credit notes always need someone other "
        "than the person who made them."));
  }
  if (!team && input.allow_self == false && policy.active) {
    return std::unexpected(core::invalid_input(
        "A one-person business can't approve its own documents with self-approval off. Keep it "
        "on until your team joins."));
  }
  policy.allow_self = input.allow_self.value_or(!team);
  std::optional<ApprovalPolicy> saved;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    saved = TAVORO_TRY(save_approval_policy(inner, policy));
    return {};
  }));
  return serialize_approval_policy(*saved);
}

core::Result<core::Json> delete_policy_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  TAVORO_TRY(require_permission(books, "approvals.manage"));
  TAVORO_TRY(write_transaction(
      books, [&](BooksContext& inner) { return disable_approval_policy(inner, id); }));
  return nullptr;
}

core::Result<core::Json> render_policy_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const PolicyInput input =
      TAVORO_TRY(core::read_checked_record<PolicyInput>(argument_at(args, 0)));
  if (!input.id || !input.allow_self || !input.active) {
    return std::unexpected(core::fields_error());
  }
  std::vector<ApprovalStep> steps = TAVORO_TRY(steps_of(input.steps));
  const ApprovalPolicy policy{*input.id,       input.doc_kind,   input.min_amount,
                              input.branch_id, std::move(steps), *input.allow_self,
                              *input.active};
  const std::string sentence = TAVORO_TRY(render_approval_policy(books, policy));
  return sentence;
}

core::Result<core::Json> approval_needed_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const std::string kind = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const core::Json& amount_arg = argument_at(args, 1);
  if (amount_arg.is_null()) return std::unexpected(core::fields_error());
  const std::int64_t amount =
      TAVORO_TRY(core::read_checked_value<core::as_int<std::int64_t>>(amount_arg));
  const std::optional<std::string> branch =
      TAVORO_TRY(parse_optional_text_arg(argument_at(args, 2)));
  const std::optional<ApprovalPolicy> policy =
      TAVORO_TRY(find_approval_policy(books, kind, amount, branch));
  return policy ? serialize_approval_policy(*policy) : core::Json(nullptr);
}

// The state with a people document's words, as the caller may read it.
core::Result<core::Json> state_reply(BooksContext& books, ApprovalState& state) {
  TAVORO_TRY(add_people_approval_words(books, state));
  core::Json reply = serialize_approval_state(state);
  mask_approval_state_reply(books, reply);
  return reply;
}

core::Result<core::Json> submit_body(BooksContext& books, std::string_view,
                                     std::span<const core::Json> args) {
  const SubmissionInput input =
      TAVORO_TRY(core::read_checked_record<SubmissionInput>(argument_at(args, 0)));
  ApprovalState state = TAVORO_TRY(submit_document_for_approval(books, input.doc_kind, input.doc_id,
                                                                input.amount, input.branch_id));
  return state_reply(books, state);
}

core::Result<core::Json> decide_body(BooksContext& books, std::string_view,
                                     std::span<const core::Json> args) {
  const std::string kind = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 1)));
  const bool approve = TAVORO_TRY(parse_command_input_bool(argument_at(args, 2)));
  const std::optional<std::string> note = TAVORO_TRY(parse_optional_text_arg(argument_at(args, 3)));
  // The self-service form is HR's, which serves the person's own decisions.
  ApprovalState state = TAVORO_TRY(decide_approval(books, kind, id, approve, note));
  return state_reply(books, state);
}

core::Result<core::Json> inbox_rows_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json> args) {
  const InboxQuery query = TAVORO_TRY(optional_record<InboxQuery>(argument_at(args, 0)));
  return approval_inbox_rows(books, query.limit.value_or(kDefaultInboxRows));
}

core::Result<core::Json> inbox_body(BooksContext& books, std::string_view,
                                    std::span<const core::Json>) {
  // Each document costs a handful of look-ups; in one read transaction they
  // stop paying for a read lock apiece.
  const ReadSnapshot snapshot(books.connection);
  struct LiveSubmission {
    std::string kind;
    std::string doc;
    StoredSubmission stored;
    std::string policy_text;
  };
  std::vector<LiveSubmission> live;
  // Read in place: a map of named columns per row cost more than the row's use.
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT doc_kind,doc_id,submission_id,policy_json,fingerprint FROM approval_submissions "
      "WHERE withdrawn=0 ORDER BY rowid",
      {}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view kind = TAVORO_TRY(row.text(0));
        const std::string_view doc = TAVORO_TRY(row.text(1));
        const std::string_view submission_id = TAVORO_TRY(row.text(2));
        const std::string_view policy_text = TAVORO_TRY(row.text(3));
        const std::string_view fingerprint = TAVORO_TRY(row.text(4));
        LiveSubmission submission;
        submission.kind = std::string(kind);
        submission.doc = std::string(doc);
        submission.stored.submission_id = std::string(submission_id);
        submission.policy_text = std::string(policy_text);
        submission.stored.fingerprint = std::string(fingerprint);
        live.push_back(std::move(submission));
        return RowFlow::Continue;
      }));
  // The decisions of every live submission's document in one query, kept by
  // document in the order they were made: two look-ups per document were a
  // tenth of the call. A document with a row this read cannot take looks its
  // own up, so it fails as its state does.
  struct ReadDecisions {
    DecisionRows rows;
    bool unreadable = false;
  };
  std::map<std::pair<std::string, std::string>, ReadDecisions> decisions;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT a.doc_kind,a.doc_id,a.submission_id,a.step,a.status,a.note,"
      "COALESCE(c.standing,'pending'),a.actor_id FROM approval_submissions s JOIN approvals a ON "
      "a.doc_kind=s.doc_kind AND a.doc_id=s.doc_id LEFT JOIN doc_claims c ON c.id=a.claim_id WHERE "
      "s.withdrawn=0 ORDER BY a.at,a.rowid",
      {}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view kind = TAVORO_TRY(row.text(0));
        const std::string_view doc = TAVORO_TRY(row.text(1));
        ReadDecisions& read = decisions[{std::string(kind), std::string(doc)}];
        if (read.unreadable) return RowFlow::Continue;
        const auto submission_id = row.text(2);
        const auto step = row.integer(3);
        const auto status = row.text(4);
        const auto note = row.optional_text(5);
        const auto standing = row.text(6);
        const auto actor_id = row.text(7);
        if (!submission_id || !step || !status || !note || !standing || !actor_id ||
            (*status != "approved" && *status != "rejected")) {
          read.unreadable = true;
          return RowFlow::Continue;
        }
        DecisionRow decision;
        decision.submission_id = std::string(*submission_id);
        decision.step = static_cast<int>(*step);
        decision.approved = *status == "approved";
        if (*note) decision.note = std::string(**note);
        decision.standing = std::string(*standing);
        decision.actor_id = std::string(*actor_id);
        read.rows.push_back(std::move(decision));
        return RowFlow::Continue;
      }));
  const DecisionRows undecided;
  const bool hr_view =
      !books.session_actor || std::ranges::find(books.session_actor->permissions, "hr.view") !=
                                  books.session_actor->permissions.end();
  // Held journals are described together, in one query: one by one, their two
  // look-ups were most of what a journal's row cost.
  HeldJournalDocuments journals;
  const auto journal_hook = find_approval_handler("journal");
  const bool journals_in_bulk =
      journal_hook && journal_hook->describe == describe_journal_for_approval &&
      std::ranges::any_of(live, [](const LiveSubmission& s) { return s.kind == "journal"; });
  if (journals_in_bulk) journals = TAVORO_TRY(describe_live_held_journals(books));
  const auto describe = [&](const ApprovalHook& hook, std::string_view kind,
                            std::string_view id) -> core::Result<ApprovalDocument> {
    if (!journals_in_bulk || kind != "journal") return hook.describe(books, id);
    const auto found = journals.find(id);
    if (found == journals.end()) {
      return std::unexpected(core::invalid_input("Journal draft not found"));
    }
    // Each document has one live submission, so its description is taken once.
    return std::move(found->second);
  };
  // Submissions under one policy keep the same copy of it: each text is read,
  // and written out again, once for the call.
  struct ReadPolicy {
    std::optional<ApprovalPolicy> policy;
    core::Json written;
  };
  std::map<std::string, ReadPolicy, std::less<>> policies;
  core::Json out = core::Json::array();
  for (LiveSubmission& submission : live) {
    const std::string& kind = submission.kind;
    const std::string& id = submission.doc;
    if (is_people_kind(kind) && !hr_view) continue;
    const ApprovalHook hook = TAVORO_TRY(find_approval_handler(kind));
    const auto document = describe(hook, kind, id);
    if (!document) {
      if (document.error().code == "INVALID_INPUT") continue;
      return std::unexpected(document.error());
    }
    if (!document->open) continue;
    auto policy = policies.find(submission.policy_text);
    if (policy == policies.end()) {
      ReadPolicy read;
      read.policy = TAVORO_TRY(read_stored_policy(submission.policy_text));
      read.written = read.policy ? serialize_approval_policy(*read.policy) : core::Json(nullptr);
      policy = policies.emplace(std::move(submission.policy_text), std::move(read)).first;
    }
    submission.stored.policy = policy->second.policy;
    const auto read = decisions.find(std::pair(kind, id));
    if (read == decisions.end()) {
      submission.stored.decisions = &undecided;
    } else if (!read->second.unreadable) {
      submission.stored.decisions = &read->second.rows;
    }
    ApprovalState state =
        TAVORO_TRY(approval_state_from(books, kind, id, *document, &submission.stored));
    const bool decides =
        TAVORO_TRY(approver_may_decide_among(books, state, submission.stored.decisions));
    if (!decides) continue;
    TAVORO_TRY(add_people_approval_words(books, state));
    core::Json reply = serialize_approval_state_with(state, policy->second.written);
    mask_approval_state_reply(books, reply);
    // The submission's key, as the assistant's list of approvals names it: a
    // row with an id is a record, which the assistant reads only as declared.
    reply["id"] = approval_submission_key(kind, id);
    out.push_back(std::move(reply));
  }
  return out;
}

core::Result<core::Json> state_body(BooksContext& books, std::string_view,
                                    std::span<const core::Json> args) {
  const std::string kind = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 1)));
  ApprovalState state = TAVORO_TRY(read_approval_state(books, kind, id));
  return state_reply(books, state);
}

core::Result<core::Json> history_body(BooksContext& books, std::string_view,
                                      std::span<const core::Json> args) {
  const std::string kind = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 1)));
  TAVORO_TRY(read_approval_state(books, kind, id));
  core::Json out = core::Json::array();
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT a.*,COALESCE(c.standing,'pending') AS standing FROM approvals a LEFT JOIN "
      "doc_claims c ON c.id=a.claim_id WHERE a.doc_kind=? AND a.doc_id=? ORDER BY a.at,a.rowid",
      {kind, id}, [&](RowMap&& row) -> core::Result<RowFlow> {
        core::Json record = core::Json::object();
        record["id"] = TAVORO_TRY(row_str(row, "id"));
        record["submissionId"] = TAVORO_TRY(row_str(row, "submission_id"));
        record["docKind"] = TAVORO_TRY(row_str(row, "doc_kind"));
        record["docId"] = TAVORO_TRY(row_str(row, "doc_id"));
        record["step"] = TAVORO_TRY(row_int(row, "step"));
        record["status"] = TAVORO_TRY(row_str(row, "status"));
        record["actorId"] = TAVORO_TRY(row_str(row, "actor_id"));
        record["actorName"] = TAVORO_TRY(row_str(row, "actor_name"));
        record["at"] = TAVORO_TRY(row_str(row, "at"));
        const std::optional<std::string> note = TAVORO_TRY(row_text(row, "note"));
        record["note"] = core::optional_json(note);
        record["standing"] = TAVORO_TRY(row_str(row, "standing"));
        mask_approval_history_row(books, record);
        out.push_back(std::move(record));
        return RowFlow::Continue;
      }));
  return out;
}

// ---- credit-note requests ------------------------------------------------------

core::Result<core::Json> credit_note_request_view(BooksContext& books, std::string_view id) {
  const ApprovalState state = TAVORO_TRY(read_approval_state(books, "credit_note", id));
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT r.*,i.number AS invoice_number,i.customer_name FROM credit_note_requests r JOIN "
      "invoices i ON i.id=r.invoice_id WHERE r.id=?",
      {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input("Credit note not found"));
  const std::int64_t fiscal_flag = TAVORO_TRY(row_int(*row, "fiscal"));
  const bool fiscal = fiscal_flag != 0;
  const std::string input_text = TAVORO_TRY(approval_row_string(*row, "input_json"));
  const core::Json input = core::parse_json(input_text);
  if (!input.is_object()) return std::unexpected(core::storage_error());
  const core::Json* source = &input;
  if (fiscal) {
    const auto payload = input.find("payload");
    if (payload == input.end()) return std::unexpected(core::storage_error());
    source = &*payload;
  }
  core::Json date(nullptr);
  std::string reason;
  if (source->is_object()) {
    const auto found_date = source->find("date");
    if (found_date != source->end() && found_date->is_string() &&
        core::parse_iso_date(found_date->get<std::string>())) {
      date = *found_date;
    }
    const auto found_reason = source->find("reason");
    if (found_reason != source->end() && found_reason->is_string()) {
      reason = found_reason->get<std::string>();
    }
  }
  core::Json out = core::Json::object();
  out["id"] = id;
  out["invoiceId"] = TAVORO_TRY(row_str(*row, "invoice_id"));
  out["invoiceNumber"] = TAVORO_TRY(row_str(*row, "invoice_number"));
  out["customerName"] = TAVORO_TRY(row_str(*row, "customer_name"));
  out["fiscal"] = fiscal;
  out["date"] = std::move(date);
  out["reason"] = std::move(reason);
  out["total"] = TAVORO_TRY(row_int(*row, "total"));
  out["requesterId"] = TAVORO_TRY(row_str(*row, "requester_id"));
  out["createdAt"] = TAVORO_TRY(row_str(*row, "created_at"));
  out["approval"] = serialize_approval_state(state);
  const std::optional<std::string> result = TAVORO_TRY(credit_note_request_result(books, id));
  out["resultId"] = core::optional_json(result);
  return out;
}

core::Result<core::Json> stock_adjustment_request_view(BooksContext& books, std::string_view id) {
  const ApprovalState state = TAVORO_TRY(read_approval_state(books, "stock_adjustment", id));
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT r.*,i.name AS item_name FROM stock_adjustment_requests r JOIN stock_items i ON "
      "i.id=r.item_id WHERE r.id=?",
      {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input("Stock adjustment not found"));
  const std::string input_text = TAVORO_TRY(approval_row_string(*row, "input_json"));
  const core::Json input = core::parse_json(input_text);
  if (!input.is_object()) return std::unexpected(core::storage_error());
  const std::optional<RowMap> result = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT r.move_id FROM stock_adjustment_results r WHERE r.doc_id=? AND " +
                          std::string(kClaimNotLost) + " ORDER BY r.rowid LIMIT 1",
                      {std::string(id)}));
  core::Json out = core::Json::object();
  out["id"] = id;
  out["itemId"] = TAVORO_TRY(row_str(*row, "item_id"));
  out["itemName"] = TAVORO_TRY(row_str(*row, "item_name"));
  out["input"] = input;
  out["amount"] = TAVORO_TRY(row_int(*row, "amount"));
  out["requesterId"] = TAVORO_TRY(row_str(*row, "requester_id"));
  out["createdAt"] = TAVORO_TRY(row_str(*row, "created_at"));
  out["approval"] = serialize_approval_state(state);
  std::optional<std::string> move_id;
  if (result) move_id = TAVORO_TRY(row_text(*result, "move_id"));
  out["moveId"] = core::optional_json(move_id);
  out["applied"] = result.has_value();
  return out;
}

using RequestView = core::Result<core::Json> (*)(BooksContext&, std::string_view);

core::Result<core::Json> list_requests(BooksContext& books, const core::Json& argument,
                                       std::string_view sql, RequestView view,
                                       bool (*applied)(const core::Json&)) {
  const DocumentRequestFilter filter = TAVORO_TRY(optional_record<DocumentRequestFilter>(argument));
  std::vector<std::string> ids;
  TAVORO_TRY(query_each_row(books.connection, sql, {sql_optional_text(filter.id)},
                            [&](RowMap&& row) -> core::Result<RowFlow> {
                              std::string id = TAVORO_TRY(approval_row_string(row, "id"));
                              ids.push_back(std::move(id));
                              return RowFlow::Continue;
                            }));
  core::Json out = core::Json::array();
  for (const std::string& id : ids) {
    auto request = view(books, id);
    if (!request) {
      if (request.error().code == "APPROVAL_FORBIDDEN") continue;
      return std::unexpected(request.error());
    }
    if (!filter.applied.value_or(false) && applied(*request)) continue;
    out.push_back(std::move(*request));
    if (out.size() >= kMaxRequestRows) break;
  }
  return out;
}

core::Result<core::Json> credit_note_request_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  return credit_note_request_view(books, id);
}

core::Result<core::Json> list_credit_note_requests_body(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  return list_requests(books, argument_at(args, 0),
                       "SELECT id FROM credit_note_requests WHERE discarded_at IS NULL AND (?1 IS "
                       "NULL OR invoice_id=?1) ORDER BY created_at DESC,rowid DESC LIMIT 200",
                       credit_note_request_view,
                       [](const core::Json& r) { return !r["resultId"].is_null(); });
}

core::Result<core::Json> stock_adjustment_request_body(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  return stock_adjustment_request_view(books, id);
}

core::Result<core::Json> list_stock_adjustment_requests_body(BooksContext& books, std::string_view,
                                                             std::span<const core::Json> args) {
  return list_requests(
      books, argument_at(args, 0),
      "SELECT id FROM stock_adjustment_requests WHERE discarded_at IS NULL AND (?1 IS NULL OR "
      "item_id=?1) ORDER BY created_at DESC,rowid DESC LIMIT 200",
      stock_adjustment_request_view, [](const core::Json& r) { return r["applied"].get<bool>(); });
}

core::Result<core::Json> discard_request_body(BooksContext& books, std::string_view method,
                                              std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::optional<std::string> reason =
      TAVORO_TRY(parse_optional_text_arg(argument_at(args, 1)));
  const bool credit = method == "discardCreditNoteRequest";
  const std::string_view kind = credit ? "credit_note" : "stock_adjustment";
  TAVORO_TRY(discard_approval_request(books, kind, id, reason));
  return nullptr;
}

}  // namespace

std::span<const BindingTable> approvals_bindings() {
  static constexpr MethodBinding kPolicies[] = {
      {"listApprovalPolicies", list_policies_body}, {"saveApprovalPolicy", save_policy_body},
      {"deleteApprovalPolicy", delete_policy_body}, {"renderApprovalPolicy", render_policy_body},
      {"approvalNeeded", approval_needed_body},
  };
  static constexpr MethodBinding kDecisions[] = {
      {"submitForApproval", submit_body}, {"decideApproval", decide_body},
      {"approvalInbox", inbox_body},      {"approvalInboxRows", inbox_rows_body},
      {"approvalHistory", history_body},  {"approvalState", state_body},
  };
  static constexpr MethodBinding kRequests[] = {
      {"creditNoteRequest", credit_note_request_body},
      {"listCreditNoteRequests", list_credit_note_requests_body},
      {"discardCreditNoteRequest", discard_request_body},
      {"stockAdjustmentRequest", stock_adjustment_request_body},
      {"listStockAdjustmentRequests", list_stock_adjustment_requests_body},
      {"discardStockAdjustmentRequest", discard_request_body},
  };
  static const BindingTable kTables[] = {kPolicies, kDecisions, kRequests};
  return kTables;
}

}  // namespace tavoro::db
