// Gathering a resolver's rows (text search, key, the person's alias, and the
// whole admitted list when those find nothing), scoring each by its stored
// name and its keys, and writing the ranked reply.
#include "db/ai/resolve_records.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/actor.hpp"
#include "core/hidden_text.hpp"
#include "core/json_lookup.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/ai/hidden_book_names.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/ai/text_within.hpp"
#include "db/ai/typed_in_thread.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kMaxResolveKinds = 4;

// The collection each resolver searches and how a record of it is named: the
// name it is ranked by, which for a payroll posting is "Payroll", never its
// memo, so that pay amounts are not matched by name; and, where a record's
// handle is neither its id nor within what the name search reads, the ids of
// the records whose handle the search text is (`?1`, ignoring the case of A
// to Z as the key stage does). The name is an expression over a row of the
// collection's table, so that a record is found both by its id and by a name
// that is exactly the search text.
struct ResolverCollection {
  std::string_view kind;
  std::string_view entity;
  std::string_view table;
  std::string_view name_expr;
  std::string_view handle_sql = "";
};

// More records named exactly the text than a reply can rank are no answer.
constexpr std::size_t kMaxExactlyNamed = 50;

constexpr std::array kResolverCollections{
    ResolverCollection{"contact", "contacts", "contacts", "name"},
    ResolverCollection{"account", "accounts", "accounts", "name"},
    ResolverCollection{
        "transaction", "entries", "entries",
        "CASE WHEN source='payroll' OR EXISTS(SELECT 1 FROM entry_lines l JOIN accounts a ON "
        "a.id=l.account_id WHERE l.entry_id=entries.id AND a.role IN "
        "('salaries','staffLoans','netSalariesPayable')) THEN 'Payroll' ELSE memo END",
        "SELECT id FROM entries WHERE seq=CAST(?1 AS INTEGER) AND CAST(seq AS TEXT)=?1"},
    ResolverCollection{"statement_line", "statement_lines", "statement_lines", "description"},
    ResolverCollection{"invoice", "invoices", "invoices", "customer_name"},
    ResolverCollection{"quote", "quotes", "quotes", "customer_name"},
    ResolverCollection{"bill", "bills", "bills", "COALESCE(supplier_number,number)"},
    ResolverCollection{"purchase_order", "purchase_orders", "purchase_orders",
                       "COALESCE(note,number)"},
    ResolverCollection{
        "request", "requests", "requests",
        "COALESCE(json_extract(data_json,'$.purpose'),json_extract(data_json,'$.note'),'')"},
    ResolverCollection{"employee", "employees", "employees",
                       "COALESCE(json_extract(data_json,'$.name'),'')"},
    // An item without a SKU is handled by its key, which its name search leaves out.
    ResolverCollection{"item", "items", "stock_items", "name",
                       "SELECT id FROM stock_items WHERE sku IS NULL AND key=?1 COLLATE NOCASE"},
    ResolverCollection{"dimension", "dimensions", "dimensions", "name"},
    ResolverCollection{"asset", "assets", "assets", "COALESCE(json_extract(data,'$.name'),'')"},
    ResolverCollection{"budget", "budgets", "budgets", "COALESCE(json_extract(data,'$.name'),'')"},
    ResolverCollection{"payment_run", "payment_runs", "payment_runs", "COALESCE(note,'')"},
};

struct ResolverAt {
  const AiReadRow* row;
  const ResolverCollection* collection;
};

// Every resolver row has its collection; the catalogue test ties the two.
std::optional<ResolverAt> resolver_where(std::string_view AiReadRow::*column,
                                         std::string_view value) {
  for (const auto& row : ai_resolvers()) {
    const AiReadRow& read = resolver_read(row);
    if (read.*column != value) continue;
    const auto collection =
        std::ranges::find(kResolverCollections, read.key, &ResolverCollection::kind);
    if (collection == kResolverCollections.end()) return std::nullopt;
    return ResolverAt{&read, &*collection};
  }
  return std::nullopt;
}

