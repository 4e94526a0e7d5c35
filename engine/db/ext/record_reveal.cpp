// One masked detail of a record shown in full. The reveal is written to the
// audit log before the value is handed out, so no value leaves the books
// without its trace; a reveal whose audit write fails gives nothing.
#include <nlohmann/json.hpp>

#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/write_transaction.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditExtRecordRevealed{"ext.record.revealed", kAuditOpen};

core::Status reveal_xr_field(BooksContext& ctx, const XrRecordRow& record,
                             std::string_view field_key) {
  return write_transaction(ctx, [&](BooksContext& inner) -> core::Status {
    return write_audit_log(
        inner, kAuditExtRecordRevealed,
        core::Json{{"type", record.type}, {"id", record.id}, {"field", std::string(field_key)}});
  });
}

core::Result<core::Json> xr_reveal_field_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::string field_key = TAVORO_TRY(require_text_value(argument_at(args, 1)));
  const XrRecordRow record = TAVORO_TRY(get_xr_record(books, id));
  const XrList list = TAVORO_TRY(load_ext_list(books, record.type));
  TAVORO_TRY(
      require_ext_access(books, list.installed, "xrRevealField", list.type.permissions.edit));
  const auto field = std::ranges::find(list.type.fields, field_key, &ext::Field::key);
  if (field == list.type.fields.end() || field->field_class != ext::FieldClass::Identity)
    return std::unexpected(core::invalid_input("Only masked details can be revealed"));
  const auto stored = record.input.find(field_key);
  const core::Json value =
      stored == record.input.end() ? core::Json(nullptr) : xr_display_value(*field, *stored);
  TAVORO_TRY(reveal_xr_field(books, record, field_key));
  core::Json reply = core::Json::object();
  reply["id"] = id;
  reply["field"] = field_key;
  reply["value"] = value;
  TAVORO_TRY(compact_json_text(reply));
  return reply;
}

}  // namespace

BindingTable xr_reveal_bindings() {
  static constexpr MethodBinding kRows[] = {{"xrRevealField", xr_reveal_field_body}};
  return kRows;
}

}  // namespace tavoro::db
