// The money operations the assistant proposes: categorise, create, change,
// void and split bank transactions, pair transfers, and create rules.
// Each record's own fields, and the kinds of the fields held as HeldValue,
// come with the group's records; until then they are kept as given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/field_kinds.hpp"
#include "changes/payload_pieces.hpp"
#include "changes/record_shape.hpp"

namespace tavoro::changes {

using ChangeOperationCategoriseAlsoCreateRule = HeldValue;
using ChangeOperationTransactionUpdatePatch = HeldValue;
using ChangeOperationTransactionSplitPartsItem = HeldValue;

struct Categorise {
  static constexpr std::string_view kOp = "categorise";
  HeldValue transaction_ids;
  std::string category_id;
  std::optional<ChangeOperationCategoriseAlsoCreateRule> also_create_rule;

  bool operator==(const Categorise&) const = default;
};

struct TransactionCreate {
  static constexpr std::string_view kOp = "transaction.create";
  std::optional<AiDocumentDims> dims;
  std::optional<AmountBasis> amount_basis;
  std::string date;
  std::string account_id;
  AmountText amount;
  HeldValue direction;
  std::string category_id;
  std::optional<HeldValue> details;
  std::optional<std::string> contact_id;

  bool operator==(const TransactionCreate&) const = default;
};

struct TransactionUpdate {
  static constexpr std::string_view kOp = "transaction.update";
  std::optional<AmountBasis> amount_basis;
  std::string id;
  ChangeOperationTransactionUpdatePatch patch;

  bool operator==(const TransactionUpdate&) const = default;
};

struct TransactionVoid {
  static constexpr std::string_view kOp = "transaction.void";
  std::string id;
  std::string reason;

  bool operator==(const TransactionVoid&) const = default;
};

struct TransactionSplit {
  static constexpr std::string_view kOp = "transaction.split";
  std::optional<AmountBasis> amount_basis;
  std::string id;
  std::vector<ChangeOperationTransactionSplitPartsItem> parts;

  bool operator==(const TransactionSplit&) const = default;
};

struct TransferPair {
  static constexpr std::string_view kOp = "transfer.pair";
  std::string out_id;
  std::string in_id;

  bool operator==(const TransferPair&) const = default;
};

struct RuleCreate {
  static constexpr std::string_view kOp = "rule.create";
  HeldValue match;
  std::string category_id;

  bool operator==(const RuleCreate&) const = default;
};

const RecordShape& record_shape(RecordTag<Categorise>);
const RecordShape& record_shape(RecordTag<TransactionCreate>);
const RecordShape& record_shape(RecordTag<TransactionUpdate>);
const RecordShape& record_shape(RecordTag<TransactionVoid>);
const RecordShape& record_shape(RecordTag<TransactionSplit>);
const RecordShape& record_shape(RecordTag<TransferPair>);
const RecordShape& record_shape(RecordTag<RuleCreate>);

}  // namespace tavoro::changes
