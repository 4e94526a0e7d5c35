#include "db/ai/aliases.hpp"

#include <nlohmann/json.hpp>

#include "core/actor.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kMaxAliasEntries = 10'000;
constexpr std::size_t kAliasKindLimit = 64;
constexpr std::size_t kAliasAliasLimit = 100;
constexpr std::size_t kAliasDigits = 10;

std::string_view alias_label(std::string_view kind) {
  if (kind == "employee") return "Employee";
  if (kind == "contact") return "Contact";
  return "Record";
}

core::Result<std::vector<AiAlias>> aliases_of(BooksContext& books, std::string_view user_id) {
  std::vector<AiAlias> aliases;
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT kind,real_id,alias FROM ai_aliases WHERE user_id=? ORDER BY kind,alias",
      {std::string(user_id)}, [&](RowMap&& row) -> core::Result<RowFlow> {
        AiAlias alias;
        alias.kind = TAVORO_TRY(row_string(row, "kind"));
        alias.real_id = TAVORO_TRY(row_string(row, "real_id"));
        alias.alias = TAVORO_TRY(row_string(row, "alias"));
        aliases.push_back(std::move(alias));
        return RowFlow::Continue;
      }));
  return aliases;
}

}  // namespace

core::Result<std::string> ai_user_id(const BooksContext& books) {
  std::string id = core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
  TAVORO_TRY(require_text_within(id, kAiIdLimit));
  return id;
}

core::Result<AiPrefs> load_ai_prefs(BooksContext& books) {
  const std::string user = TAVORO_TRY(ai_user_id(books));
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT prefs FROM ai_prefs WHERE user_id=?", {user}));
  if (!row) return AiPrefs{};
  const auto text = row_str(*row, "prefs");
  if (!text) return std::unexpected(core::storage_error());
  const core::Json parsed = core::parse_json(*text);
  if (parsed.is_discarded()) return std::unexpected(core::storage_error());
  auto prefs = core::read_record<AiPrefs>(parsed);
  if (!prefs) return std::unexpected(core::storage_error());
  return std::move(*prefs);
}

std::string generated_alias(std::string_view user_id, std::string_view kind,
                            std::string_view record_id) {
  const std::string key =
      std::string(user_id) + ":" + std::string(kind) + ":" + std::string(record_id);
  const core::Sha256Digest digest = core::sha256(key);
  return std::string(alias_label(kind)) + " " + core::to_hex_lower(digest).substr(0, kAliasDigits);
}

core::Result<std::string> alias_for_record(BooksContext& books, std::string_view kind,
                                           std::string_view record_id, std::string_view name) {
  const AiPrefs prefs = TAVORO_TRY(load_ai_prefs(books));
  if (prefs.share_names) return std::string(name);
  const std::string user = TAVORO_TRY(ai_user_id(books));
  const SqlValue stored = TAVORO_TRY(query_scalar(
      books.connection, "SELECT alias FROM ai_aliases WHERE user_id=? AND kind=? AND real_id=?",
      {user, std::string(kind), std::string(record_id)}));
  if (const auto* alias = std::get_if<std::string>(&stored)) return *alias;
  const AiAlias made{std::string(kind), std::string(record_id),
                     generated_alias(user, kind, record_id)};
  TAVORO_TRY(save_ai_aliases(books, std::span(&made, 1)));
  return made.alias;
}

core::Result<std::vector<AiAlias>> save_ai_aliases(BooksContext& books,
                                                   std::span<const AiAlias> entries) {
  if (entries.size() > kMaxAliasEntries) {
    return std::unexpected(core::too_large("Save aliases in smaller groups."));
  }
  for (const AiAlias& entry : entries) {
    TAVORO_TRY(require_text_within(entry.kind, kAliasKindLimit));
    TAVORO_TRY(require_text_within(entry.real_id, kAiIdLimit));
    TAVORO_TRY(require_text_within(entry.alias, kAliasAliasLimit));
  }
  const std::string user = TAVORO_TRY(ai_user_id(books));
  return write_transaction_returning<std::vector<AiAlias>>(
      books, [&](BooksContext& inner) -> core::Result<std::vector<AiAlias>> {
        for (const AiAlias& entry : entries) {
          TAVORO_TRY(sql_execute(inner.connection,
                                 "INSERT INTO ai_aliases(user_id,kind,real_id,alias) "
                                 "VALUES(?,?,?,?) ON CONFLICT(user_id,kind,real_id) DO NOTHING",
                                 {user, entry.kind, entry.real_id, entry.alias}));
        }
        return aliases_of(inner, user);
      });
}

core::Result<std::vector<AiAlias>> list_ai_aliases(BooksContext& books) {
  const std::string user = TAVORO_TRY(ai_user_id(books));
  return aliases_of(books, user);
}

}  // namespace tavoro::db
