/*
 * Lists the fields of each receipt struct in a table and reads and writes the structs through the
 * shared record walk. A table pairs a JSON name with a member and a kind; a record_shape overload
 * joins it to the name used in errors and to the two reading policies. Single records go through
 * read_record and record_tree, lists through the ListKind aliases. Column text is first parsed to
 * a document, then walked like any other value.
 */
#include "changes/receipt_records.hpp"

#include <array>
#include <utility>

#include "changes/field_kinds.hpp"
#include "changes/json_text.hpp"

namespace tavoro::changes {
namespace receipt_fields {

// An object with a member that no table names still reads, while an array form with too many
// elements fails.
constexpr UnknownFields kSkipped = UnknownFields::Skipped;
constexpr ExtraElements kTrailing = ExtraElements::Trailing;

using CreatedKind = ListKind<RecordKind<AiCreatedRecord>>;
using DocumentsKind = ListKind<RecordKind<AiDocumentReceipt>>;
using BalancesKind = ListKind<RecordKind<AiBalanceAfter>>;
using AfterEffectsKind = ListKind<RecordKind<AiAfterEffect>>;

using Created = AiCreatedRecord;
// Table order is the order of the array form and of the written text, so moving a line changes
// both. The first three members are required; the rest are std::optional, read absent or null as
// none, and are written as null.
constexpr std::array kCreated{
    field<&Created::table, TextKind>("table"),
    field<&Created::id, TextKind>("id"),
    field<&Created::step, UnsignedKind>("step"),
    field<&Created::item_id, TextKind>("itemId"),
    field<&Created::quantity_milli, IntegerKind<std::int64_t>>("quantityMilli"),
    field<&Created::entry_id, TextKind>("entryId"),
    field<&Created::submission_id, TextKind>("submissionId"),
    field<&Created::date, TextKind>("date"),
};

using Document = AiDocumentReceipt;
// Only balanceAfter may be absent. Both amounts go through MoneyKind, which takes 9007199254740991
// and refuses 9007199254740992.
constexpr std::array kDocument{
    field<&Document::id, TextKind>("id"),
    field<&Document::kind, TextKind>("kind"),
    field<&Document::handle, TextKind>("handle"),
    field<&Document::status, TextKind>("status"),
    field<&Document::total, MoneyKind>("total"),
    field<&Document::balance_after, MoneyKind>("balanceAfter"),
};

constexpr std::array kBalance{
    field<&AiBalanceAfter::account_id, TextKind>("accountId"),
    field<&AiBalanceAfter::amount, MoneyKind>("amount"),
    field<&AiBalanceAfter::as_at, TextKind>("asAt"),
};

constexpr std::array kAfterEffect{
    field<&AiAfterEffect::document_id, TextKind>("documentId"),
    field<&AiAfterEffect::kind, TextKind>("kind"),
    field<&AiAfterEffect::state, TextKind>("state"),
};

// All four lists are required: an empty one must be given as `[]`, since a missing `entryIds` is
// an error and not an empty list.
constexpr std::array kReceipt{
    field<&AiReceipt::created, CreatedKind>("created"),
    field<&AiReceipt::documents, DocumentsKind>("documents"),
    field<&AiReceipt::entry_ids, ListKind<TextKind>>("entryIds"),
    field<&AiReceipt::balances_after, BalancesKind>("balancesAfter"),
};

// Renaming a field here makes text already stored fail with a missing field. `created` is a list
// of its own beside `public_receipt.created`; reading does not compare the two.
constexpr std::array kApplied{
    field<&Applied::public_receipt, RecordKind<AiReceipt>>("public_receipt"),
    field<&Applied::results, ListKind<TreeKind>>("results"),
    field<&Applied::created, CreatedKind>("created"),
    field<&Applied::undo, ListKind<UndoKind>>("undo"),
    field<&Applied::undo_groups, ListKind<ListKind<UnsignedKind>>>("undo_groups"),
    field<&Applied::guards, ListKind<RecordKind<Assertion>>>("guards"),
    field<&Applied::after_effects, AfterEffectsKind>("after_effects"),
};

}  // namespace receipt_fields

const RecordShape& record_shape(RecordTag<AiCreatedRecord>) {
  using namespace receipt_fields;
  // The shape holds only a span over kCreated and is returned by reference, so both need static
  // storage.
  static constexpr RecordShape kShape{"struct AiCreatedRecord", kCreated, kSkipped, kTrailing};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiDocumentReceipt>) {
  using namespace receipt_fields;
  static constexpr RecordShape kShape{"struct AiDocumentReceipt", kDocument, kSkipped, kTrailing};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiBalanceAfter>) {
  using namespace receipt_fields;
  static constexpr RecordShape kShape{"struct AiBalanceAfter", kBalance, kSkipped, kTrailing};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiAfterEffect>) {
  using namespace receipt_fields;
  static constexpr RecordShape kShape{"struct AiAfterEffect", kAfterEffect, kSkipped, kTrailing};
  return kShape;
}

const RecordShape& record_shape(RecordTag<AiReceipt>) {
  using namespace receipt_fields;
  static constexpr RecordShape kShape{"struct AiReceipt", kReceipt, kSkipped, kTrailing};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Applied>) {
  using namespace receipt_fields;
  static constexpr RecordShape kShape{"struct Applied", kApplied, kSkipped, kTrailing};
  return kShape;
}

ReadResult<AiReceipt> read_ai_receipt(const core::Json& value) {
  return read_record<AiReceipt>(value);
}

ReadResult<std::vector<AiDocumentReceipt>> read_ai_document_receipts(const core::Json& value) {
  // The list kind is called directly because record_shape describes single records, not vectors of
  // them.
  return receipt_fields::DocumentsKind::read(value);
}

ReadResult<std::vector<AiBalanceAfter>> read_ai_balances_after(const core::Json& value) {
  return receipt_fields::BalancesKind::read(value);
}

ReadResult<std::vector<AiCreatedRecord>> read_ai_created_records(const core::Json& value) {
  return receipt_fields::CreatedKind::read(value);
}

ReadResult<std::vector<AiAfterEffect>> read_ai_after_effects(const core::Json& value) {
  return receipt_fields::AfterEffectsKind::read(value);
}

ReadResult<Applied> read_applied(std::string_view text) {
  auto document = read_document(text);
  // A parse failure is returned as it is, before any field is looked at.
  if (!document) return std::unexpected(std::move(document).error());
  return read_record<Applied>(*document);
}

void write_applied_json(std::string& out, const Applied& applied) {
  // Appends to `out` without clearing what it already holds.
  write_record_text(out, applied);
}

void write_ai_created_records_json(std::string& out, const std::vector<AiCreatedRecord>& created) {
  receipt_fields::CreatedKind::write_text(out, created);
}

// The tree's members come sorted by name, so balancesAfter is first here although created is first
// in the text.
core::Json ai_receipt_to_value(const AiReceipt& receipt) {
  return record_tree(receipt);
}

core::Json ai_after_effects_to_value(const std::vector<AiAfterEffect>& effects) {
  return receipt_fields::AfterEffectsKind::tree(effects);
}

core::Json ai_created_records_to_value(const std::vector<AiCreatedRecord>& created) {
  return receipt_fields::CreatedKind::tree(created);
}

}  // namespace tavoro::changes
