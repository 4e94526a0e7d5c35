/*
 * Builds, for the acting person, the aliases that stand in for stored contact and employee names,
 * and puts lists of such records into alias order. Both jobs do nothing while names are shared,
 * and both take a stored alias first and a generated one where none is stored, so a record goes by
 * the same alias in either. For the name table, the typed messages become one set of folded words,
 * which are taken out of each name before it is added. The ordering ignores typed words and moves
 * rows without changing them.
 */
#include "db/ai/hidden_book_names.hpp"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>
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

// When words were typed, the name fields hold only the folded words left over, not the stored
// spelling.
struct BookName {
  std::string name;
  std::string alias;
  bool person = false;  // an employee, found by surname and other names too
  std::string surname;
  std::string other_names;
};

// The text's words the person has not typed, folded, one blank between
// them: a name typed in the thread is the person's to search by, word by word,
// and no further.
std::string untyped_words(std::string_view text, const std::set<std::string, std::less<>>& typed) {
  // An empty result means that each word was typed or that the text had none. With "Faraji" typed,
  // "Faraji Kiprono" leaves the folded form of "Kiprono".
  std::string out;
  for (const core::TextWord& word : core::text_words(text)) {
    if (typed.contains(word.folded)) continue;
    if (!out.empty()) out += ' ';
    out += word.folded;
  }
  return out;
}

// Whether a business's name still names one after the typed words are taken
// out: a word of its own is left, not only its trade words.
bool names_a_business(std::string_view written, std::string_view left) {
  const std::vector<core::TextWord> all = core::text_words(written);
  // Judged on the whole name, not on what is left. For a two-word name ending in a trade word,
  // typing the first word leaves only the trade word, so the answer is false; typing the trade
  // word leaves the first, so it is true.
  const bool traded = std::ranges::any_of(
      all, [](const core::TextWord& word) { return core::is_trade_word(word.folded); });
  if (!traded) return !left.empty();
  return std::ranges::any_of(core::text_words(left), [](const core::TextWord& word) {
    return !core::is_trade_word(word.folded);
  });
}

std::string text_or_empty(const RowMap& row, std::string_view column) {
  // The outer check covers a failed read and the inner one a NULL, as contacts have in both
  // columns; either gives an empty string instead of an error.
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
  // One set serves all messages, so words typed in different messages together unlock a name.
  std::set<std::string, std::less<>> typed_words;
  for (const std::string& message : typed) {
    for (core::TextWord& word : core::text_words(message))
      typed_words.insert(std::move(word.folded));
  }
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection, std::string(kBookNames), {user}));
  std::vector<BookName> found;
  for (const RowMap& row : rows) {
    BookName entry;
    entry.name = TAVORO_TRY(row_string(row, "name"));
    const std::string kind = TAVORO_TRY(row_string(row, "kind"));
    const bool person = kind == "employee";
    RowPersonNames parts = row_person_names(row);
    if (!typed_words.empty()) {
      // Only the words typed are unlocked: the rest of the name stays hidden.
      const std::string name_left = untyped_words(entry.name, typed_words);
      const std::string surname_left = untyped_words(parts.surname, typed_words);
      const std::string others_left = untyped_words(parts.other_names, typed_words);
      // A person stays hidden while any of the three fields has an untyped word; a business is
      // judged by its name alone.
      const bool left = person ? !(name_left.empty() && surname_left.empty() && others_left.empty())
                               : names_a_business(entry.name, name_left);
      // Nothing is left to hide, so the record gets no entry and its name is not aliased through
      // this table.
      if (!left) continue;
      // With the main name typed in full, the untyped part of the surname takes its place: name
      // "Faraji" and surname "Kiprono" with "Faraji" typed go on under the folded "Kiprono".
      entry.name = person && name_left.empty() ? surname_left : name_left;
      parts.surname = surname_left;
      parts.other_names = others_left;
    }
    entry.surname = std::move(parts.surname);
    entry.other_names = std::move(parts.other_names);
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
  // Longer names come first, so one that contains another precedes it: "Amani Traders" (13 bytes)
  // before "Amani" (5). The length is that of what is left after typed words, and ties keep the
  // query's order.
  std::ranges::stable_sort(
      found, [](const BookName& a, const BookName& b) { return a.name.size() > b.name.size(); });
  HiddenBookNames hidden;
  core::Json pairs = core::Json::array();
  for (BookName& entry : found) {
    if (entry.person) {
      hidden.names.add_person({entry.name, entry.surname, entry.other_names}, entry.alias);
      // A person's entry has four elements and a contact's two; name and alias come first in both.
      pairs.push_back(
          core::Json::array({entry.name, entry.alias, entry.surname, entry.other_names}));
    } else {
      hidden.names.add_contact(entry.name, entry.alias);
      pairs.push_back(core::Json::array({entry.name, entry.alias}));
    }
  }
  hidden.pairs_json = TAVORO_TRY(compact_json_text(pairs));
  return hidden;
}

namespace {

bool row_of_a_record(const core::Json& row) {
  return row.is_object() && row.contains("id") && row["id"].is_string();
}

// The rows by the alias of each; the projection shows each row's name as it.
void order_list(std::unordered_map<std::string, std::string>& aliases, const std::string& user,
                std::string_view kind, core::Json& list) {
  // One element without a string id leaves the whole list as it was, so arrays of other things
  // pass through untouched. The check also guards the `get_ref` below, which throws on a value
  // that is no string.
  if (!list.is_array() || list.size() < 2 ||
      !std::all_of(list.begin(), list.end(), row_of_a_record)) {
    return;
  }
  std::vector<std::pair<std::string, core::Json>> rows;
  rows.reserve(list.size());
  for (core::Json& row : list) {
    // This refers into the row, so it must not be used once the row is moved below.
    const std::string& id = row["id"].get_ref<const std::string&>();
    auto found = aliases.find(id);
    // The generated alias is kept in the map, so a later list of the same reply finds it there.
    if (found == aliases.end()) found = aliases.emplace(id, generated_alias(user, kind, id)).first;
    rows.emplace_back(found->second, std::move(row));
  }
  std::ranges::stable_sort(rows, {}, &std::pair<std::string, core::Json>::first);
  // The old elements were moved from, so the list is rebuilt from an empty array.
  list = core::Json::array();
  for (auto& [shown, row] : rows) list.push_back(std::move(row));
}

}  // namespace

core::Status order_by_shown_names(BooksContext& books, std::string_view kind, core::Json& reply) {
  if (kind != "contact" && kind != "employee") return {};
  const AiPrefs prefs = TAVORO_TRY(load_ai_prefs(books));
  if (prefs.share_names) return {};
  const std::string user = TAVORO_TRY(ai_actor_id(books));
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT real_id,alias FROM ai_aliases WHERE user_id=? AND kind=?",
      {user, std::string(kind)}));
  std::unordered_map<std::string, std::string> aliases;
  // A failed read returns here, before the reply has been touched.
  for (const RowMap& row : rows) {
    std::string real_id = TAVORO_TRY(row_string(row, "real_id"));
    std::string alias = TAVORO_TRY(row_string(row, "alias"));
    aliases.emplace(std::move(real_id), std::move(alias));
  }
  if (reply.is_array()) {
    order_list(aliases, user, kind, reply);
  } else if (reply.is_object()) {
    // Only direct members are ordered, not lists nested deeper: in an object with `rows` and a
    // numeric `total`, `rows` is sorted and `total` skipped.
    for (auto& [key, member] : reply.items()) order_list(aliases, user, kind, member);
  }
  return {};
}

}  // namespace tavoro::db
