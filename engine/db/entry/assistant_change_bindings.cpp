/*
 * Binds four assistant methods to their bodies. Saving and applying pass the book and the raw
 * arguments to the change commands along with the planner's calls, while the two reads check their
 * own arguments first and turn the records they get into JSON. A failure at any step goes back to
 * the caller at once through TAVORO_TRY, so no later step runs.
 */
#include "db/entry/assistant_change_bindings.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/ai/change_apply.hpp"
#include "db/ai/change_proposal.hpp"
#include "db/ai/change_record.hpp"
#include "db/base/arg_readers.hpp"
#include "db/entry/assistant_bindings.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> change_save_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  return ai_change_save_command(books, assistant_planner_calls(), args);
}

core::Result<core::Json> change_apply_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  return ai_change_apply_command(books, assistant_planner_calls(), args);
}

core::Result<core::Json> change_get_body(BooksContext& books, std::string_view,
                                         std::span<const core::Json> args) {
  // An empty argument list is read as JSON null, so a missing id gets the text reader's refusal
  // and args[0] is not touched.
  const std::string id = TAVORO_TRY(require_text_value(args.empty() ? core::Json() : args[0]));
  const changes::AiChangeRecord record = TAVORO_TRY(ai_change_reply(books, id));
  return changes::serialize_ai_change_record(record);
}

constexpr std::uint16_t kChangeListDefault = 30;
constexpr std::uint16_t kChangeListMax = 200;
constexpr std::string_view kChangeListLimit = "Choose a limit from 1 to 200.";

// The acting user's newest changes: 30 unless a limit from 1 to 200 is given.
core::Result<core::Json> change_list_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  std::uint16_t limit = kChangeListDefault;
  if (!args.empty() && !args[0].is_null()) {
    // The value must fit 16 unsigned bits before the range is looked at, so a failed read returns
    // here with the reader's own error.
    limit = TAVORO_TRY(core::read_checked_value<core::as_int<std::uint16_t>>(args[0]));
  }
  // Both ends share one refusal: 0 and 201 are turned down, 1 and 200 pass. It runs before the
  // list is read.
  if (limit < 1 || limit > kChangeListMax)
    return std::unexpected(core::too_large(kChangeListLimit));
  const std::vector<changes::AiChangeRecord> records = TAVORO_TRY(ai_change_list(books, limit));
  // Made as an array from the start, so a user with no changes gets [] and not null.
  core::Json list = core::Json::array();
  for (const changes::AiChangeRecord& record : records) {
    list.push_back(changes::serialize_ai_change_record(record));
  }
  return list;
}

}  // namespace

std::span<const BindingTable> assistant_change_bindings() {
  static constexpr MethodBinding kBindings[] = {{"aiChangeSave", change_save_body},
                                                {"aiChangeApply", change_apply_body},
                                                {"aiChangeGet", change_get_body},
                                                {"aiChangeList", change_list_body}};
  // The returned span points at this table, so it has to outlive the call.
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
