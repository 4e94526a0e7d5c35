/*
 * Converts a change request, the stored change that joins a request to its plan, and the record
 * shown for a change. Field tables describe the three, and the generic record code walks them.
 * Requests and stored changes are read by parsing the text first and then matching the shape, with
 * the first failure returned. Stored changes are written as compact text, while requests and
 * records leave as value trees.
 */
#include "changes/proposal_records.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "changes/compact_text.hpp"
#include "changes/field_kinds.hpp"
#include "changes/json_text.hpp"

namespace tavoro::changes {
namespace proposal_fields {

using core::Json;

// Lets an operation stand as a list element in a field table. Its three functions only pass on to
// the operation's own reader and writers, so the table code needs to know nothing of how an
// operation is laid out.
struct ChangeOperationKind {
  using Value = ChangeOperation;
  static ReadResult<ChangeOperation> read(const Json& value) {
    return read_change_operation(value);
  }
  static void write_text(std::string& out, const ChangeOperation& value) {
    write_change_operation_json(out, value);
  }
  static Json tree(const ChangeOperation& value) { return change_operation_to_value(value); }
};

// A member that may be absent, reading as its record's default, but whose
// null is refused like any other value its kind does not take; always
// written, and the last of the array form, which may end before it.
constexpr FieldShape defaulted(FieldShape shape) {
  // The shape came in by value, so this loosens only the entry being built; other fields made by
  // `field` stay required.
  shape.optional = true;
  shape.when_none = WhenNone::LeftOut;
  return shape;
}

using TextsKind = ListKind<TextKind>;
using StatusKind = WordKind<ChangeStatus, kChangeStatusWords>;

// `typedMessages` has to stay last. The array form is matched by place, so a field put after it
// could not be reached in an array that ends early.
constexpr std::array kChangeSave{
    field<&AiChangeSave::call_id, TextKind>("callId"),
    field<&AiChangeSave::thread_id, TextKind>("threadId"),
    field<&AiChangeSave::turn_id, TextKind>("turnId"),
    field<&AiChangeSave::title, TextKind>("title"),
    field<&AiChangeSave::operations, ListKind<ChangeOperationKind>>("operations"),
    defaulted(field<&AiChangeSave::typed_messages, TextsKind>("typedMessages")),
};

// The stored form spells this member `undo_of`, while the record below spells it `undoOf`. The two
// names are separate formats, and stored text depends on this one.
constexpr std::array kStoredChange{
    field<&StoredChange::request, RecordKind<AiChangeSave>>("request"),
    field<&StoredChange::plan, RecordKind<Plan>>("plan"),
    field<&StoredChange::undo_of, TextsKind>("undo_of"),
};

using Record = AiChangeRecord;
// `auto_applied` is written as `auto`, which C++ reserves and so cannot be the member's own name.
// The request and the preview reuse their own shapes, so a change to either shows up here as well.
constexpr std::array kChangeRecord{
    field<&Record::id, TextKind>("id"),
    field<&Record::status, StatusKind>("status"),
    field<&Record::request, RecordKind<AiChangeSave>>("request"),
    field<&Record::preview_hash, TextKind>("previewHash"),
    field<&Record::preview, RecordKind<AiPreview>>("preview"),
    field<&Record::undo_of, TextsKind>("undoOf"),
    field<&Record::auto_allowed, BoolKind>("autoAllowed"),
    field<&Record::created_at, TextKind>("createdAt"),
    field<&Record::decided_at, TextKind>("decidedAt"),
    field<&Record::decided_by, TextKind>("decidedBy"),
    field<&Record::auto_applied, BoolKind>("auto"),
    field<&Record::reviewed, BoolKind>("reviewed"),
    field<&Record::after_effects, ListKind<RecordKind<AiAfterEffect>>>("afterEffects"),
    field<&Record::receipt, RecordKind<AiReceipt>>("receipt"),
};

constexpr std::string_view kChangeKey = "change";

}  // namespace proposal_fields

// States no rule for unknown members or extra elements, so RecordShape's defaults apply, as they
// do for AiChangeRecord. StoredChange below names its choices.
const RecordShape& record_shape(RecordTag<AiChangeSave>) {
  static constexpr RecordShape kShape{"struct AiChangeSave", proposal_fields::kChangeSave};
  return kShape;
}

const RecordShape& record_shape(RecordTag<StoredChange>) {
  static constexpr RecordShape kShape{"struct StoredChange", proposal_fields::kStoredChange,
                                      UnknownFields::Skipped, ExtraElements::Trailing};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiChangeRecord>) {
  static constexpr RecordShape kShape{"struct AiChangeRecord", proposal_fields::kChangeRecord};
  return kShape;
}

ReadResult<AiChangeSave> read_ai_change_save(const core::Json& value) {
  return read_record<AiChangeSave>(value);
}

ReadResult<AiChangeSave> deserialize_ai_change_save(std::string_view text) {
  auto document = read_document(text);
  if (!document) return std::unexpected(std::move(document).error());
  return read_ai_change_save(*document);
}

core::Json serialize_ai_change_save(const AiChangeSave& request) {
  return record_tree(request);
}

// The plan inside is read by the plan's own shape, so stored text whose plan lacks a required
// member, such as `stock_lines`, fails as a whole and gives no partly filled change.
ReadResult<StoredChange> read_stored_change(std::string_view text) {
  auto document = read_document(text);
  if (!document) return std::unexpected(std::move(document).error());
  return read_record<StoredChange>(*document);
}

void write_stored_change_json(std::string& out, const StoredChange& stored) {
  write_record_text(out, stored);
}

core::Json serialize_ai_change_record(const AiChangeRecord& record) {
  return record_tree(record);
}

// Puts the record's tree under the key `change` in an object the caller owns, so it can travel
// beside the caller's other members.
void put_change_entry(core::Json& object, const AiChangeRecord& record) {
  put_member(object, proposal_fields::kChangeKey, serialize_ai_change_record(record));
}

}  // namespace tavoro::changes
