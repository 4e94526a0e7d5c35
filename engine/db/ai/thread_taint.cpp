// The taint of each person's conversation threads, kept in ai_thread_state.
#include "db/ai/thread_taint.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string>

#include "core/actor.hpp"
#include "core/result.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

constexpr const auto& kSourceNames = changes::kAiTaintSourceWords;

std::string acting_user(const BooksContext& books) {
  return core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
}

core::Result<std::vector<TaintSource>> stored_sources(std::string_view text) {
  const core::Json value = core::parse_json(text);
  if (!value.is_array()) return std::unexpected(core::storage_error());
  std::vector<TaintSource> sources;
  for (const core::Json& name : value) {
    if (!name.is_string()) return std::unexpected(core::storage_error());
    const std::optional<TaintSource> source =
        taint_source_from_name(name.get_ref<const std::string&>());
    if (!source) return std::unexpected(core::storage_error());
    sources.push_back(*source);
  }
  return sources;
}

core::Result<std::vector<TaintSource>> write_thread_taint(BooksContext& books,
                                                          std::string_view thread_id,
                                                          std::span<const TaintSource> added) {
  std::vector<TaintSource> sources = TAVORO_TRY(read_thread_taint(books, thread_id));
  for (TaintSource source : added) {
    if (std::ranges::find(sources, source) == sources.end()) sources.push_back(source);
  }
  const std::string text = TAVORO_TRY(compact_json_text(taint_sources_json(sources)));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO ai_thread_state(user_id,thread_id,sources) VALUES(?,?,?) "
                         "ON CONFLICT(user_id,thread_id) DO UPDATE SET sources=excluded.sources",
                         {acting_user(books), std::string(thread_id), text}));
  return sources;
}

}  // namespace

std::string_view taint_source_name(TaintSource source) {
  return kSourceNames[static_cast<std::size_t>(source)];
}

std::optional<TaintSource> taint_source_from_name(std::string_view name) {
  const auto found = std::ranges::find(kSourceNames, name);
  if (found == kSourceNames.end()) return std::nullopt;
  return static_cast<TaintSource>(found - kSourceNames.begin());
}

core::Json taint_sources_json(std::span<const TaintSource> sources) {
  core::Json names = core::Json::array();
  for (TaintSource source : sources) names.push_back(taint_source_name(source));
  return names;
}

core::Result<std::vector<TaintSource>> read_thread_taint(BooksContext& books,
                                                         std::string_view thread_id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT sources FROM ai_thread_state WHERE user_id=? AND thread_id=?",
      {acting_user(books), std::string(thread_id)}));
  if (!row) return std::vector<TaintSource>{};
  const std::string_view text = TAVORO_TRY(row_str(*row, "sources"));
  return stored_sources(text);
}

core::Result<std::vector<TaintSource>> add_thread_taint(BooksContext& books,
                                                        std::string_view thread_id,
                                                        std::span<const TaintSource> sources) {
  TAVORO_TRY(require_text_within(thread_id, kAiIdLimit));
  return write_transaction_returning<std::vector<TaintSource>>(
      books, [&](BooksContext& inner) { return write_thread_taint(inner, thread_id, sources); });
}

core::Result<core::Json> ai_thread_taint_method(BooksContext& books,
                                                std::span<const core::Json> args) {
  if (args.size() != 2 || !args[0].is_string() || !args[1].is_array()) {
    return std::unexpected(core::fields_error());
  }
  std::vector<TaintSource> sources;
  for (const core::Json& name : args[1]) {
    const std::optional<TaintSource> source =
        name.is_string() ? taint_source_from_name(name.get_ref<const std::string&>())
                         : std::nullopt;
    if (!source) return std::unexpected(core::fields_error());
    sources.push_back(*source);
  }
  const std::vector<TaintSource> merged =
      TAVORO_TRY(add_thread_taint(books, args[0].get_ref<const std::string&>(), sources));
  return taint_sources_json(merged);
}

}  // namespace tavoro::db
