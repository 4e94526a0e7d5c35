/*
 * Builds the receipt of an applied change from its plan and run, largely by reading the books back
 * through engine calls. assemble_change_receipt leads: undo entries and guards come first, then
 * after effects, documents, entry ids and balances, and the first error fails the whole receipt.
 * Plan and run are joined by position, result i belonging to step i. It has to run before anything
 * else changes the books, because the guards store what is read at that moment.
 */
#include "db/ai/change_receipt.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>
#include <variant>

#include "core/json_lookup.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/ai/ai_today.hpp"
#include "db/ai/change_record.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/ai/result_checks.hpp"

namespace tavoro::db {
namespace {

// Ties the step methods that touch one kind of document to the kind shown on the receipt and the
// method that reads it back.
struct DocumentRead {
  std::vector<std::string_view> methods;
  std::string_view kind;
  std::string_view read_method;
};

// receipt_documents hands the `id` of a step's reply to the row's read method, so a method belongs
// in a row only if that id is the document's own. A method in no row adds no document to the
// receipt.
const std::array<DocumentRead, 4>& document_reads() {
  static const std::array<DocumentRead, 4> kReads{{
      {{"createInvoice", "updateDraftInvoice", "issueInvoice", "voidInvoice", "convertQuote",
        "recordInvoicePayment", "undoInvoicePayment", "matchStatementLine"},
       "invoice",
       "getInvoice"},
      {{"createQuote"}, "quote", "getQuote"},
      {{"createBill", "updateDraftBill", "issueBill", "voidBill", "billFromPurchaseOrder"},
       "bill",
       "getBill"},
      {{"createPurchaseOrder", "approvePurchaseOrder", "sendPurchaseOrder", "closePurchaseOrder"},
       "purchase_order",
       "getPurchaseOrder"},
  }};
  return kReads;
}

// The pointer leads into the static table, so it stays valid; null means the method touches no
// listed document.
const DocumentRead* document_read_of(std::string_view method) {
  for (const DocumentRead& read : document_reads()) {
    if (std::ranges::find(read.methods, method) != read.methods.end()) return &read;
  }
  return nullptr;
}

bool is_text_member(const core::Json& object, std::string_view name) {
  const core::Json* member = core::json_member(object, name);
  return member != nullptr && member->is_string();
}

core::Result<std::int64_t> receipt_whole_number(const core::Json& value) {
  // Unsigned values are tested first because is_number_integer() is true for them too, and one
  // above the int64 range would wrap when read as signed, before any range check. A fraction, or a
  // whole value held as floating point such as 5.0, is a storage error.
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(core::kMaxSafeAmount)) {
      return std::unexpected(core::unsafe_amount());
    }
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  if (!value.is_number_integer()) return std::unexpected(core::storage_error());
  return core::safe_amount(value.get<std::int64_t>());
}

// The undo entries with the run's references bound in, and one guard per
// restore entry holding what its guard reads right after the steps.
core::Status receipt_undo_and_guards(BooksContext& books, const AiEngineCall& call,
                                     const PlanStepRun& run, changes::Applied& applied,
                                     const std::vector<changes::Undo>& undo) {
  const std::vector<std::string> entry_ids = created_entry_ids(run.created);
  applied.undo = undo;
  // The loop works on the copy in applied, so the plan keeps its unbound references. Entries other
  // than restores stay as they were planned.
  for (changes::Undo& entry : applied.undo) {
    auto* restore = std::get_if<changes::Undo::Restore>(&entry.entry);
    if (restore == nullptr) continue;
    // A reference such as {"$result": 0, "path": ["id"]} becomes the id that step 0 returned.
    // Binding comes before the ids are collected and the guard is read, since both need the real
    // values.
    restore->step.args = TAVORO_TRY(bind_step_results(restore->step.args, run.results));
    restore->guard_args = TAVORO_TRY(bind_step_results(restore->guard_args, run.results));
    TAVORO_TRY(ai_require_read_permission(books, restore->guard_method));
    changes::Assertion guard{restore->guard_method, restore->guard_args, nullptr, {}};
    // Guards on list methods and budgets are narrowed to the records named in the restore's
    // arguments; for other methods the selection stays empty.
    if (guard.method.starts_with("list") || guard.method == "budgets") {
      for (const core::Json& arg : restore->step.args) collect_record_ids(arg, guard.selection);
    }
    if (guard.method == "listEntries") {
      // The guard reads the entries it names and the change made, by id, and
      // the restore is matched to its guard by these same arguments.
      guard.selection.insert(guard.selection.end(), entry_ids.begin(), entry_ids.end());
      // Replaces the arguments the plan gave. As "listEntries" also starts with "list", the
      // selection already holds the restore's own ids, and the created entries follow them.
      guard.args = {core::Json{{"ids", guard.selection}}};
      restore->guard_args = guard.args;
    }
    // Evaluated last, once method, arguments and selection are final, so the expected value
    // belongs to exactly the read that is stored with it.
    guard.expected = TAVORO_TRY(evaluate_assertion(books, call, guard));
    applied.guards.push_back(std::move(guard));
  }
  return {};
}

core::Result<changes::AiDocumentReceipt> read_document(BooksContext& books,
                                                       const AiEngineCall& call,
                                                       const DocumentRead& read, std::string id) {
  TAVORO_TRY(ai_require_read_permission(books, read.read_method));
  const std::array<core::Json, 1> args{core::Json(id)};
  const core::Json document = TAVORO_TRY(call(books, read.read_method, args));
  changes::AiDocumentReceipt receipt;
  receipt.id = std::move(id);
  receipt.kind = std::string(read.kind);
  receipt.handle = TAVORO_TRY(required_text_field(document, "number"));
  receipt.status = TAVORO_TRY(required_text_field(document, "status"));
  receipt.total = TAVORO_TRY(required_integer_field(document, "total"));
  const core::Json* outstanding = core::json_member(document, "outstanding");
  // A document without a whole outstanding amount simply gets no balance, but one outside the safe
  // range fails the receipt.
  if (outstanding != nullptr && outstanding->is_number_integer()) {
    receipt.balance_after = TAVORO_TRY(receipt_whole_number(*outstanding));
  }
  return receipt;
}

core::Result<std::vector<changes::AiDocumentReceipt>> receipt_documents(
    BooksContext& books, const AiEngineCall& call, const changes::Plan& plan,
    std::span<const core::Json> results) {
  std::vector<changes::AiDocumentReceipt> documents;
  // Stops at the shorter of the two lists, so a step without a result is left out.
  const std::size_t pairs = std::min(plan.steps.size(), results.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    const DocumentRead* read = document_read_of(plan.steps[i].method);
    if (read == nullptr) continue;
    const core::Json* id = core::json_member(results[i], "id");
    // For a method in the table, a reply without a text id is an error and is not skipped.
    if (id == nullptr || !id->is_string()) return std::unexpected(core::storage_error());
    const std::string& text = id->get_ref<const std::string&>();
    // A document touched by several steps is listed once, at its first step. Nothing is lost,
    // because the read happens after all steps ran: an invoice created by step 0 and issued by
    // step 1 is already shown as issued.
    const bool listed = std::ranges::any_of(documents, [&](const auto& document) {
      return document.id == text && document.kind == read->kind;
    });
    if (listed) continue;
    changes::AiDocumentReceipt document = TAVORO_TRY(read_document(books, call, *read, text));
    documents.push_back(std::move(document));
  }
  return documents;
}

// What the accounts the new entries touched hold, as at the latest of today
// and the entries' dates.
core::Result<std::vector<changes::AiBalanceAfter>> receipt_balances(
    BooksContext& books, const AiEngineCalls& calls, std::span<const std::string> entry_ids) {
  TAVORO_TRY(ai_require_read_permission(books, "listEntries"));
  TAVORO_TRY(ai_require_read_permission(books, "balances"));
  // Only the new entries are looked at, each by its id.
  const std::array<core::Json, 1> list_args{core::Json{{"ids", entry_ids}}};
  const core::Json entries = TAVORO_TRY(calls.call(books, "listEntries", list_args));
  if (!entries.is_array()) return std::unexpected(core::storage_error());
  // Starts at today and only moves forward. The dates are compared as text, which works for the
  // year-month-day form: with today 2024-03-01, an entry of 2024-03-05 moves it to that day and
  // one of 2024-02-28 leaves it.
  std::string as_at = TAVORO_TRY(ai_today(books, calls.context_reads));
  // A set, so an account on several lines is asked for and reported once, in the order of the ids.
  std::set<std::string> accounts;
  for (const core::Json& entry : entries) {
    const core::Json* id = core::json_member(entry, "id");
    // Entries in the reply that were not asked for are passed over, so they add neither accounts
    // nor a later date.
    if (id == nullptr || !id->is_string() ||
        std::ranges::find(entry_ids, id->get_ref<const std::string&>()) == entry_ids.end()) {
      continue;
    }
    const std::string date = TAVORO_TRY(required_text_field(entry, "date"));
    as_at = std::max(as_at, date);
    const core::Json* lines = core::json_member(entry, "lines");
    if (lines == nullptr || !lines->is_array()) return std::unexpected(core::storage_error());
    for (const core::Json& line : *lines) {
      std::string account = TAVORO_TRY(required_text_field(line, "accountId"));
      accounts.insert(std::move(account));
    }
  }
  // The balances of those accounts alone, each by its key: the chart grows with the book.
  const std::array<core::Json, 1> balance_args{core::Json{{"to", as_at}, {"ids", accounts}}};
  const core::Json balances = TAVORO_TRY(calls.call(books, "balances", balance_args));
  if (!balances.is_array()) return std::unexpected(core::storage_error());
  std::vector<changes::AiBalanceAfter> after;
  for (const std::string& account : accounts) {
    // An account without a row in the reply is reported with 0 and not dropped, so every touched
    // account appears. A row that lacks a whole "signed" amount is an error.
    std::int64_t amount = 0;
    const auto row = std::ranges::find_if(balances, [&](const core::Json& balance) {
      const core::Json* id = core::json_member(balance, "accountId");
      return id != nullptr && *id == account;
    });
    if (row != balances.end()) amount = TAVORO_TRY(required_integer_field(*row, "signed"));
    after.push_back(changes::AiBalanceAfter{account, amount, as_at});
  }
  return after;
}

// Only the texts that name a record; other texts inside are no ids.
void collect_keyed_record_ids(const core::Json& value, std::vector<std::string>& out) {
  if (value.is_array()) {
    for (const core::Json& element : value) collect_keyed_record_ids(element, out);
    return;
  }
  if (!value.is_object()) return;
  for (const auto& [key, member] : value.items()) {
    // Texts under other keys go through the recursion too, but end there, being neither array nor
    // object. So {"entryId": "e-2", "memo": "e-9"} gives only e-2, and a list of bare texts gives
    // nothing.
    if ((key == "id" || key == "entryId" || key == "lineId") && member.is_string()) {
      out.push_back(member.get<std::string>());
    } else {
      collect_keyed_record_ids(member, out);
    }
  }
}

}  // namespace

