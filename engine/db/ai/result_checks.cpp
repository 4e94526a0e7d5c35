/*
 * Ties each write method to the reads that show what it saved, runs those reads after the steps,
 * and compares or narrows the JSON they return. The check before the steps and the read-backs
 * after them use the same rule table, so a method without a rule is refused by both. The
 * read-backs go in three passes: gather the texts of steps and results, build the distinct calls
 * with their permissions checked, then run them. Plan narrowing stores a selection on a read, and
 * evaluating that read later cuts its reply with the same filter, so both sides of the comparison
 * hold the same kind of records.
 */
#include "db/ai/result_checks.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_lookup.hpp"
#include "core/result.hpp"
#include "db/ai/change_receipt.hpp"
#include "db/ai/read_catalogue.hpp"

namespace tavoro::db {
namespace {

// Where a read-back's one argument comes from.
enum class ReadArg {
  None,           // no argument
  ReplyId,        // the step reply's `id`
  ReplyPoId,      // the step reply's `poId`
  FirstArgRunId,  // the `runId` of the step's first argument
  AllTime,        // {"asAt": "9999-12-31", "ids": [...]}: every event ever recorded of the
                  // assets the steps named
  NamedIds,       // {"ids": [...]}: the records the steps named or made
  NamedItems,     // {"itemIds": [...]}: the stock of the items the steps named
  EntryIds,       // {"ids": [...]}: the journal entries the steps made or named
  LineIds,        // null, {"ids": [...]}: the statement lines the steps named, any status
};

// A read given without an `arg`, such as `{"listRules"}`, is called with an empty argument list.
struct ReadBack {
  std::string_view method;
  ReadArg arg = ReadArg::None;
};

// The reads that show what the steps of one group of methods saved.
struct ReadBackRule {
  std::vector<std::string_view> methods;
  std::vector<ReadBack> reads;
};

// The array size must follow the number of rows: one row too many does not compile, while one too
// few leaves an empty rule that matches no method.
const std::array<ReadBackRule, 25>& read_back_rules() {
  using enum ReadArg;
  static const std::array<ReadBackRule, 25> kRules{{
      {{"recordMoney", "recategorize", "reverseEntry", "postTransfer"},
       {{"listEntries", EntryIds}}},
      {{"postEntry", "discardApprovalJournal"},
       {{"listEntries", EntryIds}, {"listApprovalJournals", NamedIds}}},
      {{"postStatementLines", "linkStatementLine"},
       {{"listEntries", EntryIds}, {"listStatementLines", LineIds}}},
      {{"applyRules"}, {{"listStatementLines", LineIds}}},
      {{"addRule", "deleteRule"}, {{"listRules"}}},
      {{"createAsset", "disposeAsset", "transferAsset", "undoAssetEntry"},
       {{"assetRegister", AllTime}}},
      {{"runDepreciation", "undoDepreciation"},
       {{"depreciationRuns", NamedIds}, {"assetRegister", AllTime}}},
      {{"createBudget", "saveBudget"}, {{"budgets", NamedIds}}},
      {{"createPaymentRun", "submitPaymentRun", "producePaymentRunFile", "confirmPaymentRun",
        "cancelPaymentRun"},
       {{"listPaymentRuns", NamedIds}}},
      {{"aiPayrollFile"}, {{"payrollRun", FirstArgRunId}}},
      {{"withholdingItaxCsv"}, {{"withholdingCertificates", NamedIds}}},
      {{"aiTransferStock", "aiUndoStockTransferEvent"},
       {{"stockTransfers", NamedIds}, {"stockByLocation", NamedItems}}},
      {{"recordStockMove"}, {{"stockItems", NamedIds}, {"stockMoves", NamedIds}}},
      {{"createInvoice", "updateDraftInvoice", "issueInvoice", "voidInvoice", "convertQuote"},
       {{"getInvoice", ReplyId}}},
      {{"recordInvoicePayment", "undoInvoicePayment", "matchStatementLine"},
       {{"getInvoice", ReplyId}, {"listInvoicePayments", ReplyId}}},
      {{"createQuote", "deleteQuote"}, {{"listQuotes", NamedIds}}},
      {{"saveRecurring", "deleteRecurring"}, {{"listRecurring", NamedIds}}},
      {{"upsertContact"}, {{"listContacts", NamedIds}}},
      {{"createBill", "updateDraftBill", "issueBill", "voidBill", "billFromPurchaseOrder"},
       {{"getBill", ReplyId}}},
      {{"recordBillPayment", "undoBillPayment"},
       {{"listBills", NamedIds}, {"listSupplierPayments", NamedIds}}},
      {{"createPurchaseOrder", "approvePurchaseOrder", "sendPurchaseOrder", "closePurchaseOrder"},
       {{"getPurchaseOrder", ReplyId}}},
      {{"receivePurchaseOrder", "undoGoodsReceipt"},
       {{"listPurchaseOrders", NamedIds}, {"listGoodsReceipts", ReplyPoId}}},
      {{"saveRequest", "cancelRequest"}, {{"getRequest", ReplyId}}},
      {{"saveDimension"}, {{"listDimensions", NamedIds}}},
      {{"saveApprovalPolicy", "deleteApprovalPolicy"}, {{"listApprovalPolicies", NamedIds}}},
  }};
  return kRules;
}

// The first row holding the method wins, so a method put in two rows would get only the reads of
// the first. The pointer leads into the static table and stays valid; null means the method has no
// read-back.
const ReadBackRule* read_back_rule(std::string_view method) {
  for (const ReadBackRule& rule : read_back_rules()) {
    if (std::ranges::find(rule.methods, method) != rule.methods.end()) return &rule;
  }
  return nullptr;
}

struct ReadCall {
  std::string method;
  std::vector<core::Json> args;
};

// The ids a list read back is narrowed to: the journal's entries the change
// made (else those it named), and of any other list what the steps named.
struct ReadBackIds {
  // Both spans view vectors local to check_step_results, so this struct must not outlive that
  // call.
  std::span<const std::string> entries;
  std::span<const std::string> named;
};

// Builds the whole argument list of one read. The `Reply` kinds and FirstArgRunId depend on the
// single step, while the id lists are the same for every step of the run, which lets repeated
// reads collapse into one call.
std::vector<core::Json> read_args(ReadArg arg, const changes::Step& step, const core::Json& reply,
                                  const ReadBackIds& ids) {
  switch (arg) {
    case ReadArg::None:
      return {};
    case ReadArg::ReplyId:
      return {core::json_member_or_null(reply, "id")};
    case ReadArg::ReplyPoId:
      return {core::json_member_or_null(reply, "poId")};
    case ReadArg::FirstArgRunId:
      // A step without arguments still passes one argument, null, so the read keeps its argument
      // count.
      return {step.args.empty() ? core::Json(nullptr)
                                : core::json_member_or_null(step.args[0], "runId")};
    case ReadArg::AllTime:
      return {core::Json{{"asAt", "9999-12-31"}, {"ids", ids.named}}};
    case ReadArg::NamedIds:
      return {core::Json{{"ids", ids.named}}};
    case ReadArg::NamedItems:
      return {core::Json{{"itemIds", ids.named}}};
    case ReadArg::EntryIds:
      return {core::Json{{"ids", ids.entries}}};
    case ReadArg::LineIds:
      // Two arguments: the null holds the first position so that the ids land in the second.
      return {core::Json(nullptr), core::Json{{"ids", ids.named}}};
  }
  return {};
}

bool same_call(const ReadCall& a, const ReadCall& b) {
  return a.method == b.method && run_value_lists_equal(a.args, b.args);
}

// True for signed and unsigned storage alike, and false for a float even when its fraction is
// zero.
bool is_integer(const core::Json& value) {
  return value.is_number_integer();
}

// Must stay the same text as the journal read in the rule table, or the entries a run created
// would be filtered like any other list.
constexpr std::string_view kJournalRead = "listEntries";
// A record id is printable text: one holding a control character names none.
constexpr std::string_view kNoRecordId = "\x01none";

// Matches on `id` alone, unlike listed_elements: a reversal that points at a created entry but was
// not itself created by the run is left out. The result keeps the reply's order, not that of
// `entry_ids`.
core::Result<core::Json> run_entries_of(const core::Json& reply,
                                        std::span<const std::string> entry_ids) {
  if (!reply.is_array()) return std::unexpected(core::storage_error());
  core::Json kept = core::Json::array();
  for (const core::Json& entry : reply) {
    const core::Json id = core::json_member_or_null(entry, "id");
    // The type test has to come first, since get_ref throws on a value that is not a string.
    if (id.is_string() &&
        std::ranges::find(entry_ids, id.get_ref<const std::string&>()) != entry_ids.end()) {
      kept.push_back(entry);
    }
  }
  return kept;
}

}  // namespace

core::Status require_read_backs_allowed(BooksContext& books, std::span<const changes::Step> steps) {
  for (const changes::Step& step : steps) {
    const ReadBackRule* rule = read_back_rule(step.method);
    if (rule == nullptr) {
      return std::unexpected(core::out_of_coverage("This action has no storage verification."));
    }
    // Only the permissions are looked at here; no read is called. The first refusal ends the
    // check.
    for (const ReadBack& read : rule->reads) {
      TAVORO_TRY(ai_require_read_permission(books, read.method));
    }
  }
  return {};
}

core::Result<std::vector<core::Json>> check_step_results(
    BooksContext& books, const AiEngineCall& call, std::span<const changes::Step> steps,
    std::span<const core::Json> results, std::span<const changes::AiCreatedRecord> created) {
  const std::vector<std::string> made = created_entry_ids(created);
  // Steps past the last result get no read-back and no rule lookup: two steps with one result
  // check only the first.
  const std::size_t pairs = std::min(steps.size(), results.size());
  // A list read back shows the records the steps named or made, not the rest
  // of the list, which others may add to meanwhile.
  std::vector<std::string> named;
  // Every text counts, whether or not it is an id, so a name or a date ends up in the list too.
  for (std::size_t i = 0; i < pairs; ++i) {
    for (const core::Json& arg : steps[i].args) gather_run_texts(arg, named);
    gather_run_texts(results[i], named);
  }
  // unique drops only neighbouring duplicates, hence the sort: e-9, a-1, e-9, a-2 becomes a-1,
  // a-2, e-9. It also makes the argument independent of step order.
  std::ranges::sort(named);
  named.erase(std::ranges::unique(named).begin(), named.end());
  const ReadBackIds ids{made.empty() ? named : made, named};
  // This loop only collects calls. A refusal at the last step therefore still comes before the
  // first read has run.
  std::vector<ReadCall> calls;
  for (std::size_t i = 0; i < pairs; ++i) {
    const ReadBackRule* rule = read_back_rule(steps[i].method);
    if (rule == nullptr) {
      return std::unexpected(core::out_of_coverage("This action has no storage verification."));
    }
    for (const ReadBack& read : rule->reads) {
      TAVORO_TRY(ai_require_read_permission(books, read.method));
      ReadCall candidate{std::string(read.method), read_args(read.arg, steps[i], results[i], ids)};
      // Method and arguments must both match: three recordMoney steps need one listEntries, but
      // getInvoice for two different invoices stays two calls.
      const bool listed = std::ranges::any_of(
          calls, [&](const ReadCall& listed_call) { return same_call(listed_call, candidate); });
      if (!listed) calls.push_back(std::move(candidate));
    }
  }
  std::vector<core::Json> replies;
  replies.reserve(calls.size());
  for (const ReadCall& read : calls) {
    core::Json reply = TAVORO_TRY(call(books, read.method, read.args));
    // With created entries the journal reply is cut to exactly those. Without them it takes the
    // next branch, where reversals of a named entry are kept as well. A reply that is an object,
    // such as one invoice, stays whole.
    if (read.method == kJournalRead && !made.empty()) {
      reply = TAVORO_TRY(run_entries_of(reply, made));
    } else if (reply.is_array()) {
      reply = listed_elements(reply, named);
    }
    replies.push_back(std::move(reply));
  }
  return replies;
}

// An empty `ids` gives an empty array; null is kept for a value that is not a list, so callers can
// tell the two apart.
core::Json listed_elements(const core::Json& list, std::span<const std::string> ids) {
  if (!list.is_array()) return nullptr;
  const auto selected = [&](const core::Json& element, std::string_view member) {
    const core::Json id = core::json_member_or_null(element, member);
    return id.is_string() && std::ranges::find(ids, id.get_ref<const std::string&>()) != ids.end();
  };
  core::Json kept = core::Json::array();
  for (const core::Json& element : list) {
    // One match is enough and an element is added once. With ids {E1}, both E1 and an E2 whose
    // `reversesId` is E1 are kept.
    if (selected(element, "id") || selected(element, "reversesId") || selected(element, "itemId")) {
      kept.push_back(element);
    }
  }
  return kept;
}

core::Result<core::Json> evaluate_assertion(BooksContext& books, const AiEngineCall& call,
                                            const changes::Assertion& assertion) {
  TAVORO_TRY(ai_require_read_permission(books, assertion.method));
  core::Json reply = TAVORO_TRY(call(books, assertion.method, assertion.args));
  // An empty selection means the whole reply, of whatever type. This is why narrow_plan_reads
  // never stores an empty one.
  if (assertion.selection.empty()) return reply;
  core::Json kept = listed_elements(reply, assertion.selection);
  // A selection can only be applied to a list, so an object or a plain value in the reply is an
  // error, not an empty match.
  if (kept.is_null()) return std::unexpected(core::storage_error());
  return kept;
}

// Appends without clearing, and keeps duplicates. Of an object only the member values are visited,
// not the keys; numbers, booleans and nulls are passed over.
void gather_run_texts(const core::Json& value, std::vector<std::string>& texts) {
  if (value.is_string()) {
    texts.push_back(value.get<std::string>());
  } else if (value.is_structured()) {
    for (const core::Json& member : value) gather_run_texts(member, texts);
  }
}

void narrow_plan_reads(changes::Plan& plan) {
  std::vector<std::string> texts;
  for (const changes::Step& step : plan.steps) {
    for (const core::Json& arg : step.args) gather_run_texts(arg, texts);
  }
  // Looked up once for every record of every read: a chart of 1,000 accounts
  // against the texts of 50 steps.
  const std::set<std::string, std::less<>> named(texts.begin(), texts.end());
  for (changes::Assertion& read : plan.pre) {
    // Reads that already have a selection keep it, and replies that are no list have nothing to
    // narrow.
    if (!read.selection.empty() || !read.expected.is_array()) continue;
    // One element with neither `id` nor `itemId` leaves the whole read as it was. An empty list
    // passes this test and goes on to get the selection that matches nothing.
    const bool records = std::ranges::all_of(read.expected, [](const core::Json& element) {
      return element.is_object() && (element.contains("id") || element.contains("itemId"));
    });
    if (!records) continue;
    std::vector<std::string> selection;
    for (const core::Json& element : read.expected) {
      for (std::string_view member : {"id", "itemId"}) {
        const core::Json id = core::json_member_or_null(element, member);
        if (!id.is_string()) continue;
        const std::string& text = id.get_ref<const std::string&>();
        // Only ids present in the list and named by a step are taken. If steps name E1 and X7 and
        // the list holds E1 and E5, the selection is E1.
        if (named.contains(text) && std::ranges::find(selection, text) == selection.end()) {
          selection.push_back(text);
        }
      }
    }
    if (selection.empty()) selection.push_back(std::string(kNoRecordId));
    // The expected value has to be cut before the selection is moved away on the next line.
    read.expected = listed_elements(read.expected, selection);
    read.selection = std::move(selection);
  }
}

// Recursive, so the number rule below also holds inside arrays and objects.
bool run_values_equal(const core::Json& a, const core::Json& b) {
  // Whole numbers are one type whether stored signed or unsigned; a fraction
  // never equals a whole number.
  if (is_integer(a) || is_integer(b)) return is_integer(a) && is_integer(b) && a == b;
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    // The size test guards the three-iterator std::equal, which would otherwise read past the end
    // of a shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), run_values_equal);
  }
  if (a.is_object()) {
    // With equal sizes, finding each key of `a` in `b` proves the key sets are the same, so `b`
    // needs no second pass.
    if (a.size() != b.size()) return false;
    for (const auto& [key, member] : a.items()) {
      const auto other = b.find(key);
      if (other == b.end() || !run_values_equal(member, *other)) return false;
    }
    return true;
  }
  return a == b;
}

// The length test comes first so that `b[i]` is always in range.
bool run_value_lists_equal(std::span<const core::Json> a, std::span<const core::Json> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!run_values_equal(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace tavoro::db
