// One change to the books that the assistant proposes: a tagged union of the
// 45 operations, tagged by the member `op` inside the same object (anywhere
// among the payload's members), or given as an array of the op word and the
// payload's fields in declaration order. Each operation group keeps its
// payload records in its own header; the alternatives stand here in the order
// of the op words, which the unknown-operation error lists.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "changes/asset_budget_operations.hpp"
#include "changes/money_operations.hpp"
#include "changes/payment_file_operations.hpp"
#include "changes/purchase_operations.hpp"
#include "changes/read_error.hpp"
#include "changes/recurring_dimension_operations.hpp"
#include "changes/request_policy_operations.hpp"
#include "changes/sales_operations.hpp"
#include "changes/stock_journal_operations.hpp"
#include "core/json.hpp"

namespace tavoro::changes {

using ChangeOperationPayload =
    std::variant<AssetCreate, AssetDepreciatePeriod, AssetDispose, AssetTransfer, BudgetSave,
                 PaymentRunCreate, PaymentRunSubmit, PaymentRunFile, PaymentRunMarkPaid,
                 PayrollFile, WhtItaxCsv, StockTransfer, JournalCreate, BillCreate, BillUpdateDraft,
                 BillSubmit, BillPay, BillVoid, PoCreate, PoSubmit, PoSend, PoReceive, PoToBill,
                 RequestCreate, RequestCancel, ApprovalPolicySave, DimensionCreate, Categorise,
                 TransactionCreate, TransactionUpdate, TransactionVoid, TransactionSplit,
                 TransferPair, InvoiceCreate, InvoiceUpdateDraft, InvoiceIssue,
                 InvoiceRecordPayment, InvoiceCancel, QuoteCreate, QuoteConvert, ContactCreate,
                 ContactUpdate, RuleCreate, RecurringCreate, StockAdjust>;

inline constexpr std::size_t kChangeOperationCount = std::variant_size_v<ChangeOperationPayload>;

struct ChangeOperation {
  ChangeOperationPayload payload;

  bool operator==(const ChangeOperation&) const = default;
};

// The 45 op words in table order.
const std::array<std::string_view, kChangeOperationCount>& change_op_words();

// The variant index of an op word, compared byte for byte; none for any
// other text (another letter case, a variant's name).
std::optional<std::size_t> change_op_name(std::string_view word);

std::string_view change_op_word(const ChangeOperation& operation);

// From a value tree (a command's argument) or a document read from text.
ReadResult<ChangeOperation> read_change_operation(const core::Json& value);
// From JSON text, by the same rules; a member given twice is refused here.
ReadResult<ChangeOperation> deserialize_change_operation(std::string_view text);
// A JSON array of operations: all of them, or the first failing one's error.
ReadResult<std::vector<ChangeOperation>> read_change_operations(const core::Json& value);

// A value tree: `op` and the payload's fields sorted by name.
core::Json change_operation_to_value(const ChangeOperation& operation);
core::Json change_operations_to_value(const std::vector<ChangeOperation>& operations);

// Compact text: `op` first, then the payload's fields in declaration order.
void write_change_operation_json(std::string& out, const ChangeOperation& operation);

}  // namespace tavoro::changes
