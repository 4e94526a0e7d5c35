// The approvals layer: the kinds of documents that can wait for approval and the
// hook each kind registers (describe the document, apply a new status), the
// policies, a document's approval state derived from its submission and the
// decisions so far, submitting, deciding and withdrawing, the inbox, and the
// documents approvals keeps of its own (held journals, credit-note and
// stock-adjustment requests). The domains above register their kinds' hooks;
// everything here runs inside the caller's books context and writes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/approvals/approval_services.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/approvals/credit_note_requests.hpp"
#include "db/approvals/journal_approvals.hpp"
#include "db/approvals/stock_adjustment_requests.hpp"
#include "db/base/audit_action.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// ---- kinds ---------------------------------------------------------------------

enum class ApprovalStatus : std::uint8_t { Draft, PendingApproval, Approved, Rejected, Withdrawn };
std::string_view approval_status_word(ApprovalStatus status);

// Who starts the workflow runs that listen for approval decisions. The
// workflow runs stand above the approvals, so they set it on the books; with
// none set a decision starts nothing.
struct ApprovalDecisionRuns {
  core::Status (*start)(BooksContext& books, std::string_view kind, std::string_view document_id,
                        std::string_view status) = nullptr;
};

// Starts the runs that listen for a final decision (approved or rejected) of
// the document, inside the caller's write; any other status starts nothing.
core::Status run_approval_hook(BooksContext& books, std::string_view kind,
                               std::string_view document_id, ApprovalStatus status);

struct ApprovalKind {
  std::string_view kind;
  bool names_module = false;  // the six HR kinds name none
  std::string_view label;
  std::string_view plural;
  std::string_view view_grant;    // empty: none (request: a reviewer's grant)
  std::string_view submit_grant;  // empty: only the requester submits
  std::string_view module;        // empty: none
};

// One of the 15 built-in kinds, or the extension-record row for "x." ids;
// APPROVAL_UNREGISTERED for any other text.
core::Result<ApprovalKind> approval_kind(std::string_view kind);
std::span<const ApprovalKind> builtin_approval_kinds();

bool is_extension_kind(std::string_view kind);
bool is_people_kind(std::string_view kind);
bool is_money_kind(std::string_view kind);

// "approval|<kind>|<id>".
std::string approval_submission_key(std::string_view kind, std::string_view document_id);

// ---- hooks ---------------------------------------------------------------------

// What a kind's hook tells of one document now.
struct ApprovalDocument {
  std::string requester_id;
  std::string fingerprint;  // lowercase hex SHA-256 of what matters for approval
  std::optional<std::string> branch_id;
  core::Amount amount = 0;
  bool open = false;  // may be submitted and decided now
};

using ApprovalDescribe = core::Result<ApprovalDocument> (*)(BooksContext& books,
                                                            std::string_view document_id);
// Puts the document into the state the status means for its kind, inside the
// caller's write; accepts every status, doing nothing for those it has no use for.
using ApprovalApply = core::Status (*)(BooksContext& books, std::string_view document_id,
                                       ApprovalStatus status);

// `record_classes` are the field classes of what an approval of the kind tells
// of its document (its amount, label, warnings, note, requester): an overtime
// claim's amount is pay, a bill's nothing private.
struct ApprovalHook {
  ApprovalDescribe describe = nullptr;
  ApprovalApply apply = nullptr;
  FieldClasses record_classes = kAuditOpen;
};

// What an approval's audit event tells anyone who reads the log: only how it
// stands. Every other member, the kind of document among them, is of the
// document's record classes, so that the log says nothing of whose exit or
// which claim to a reader who may not read it.
inline constexpr AuditMember kApprovalStandingMembers[] = {
    {"status", kAuditOpen},
    {"step", kAuditOpen},
    {"autoApproved", kAuditOpen},
};

// Which document an approval is of, who asked for it and under which policy:
// the audit log keeps them with the document's classes, while a reply to
// someone the approval is shown to at all names them, so that its document can
// be found and decided.
inline constexpr std::string_view kApprovalDocumentMembers[] = {
    "docKind", "docId", "requesterId", "policy", "submissionId", "branchId"};

// The members a people document's describer writes for the reader at hand (a
// sick leave's line reads "Leave" to HR without hr.sensitive), which a reply
// therefore hands as they are.
inline constexpr std::string_view kApprovalReaderMembers[] = {"label", "warnings"};

