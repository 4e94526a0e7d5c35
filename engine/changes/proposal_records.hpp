// A change the assistant proposes (the request as the assistant sends it),
// the change as the books keep it (the request, its plan and the changes it
// undoes, compact text in the column `record`), and the change as the engine
// reports it to the interface, which a reply carries under the key `change`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/change_operation.hpp"
#include "changes/plan_record.hpp"
#include "changes/preview_record.hpp"
#include "changes/read_error.hpp"
#include "changes/receipt_records.hpp"
#include "changes/record_shape.hpp"
#include "core/json.hpp"

namespace tavoro::changes {

struct AiChangeSave {
  std::string call_id;  // the assistant's tool call: one proposal per call
  std::optional<std::string> thread_id;
  std::optional<std::string> turn_id;
  std::string title;
  std::vector<ChangeOperation> operations;
  // What the person typed, for the planner's intent checks; absent is empty.
  std::vector<std::string> typed_messages;

  bool operator==(const AiChangeSave&) const = default;
};

struct StoredChange {
  AiChangeSave request;
  Plan plan;
  std::vector<std::string> undo_of;  // the ids of the changes this one undoes

  bool operator==(const StoredChange&) const = default;
};

// In the order of declaration; the column `status` admits these words only.
enum class ChangeStatus : std::uint8_t { Proposed, Applied, Rejected, Stale, Undone, Failed };
inline constexpr std::array<std::string_view, 6> kChangeStatusWords{
    "proposed", "applied", "rejected", "stale", "undone", "failed"};

// Only written: the row's state with the stored request, the plan's preview,
// the receipt and the after-effects.
struct AiChangeRecord {
  std::string id;
  ChangeStatus status = ChangeStatus::Proposed;
  AiChangeSave request;
  std::string preview_hash;
  AiPreview preview;
  std::vector<std::string> undo_of;
  bool auto_allowed = false;  // may be applied without a person's approval
  std::string created_at;
  std::optional<std::string> decided_at;
  std::optional<std::string> decided_by;
  bool auto_applied = false;  // `auto`
  bool reviewed = false;      // a person has looked at the automatic apply
  std::vector<AiAfterEffect> after_effects;
  std::optional<AiReceipt> receipt;  // null until applied

  bool operator==(const AiChangeRecord&) const = default;
};

const RecordShape& record_shape(RecordTag<AiChangeSave>);
const RecordShape& record_shape(RecordTag<StoredChange>);
const RecordShape& record_shape(RecordTag<AiChangeRecord>);

// From a value tree (the propose command's argument) or a document read from
// text: unknown members refused.
ReadResult<AiChangeSave> read_ai_change_save(const core::Json& value);
ReadResult<AiChangeSave> deserialize_ai_change_save(std::string_view text);
core::Json serialize_ai_change_save(const AiChangeSave& request);

// The whole of a `record` column's text: unknown members skipped at the top,
// only white space after the record.
ReadResult<StoredChange> read_stored_change(std::string_view text);
// The `record` column's compact text: `request`, `plan`, `undo_of`.
void write_stored_change_json(std::string& out, const StoredChange& stored);

// The value tree the interface receives, members sorted by name.
core::Json serialize_ai_change_record(const AiChangeRecord& record);
// Puts the change record into a reply object under the key `change`.
void put_change_entry(core::Json& object, const AiChangeRecord& record);

}  // namespace tavoro::changes