// An empty text passes; only a missing member or another type is refused.
core::Result<std::string> required_text_field(const core::Json& object, std::string_view name) {
  const core::Json* member = core::json_member(object, name);
  if (member == nullptr || !member->is_string()) {
    return std::unexpected(core::missing_value("Provide " + std::string(name) + "."));
  }
  return member->get<std::string>();
}

core::Result<std::int64_t> required_integer_field(const core::Json& object, std::string_view name) {
  const core::Json* member = core::json_member(object, name);
  if (member == nullptr) return std::unexpected(core::storage_error());
  return receipt_whole_number(*member);
}

// A bare text counts as an id at the top level only, as everything below goes to the keyed search:
// "e-1" is collected, ["e-1"] is not.
void collect_record_ids(const core::Json& value, std::vector<std::string>& out) {
  if (value.is_string()) {
    out.push_back(value.get<std::string>());
    return;
  }
  collect_keyed_record_ids(value, out);
}

std::vector<std::string> created_entry_ids(std::span<const changes::AiCreatedRecord> created) {
  std::vector<std::string> ids;
  for (const changes::AiCreatedRecord& record : created) {
    // Entries recorded without a date are left out, which also keeps them out of the listEntries
    // guards and the balances.
    if (record.table == "entries" && record.date) ids.push_back(record.id);
  }
  return ids;
}