// A serialized state as its caller may read it: each member of the document's
// record classes that the caller's grants do not read is null, or an empty
// list (an exit's dues to HR without payroll.view); how it stands and its
// document stay.
void mask_approval_state_reply(const BooksContext& books, core::Json& state);

// One decision of an approval's history: who decided what at which step and
// when is how it stands; the decider's note is of the document's record
// classes (a note on a sick leave tells of health, one on an exit of its dues).
inline constexpr AuditMember kApprovalHistoryMembers[] = {
    {"id", kAuditOpen},       {"submissionId", kAuditOpen}, {"docKind", kAuditOpen},
    {"docId", kAuditOpen},    {"step", kAuditOpen},         {"status", kAuditOpen},
    {"actorId", kAuditOpen},  {"actorName", kAuditOpen},    {"at", kAuditOpen},
    {"standing", kAuditOpen}, {"note", kOfRecord}};

// A history row as its caller may read it: each member whose declared classes
// the caller's grants do not read is null, and so is, to every caller, any
// member the list above does not declare.
void mask_approval_history_row(const BooksContext& books, core::Json& row);

// The members of a state that tell a sum, which is pay where the document's
// record classes hold pay (an overtime claim's amount gives the basic pay back).
inline constexpr std::string_view kApprovalSumMembers[] = {"amount"};

// A state as the person named at its step reads it: being named stands for the
// grants that read the document, except pay, which still needs payroll.view (a
// manager decides an overtime claim by its hours, which the label gives).
void mask_named_approver_reply(const BooksContext& books, core::Json& state);

// The record classes of the kind's hook; every class for a kind no hook serves
// any more, whose document nobody can tell.
FieldClasses approval_record_classes(std::string_view kind);

// Registers the hook of a built-in kind (the domains do it as their bindings
// are built); a kind registered again takes the later hook, one per kind.
void register_approval_hook(std::string_view kind, ApprovalHook hook);

// The kind's hook; APPROVAL_UNREGISTERED when none is registered, for "x." kinds
// too while no extension list can be installed.
core::Result<ApprovalHook> find_approval_handler(std::string_view kind);

// The line a people document reads as in the approvals' lists, and what its
// reader must be warned of (an exit's dues changed since submission), which
// only HR can compose from its records: HR, above, installs it with its
// methods. No line and no warnings before then, and no line for a document it
// has none for.
struct PeopleApprovalWords {
  std::optional<std::string> line{};
  std::vector<std::string> warnings{};
};
using PeopleApprovalDescriber = core::Result<PeopleApprovalWords> (*)(BooksContext& books,
                                                                      std::string_view kind,
                                                                      std::string_view document_id);
void install_people_approval_describer(PeopleApprovalDescriber describer);
core::Result<PeopleApprovalWords> describe_people_approval(BooksContext& books,
                                                           std::string_view kind,
                                                           std::string_view document_id);

// Where a manager step of the requester goes, which only HR can tell from its
// records: HR, above, installs it with its methods. The login of the
// requester's manager; or none, with the note the step carries to HR saying
// why (no employee record, no manager, their own manager, a manager without a
// login of their own or one who has left). Before then, none: "No linked
// manager; sent to HR".
struct ManagerRoute {
  std::optional<std::string> login;
  std::string hr_note;
};
using ManagerRouteFinder = core::Result<ManagerRoute> (*)(BooksContext& books,
                                                          std::string_view requester_id);
void install_manager_route_finder(ManagerRouteFinder finder);
core::Result<ManagerRoute> find_manager_route(BooksContext& books, std::string_view requester_id);

// What dispatch's branch check reads of a document: its requester and branch.
struct ApprovalDocumentScope {
  std::string requester_id;
  std::optional<std::string> branch_id;
};
core::Result<ApprovalDocumentScope> describe_approval_document(BooksContext& books,
                                                               std::string_view kind,
                                                               std::string_view document_id);

// The module switches, which live in the books above: whether a module (and
// what it needs) is on, and the MODULE_OFF check. Installed by the books.
struct ApprovalModuleTests {
  core::Result<bool> (*enabled)(BooksContext& books, std::string_view module) = nullptr;
  core::Status (*feature)(BooksContext& books, std::string_view module) = nullptr;
};
void install_approval_module_tests(ApprovalModuleTests tests);

// ---- policies ------------------------------------------------------------------

