// The approvals inbox: the live submissions whose current step the acting
// principal may decide, oldest waiting first, each titled as a person knows the
// document; and the plain list of their states.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/approvals/approval_internals.hpp"
#include "db/base/class_reads.hpp"

namespace tavoro::db {
namespace {

// Builds the inbox in one pass over the live submissions: each row is checked for progress and
// waiting time, then for whether the caller may decide it, and only then given its title, amount
// and note. The kept rows stay sorted and within the limit throughout, which is what lets a late
// row be dropped early. Titles come from the table of queries below, from HR's description or from
// the kind's own label. An error in any row's checks is passed on, not skipped.
struct LabelSource {
  std::string_view kind;
  std::string_view query;
  std::string_view title;
};

// Each query takes the document id as its single parameter and must return the columns `label` and
// `counterparty`. The request's title is empty because its label already says the whole of it.
constexpr LabelSource kLabelSources[] = {
    {"bill",
     "SELECT d.number AS label,c.name AS counterparty FROM bills d JOIN contacts c ON "
     "c.id=d.contact_id WHERE d.id=?",
     "Bill"},
    {"purchase_order",
     "SELECT d.number AS label,c.name AS counterparty FROM purchase_orders d JOIN contacts c ON "
     "c.id=d.contact_id WHERE d.id=?",
     "Purchase order"},
    {"payment_run",
     "SELECT substr(created_at,1,10) AS label,NULL AS counterparty FROM payment_runs WHERE id=?",
     "Payment run"},
    {"payroll_run", "SELECT period AS label,NULL AS counterparty FROM payroll_runs WHERE id=?",
     "Payroll"},
    {"request",
     "SELECT CASE kind WHEN 'purchase' THEN 'Purchase request' WHEN 'stock' THEN 'Stock request' "
     "ELSE 'Expense claim' END AS label,NULL AS counterparty FROM requests WHERE id=?",
     ""},
    // A journal without a memo reads as one with an empty memo.
    {"journal",
     "SELECT COALESCE(json_extract(draft_json,'$.memo'),'') AS label,NULL AS counterparty FROM "
     "approval_journals WHERE id=?",
     "Journal"},
    {"credit_note",
     "SELECT i.number AS label,i.customer_name AS counterparty FROM credit_note_requests r JOIN "
     "invoices i ON i.id=r.invoice_id WHERE r.id=?",
     "Credit note for"},
    {"stock_adjustment",
     "SELECT i.name AS label,NULL AS counterparty FROM stock_adjustment_requests r JOIN "
     "stock_items i ON i.id=r.item_id WHERE r.id=?",
     "Stock adjustment"},
};

struct InboxRow {
  std::string doc_kind;
  std::string doc_id;
  std::string title;
  std::optional<std::string> counterparty;
  // None where the document's classes are more than the reader may read.
  std::optional<core::Amount> amount;
  std::optional<std::string> branch_id;
  std::optional<std::string> requester_name;
  std::string waiting_since;
  int step = 0;
  int steps = 0;
  // What the decider must write to approve, when a note is needed.
  std::optional<std::string> note_needed;

  // Kind and id break ties between equal times, so distinct documents have one fixed order. Times
  // compare as text, so they need a format that sorts by time. The tuple holds references and must
  // not outlive the row.
  auto order() const { return std::tie(waiting_since, doc_kind, doc_id); }
};

core::Status add_title(BooksContext& books, InboxRow& row) {
  // People documents read as HR describes them; other kinds without a label
  // source of their own (activations, extension records) by their kind's label.
  const auto source = std::ranges::find(kLabelSources, row.doc_kind, &LabelSource::kind);
  if (source == std::end(kLabelSources)) {
    if (is_people_kind(row.doc_kind)) {
      const PeopleApprovalWords words =
          TAVORO_TRY(describe_people_approval(books, row.doc_kind, row.doc_id));
      row.title = words.line.value_or("People document");
      return {};
    }
    const ApprovalKind kind = TAVORO_TRY(approval_kind(row.doc_kind));
    row.title = std::string(kind.label);
    return {};
  }
  const std::optional<RowMap> found =
      TAVORO_TRY(query_first_row(books.connection, source->query, {row.doc_id}));
  // A submission whose document is gone is reported as a storage error instead of being listed
  // without a title.
  if (!found) return std::unexpected(core::storage_error());
  const std::optional<std::string> label = TAVORO_TRY(row_text(*found, "label"));
  // A null label fails too, which is why the journal query turns a missing memo into an empty
  // text.
  if (!label) return std::unexpected(core::storage_error());
  row.counterparty = TAVORO_TRY(row_text(*found, "counterparty"));
  std::string title(source->title);
  if (!title.empty()) title += ' ';
  // Title "Bill" with label "B-7" gives "Bill B-7". An empty memo leaves "Journal " with a
  // trailing space, which the trim removes.
  row.title = trimmed_text(title + *label);
  return {};
}

// Every key is written even when its optional has no value, so the shape of a row does not vary.
core::Json row_json(const InboxRow& row) {
  core::Json out = core::Json::object();
  out["docKind"] = row.doc_kind;
  out["docId"] = row.doc_id;
  out["title"] = row.title;
  out["counterparty"] = core::optional_json(row.counterparty);
  out["amount"] = core::optional_json(row.amount);
  out["branchId"] = core::optional_json(row.branch_id);
  out["requesterName"] = core::optional_json(row.requester_name);
  out["waitingSince"] = row.waiting_since;
  out["step"] = row.step;
  out["steps"] = row.steps;
  out["noteNeeded"] = core::optional_json(row.note_needed);
  return out;
}

// `step` counts from zero. The first step has waited since the submission; a later one has waited
// since the approval recorded under that number, so with step 1 the time comes from the approval
// stored as step 1. Approvals whose claim was lost are left out, a won claim goes before a pending
// one, an approval without a claim counts as pending, and the latest wins among equals.
core::Result<std::string> waiting_since(BooksContext& books, std::string_view kind,
                                        std::string_view document_id,
                                        std::string_view submission_id, int step,
                                        std::string submitted_at) {
  if (step == 0) return submitted_at;
  const SqlValue at = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT a.at FROM approvals a LEFT JOIN doc_claims c ON c.id=a.claim_id WHERE a.doc_kind=? "
      "AND a.doc_id=? AND a.submission_id=? AND a.step=? AND a.status='approved' AND "
      "COALESCE(c.standing,'pending')<>'lost' ORDER BY COALESCE(c.standing,'pending')='won' "
      "DESC,a.at DESC,a.rowid DESC LIMIT 1",
      {std::string(kind), std::string(document_id), std::string(submission_id),
       std::int64_t{step}}));
  const auto* text = std::get_if<std::string>(&at);
  // A later step with no approval before it contradicts the progress just computed, so it is an
  // error and not an empty time.
  if (text == nullptr) return std::unexpected(core::storage_error());
  return *text;
}

}  // namespace

