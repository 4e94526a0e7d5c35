// The branch-scope step of the dispatcher head: which methods a member
// restricted to some branches may call at all, and the document check that ties
// a call to one branch. The statements that read a document's branch come
// from the domains that keep the documents.
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/store.hpp"
#include "db/entry/bound_methods.hpp"
#include "db/entry/command_group.hpp"
#include "db/entry/dispatch_head.hpp"
#include "db/entry/head_steps.hpp"
#include "db/pos/pos.hpp"
#include "db/purchases_links/purchases_links.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {
namespace {

using Names = std::span<const std::string_view>;

// The statement of the owning domain that reads a document's branch.
using BranchQuery = std::string_view (*)();

// Says where a call names its document or branch. A new value needs its own case in
// run_document_check, otherwise its calls end in the internal error there.
enum class DocumentCheck {
  FirstArgument,  // the first argument is the id for `query`
  Field,          // the text member `field` of the first argument is the id
  PosCheckout,
  PosReturn,
  PosHold,
  Report,
  SubmitForApproval,
  ApprovalDocument,
  // The method reads the document in the caller's scope itself and answers one
  // outside it as it answers an unknown id, so that a refusal here would not
  // tell an existing document from a missing one; a list leaves such documents
  // out.
  ByTheMethod,
};

// `query` is called for FirstArgument and Field rows and must be set on them; `field` is read for
// Field rows alone. The other checks choose their own statements, so their rows carry a null query
// and an empty field.
struct BranchCheckRow {
  Names methods;
  DocumentCheck check;
  BranchQuery query;
  std::string_view field;
};

constexpr std::string_view kInvoiceMethods[] = {
    "getInvoice",  "updateDraftInvoice",   "issueInvoice",
    "voidInvoice", "recordInvoicePayment", "listInvoicePayments",
};
// Listing a name here still matters although its check passes at once: having a row is what opens
// the method to a restricted member.
constexpr std::string_view kScopedByTheMethod[] = {"invoiceFiscal", "approvalInbox",
                                                   "approvalInboxRows"};
// Kept apart from the invoice methods because the first argument is a payment's id, which needs a
// different statement to reach the branch.
constexpr std::string_view kInvoicePaymentMethods[] = {"undoInvoicePayment"};
constexpr std::string_view kBillMethods[] = {"getBill", "updateDraftBill", "issueBill", "voidBill"};
constexpr std::string_view kSessionReport[] = {"posSessionReport"};
constexpr std::string_view kCloseSession[] = {"posCloseSession"};
constexpr std::string_view kCheckout[] = {"posCheckout"};
constexpr std::string_view kReturn[] = {"posReturn"};
constexpr std::string_view kSaleMethods[] = {"posGetSale", "posReturns"};
constexpr std::string_view kReturnPreview[] = {"posReturnPreview"};
constexpr std::string_view kDropHeld[] = {"posDropHeld"};
constexpr std::string_view kHold[] = {"posHold"};
constexpr std::string_view kBranchScopedReports[] = {
    "profitAndLoss",   "trialBalance",  "balanceSheet", "balances",
    "accountActivity", "monthlyTotals", "salesSummary",
};
constexpr std::string_view kSubmit[] = {"submitForApproval"};
constexpr std::string_view kApprovalDocument[] = {"approvalState", "approvalHistory",
                                                  "decideApproval"};

// A row does two jobs: it opens its methods to restricted members and sets the check their calls
// must pass. The lookup stops at the first row holding the name, so a method belongs in one row
// only.
constexpr std::array kBranchChecks{
    BranchCheckRow{kInvoiceMethods, DocumentCheck::FirstArgument, invoice_branch_sql, {}},
    BranchCheckRow{
        kInvoicePaymentMethods, DocumentCheck::FirstArgument, invoice_payment_branch_sql, {}},
    BranchCheckRow{kBillMethods, DocumentCheck::FirstArgument, bill_branch_sql, {}},
    BranchCheckRow{kSessionReport, DocumentCheck::FirstArgument, pos_session_branch_sql, {}},
    BranchCheckRow{kCloseSession, DocumentCheck::Field, pos_session_branch_sql, "sessionId"},
    BranchCheckRow{kCheckout, DocumentCheck::PosCheckout, nullptr, {}},
    BranchCheckRow{kReturn, DocumentCheck::PosReturn, nullptr, {}},
    BranchCheckRow{kSaleMethods, DocumentCheck::FirstArgument, pos_sale_branch_sql, {}},
    BranchCheckRow{kReturnPreview, DocumentCheck::Field, pos_sale_branch_sql, "saleId"},
    BranchCheckRow{kDropHeld, DocumentCheck::FirstArgument, pos_held_branch_sql, {}},
    BranchCheckRow{kHold, DocumentCheck::PosHold, nullptr, {}},
    BranchCheckRow{kBranchScopedReports, DocumentCheck::Report, nullptr, {}},
    BranchCheckRow{kSubmit, DocumentCheck::SubmitForApproval, nullptr, {}},
    BranchCheckRow{kApprovalDocument, DocumentCheck::ApprovalDocument, nullptr, {}},
    BranchCheckRow{kScopedByTheMethod, DocumentCheck::ByTheMethod, nullptr, {}},
};

constexpr std::size_t document_checked_method_count() {
  std::size_t count = 0;
  for (const BranchCheckRow& row : kBranchChecks) count += row.methods.size();
  return count;
}
// Stops the build when a name is added or dropped without updating the count, which prompts a
// second look at what restricted members can call.
static_assert(document_checked_method_count() == 34);

constexpr std::string_view kScopeSelfServiceModule = "self_service";
constexpr std::string_view kPeopleGrantPrefix = "people.";
constexpr std::string_view kScopeAssistantModule = "ai";

core::Status within_scope(const BooksContext& books, const std::optional<std::string>& branch) {
  if (branch_in_scope(books, branch)) return {};
  return std::unexpected(core::branch_forbidden());
}

// Does not convert: a number such as 5 gives no text, and the checks that require an id then
// refuse the call.
std::optional<std::string> text_of(const core::Json& value) {
  if (!value.is_string()) return std::nullopt;
  return value.get_ref<const std::string&>();
}

// A value that is not an object, a missing member and a member that is not text all give the same
// empty result, so callers have one case to handle.
std::optional<std::string> scope_text_member(const core::Json& value, std::string_view name) {
  if (!value.is_object()) return std::nullopt;
  const auto found = value.find(name);
  if (found == value.end()) return std::nullopt;
  return text_of(*found);
}

// The pointer leads into the constant table and stays valid. Null means that the method has no
// document check, not that it is closed.
const BranchCheckRow* branch_check_of(std::string_view method) {
  for (const BranchCheckRow& row : kBranchChecks) {
    if (std::ranges::find(row.methods, method) != row.methods.end()) return &row;
  }
  return nullptr;
}

// Differs from check_document_branch in passing when there is no id: a checkout need not start
// from a held sale, for instance.
core::Status check_optional_field(BooksContext& books, std::span<const core::Json> args,
                                  std::string_view field, BranchQuery query) {
  const std::optional<std::string> id = argument_field(args, field);
  if (!id) return {};
  return check_document_branch(books, query(), id);
}

// The till name is required and validated before its branch is looked up. The branch is compared
// only when the till has a session; the held sale's id, if given, is then checked on its own.
core::Status check_till(BooksContext& books, std::span<const core::Json> args) {
  const std::optional<std::string> till = argument_field(args, "till");
  if (!till) return std::unexpected(core::branch_forbidden());
  const std::string name = TAVORO_TRY(valid_till_name(*till));
  const TillBranch branch = TAVORO_TRY(till_branch(books, name));
  if (branch.has_session) TAVORO_TRY(within_scope(books, branch.branch_id));
  return check_optional_field(books, args, "id", pos_held_branch_sql);
}

core::Status check_report(const BooksContext& books, std::span<const core::Json> args) {
  const core::Json& options = argument_at(args, 1);
  // A report split by branch is refused outright, even when a filter names a branch the member may
  // see.
  if (scope_text_member(options, "byDimension") == "branch")
    return std::unexpected(core::branch_forbidden());
  // Points into the caller's arguments, so nothing is copied. With options {"filter": {"branchId":
  // "b1"}} the branch tested is b1; without a filter the scope test receives no branch.
  const core::Json* filter = nullptr;
  if (options.is_object()) {
    const auto found = options.find("filter");
    if (found != options.end()) filter = &*found;
  }
  return within_scope(books, filter ? scope_text_member(*filter, "branchId") : std::nullopt);
}

core::Status check_approval_document(BooksContext& books, std::span<const core::Json> args) {
  const std::optional<std::string> kind = text_of(argument_at(args, 0));
  const std::optional<std::string> document_id = text_of(argument_at(args, 1));
  if (!kind || !document_id) return std::unexpected(core::branch_forbidden());
  const ApprovalKind entry = TAVORO_TRY(approval_kind(*kind));
  // Kinds that name no module pass here, before any document is read.
  if (!entry.names_module) return {};
  // The domains register their kinds' hooks as their bindings are built.
  static_cast<void>(domain_bindings());
  const ApprovalDocumentScope scope =
      TAVORO_TRY(describe_approval_document(books, *kind, *document_id));
  // The document's branch decides when there is one, so having requested it does not help a member
  // whose scope excludes that branch. The requester counts only for a document without a branch.
  if (scope.branch_id) return within_scope(books, scope.branch_id);
  if (scope.requester_id == current_actor(books).id) return {};
  return std::unexpected(core::branch_forbidden());
}

core::Status run_document_check(BooksContext& books, const BranchCheckRow& row,
                                std::span<const core::Json> args) {
  // There is no default case, so a compiler that warns about unhandled enum values can point out a
  // missing one.
  switch (row.check) {
    case DocumentCheck::FirstArgument:
      return check_document_branch(books, row.query(), text_of(argument_at(args, 0)));
    case DocumentCheck::Field:
      return check_document_branch(books, row.query(), argument_field(args, row.field));
    case DocumentCheck::PosCheckout:
      TAVORO_TRY(check_document_branch(books, pos_session_branch_sql(),
                                       argument_field(args, "sessionId")));
      return check_optional_field(books, args, "heldId", pos_held_branch_sql);
    case DocumentCheck::PosReturn:
      // Both documents are required and tested separately: the session taking the return and the
      // sale being returned. Failing either one refuses the call.
      TAVORO_TRY(check_document_branch(books, pos_session_branch_sql(),
                                       argument_field(args, "sessionId")));
      return check_document_branch(books, pos_sale_branch_sql(), argument_field(args, "saleId"));
    case DocumentCheck::PosHold:
      return check_till(books, args);
    case DocumentCheck::Report:
      return check_report(books, args);
    case DocumentCheck::SubmitForApproval:
      // Tests the branch stated in the call itself; no stored document is read at this step.
      return within_scope(books, argument_field(args, "branchId"));
    case DocumentCheck::ApprovalDocument:
      return check_approval_document(books, args);
    case DocumentCheck::ByTheMethod:
      return {};
  }
  return std::unexpected(core::internal_error("A branch check row names no known check."));
}

}  // namespace

