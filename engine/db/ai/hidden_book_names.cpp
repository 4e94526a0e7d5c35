#include "db/ai/hidden_book_names.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/ai/actor.hpp"
#include "db/ai/aliases.hpp"
#include "db/ai/assistant_modes.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// A name without a stored alias is shown under the one it would be given.
constexpr std::string_view kBookNames =
    "SELECT c.id,c.name,'contact' AS kind,a.alias FROM contacts c LEFT JOIN ai_aliases a ON "
    "a.user_id=?1 AND a.kind='contact' AND a.real_id=c.id WHERE c.name<>'' UNION ALL "
    "SELECT e.id,json_extract(e.data_json,'$.name'),'employee',a.alias FROM employees e LEFT "
    "JOIN ai_aliases a ON a.user_id=?1 AND a.kind='employee' AND a.real_id=e.id WHERE "
    "json_type(e.data_json,'$.name')='text' AND json_extract(e.data_json,'$.name')<>''";

struct BookName {
  std::string name;
  std::string alias;
};

}  // namespace

core::Result<std::optional<HiddenBookNames>> hidden_book_names(BooksContext& books,
                                                               std::span<const std::string> typed) {
  const AiPrefs prefs = TAVORO_TRY(load_ai_prefs(books));
  if (prefs.share_names) return std::nullopt;
  const std::string user = TAVORO_TRY(ai_actor_id(books));
  std::string typed_words;
  for (const std::string& message : typed) typed_words += core::folded_words(message);
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection, std::string(kBookNames), {user}));
  std::vector<BookName> found;
  for (const RowMap& row : rows) {
    std::string name = TAVORO_TRY(row_string(row, "name"));
    if (core::folded_words_hold_name(typed_words, name)) continue;
    const std::optional<std::string> alias = TAVORO_TRY(row_text(row, "alias"));
    if (alias) {
      found.push_back({std::move(name), *alias});
      continue;
    }
    const std::string id = TAVORO_TRY(row_string(row, "id"));
    const std::string kind = TAVORO_TRY(row_string(row, "kind"));
    found.push_back({std::move(name), generated_alias(user, kind, id)});
  }
  std::ranges::stable_sort(
      found, [](const BookName& a, const BookName& b) { return a.name.size() > b.name.size(); });
  HiddenBookNames hidden;
  core::Json pairs = core::Json::array();
  for (BookName& entry : found) {
    hidden.names.add(entry.name, entry.alias);
    pairs.push_back(core::Json::array({std::move(entry.name), std::move(entry.alias)}));
  }
  hidden.pairs_json = TAVORO_TRY(compact_json_text(pairs));
  return hidden;
}

}  // namespace tavoro::db