core::Result<core::Json> approval_inbox_rows(BooksContext& books, std::uint32_t limit) {
  // A limit that is too high is refused, not cut down. Zero is allowed and gives an empty list
  // without reading any submission.
  if (limit > kMaxInboxRows) {
    return std::unexpected(core::invalid_input("Choose at most 200 approval rows"));
  }
  std::vector<InboxRow> rows;
  if (limit > 0) {
    // The query has no LIMIT, because many rows drop out below and its order is not the final one:
    // a January submission whose first step was approved in March waits since March, behind one
    // sent in February.
    TAVORO_TRY(query_each_row(
        books.connection,
        "SELECT s.doc_kind,s.doc_id,s.submission_id,s.policy_json,s.submitted_at,s.requester_name "
        "FROM approval_submissions s "
        "WHERE s.withdrawn=0 AND json_type(s.policy_json)='object' ORDER BY "
        "s.submitted_at,s.doc_kind,s.doc_id",
        {}, [&](RowMap&& submission) -> core::Result<RowFlow> {
          InboxRow row;
          row.doc_kind = TAVORO_TRY(approval_row_string(submission, "doc_kind"));
          row.doc_id = TAVORO_TRY(approval_row_string(submission, "doc_id"));
          const std::string submission_id =
              TAVORO_TRY(approval_row_string(submission, "submission_id"));
          const std::string policy_text =
              TAVORO_TRY(approval_row_string(submission, "policy_json"));
          const core::Json policy_json = core::parse_json(policy_text);
          const ApprovalPolicy policy = TAVORO_TRY(read_approval_policy(policy_json));
          // Where the decisions stand and since when the step waits come first:
          // a row decided already, or one that cannot enter a full list, is
          // dropped before its document is described.
          const ApprovalProgress progress = TAVORO_TRY(approval_progress(
              books, row.doc_kind, row.doc_id, submission_id, policy.steps.size()));
          if (progress.status != ApprovalStatus::PendingApproval) return RowFlow::Continue;
          std::string submitted_at = TAVORO_TRY(approval_row_string(submission, "submitted_at"));
          row.waiting_since =
              TAVORO_TRY(waiting_since(books, row.doc_kind, row.doc_id, submission_id,
                                       progress.step, std::move(submitted_at)));
          // `rows` is sorted, so its last row is the newest waiting; once the list is full, a row
          // that does not come before it cannot get in. The limit is above zero here, so a full
          // list has a last row.
          if (rows.size() >= limit && !(row.order() < rows.back().order())) {
            return RowFlow::Continue;
          }
          const ApprovalState state =
              TAVORO_TRY(load_approval_state(books, row.doc_kind, row.doc_id));
          const bool decides = TAVORO_TRY(approver_may_decide(books, state));
          if (!decides) return RowFlow::Continue;
          TAVORO_TRY(add_title(books, row));
          row.requester_name = TAVORO_TRY(row_text(submission, "requester_name"));
          // A reader without the needed classes still gets the row, only without its amount.
          if (caller_reads_classes(books, approval_record_classes(row.doc_kind))) {
            row.amount = state.amount;
          }
          row.branch_id = state.branch_id;
          // People count from one: step 0 of a two-step policy is shown as step 1 of 2.
          row.step = state.step + 1;
          row.steps = static_cast<int>(state.policy->steps.size());
          // Only the device owner decides a submission again after approving it.
          bool approved_before = false;
          if (!books.session_actor) {
            approved_before = TAVORO_TRY(actor_approved_in_submission(books, state));
          }
          // A refusal here does not drop the row; its message becomes the note the decider is
          // asked for.
          if (const std::optional<core::EngineError> refusal =
                  approval_note_refusal(current_actor(books), state, approved_before)) {
            row.note_needed = refusal->message;
          }
          rows.push_back(std::move(row));
          // Sorting after each insertion keeps the last row the newest, which the early drop above
          // depends on. The list is one over the limit at most, and the cut removes that newest
          // row.
          std::ranges::sort(
              rows, [](const InboxRow& a, const InboxRow& b) { return a.order() < b.order(); });
          if (rows.size() > limit) rows.resize(limit);
          return RowFlow::Continue;
        }));
  }
  core::Json out = core::Json::array();
  for (const InboxRow& row : rows) out.push_back(row_json(row));
  return out;
}

}  // namespace tavoro::db