core::Json serialize_approval_policy(const ApprovalPolicy& policy);
core::Result<ApprovalPolicy> read_approval_policy(const core::Json& value);
// Every policy, or those of these ids each found by its key, by kind, then
// threshold from the highest, then id.
core::Result<std::vector<ApprovalPolicy>> load_approval_policies(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids = std::nullopt);
core::Status check_approval_policy_input(core::Amount min_amount,
                                         std::span<const ApprovalStep> steps,
                                         const std::optional<std::string>& branch_id);
// Upsert and audit inside the caller's write.
core::Result<ApprovalPolicy> save_approval_policy(BooksContext& books,
                                                  const ApprovalPolicy& policy);
// A policy an extension brings as a template, stored switched on under its
// owner (audit approval.template_instantiated), inside the caller's write.
core::Result<ApprovalPolicy> save_template_policy(BooksContext& books, std::string_view owner,
                                                  const ApprovalPolicy& policy);
core::Status disable_approval_policy(BooksContext& books, std::string_view policy_id);
core::Result<std::string> render_approval_policy(BooksContext& books, const ApprovalPolicy& policy);

// ---- state ---------------------------------------------------------------------

struct ApprovalState {
  std::vector<std::string> warnings;
  std::string doc_kind;
  std::string doc_id;
  core::Amount amount = 0;
  std::optional<std::string> branch_id;
  std::optional<std::string> submission_id;
  ApprovalStatus status = ApprovalStatus::Draft;
  int step = 0;
  std::optional<ApprovalPolicy> policy;
  std::string requester_id;
  std::optional<std::string> note;
  std::optional<std::string> label;
  std::optional<std::string> routing_note;
  bool auto_approved = false;
};

core::Json serialize_approval_state(const ApprovalState& state);
// A people document's state as every reader of it is told, the inbox as the
// document's own state: the line as its label and HR's warnings after the
// state's own. Other kinds are left as they are.
core::Status add_people_approval_words(BooksContext& books, ApprovalState& state);
// {"id": id} followed by the state's members: the reply of a held document.
core::Json approval_request_reply(std::string_view id, const ApprovalState& state);

core::Result<ApprovalState> load_approval_state(BooksContext& books, std::string_view kind,
                                                std::string_view document_id);
// The access check of the state's readers, then the state.
core::Result<ApprovalState> read_approval_state(BooksContext& books, std::string_view kind,
                                                std::string_view document_id);

// Who is asked first about a document of `kind` the requester would submit now,
// routed as a submission routes it: their manager's own login, HR (the policy's
// HR step, or a manager step with no manager who could decide), or the members a
// policy names; none when no policy holds such a document.
enum class FirstApprover : std::uint8_t { Manager, Hr, Named };
core::Result<std::optional<FirstApprover>> first_approver(BooksContext& books,
                                                          std::string_view kind,
                                                          core::Amount amount,
                                                          const std::optional<std::string>& branch,
                                                          std::string_view requester_id);

// Submits the document (the describe of its kind's hook must agree with the
// amount and branch the caller saw) and answers its state afterwards.
core::Result<ApprovalState> submit_document_for_approval(BooksContext& books, std::string_view kind,
                                                         std::string_view document_id,
                                                         core::Amount amount,
                                                         const std::optional<std::string>& branch);

// Decides the current step as the acting principal. `self_service`: only a
// step addressed to the principal by name.
core::Result<ApprovalState> decide_approval(BooksContext& books, std::string_view kind,
                                            std::string_view document_id, bool approve,
                                            const std::optional<std::string>& note,
                                            bool self_service = false);

core::Result<bool> approver_may_decide(BooksContext& books, const ApprovalState& state);

// Whether another device's decision of the step, stamped `hlc` under the
// claim `claim_id`, could have been made here: none, or why it waits (no such
// submission, one withdrawn or decided before it and the race not lost, a step
// out of order, a decider the policy does not name).
core::Result<std::optional<std::string>> check_peer_approval_step(
    BooksContext& books, std::string_view kind, std::string_view document_id,
    std::string_view submission_id, std::int64_t step, std::string_view actor_id,
    std::string_view hlc, std::string_view claim_id);

// Whether the document's submission standing here was approved at its last
// step (or needed no approval): none, or why not.
core::Result<std::optional<std::string>> check_peer_approved_document(BooksContext& books,
                                                                      std::string_view kind,
                                                                      std::string_view document_id);

