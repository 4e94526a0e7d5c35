/*
 * Keeps the names that stand in for real records when a person does not share names with the
 * assistant. An alias belongs to one user, kind and record. It is either made on first use by
 * alias_for_record or given through save_ai_aliases, and both paths write through
 * store_ai_aliases, which checks for clashes. The user comes from ai_actor_id, so one person's
 * aliases do not show up in another's list.
 */
#include "db/ai/aliases.hpp"

#include <nlohmann/json.hpp>

#include "core/error.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/ai/actor.hpp"
#include "db/ai/assistant_modes.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kAliasKindLimit = 64;
constexpr std::size_t kAliasRecordLimit = 256;
constexpr std::size_t kAliasTextLimit = 100;
// Ten hex digits are 40 bits of the digest, enough to make a clash rare but not impossible, so
// generated aliases pass the same clash check as chosen ones.
constexpr std::size_t kAliasDigestDigits = 10;

std::string_view alias_label(std::string_view kind) {
  if (kind == "employee") return "Employee";
  if (kind == "contact") return "Contact";
  return "Record";
}

// Stores the entries in one write, each checked against the aliases the
// person already gave other records.
core::Status store_ai_aliases(BooksContext& books, const std::string& user,
                              std::span<const AiAlias> entries);

}  // namespace

// The same user, kind and record give the same alias each time, with no counter to keep. A contact
// becomes "Contact " and ten hex digits, and a kind without its own label becomes "Record ". The
// user is part of the hashed text, so two people get different digits for one record.
std::string generated_alias(std::string_view user, std::string_view kind,
                            std::string_view record_id) {
  const std::string keyed =
      std::string(user) + ":" + std::string(kind) + ":" + std::string(record_id);
  const std::string digest = core::to_hex_lower(core::sha256(keyed));
  return std::string(alias_label(kind)) + " " + digest.substr(0, kAliasDigestDigits);
}

core::Result<std::string> alias_for_record(BooksContext& books, std::string_view kind,
                                           std::string_view record_id, std::string_view name) {
  const AiPrefs prefs = TAVORO_TRY(load_ai_prefs(books));
  // With names shared, the real name goes back unchanged and nothing is read from or written to
  // the alias table.
  if (prefs.share_names) return std::string(name);
  const std::string user = TAVORO_TRY(ai_actor_id(books));
  const std::optional<RowMap> stored = TAVORO_TRY(query_first_row(
      books.connection, "SELECT alias FROM ai_aliases WHERE user_id=? AND kind=? AND real_id=?",
      {user, std::string(kind), std::string(record_id)}));
  // A stored alias comes before a generated one, so a name the person chose stays in use.
  if (stored) return row_string(*stored, "alias");
  AiAlias made{std::string(kind), std::string(record_id), generated_alias(user, kind, record_id)};
  // Stored without reading the person's whole list back: a first read of a
  // book makes an alias for each record it names.
  TAVORO_TRY(store_ai_aliases(books, user, std::span(&made, 1)));
  return std::move(made.alias);
}

namespace {

// Looks for another record of the same user and kind that holds this alias. The NOT EXISTS part
// skips the check when the entry's own record already has an alias, because the insert that
// follows will then change nothing and cannot clash.
core::Status refuse_alias_of_another_record(BooksContext& books, const std::string& user,
                                            const AiAlias& entry) {
  const std::optional<RowMap> holder = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT real_id FROM ai_aliases WHERE user_id=? AND kind=? AND alias=? AND real_id<>? "
      "AND NOT EXISTS (SELECT 1 FROM ai_aliases WHERE user_id=? AND kind=? AND real_id=?)",
      {user, entry.kind, entry.alias, entry.real_id, user, entry.kind, entry.real_id}));
  if (!holder) return {};
  return std::unexpected(
      core::change_conflict("That name already stands for another record. Choose another name."));
}

}  // namespace

namespace {

core::Status store_ai_aliases(BooksContext& books, const std::string& user,
                              std::span<const AiAlias> entries) {
  // The check and the insert share one transaction, so no other write can take the alias between
  // them. Entries are stored one by one, so a later entry is also checked against the earlier ones
  // of its own group: two records given the same new alias are refused at the second.
  return write_transaction(books, [&](BooksContext& inner) -> core::Status {
    for (const AiAlias& entry : entries) {
      // The table keeps one record per alias; a clash left to it would
      // surface as a storage failure, as if the books were damaged.
      TAVORO_TRY(refuse_alias_of_another_record(inner, user, entry));
      // The conflict clause covers only a record that already has an alias. It keeps that alias,
      // and saving another for the record leaves the row as it was without an error.
      TAVORO_TRY(sql_execute(inner.connection,
                             "INSERT INTO ai_aliases(user_id,kind,real_id,alias) "
                             "VALUES(?,?,?,?) ON CONFLICT(user_id,kind,real_id) DO NOTHING",
                             {user, entry.kind, entry.real_id, entry.alias}));
    }
    return {};
  });
}

}  // namespace

core::Result<std::vector<AiAlias>> save_ai_aliases(BooksContext& books,
                                                   std::span<const AiAlias> entries) {
  if (entries.size() > kAiAliasSaveLimit) {
    return std::unexpected(core::too_large("Save aliases in smaller groups."));
  }
  // The whole group is checked before the transaction opens, so one text over its limit means that
  // nothing is written.
  for (const AiAlias& entry : entries) {
    TAVORO_TRY(require_text_within(entry.kind, kAliasKindLimit));
    TAVORO_TRY(require_text_within(entry.real_id, kAliasRecordLimit));
    TAVORO_TRY(require_text_within(entry.alias, kAliasTextLimit));
  }
  const std::string user = TAVORO_TRY(ai_actor_id(books));
  // Storing and listing run in one transaction, so the returned list holds the new entries and no
  // change made by others in between. store_ai_aliases opens its own write inside this one, so
  // write_transaction has to allow nesting.
  return write_transaction_returning<std::vector<AiAlias>>(
      books, [&](BooksContext& inner) -> core::Result<std::vector<AiAlias>> {
        TAVORO_TRY(store_ai_aliases(inner, user, entries));
        return list_ai_aliases(inner);
      });
}

core::Result<std::vector<AiAlias>> list_ai_aliases(BooksContext& books) {
  const std::string user = TAVORO_TRY(ai_actor_id(books));
  // Sorted by kind and alias, so the order does not depend on when the rows were added.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT kind,real_id,alias FROM ai_aliases WHERE user_id=? ORDER BY kind,alias", {user}));
  std::vector<AiAlias> aliases;
  aliases.reserve(rows.size());
  for (const RowMap& row : rows) {
    AiAlias& alias = aliases.emplace_back();
    alias.kind = TAVORO_TRY(row_string(row, "kind"));
    alias.real_id = TAVORO_TRY(row_string(row, "real_id"));
    alias.alias = TAVORO_TRY(row_string(row, "alias"));
  }
  return aliases;
}

}  // namespace tavoro::db
