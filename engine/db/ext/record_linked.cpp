// The records, of every installed list, whose link details point at one
// document or record, so a screen can show what refers to it. A record of a
// list the caller may not see, or whose list left the books, is left out
// rather than refusing the whole answer.
#include <map>
#include <nlohmann/json.hpp>

#include "core/identifier.hpp"
#include "db/base/arg_readers.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db {
namespace {

// Enough for any screen; the links index serves the lookup.
constexpr std::int64_t kMaxLinkedRecords = 2000;

core::Result<core::Json> xr_linked_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json> args) {
  const std::string kind = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::string target_id = TAVORO_TRY(require_text_value(argument_at(args, 1)));
  TAVORO_TRY(core::check_identifier(target_id));
  const std::vector<RowMap> linked = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT DISTINCT record_id FROM xr_links WHERE target_kind=? AND target_id=? ORDER BY "
      "record_id LIMIT ?",
      {kind, target_id, kMaxLinkedRecords}));
  core::Json reply = core::Json::array();
  // Each list is loaded, and its access judged, once: the records linked to
  // one target mostly share a list or two.
  std::map<std::string, std::optional<XrList>, std::less<>> readable_lists;
  for (const RowMap& link : linked) {
    const std::string record_id = TAVORO_TRY(row_string(link, "record_id"));
    const std::optional<XrRecordRow> row = TAVORO_TRY(load_xr_record(books, record_id));
    if (!row) continue;
    auto known = readable_lists.find(row->type);
    if (known == readable_lists.end()) {
      auto list = load_ext_list(books, row->type);
      const bool readable = list && ext_access_allowed(books, list->installed, "xrLinked",
                                                       list->type.permissions.view);
      known = readable_lists
                  .emplace(row->type, readable ? std::optional<XrList>(std::move(*list))
                                               : std::optional<XrList>())
                  .first;
    }
    if (!known->second) continue;
    core::Json record =
        TAVORO_TRY(xr_record_reply(build_xr_record_view(known->second->type, *row)));
    reply.push_back(std::move(record));
  }
  return reply;
}

}  // namespace

BindingTable xr_linked_bindings() {
  static constexpr MethodBinding kRows[] = {{"xrLinked", xr_linked_body}};
  return kRows;
}

}  // namespace tavoro::db