// Whether a status its approval decides, set by another device's change
// stamped `hlc`, stands decided here: the document's submission approved at its
// last step (or needing no approval), or, with no submission here, a document
// whose kind this device also decides without one (`decided_without_submission`:
// leave HR records at once). None, or why it waits.
core::Result<std::optional<std::string>> check_peer_decided_status(BooksContext& books,
                                                                   std::string_view kind,
                                                                   std::string_view document_id,
                                                                   bool decided_without_submission);

// Whether an approval policy of this device holds a document of `kind` for
// `amount` at `branch`, as another device's write stamped `hlc` met it: a
// policy saved or changed after that write held nothing there.
core::Result<bool> peer_policy_holds(BooksContext& books, std::string_view kind,
                                     core::Amount amount, const std::optional<std::string>& branch,
                                     std::string_view hlc);

// The statements those checks read their causes with (for the plan test).
std::span<const std::string_view> peer_decision_reads();

// Withdraws a pending submission (an approved one too when asked) inside the
// caller's write.
core::Status withdraw_approval_submission(BooksContext& books, std::string_view kind,
                                          std::string_view document_id, bool also_approved);

// ---- inbox ---------------------------------------------------------------------

inline constexpr std::uint32_t kDefaultInboxRows = 50;
inline constexpr std::uint32_t kMaxInboxRows = 200;
core::Result<core::Json> approval_inbox_rows(BooksContext& books, std::uint32_t limit);

// ---- documents approvals keeps -------------------------------------------------

// The held journal's row: its requester, stored draft and whether it was
// discarded; none when no journal has the id.
struct HeldJournal {
  std::string id;
  std::string requester_id;
  std::string draft_json;
  std::optional<std::string> branch_id;
  bool discarded = false;
};
core::Result<std::optional<HeldJournal>> load_held_journal(BooksContext& books,
                                                           std::string_view id);
// The posted entry of a held journal whose claim has not lost, or none.
core::Result<std::optional<std::string>> find_journal_posting(BooksContext& books,
                                                              std::string_view id);
core::Status record_journal_posting(BooksContext& books, std::string_view journal_id,
                                    std::string_view entry_id);
// The journal kind's describe; its apply is the books' (it posts).
core::Result<ApprovalDocument> describe_journal_for_approval(BooksContext& books,
                                                             std::string_view id);
// Stores a held journal's row (the draft as JSON) and submits it for its debit
// total, inside the caller's write; the held-for-approval reply.
core::Result<core::Json> store_held_journal(BooksContext& books, const core::Json& draft_json,
                                            core::Amount debit_total);

// The result of a credit-note request (what its approval issued), or none.
core::Result<std::optional<std::string>> credit_note_request_result(BooksContext& books,
                                                                    std::string_view id);
struct StoredCreditNoteRequest {
  std::string id;
  std::string invoice_id;
  bool fiscal = false;
  std::string input_json;
  bool discarded = false;
};
core::Result<StoredCreditNoteRequest> load_credit_note_request(BooksContext& books,
                                                               std::string_view id);
core::Result<ApprovalDocument> describe_credit_note_request(BooksContext& books,
                                                            std::string_view id);
core::Status record_credit_note_request_result(BooksContext& books, std::string_view id,
                                               std::string_view result_id);

// The stock-adjustment request's stored move input, and its recording.
struct StoredStockAdjustmentRequest {
  std::string id;
  std::string item_id;
  std::string input_json;
  bool discarded = false;
};
core::Result<StoredStockAdjustmentRequest> load_stock_adjustment_request(BooksContext& books,
                                                                         std::string_view id);
// Whether the request's approval recorded it already (a null move counts).
core::Result<bool> stock_adjustment_applied(BooksContext& books, std::string_view id);
core::Result<ApprovalDocument> describe_stock_adjustment_request(BooksContext& books,
                                                                 std::string_view id);
core::Status record_stock_adjustment_result(BooksContext& books, std::string_view id,
                                            const std::optional<std::string>& move_id);

// ---- extension records ---------------------------------------------------------

// Per table, its largest rowid and, for the tables whose rows are replaced in
// place, the ids of its rows: whether a run changed anything. Only tables of the
// book's schema are read.
core::Result<core::Json> table_change_marks(BooksContext& books,
                                            std::span<const std::string> tables);

// The methods the approvals serve.
std::span<const BindingTable> approvals_bindings();

}  // namespace tavoro::db
