/*
 * Answers catalogue reads and name resolution by joining the assistant's generic code to the
 * books. Control goes from the binding table through a body to books_find or a resolver, with a
 * call table that lets books_find come back to add_statement_suggestions for statement lines. A
 * read by id first runs the list search narrowed to that id, so the person's view decides before a
 * single-record method is dispatched. The call tables are built on first use and shared by later
 * requests.
 */
#include "db/entry/assistant_find_bindings.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/arg_record.hpp"
#include "core/bank_rules.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/ai/ai.hpp"
#include "db/ai/collection_projection.hpp"
#include "db/ai/resolve_records.hpp"
#include "db/ai/text_within.hpp"
#include "db/bank/matching/bill_matches.hpp"
#include "db/bank/matching/invoice_matches.hpp"
#include "db/bank/matching/suggestions.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/books/metrics/read_period.hpp"
#include "db/books/metrics/read_scope.hpp"
#include "db/books/rules/category_rule.hpp"
#include "db/books/rules/rule_account.hpp"
#include "db/books/rules/rule_list.hpp"
#include "db/books/rules/statement_line.hpp"
#include "db/entry/entry.hpp"
#include "db/entry/record_member_tables.hpp"

namespace tavoro::db {
namespace {

// Any failed check becomes false instead of an error, so a missing grant leaves matches out
// without ending the read.
bool find_grant_held(const BooksContext& books, std::string_view grant) {
  return ai_require_permission(books, grant).has_value();
}

// The lines some suggestion already refers to: transfer pairs and journal
// matches always, open invoices and bills when the person may see them.
core::Result<std::set<std::string, std::less<>>> suggested_line_ids(BooksContext& books) {
  std::set<std::string, std::less<>> ids;
  const std::vector<TransferSuggestion> pairs = TAVORO_TRY(find_transfer_pairs(books));
  for (const TransferSuggestion& pair : pairs) {
    ids.insert(pair.out_line_id);
    ids.insert(pair.in_line_id);
  }
  const std::vector<EntryMatch> entries = TAVORO_TRY(statement_line_candidates(books));
  for (const EntryMatch& match : entries) ids.insert(match.line_id);
  const bool sales_on = TAVORO_TRY(module_enabled(books, "sales"));
  // The switch is tested first, so no matching runs while sales is off. For a person without
  // sales.view, a line whose sole match is an invoice stays out of the set and is later given
  // has_match false.
  if (sales_on && find_grant_held(books, "sales.view")) {
    const std::vector<InvoiceMatch> invoices = TAVORO_TRY(suggest_invoice_matches(books));
    for (const InvoiceMatch& match : invoices) ids.insert(match.line_id);
  }
  const bool purchases_on = TAVORO_TRY(module_enabled(books, "purchases"));
  if (purchases_on && find_grant_held(books, "purchases.view")) {
    const std::vector<BillMatch> bills = TAVORO_TRY(suggest_bill_matches(books));
    for (const BillMatch& match : bills) ids.insert(match.line_id);
  }
  return ids;
}

// The category a rule gives the line now, else its stored suggestion.
core::Result<std::optional<std::string>> line_category(BooksContext& books,
                                                       std::span<const CategoryRule> rules,
                                                       std::span<const core::BankRule> bank_rules,
                                                       std::string_view line_id) {
  const StoredStatementLine line = TAVORO_TRY(get_statement_line(books, line_id));
  // Rule phrases are kept in lower case; banks write capitals.
  std::optional<std::string> counterparty;
  if (line.counterparty) counterparty = core::to_unicode_lower(*line.counterparty);
  const core::RuleLine rule_line{core::to_unicode_lower(line.description), std::move(counterparty),
                                 line.importer, line.amount};
  // The span holds one line, so the first entry of the reply belongs to it: a position in
  // bank_rules, or nothing. That position is then used on rules, so both lists must keep the same
  // order: a match at 2 means rules[2].
  const std::vector<std::optional<std::size_t>> matched =
      TAVORO_TRY(core::match_bank_rules(std::span(&rule_line, 1), bank_rules));
  if (matched.front()) {
    KraTaxPick pick;
    std::optional<std::string> account =
        TAVORO_TRY(journal_role_accounts_ke(books, rules[*matched.front()], line.amount, pick));
    // A matched rule may still yield no account; the stored suggestion then stands in, as it does
    // when no rule matched.
    if (account) return account;
  }
  return line.suggested_account_id;
}

// Rules and matched ids are loaded once for the whole list, then each row costs one read of its
// stored line. The first failure ends the loop and leaves earlier rows already changed. Rows must
// be objects, with id and status as strings where present, since the JSON value() call throws on
// other types.
core::Status add_statement_suggestions(BooksContext& books, core::Json& rows) {
  TAVORO_TRY(ai_require_permission(books, "money.view"));
  const std::vector<CategoryRule> rules = TAVORO_TRY(list_rules(books));
  const std::vector<core::BankRule> bank_rules = bank_rules_of(rules);
  const auto matched = TAVORO_TRY(suggested_line_ids(books));
  for (core::Json& row : rows) {
    const std::string id = row.value("id", std::string());
    const std::optional<std::string> category =
        TAVORO_TRY(line_category(books, rules, bank_rules, id));
    const bool has_match = matched.contains(id);
    row["categoryId"] = category ? core::Json(*category) : core::Json(nullptr);
    row["has_match"] = has_match;
    // A row with status new, no category and no match gives true; the same row in a transfer pair
    // gives false, as does a status other than new.
    row["needs_model"] = row.value("status", std::string()) == "new" && !category && !has_match;
  }
  return {};
}

core::Result<core::Json> find_body(BooksContext& books, std::string_view,
                                   std::span<const core::Json> args) {
  const FindQuery query = TAVORO_TRY(core::read_checked_record<FindQuery>(argument_at(args, 0)));
  return books_find(books, assistant_find_calls(), query);
}

// Decided by the method's name alone: the get prefix, or one of two names without it. A
// single-record method named otherwise would make get_body answer with the list row.
bool served_one_at_a_time(const AiEntityRow& row) {
  const std::string_view method = row.read.method;
  return method.starts_with("get") || method == "payrollRun" || method == "approvalJournal";
}

// Searches the entity table twice for the kind: the first entry finds the record through the list
// search, the second names the method that reads it alone. Without a second entry the list row
// itself becomes the record, with an empty related list.
core::Result<core::Json> get_body(BooksContext& books, std::string_view,
                                  std::span<const core::Json> args) {
  const GetQuery query = TAVORO_TRY(core::read_checked_record<GetQuery>(argument_at(args, 0)));
  TAVORO_TRY(require_text_within(query.id, kAiIdLimit));
  const auto entities = ai_entities();
  const auto listed = std::ranges::find_if(entities, [&](const AiEntityRow& row) {
    return row.kind == query.kind && collection_projection(row.read.key).has_value();
  });
  if (listed == entities.end()) {
    return std::unexpected(core::out_of_coverage("Choose a kind in the registered catalogue."));
  }
  const FindQuery narrowed{std::string(listed->read.key), {}, std::nullopt, "detailed"};
  core::Json found = TAVORO_TRY(books_find(books, assistant_find_calls(), narrowed, query.id));
  const auto rows = found.find("rows");
  if (rows == found.end() || !rows->is_array() || rows->empty()) {
    return std::unexpected(
        core::not_found("This record is not available in your view of the book."));
  }
  // A copy, because erasing rows below destroys the array it comes from.
  core::Json record = rows->back();
  const auto single = std::ranges::find_if(entities, [&](const AiEntityRow& row) {
    return row.kind == query.kind && served_one_at_a_time(row);
  });
  if (single == entities.end()) {
    found.erase("rows");
    found["record"] = std::move(record);
    found["related"] = core::Json::array();
    return found;
  }
  // The method about to run is not the list read searched above, so its own permission and module
  // switch are checked before the dispatch.
  TAVORO_TRY(ai_require_read_permission(books, single->read.method));
  TAVORO_TRY(feature_enabled(books, single->read.block));
  const core::Json id_arg[] = {query.id};
  core::Json got = TAVORO_TRY(dispatch(books, single->read.method, id_arg));
  if (got.is_null()) return std::unexpected(core::not_found("This record is not available."));
  // The list row's handle is kept aside because the projected reply may lack one; it is null when
  // the row has none. A handle already in the projection is left alone.
  core::Json handle = record.is_object() && record.contains("handle") ? record["handle"] : nullptr;
  core::Json projected = TAVORO_TRY(ai_project_read(
      books, ai_money_style, declared_record_members(), query.kind, std::move(got)));
  if (projected.is_object() && !projected.contains("handle"))
    projected["handle"] = std::move(handle);
  return projected;
}

// The resolvers search what the person's list read shows them.
const AiResolveCalls& assistant_resolve_calls() {
  static const AiResolveCalls kCalls{
      [](BooksContext& books, const FindQuery& query, const std::optional<std::string>& record_id) {
        return books_find(books, assistant_find_calls(), query, record_id);
      },
      [](BooksContext& books, std::string_view module) { return feature_enabled(books, module); },
  };
  return kCalls;
}

core::Result<core::Json> resolver_body(BooksContext& books, std::string_view method,
                                       std::span<const core::Json> args) {
  return resolve_records_method(books, assistant_resolve_calls(), method, args);
}

core::Result<core::Json> resolve_body(BooksContext& books, std::string_view,
                                      std::span<const core::Json> args) {
  return ai_resolve_method(books, assistant_resolve_calls(), args);
}

}  // namespace

const AiFindCalls& assistant_find_calls() {
  // Entries are matched to the members of AiFindCalls by position, so their order must follow that
  // type.
  static const AiFindCalls kCalls{
      [](BooksContext& books, std::string_view module) { return feature_enabled(books, module); },
      [](BooksContext& books, const ReadPeriod& period) {
        return resolve_read_period(books, std::optional<ReadPeriod>(period));
      },
      [](BooksContext& books, const ResolvedReadPeriod& period, const ListQuery& filter,
         std::uint64_t returned, std::uint64_t total, std::string_view visibility,
         std::string_view definition) {
        return describe_read_filters(books, period, filter, returned, total, visibility,
                                     definition);
      },
      add_statement_suggestions,
      ai_money_style,
      declared_record_members(),
  };
  return kCalls;
}

std::span<const BindingTable> assistant_find_bindings() {
  // The resolver names come from ai_resolvers(), so a row added there is bound without a change
  // here.
  static const std::vector<MethodBinding> kBindings = [] {
    std::vector<MethodBinding> rows{{"aiFind", find_body}, {"aiGet", get_body}};
    rows.push_back({"aiResolve", resolve_body});
    for (const AiResolverRow& row : ai_resolvers())
      rows.push_back({row.read.method, resolver_body});
    return rows;
  }();
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
