// Unique values that two devices gave to different records while apart. Each
// device checked its own records only, so after their sets cross both records
// hold the value. Every device repairs them the same way, from the record ids
// and values alone, so the books agree without sending the repair: the record
// of smaller id keeps the value and each other one takes a value of its own.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "core/canonical_json.hpp"
#include "core/stable_id.hpp"
#include "db/base/text_util.hpp"
#include "db/ext/ext.hpp"
#include "db/ext/record_internals.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kTextCeiling = 2'000;
constexpr std::size_t kSuffixChars = 8;

std::size_t field_ceiling(const ext::Field& field) {
  return field.max && *field.max < kTextCeiling ? *field.max : kTextCeiling;
}

struct UniqueRepair {
  BooksContext& ctx;
  const XrRenamedValue& renamed;
  std::vector<std::string> changed;  // in the order they were renamed

  core::Status repair_field(const XrList& list, const ext::Field& field,
                            const std::vector<std::string>& ids) {
    std::set<std::string> seen;
    for (const std::string& id : ids) {
      std::optional<XrRecordRow> row = TAVORO_TRY(load_xr_record(ctx, id));
      if (!row || xr_record_discarded(*row)) continue;
      const auto value = row->input.find(field.key);
      if (value == row->input.end() || !value->is_string()) continue;
      if (seen.insert(xr_unique_norm(*value)).second) {
        TAVORO_TRY(write_xr_unique(ctx, list, id, row->input));
        continue;
      }
      const std::string before = value->get<std::string>();
      const std::string suffix = core::stable_id(id).substr(0, kSuffixChars);
      const std::string after = suffixed_text(before, suffix, field_ceiling(field));
      *value = after;
      const std::string input_text = TAVORO_TRY(core::journal_canonical_json(row->input));
      TAVORO_TRY(sql_execute(ctx.connection, "UPDATE xr_records SET input_json=? WHERE id=?",
                             {input_text, id}));
      seen.insert(xr_unique_norm(*value));
      TAVORO_TRY(write_xr_unique(ctx, list, id, row->input));
      TAVORO_TRY(renamed(id, before, after));
      if (std::ranges::find(changed, id) == changed.end()) changed.push_back(id);
    }
    return {};
  }

  core::Status repair_type(const InstalledExtension& installed, const ext::RecordType& type) {
    if (std::ranges::none_of(type.fields, &ext::Field::unique)) return {};
    const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
        ctx.connection, "SELECT id FROM xr_records WHERE type=? AND discarded=0 ORDER BY id",
        {type.type}));
    std::vector<std::string> ids;
    for (const RowMap& row : rows) {
      std::string id = TAVORO_TRY(row_string(row, "id"));
      ids.push_back(std::move(id));
    }
    const XrList list{.installed = installed, .type = type};
    for (const ext::Field& field : type.fields) {
      if (field.unique) TAVORO_TRY(repair_field(list, field, ids));
    }
    return {};
  }
};

}  // namespace

core::Status repair_synced_xr_unique(BooksContext& ctx, const XrRenamedValue& renamed) {
  UniqueRepair repair{ctx, renamed, {}};
  const std::vector<InstalledExtension> installed = TAVORO_TRY(list_installed_extensions(ctx));
  for (const InstalledExtension& extension : installed) {
    for (const ext::RecordType& type : extension.manifest.records)
      TAVORO_TRY(repair.repair_type(extension, type));
  }
  for (const std::string& id : repair.changed) TAVORO_TRY(rebuild_xr_derived(ctx, id));
  return {};
}

}  // namespace tavoro::db
