/*
 * Translates between the dispatcher's JSON arguments and the typed alias and unreviewed-change
 * functions. Each body reads its arguments by position, calls one typed function and turns the
 * answer back into JSON, while errors pass through unchanged. Listing and saving aliases share one
 * output shape.
 */
#include "db/entry/assistant_alias_bindings.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/ai/aliases.hpp"
#include "db/ai/unreviewed_changes.hpp"

namespace tavoro::db {
namespace {

core::Json alias_list_value(std::span<const AiAlias> aliases) {
  core::Json list = core::Json::array();
  for (const AiAlias& alias : aliases) {
    list.push_back({{"kind", alias.kind}, {"realId", alias.real_id}, {"alias", alias.alias}});
  }
  return list;
}

core::Result<core::Json> aliases_body(BooksContext& books, std::string_view,
                                      std::span<const core::Json>) {
  const std::vector<AiAlias> aliases = TAVORO_TRY(list_ai_aliases(books));
  return alias_list_value(aliases);
}

core::Result<core::Json> aliases_save_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  // The whole list is read and checked before the save starts, so one malformed entry stops the
  // call with nothing passed on to be saved. The answer is built from what the save returns, not
  // from the input.
  const std::vector<AiAlias> entries = TAVORO_TRY(
      core::read_checked_value<core::as_list<core::as_record<AiAlias>>>(argument_at(args, 0)));
  const std::vector<AiAlias> saved = TAVORO_TRY(save_ai_aliases(books, entries));
  return alias_list_value(saved);
}

// A bound of the period that is not a text counts as none.
std::optional<std::string> unreviewed_bound(std::span<const core::Json> args,
                                            std::size_t position) {
  const core::Json& bound = argument_at(args, position);
  if (!bound.is_string()) return std::nullopt;
  return bound.get<std::string>();
}

core::Result<core::Json> unreviewed_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json> args) {
  // Argument 0 is passed as the first bound and argument 1 as the second; a number or null in
  // either place leaves that side without a bound.
  const std::vector<std::string> ids = TAVORO_TRY(
      ai_unreviewed_changes(books, unreviewed_bound(args, 0), unreviewed_bound(args, 1)));
  return core::Json(ids);
}

}  // namespace

BindingTable assistant_alias_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"aiAliases", aliases_body},
      {"aiAliasesSave", aliases_save_body},
      {"aiUnreviewed", unreviewed_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
