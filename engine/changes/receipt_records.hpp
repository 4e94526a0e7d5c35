// What an applied assistant change did: the public receipt people see (the
// records created, the documents touched, the entries posted, the balances
// after) and, for its undo, the raw step results, the undo entries and their
// groups, the guards and the documents' follow-up states. Kept as compact text
// in the change's row; the public part reaches the interface as a value tree.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/assertion_record.hpp"
#include "changes/read_error.hpp"
#include "changes/record_shape.hpp"
#include "changes/undo_records.hpp"
#include "core/json.hpp"
#include "core/money.hpp"

namespace tavoro::changes {

// One record an applied step created; workflow runs keep the same record.
struct AiCreatedRecord {
  std::string table;  // "invoices", "quotes"
  std::string id;
  std::uint64_t step = 0;                      // the plan step (from 0) that created it
  std::optional<std::string> item_id;          // of a stock movement
  std::optional<std::int64_t> quantity_milli;  // thousandths of a unit, not Money
  std::optional<std::string> entry_id;         // the journal entry posted with it
  std::optional<std::string> submission_id;    // the approval submission made for it
  std::optional<std::string> date;

  bool operator==(const AiCreatedRecord&) const = default;
};

// A document as read back after applying.
struct AiDocumentReceipt {
  std::string id;
  std::string kind;    // "invoice", "quote", "bill", "purchase_order"
  std::string handle;  // its number as people see it
  std::string status;
  core::Amount total = 0;
  std::optional<core::Amount> balance_after;  // still outstanding

  bool operator==(const AiDocumentReceipt&) const = default;
};

struct AiBalanceAfter {
  std::string account_id;
  core::Amount amount = 0;
  std::string as_at;

  bool operator==(const AiBalanceAfter&) const = default;
};

// The follow-up state of a document, such as its fiscal signing state.
struct AiAfterEffect {
  std::string document_id;
  std::string kind;  // "invoice", "stock"
  std::string state;

  bool operator==(const AiAfterEffect&) const = default;
};

struct AiReceipt {
  std::vector<AiCreatedRecord> created;
  std::vector<AiDocumentReceipt> documents;
  std::vector<std::string> entry_ids;
  std::vector<AiBalanceAfter> balances_after;

  bool operator==(const AiReceipt&) const = default;
};

// The stored receipt, in the column `receipt`.
struct Applied {
  AiReceipt public_receipt;
  std::vector<core::Json> results;  // value trees: what the steps returned
  std::vector<AiCreatedRecord> created;
  std::vector<Undo> undo;
  UndoGroups undo_groups;  // formed as in the plan
  std::vector<Assertion> guards;
  std::vector<AiAfterEffect> after_effects;

  bool operator==(const Applied&) const = default;
};

const RecordShape& record_shape(RecordTag<AiCreatedRecord>);
const RecordShape& record_shape(RecordTag<AiDocumentReceipt>);
const RecordShape& record_shape(RecordTag<AiBalanceAfter>);
const RecordShape& record_shape(RecordTag<AiAfterEffect>);
const RecordShape& record_shape(RecordTag<AiReceipt>);
const RecordShape& record_shape(RecordTag<Applied>);

// Each from an object (unknown members skipped) or the array of its members.
ReadResult<AiReceipt> read_ai_receipt(const core::Json& value);
ReadResult<std::vector<AiDocumentReceipt>> read_ai_document_receipts(const core::Json& value);
ReadResult<std::vector<AiBalanceAfter>> read_ai_balances_after(const core::Json& value);
ReadResult<std::vector<AiCreatedRecord>> read_ai_created_records(const core::Json& value);
ReadResult<std::vector<AiAfterEffect>> read_ai_after_effects(const core::Json& value);
// The whole of a `receipt` column's text: only white space may follow.
ReadResult<Applied> read_applied(std::string_view text);

void write_applied_json(std::string& out, const Applied& applied);
void write_ai_created_records_json(std::string& out, const std::vector<AiCreatedRecord>& created);

core::Json ai_receipt_to_value(const AiReceipt& receipt);
core::Json ai_after_effects_to_value(const std::vector<AiAfterEffect>& effects);
core::Json ai_created_records_to_value(const std::vector<AiCreatedRecord>& created);

}  // namespace tavoro::changes