std::vector<std::string_view> branch_checked_methods() {
  std::vector<std::string_view> names;
  for (const BranchCheckRow& row : kBranchChecks)
    names.insert(names.end(), row.methods.begin(), row.methods.end());
  return names;
}

// The order matters for a null entry: a method with a check row is open even without a registry
// entry, while any other unregistered name is closed. After that the self-service module is open,
// and so is a permission starting with "people." unless the module is "ai".
bool open_to_restricted_member(std::string_view method, const core::MethodEntry* entry) {
  if (entry != nullptr && entry->has(core::MethodFact::BranchOpen)) return true;
  if (branch_check_of(method) != nullptr) return true;
  if (entry == nullptr) return false;
  return entry->module == kScopeSelfServiceModule ||
         (entry->permission.starts_with(kPeopleGrantPrefix) &&
          entry->module != kScopeAssistantModule);
}

std::optional<std::string> argument_field(std::span<const core::Json> args, std::string_view name) {
  if (args.empty()) return std::nullopt;
  return scope_text_member(args.front(), name);
}

// A missing id is refused before any statement runs. The statement must take the id as its single
// parameter and return a column called branch_id.
core::Status check_document_branch(BooksContext& books, std::string_view query,
                                   const std::optional<std::string>& id) {
  if (!id) return std::unexpected(core::branch_forbidden());
  if (query.empty()) return {};  // the owning domain keeps no such document yet
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection, query, {SqlValue(*id)}));
  // An unknown id passes, which leaves the answer about a missing document to the method itself.
  if (!row) return {};
  const std::optional<std::string> branch_id = TAVORO_TRY(row_text(*row, "branch_id"));
  return within_scope(books, branch_id);
}

// Members without a branch restriction leave at the first line, so they cost no lookup. For others
// the method must be open before its arguments are examined, and an open method without a row
// passes with no document check. For example, getBill with the number 5 as its id is open through
// its row, but text_of gives nothing and the call is refused.
core::Status check_branch_scope(BooksContext& books, std::string_view method,
                                const core::MethodEntry* entry, std::span<const core::Json> args) {
  if (!session_branch_scope(books)) return {};
  if (!open_to_restricted_member(method, entry)) return std::unexpected(core::branch_forbidden());
  const BranchCheckRow* row = branch_check_of(method);
  return row ? run_document_check(books, *row, args) : core::Status{};
}

}  // namespace tavoro::db
