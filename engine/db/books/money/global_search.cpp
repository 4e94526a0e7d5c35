// searchAll: one bounded query per kind of record, each behind its grant. The
// journal's entries are searched here; invoices and contacts, bills and
// purchase orders, and stock items by the sales, purchases and stock domains.
#include "db/books/money/global_search.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/identifier.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/books/money/caller_grant.hpp"
#include "db/books/money/search_text.hpp"
#include "db/purchases_links/purchases_links.hpp"
#include "db/sales_links/sales_links.hpp"
#include "db/stock_links/stock_links.hpp"

namespace tavoro::db {
namespace {

// How a stored column becomes a member of a hit.
enum class Column : std::uint8_t { Id, Text, Amount };

struct HitField {
  std::string_view key;
  std::string_view column;
  Column kind;
};

// One list besides the journal's: who may see it, and the domain that searches
// it (the LIKE pattern, the trimmed text, the number of hits).
struct SearchList {
  std::string_view key;
  std::string_view grant;
  core::Result<core::Json> (*search)(BooksContext& books, std::string_view pattern,
                                     std::string_view text, std::int64_t limit);
};

constexpr HitField kEntryFields[] = {{"entryId", "id", Column::Id},
                                     {"date", "date", Column::Text},
                                     {"memo", "memo", Column::Text},
                                     {"amount", "amount", Column::Amount}};

// The lists besides the journal's, each behind its grant, in the reply's order.
constexpr SearchList kSearchLists[] = {
    {"invoices", "sales.view", search_invoices},
    {"contacts", "people.view", search_contacts},
    {"bills", "purchases.view", search_bills},
    {"purchaseOrders", "purchases.view", search_purchase_orders},
    {"items", "stock.view", search_stock_items},
};

constexpr std::string_view kEntriesHead =
    "SELECT e.id,e.date,e.memo,(SELECT SUM(x.amount) FROM entry_lines x WHERE x.entry_id=e.id "
    "AND x.amount>0) AS amount FROM entries e WHERE e.reverses_id IS NULL AND EXISTS(SELECT 1 "
    "FROM entry_state st WHERE st.entry_id=e.id AND st.live=1) AND (";
// Payroll entries, entries on the pay accounts, and reversals of payroll entries.
constexpr std::string_view kWithoutPayroll =
    "e.source<>'payroll' AND NOT EXISTS(SELECT 1 FROM entry_lines private JOIN accounts a ON "
    "a.id=private.account_id WHERE private.entry_id=e.id AND a.role IN "
    "('salaries','staffLoans','netSalariesPayable','voluntaryDeductionsPayable')) AND NOT "
    "EXISTS(SELECT 1 FROM entries original WHERE original.id=e.reverses_id AND "
    "original.source='payroll')";
// Most searches meet their hits among the newest entries, where a walk down
// the date index that tests each entry stops after the last hit it needs. A
// rare text would walk the whole journal that way, one lookup of lines per
// entry, so when the newest entries do not fill the page the matching ids are
// gathered by one pass over each table instead.
constexpr std::int64_t kNewestEntriesWindow = 2'000;
constexpr std::string_view kNewestEntriesTail =
    ") AND e.date>=COALESCE((SELECT date FROM entries ORDER BY date DESC LIMIT 1 OFFSET ?4),'') "
    "AND (e.memo LIKE ?1 ESCAPE '\\' OR EXISTS(SELECT 1 FROM entry_lines l WHERE "
    "l.entry_id=e.id AND (l.memo LIKE ?1 ESCAPE '\\' OR l.amount IN (?2,-?2)))) ORDER BY e.date "
    "DESC,e.seq DESC LIMIT ?3";
// The lines' memos are read from their own index (a pattern never matches a
// line without one) and their amounts through the account index, one look-up
// per account of the chart, so neither pass reads the journal's lines.
constexpr std::string_view kWholeJournalTail =
    ") AND e.id IN (SELECT id FROM entries WHERE memo LIKE ?1 ESCAPE '\\' UNION ALL SELECT "
    "entry_id FROM entry_lines WHERE memo IS NOT NULL AND memo LIKE ?1 ESCAPE '\\' UNION ALL "
    "SELECT entry_id FROM entry_lines WHERE account_id IN (SELECT id FROM accounts) AND amount "
    "IN (?2,-?2)) ORDER BY e.date DESC,e.seq DESC LIMIT ?3";

constexpr std::string_view kReplyKeys[] = {"entries", "invoices",       "contacts",
                                           "bills",   "purchaseOrders", "items"};

core::Status read_field(const RowMap& row, const HitField& field, core::Json& hit) {
  switch (field.kind) {
    case Column::Id: {
      const std::string_view id = TAVORO_TRY(row_str(row, field.column));
      if (!core::check_identifier(id)) return std::unexpected(core::storage_error());
      hit[std::string(field.key)] = std::string(id);
      return {};
    }
    case Column::Text: {
      const std::string_view text = TAVORO_TRY(row_str(row, field.column));
      hit[std::string(field.key)] = std::string(text);
      return {};
    }
    case Column::Amount: {
      const std::int64_t amount = TAVORO_TRY(row_int(row, field.column));
      hit[std::string(field.key)] = TAVORO_TRY(core::safe_amount(amount));
      return {};
    }
  }
  return std::unexpected(core::internal_error("A search column kind outside its enumeration."));
}

core::Result<core::Json> run_list(BooksContext& books, std::string_view sql, SqlParams params,
                                  std::span<const HitField> fields) {
  core::Json hits = core::Json::array();
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    core::Json hit = core::Json::object();
    for (const HitField& field : fields) TAVORO_TRY(read_field(row, field, hit));
    hits.push_back(std::move(hit));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, sql, params, add));
  return hits;
}