std::vector<changes::AiAfterEffect> after_effect_items(const changes::Plan& plan,
                                                       std::span<const core::Json> results) {
  std::vector<changes::AiAfterEffect> effects;
  // Without this block in the plan nothing is reported, whatever the steps did.
  if (std::ranges::find(plan.blocks, "etims") == plan.blocks.end()) return effects;
  const std::size_t pairs = std::min(plan.steps.size(), results.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    const std::string& method = plan.steps[i].method;
    const core::Json& reply = results[i];
    // A reply without a text id is skipped here, while receipt_documents treats it as an error for
    // the methods it knows.
    if (!is_text_member(reply, "id")) continue;
    const std::string id = core::json_member(reply, "id")->get<std::string>();
    if (method == "createInvoice" || method == "issueInvoice") {
      const core::Json* status = core::json_member(reply, "status");
      // Only an explicit "draft" holds an invoice back; a reply without a status counts as sent
      // on. Creating a draft and then issuing it therefore gives one item, from the second step.
      const bool draft = status != nullptr && *status == "draft";
      if (!draft) effects.push_back(changes::AiAfterEffect{id, "invoice", "awaiting_device"});
    } else if (method == "recordStockMove") {
      effects.push_back(changes::AiAfterEffect{id, "stock", "queued"});
    }
  }
  return effects;
}

core::Result<changes::Applied> assemble_change_receipt(BooksContext& books,
                                                       const AiEngineCalls& calls,
                                                       const changes::Plan& plan,
                                                       const PlanStepRun& run) {
  changes::Applied applied;
  TAVORO_TRY(receipt_undo_and_guards(books, calls.call, run, applied, plan.undo));
  applied.undo_groups = plan.undo_groups;
  applied.after_effects = after_effect_items(plan, run.results);
  applied.public_receipt.documents =
      TAVORO_TRY(receipt_documents(books, calls.call, plan, run.results));
  applied.public_receipt.entry_ids = created_entry_ids(run.created);
  // Without new entries there is nothing to look up, and a person who may not see money gets a
  // receipt with no balances. Calling receipt_balances for them could fail the whole receipt on
  // its permission checks.
  if (!applied.public_receipt.entry_ids.empty() && ai_reader_sees_money(books)) {
    applied.public_receipt.balances_after =
        TAVORO_TRY(receipt_balances(books, calls, applied.public_receipt.entry_ids));
  }
  applied.public_receipt.created = run.created;
  // The results are kept whole and in step order, so a step's position in the plan also finds its
  // result in the receipt.
  applied.results = run.results;
  applied.created = run.created;
  return applied;
}

}  // namespace tavoro::db
