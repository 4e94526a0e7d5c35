// The money operations the assistant proposes: categorise, create, change,
// void and split bank transactions, pair transfers, and create rules. Their
// readers check form only; whether the ids name entries, statement lines,
// accounts and contacts, and whether a split adds up, is settled when the
// change is planned.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/payload_pieces.hpp"
#include "changes/record_shape.hpp"

namespace tavoro::changes {

enum class MoneyDirection : std::uint8_t { In, Out };
inline constexpr std::array<std::string_view, 2> kMoneyDirectionWords{"in", "out"};

// The rule asked for beside a categorisation. The one record of the group
// that skips members it does not know.
struct ChangeOperationCategoriseAlsoCreateRule {
  std::string match;  // free text: the planner turns it into a rule

  bool operator==(const ChangeOperationCategoriseAlsoCreateRule&) const = default;
};

// Absent and null read alike, so a patch can propose a value but not clear one.
struct ChangeOperationTransactionUpdatePatch {
  std::optional<AiDocumentDims> dims;
  std::optional<std::string> date;
  std::optional<std::string> category_id;
  std::optional<std::string> details;
  std::optional<std::string> contact_id;
  std::optional<AmountText> amount;

  bool operator==(const ChangeOperationTransactionUpdatePatch&) const = default;
};

struct ChangeOperationTransactionSplitPartsItem {
  std::optional<AiDocumentDims> dims;
  AmountText amount;
  std::string category_id;
  std::optional<std::string> details;

  bool operator==(const ChangeOperationTransactionSplitPartsItem&) const = default;
};

struct Categorise {
  static constexpr std::string_view kOp = "categorise";
  std::vector<std::string> transaction_ids;  // entries or statement lines
  std::string category_id;
  std::optional<ChangeOperationCategoriseAlsoCreateRule> also_create_rule;

  bool operator==(const Categorise&) const = default;
};

struct TransactionCreate {
  static constexpr std::string_view kOp = "transaction.create";
  std::optional<AiDocumentDims> dims;
  std::optional<AmountBasis> amount_basis;
  std::string date;
  std::string account_id;  // the money account the money went through
  AmountText amount;
  MoneyDirection direction = MoneyDirection::In;
  std::string category_id;
  std::string details;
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

// Two statement lines that are one transfer between the book's accounts.
struct TransferPair {
  static constexpr std::string_view kOp = "transfer.pair";
  std::string out_id;
  std::string in_id;

  bool operator==(const TransferPair&) const = default;
};

struct RuleCreate {
  static constexpr std::string_view kOp = "rule.create";
  std::string match;
  std::string category_id;

  bool operator==(const RuleCreate&) const = default;
};

const RecordShape& record_shape(RecordTag<ChangeOperationCategoriseAlsoCreateRule>);
const RecordShape& record_shape(RecordTag<ChangeOperationTransactionUpdatePatch>);
const RecordShape& record_shape(RecordTag<ChangeOperationTransactionSplitPartsItem>);
const RecordShape& record_shape(RecordTag<Categorise>);
const RecordShape& record_shape(RecordTag<TransactionCreate>);
const RecordShape& record_shape(RecordTag<TransactionUpdate>);
const RecordShape& record_shape(RecordTag<TransactionVoid>);
const RecordShape& record_shape(RecordTag<TransactionSplit>);
const RecordShape& record_shape(RecordTag<TransferPair>);
const RecordShape& record_shape(RecordTag<RuleCreate>);

}  // namespace tavoro::changes