core::Result<core::Json> search_entries_list(BooksContext& books, const std::string& pattern,
                                             std::optional<core::Amount> amount,
                                             std::int64_t hits) {
  std::string head(kEntriesHead);
  head += caller_has_grant(books, "payroll.view") ? "1=1" : kWithoutPayroll;
  const SqlValue amount_value = amount ? SqlValue(*amount) : SqlValue();
  core::Json newest = TAVORO_TRY(
      run_list(books, head + std::string(kNewestEntriesTail),
               {SqlValue(pattern), amount_value, SqlValue(hits), SqlValue(kNewestEntriesWindow)},
               kEntryFields));
  if (std::cmp_greater_equal(newest.size(), hits)) return newest;
  return run_list(books, head + std::string(kWholeJournalTail),
                  {SqlValue(pattern), amount_value, SqlValue(hits)}, kEntryFields);
}

core::Json empty_results() {
  core::Json results = core::Json::object();
  for (const std::string_view key : kReplyKeys) results[std::string(key)] = core::Json::array();
  return results;
}

}  // namespace

core::Result<core::Json> search_all(BooksContext& books, std::string_view text,
                                    std::uint64_t hits) {
  TAVORO_TRY(check_text_limit(text, kMaxSearchTextBytes));
  const auto limit = static_cast<std::int64_t>(std::clamp<std::uint64_t>(hits, 1, kMaxSearchHits));
  core::Json results = empty_results();
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return results;
  const std::string pattern = like_pattern(trimmed);
  if (caller_has_grant(books, "money.view")) {
    results["entries"] =
        TAVORO_TRY(search_entries_list(books, pattern, search_amount(trimmed), limit));
  }
  for (const SearchList& list : kSearchLists) {
    if (!caller_has_grant(books, list.grant)) continue;
    results[std::string(list.key)] = TAVORO_TRY(list.search(books, pattern, trimmed, limit));
  }
  return results;
}

static core::Result<core::Json> search_all_command(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const std::string text = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  const core::Json& hits_arg = argument_at(args, 1);
  std::uint64_t hits = kDefaultSearchHits;
  if (!hits_arg.is_null()) hits = TAVORO_TRY(read_checked_int_arg(hits_arg));
  return search_all(books, text, hits);
}

BindingTable global_search_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"searchAll", search_all_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