core::Status check_resolve_filter(const ListQuery& filter) {
  if (filter.text || filter.cursor || filter.sort || filter.limit) {
    return std::unexpected(core::invalid_input(
        "Pass search text and limit at the top level. Use filter only for date, amount and "
        "record hints."));
  }
  return {};
}

bool list_truncated(const core::Json& reply) {
  const core::Json* scope = core::json_member(reply, "scope");
  const core::Json* truncated = scope ? core::json_member(*scope, "truncated") : nullptr;
  return truncated != nullptr && truncated->is_boolean() && truncated->get<bool>();
}

void take_rows(const core::Json& reply, std::vector<core::Json>& rows) {
  const core::Json* found = core::json_member(reply, "rows");
  if (found == nullptr || !found->is_array()) return;
  for (const core::Json& row : *found) rows.push_back(row);
}

// The person's own alias of this kind, as the read projection gave it to them.
core::Result<std::optional<std::string>> aliased_record_id(BooksContext& books,
                                                           std::string_view kind,
                                                           const std::string& alias) {
  const SqlValue has_aliases = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='ai_aliases'"));
  if (!std::holds_alternative<std::int64_t>(has_aliases) ||
      std::get<std::int64_t>(has_aliases) == 0) {
    return std::nullopt;
  }
  const std::string user = core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
  const SqlValue real_id = TAVORO_TRY(query_scalar(
      books.connection, "SELECT real_id FROM ai_aliases WHERE user_id=? AND kind=? AND alias=?",
      {user, std::string(kind), alias}));
  if (const auto* text = std::get_if<std::string>(&real_id)) return *text;
  return std::nullopt;
}

FindQuery resolve_list_query(std::string entity, ListQuery filter) {
  return FindQuery{
      .entity = std::move(entity), .filter = std::move(filter), .period = {}, .fields = {}};
}

struct GatheredRows {
  std::vector<core::Json> rows;
};

// The records the search text is the key of: by id, by handle where the
// collection says how, and by the person's alias.
core::Status take_keyed_rows(BooksContext& books, const AiResolveCalls& calls,
                             const ResolverAt& resolver, const std::string& search,
                             const FindQuery& by_id, std::vector<core::Json>& rows) {
  const core::Json key_reply = TAVORO_TRY(calls.list_read(books, by_id, search));
  take_rows(key_reply, rows);

  if (!resolver.collection->handle_sql.empty()) {
    const std::vector<RowMap> handled =
        TAVORO_TRY(query_all_rows(books.connection, resolver.collection->handle_sql, {search}));
    for (const RowMap& row : handled) {
      const std::string id = TAVORO_TRY(row_string(row, "id"));
      if (id == search) continue;  // the key read has it
      const core::Json handle_reply = TAVORO_TRY(calls.list_read(books, by_id, id));
      take_rows(handle_reply, rows);
    }
  }

  const std::optional<std::string> aliased =
      TAVORO_TRY(aliased_record_id(books, resolver.row->key, search));
  if (aliased) {
    const core::Json alias_reply = TAVORO_TRY(calls.list_read(books, by_id, *aliased));
    take_rows(alias_reply, rows);
  }
  return {};
}

