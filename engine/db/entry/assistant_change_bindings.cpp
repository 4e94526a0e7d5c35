#include "db/entry/assistant_change_bindings.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
  const std::string id = TAVORO_TRY(require_text_value(args.empty() ? core::Json() : args[0]));
  const changes::AiChangeRecord record = TAVORO_TRY(ai_change_reply(books, id));
  return changes::serialize_ai_change_record(record);
}

// Each listed change in the order asked; the first that cannot be read fails
// the list.
core::Result<core::Json> change_list_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  const std::vector<std::string> ids =
      TAVORO_TRY(read_checked_text_list_arg(args.empty() ? core::Json() : args[0]));
  core::Json list = core::Json::array();
  for (const std::string& id : ids) {
    const changes::AiChangeRecord record = TAVORO_TRY(ai_change_reply(books, id));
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
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
