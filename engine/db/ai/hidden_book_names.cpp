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

// A name without a stored alias is shown under the one it would be given. An
// employee is found by the surname and other names the record keeps too.
constexpr std::string_view kBookNames =
    "SELECT c.id,c.name,'contact' AS kind,a.alias,NULL AS surname,NULL AS other_names FROM "
    "contacts c LEFT JOIN ai_aliases a ON a.user_id=?1 AND a.kind='contact' AND a.real_id=c.id "
    "WHERE c.name<>'' UNION ALL "
    "SELECT e.id,json_extract(e.data_json,'$.name'),'employee',a.alias,"
    "json_extract(e.data_json,'$.surname'),json_extract(e.data_json,'$.otherNames') FROM "
    "employees e LEFT JOIN ai_aliases a ON a.user_id=?1 AND a.kind='employee' AND "
    "a.real_id=e.id WHERE json_type(e.data_json,'$.name')='text' AND "
    "json_extract(e.data_json,'$.name')<>''";

struct BookName {
  std::string name;
  std::string alias;
  bool person = false;  // an employee, found by surname and other names too
  std::string surname;
  std::string other_names;
};

std::string text_or_empty(const RowMap& row, std::string_view column) {
  const auto text = row_text(row, column);
  return text && *text ? **text : std::string();
}

}  // namespace

RowPersonNames row_person_names(const RowMap& row) {
  return {text_or_empty(row, "surname"), text_or_empty(row, "other_names")};
}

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
    BookName entry;
    entry.name = TAVORO_TRY(row_string(row, "name"));
    const std::string kind = TAVORO_TRY(row_string(row, "kind"));
    const bool person = kind == "employee";
    RowPersonNames parts = row_person_names(row);
    entry.surname = std::move(parts.surname);
    entry.other_names = std::move(parts.other_names);
    const bool typed_it = person ? core::folded_words_hold_person(
                                       typed_words, {entry.name, entry.surname, entry.other_names})
                                 : core::folded_words_hold_name(typed_words, entry.name);
    if (typed_it) continue;
    const std::optional<std::string> alias = TAVORO_TRY(row_text(row, "alias"));
    if (alias) {
      entry.alias = *alias;
    } else {
      const std::string id = TAVORO_TRY(row_string(row, "id"));
      entry.alias = generated_alias(user, kind, id);
    }
    entry.person = person;
    found.push_back(std::move(entry));
  }
  std::ranges::stable_sort(
      found, [](const BookName& a, const BookName& b) { return a.name.size() > b.name.size(); });
  HiddenBookNames hidden;
  core::Json pairs = core::Json::array();
  for (BookName& entry : found) {
    if (entry.person) {
      hidden.names.add_person({entry.name, entry.surname, entry.other_names}, entry.alias);
      pairs.push_back(
          core::Json::array({entry.name, entry.alias, entry.surname, entry.other_names}));
    } else {
      hidden.names.add(entry.name, entry.alias);
      pairs.push_back(core::Json::array({entry.name, entry.alias}));
    }
  }
  hidden.pairs_json = TAVORO_TRY(compact_json_text(pairs));
  return hidden;
}

}  // namespace tavoro::db