// The records whose stored name is the search text, ignoring the case of A to
// Z, read through the list as the key stage reads: where a name search finds
// too many to rank, a memo that is exactly "Entry 1" is still an answer, and
// the ranking then scores each by its name as the assistant is shown it. A
// name that holds a hidden one is left out here, so that a right guess at it
// answers as a wrong one does.
core::Status take_exactly_named_rows(BooksContext& books, const AiResolveCalls& calls,
                                     const ResolverAt& resolver, const std::string& search,
                                     const FindQuery& by_id,
                                     const std::optional<HiddenBookNames>& hidden,
                                     std::vector<core::Json>& rows) {
  const ResolverCollection& collection = *resolver.collection;
  const std::string sql = "SELECT id," + std::string(collection.name_expr) + " AS name FROM " +
                          std::string(collection.table) + " WHERE (" +
                          std::string(collection.name_expr) + ")=?1 COLLATE NOCASE LIMIT " +
                          std::to_string(kMaxExactlyNamed + 1);
  const std::vector<RowMap> named = TAVORO_TRY(query_all_rows(books.connection, sql, {search}));
  if (named.size() > kMaxExactlyNamed) return {};
  for (const RowMap& row : named) {
    const std::string id = TAVORO_TRY(row_string(row, "id"));
    const std::string name = TAVORO_TRY(row_string(row, "name"));
    if (hidden && core::shown_text(name, hidden->names) != name) continue;
    const core::Json reply = TAVORO_TRY(calls.list_read(books, by_id, id));
    take_rows(reply, rows);
  }
  return {};
}

core::Result<GatheredRows> gather_resolve_rows(BooksContext& books, const AiResolveCalls& calls,
                                               const ResolverAt& resolver,
                                               const std::string& search, const ListQuery& filter,
                                               const std::optional<HiddenBookNames>& hidden) {
  const std::string entity(resolver.collection->entity);
  GatheredRows gathered;

  FindQuery by_text = resolve_list_query(entity, filter);
  by_text.filter.text = search;
  const core::Json text_reply = TAVORO_TRY(calls.list_read(books, by_text, std::nullopt));
  take_rows(text_reply, gathered.rows);

  // A single record has no accounting period to start from: the key and alias
  // reads keep a `to` hint and drop a `from` one rather than refuse it.
  FindQuery by_id = resolve_list_query(entity, filter);
  by_id.filter.from.reset();
  std::vector<core::Json> keyed;
  TAVORO_TRY(take_keyed_rows(books, calls, resolver, search, by_id, keyed));

  // A name search cut short cannot be ranked; the records the text is the key
  // of are exact, and are answered alone.
  if (!gathered.rows.empty() && list_truncated(text_reply)) {
    if (keyed.empty()) {
      TAVORO_TRY(take_exactly_named_rows(books, calls, resolver, search, by_id, hidden, keyed));
    }
    if (keyed.empty())
      return std::unexpected(
          core::too_large("Use a more specific name, exact handle, date or amount."));
    gathered.rows = std::move(keyed);
    return gathered;
  }
  gathered.rows.insert(gathered.rows.end(), keyed.begin(), keyed.end());

  if (gathered.rows.empty()) {
    const core::Json all_reply =
        TAVORO_TRY(calls.list_read(books, resolve_list_query(entity, filter), {}));
    if (list_truncated(all_reply)) {
      return std::unexpected(
          core::too_large("Use a longer name, exact handle, date or amount to narrow resolution."));
    }
    take_rows(all_reply, gathered.rows);
  }
  return gathered;
}

std::optional<std::string> row_text_member(const core::Json& row, std::string_view key) {
  const core::Json* value = core::json_member(row, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

core::Result<std::string> stored_resolve_name(BooksContext& books,
                                              const ResolverCollection& collection,
                                              const std::string& id) {
  const std::string sql = "SELECT " + std::string(collection.name_expr) + " FROM " +
                          std::string(collection.table) + " WHERE id=?";
  const SqlValue name = TAVORO_TRY(query_scalar(books.connection, sql, {id}));
  if (const auto* text = std::get_if<std::string>(&name)) return *text;
  return std::string();
}

// While names are not shared the key is what the assistant is shown: a
// contact's phone and tax number are hidden from it and never found by.
core::Result<bool> matches_resolve_key(BooksContext& books, const ResolverCollection& collection,
                                       const std::string& search, const std::string& id,
                                       const std::string& handle, bool names_hidden) {
  if (core::to_ascii_upper(search) == core::to_ascii_upper(handle) || search == id) return true;
  if (collection.kind != "contact" || names_hidden) return false;
  const SqlValue count = TAVORO_TRY(query_scalar(
      books.connection, "SELECT COUNT(*) FROM contacts WHERE id=? AND (phone=? OR tax_id=?)",
      {id, search, search}));
  return std::holds_alternative<std::int64_t>(count) && std::get<std::int64_t>(count) == 1;
}

// A row is ranked by its name as the assistant is shown it: a hidden name
// gives no score, close or not, to a guess at it.
core::Result<std::optional<core::ResolveCandidate>> score_resolve_row(
    BooksContext& books, const ResolverCollection& collection, const std::string& search,
    const core::Json& row, const std::optional<HiddenBookNames>& hidden) {
  std::optional<std::string> id = row_text_member(row, "id");
  if (!id) return std::unexpected(core::storage_error());
  std::string handle = row_text_member(row, "handle").value_or(*id);
  std::string base_label = row_text_member(row, "name")
                               .or_else([&row] { return row_text_member(row, "customerName"); })
                               .value_or(handle);
  // A handle and a label are free text where the bank or a person wrote them
  // (a statement line's reference, a payment's): matched and answered as the
  // assistant is shown them, so a right guess at what they hide answers as a
  // wrong one does. Identifiers are hidden with names shared too.
  handle = hidden ? core::shown_text(handle, hidden->names) : core::hide_identifiers(handle);
  base_label =
      hidden ? core::shown_text(base_label, hidden->names) : core::hide_identifiers(base_label);

  std::string name = TAVORO_TRY(stored_resolve_name(books, collection, *id));
  if (hidden) name = core::shown_text(name, hidden->names);
  std::optional<core::ResolveMatch> match = core::match_resolve_name(search, name);
  const bool key_match =
      TAVORO_TRY(matches_resolve_key(books, collection, search, *id, handle, hidden.has_value()));
  if (key_match) {
    match = core::ResolveMatch{1.0, core::ResolveWhy::ExactKey};
  }
  if (!match) return std::nullopt;

  core::ResolveCandidate candidate;
  candidate.label = core::resolve_candidate_label(collection.kind, base_label, *id, handle);
  candidate.id = std::move(*id);
  candidate.handle = std::move(handle);
  candidate.kind = std::string(collection.kind);
  candidate.score = match->score;
  candidate.why = match->why;
  candidate.exact = match->score == 1.0;
  const core::Json* foreign = core::json_member(row, "foreign");
  candidate.foreign = foreign != nullptr && foreign->is_boolean() && foreign->get<bool>();
  candidate.origin = row_text_member(row, "origin");
  return candidate;
}

core::Json write_resolve_candidate(const core::ResolveCandidate& candidate) {
  core::Json out = core::Json::object();
  out["id"] = candidate.id;
  out["handle"] = candidate.handle;
  out["label"] = candidate.label;
  out["kind"] = candidate.kind;
  out["score"] = candidate.score;
  out["why"] = core::resolve_why_text(candidate.why);
  out["exact"] = candidate.exact;
  out["foreign"] = candidate.foreign;
  out["origin"] = candidate.origin ? core::Json(*candidate.origin) : core::Json();
  return out;
}

core::Result<core::Json> write_resolve_result(BooksContext& books,
                                              const core::RankedCandidates& ranked) {
  core::Json candidates = core::Json::array();
  for (const core::ResolveCandidate& candidate : ranked.candidates) {
    candidates.push_back(write_resolve_candidate(candidate));
  }
  core::Json out = core::Json::object();
  const std::string result_id = TAVORO_TRY(new_id(books));
  out["result_id"] = "r-" + result_id;
  out["candidates"] = std::move(candidates);
  out["must_ask"] = ranked.must_ask;
  out["margin"] = ranked.margin;
  return out;
}

}  // namespace

core::Result<core::RankedCandidates> resolve_candidates(BooksContext& books,
                                                        const AiResolveCalls& calls,
                                                        std::string_view method,
                                                        const ResolveKindQuery& query) {
  const std::optional<ResolverAt> resolver = resolver_where(&AiReadRow::method, method);
  if (!resolver) return std::unexpected(core::out_of_coverage("Choose a registered resolver."));
  TAVORO_TRY(ai_require_read_permission(books, method));
  if (!resolver->row->block.empty()) TAVORO_TRY(calls.require_module(books, resolver->row->block));
  TAVORO_TRY(require_text_within(query.text, kResolveTextLimit));
  const std::string search(core::trim_ascii_blanks(query.text));
  const std::uint8_t limit = TAVORO_TRY(check_resolver_limit(query.limit));
  TAVORO_TRY(check_resolve_filter(query.filter));
  ListQuery filter = query.filter;
  filter.limit = std::numeric_limits<std::uint32_t>::max();  // every matching record

  const std::optional<HiddenBookNames> hidden =
      TAVORO_TRY(hidden_book_names(books, typed_in_thread(books)));
  const GatheredRows gathered =
      TAVORO_TRY(gather_resolve_rows(books, calls, *resolver, search, filter, hidden));
  std::vector<core::ResolveCandidate> candidates;
  for (const core::Json& row : gathered.rows) {
    std::optional<core::ResolveCandidate> candidate =
        TAVORO_TRY(score_resolve_row(books, *resolver->collection, search, row, hidden));
    if (candidate) candidates.push_back(std::move(*candidate));
  }
  return core::rank_resolve_candidates(std::move(candidates), limit);
}

core::Result<core::Json> resolve_records(BooksContext& books, const AiResolveCalls& calls,
                                         std::string_view method, const ResolveKindQuery& query) {
  const core::RankedCandidates ranked = TAVORO_TRY(resolve_candidates(books, calls, method, query));
  return write_resolve_result(books, ranked);
}

core::Result<core::Json> ai_resolve(BooksContext& books, const AiResolveCalls& calls,
                                    const ResolveQuery& query) {
  if (query.kinds.empty() || query.kinds.size() > kMaxResolveKinds) {
    return std::unexpected(core::invalid_input("Resolve between one and four registered kinds."));
  }
  const std::uint8_t limit = TAVORO_TRY(check_resolver_limit(query.limit));
  std::vector<core::ResolveCandidate> merged;
  std::vector<std::string_view> seen;
  for (const std::string& kind : query.kinds) {
    if (std::ranges::find(seen, kind) != seen.end()) continue;
    seen.push_back(kind);
    const std::optional<ResolverAt> resolver = resolver_where(&AiReadRow::key, kind);
    if (!resolver) {
      return std::unexpected(core::out_of_coverage("Choose a registered resolver kind."));
    }
    const ResolveKindQuery one_kind{
        .text = query.text, .limit = kResolverLimitMost, .filter = query.filter};
    core::RankedCandidates found =
        TAVORO_TRY(resolve_candidates(books, calls, resolver->row->method, one_kind));
    for (core::ResolveCandidate& candidate : found.candidates)
      merged.push_back(std::move(candidate));
  }
  return write_resolve_result(books, core::rank_resolve_candidates(std::move(merged), limit));
}

core::Result<core::Json> resolve_records_method(BooksContext& books, const AiResolveCalls& calls,
                                                std::string_view method,
                                                std::span<const core::Json> args) {
  const ResolveKindQuery query =
      TAVORO_TRY(parse_read_query<ResolveKindQuery>(argument_at(args, 0)));
  return resolve_records(books, calls, method, query);
}

core::Result<core::Json> ai_resolve_method(BooksContext& books, const AiResolveCalls& calls,
                                           std::span<const core::Json> args) {
  const ResolveQuery query = TAVORO_TRY(parse_read_query<ResolveQuery>(argument_at(args, 0)));
  return ai_resolve(books, calls, query);
}

}  // namespace tavoro::db
