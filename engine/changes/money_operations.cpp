#include "changes/money_operations.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace tavoro::changes {
namespace money_fields {

constexpr WhenNone kLeftOut = WhenNone::LeftOut;

constexpr std::array kCategorise{
    field<&Categorise::transaction_ids, HeldKind>("transactionIds"),
    field<&Categorise::category_id, TextKind>("categoryId"),
    field<&Categorise::also_create_rule, HeldKind>("alsoCreateRule", kLeftOut),
};

constexpr std::array kTransactionCreate{
    field<&TransactionCreate::dims, DimsKind>("dims", kLeftOut),
    field<&TransactionCreate::amount_basis, AmountBasisKind>("amount_basis"),
    field<&TransactionCreate::date, TextKind>("date"),
    field<&TransactionCreate::account_id, TextKind>("accountId"),
    field<&TransactionCreate::amount, AmountTextKind>("amount"),
    field<&TransactionCreate::direction, HeldKind>("direction"),
    field<&TransactionCreate::category_id, TextKind>("categoryId"),
    field<&TransactionCreate::details, HeldKind>("details"),
    field<&TransactionCreate::contact_id, TextKind>("contactId", kLeftOut),
};

constexpr std::array kTransactionUpdate{
    field<&TransactionUpdate::amount_basis, AmountBasisKind>("amount_basis"),
    field<&TransactionUpdate::id, TextKind>("id"),
    field<&TransactionUpdate::patch, HeldKind>("patch"),
};

constexpr std::array kTransactionVoid{
    field<&TransactionVoid::id, TextKind>("id"),
    field<&TransactionVoid::reason, TextKind>("reason"),
};

constexpr std::array kTransactionSplit{
    field<&TransactionSplit::amount_basis, AmountBasisKind>("amount_basis"),
    field<&TransactionSplit::id, TextKind>("id"),
    field<&TransactionSplit::parts, ListKind<HeldKind>>("parts"),
};

constexpr std::array kTransferPair{
    field<&TransferPair::out_id, TextKind>("outId"),
    field<&TransferPair::in_id, TextKind>("inId"),
};

constexpr std::array kRuleCreate{
    field<&RuleCreate::match, HeldKind>("match"),
    field<&RuleCreate::category_id, TextKind>("categoryId"),
};

}  // namespace money_fields

const RecordShape& record_shape(RecordTag<Categorise>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::Categorise",
                                      money_fields::kCategorise};
  return kShape;
}

const RecordShape& record_shape(RecordTag<TransactionCreate>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::TransactionCreate",
                                      money_fields::kTransactionCreate};
  return kShape;
}

const RecordShape& record_shape(RecordTag<TransactionUpdate>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::TransactionUpdate",
                                      money_fields::kTransactionUpdate};
  return kShape;
}

const RecordShape& record_shape(RecordTag<TransactionVoid>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::TransactionVoid",
                                      money_fields::kTransactionVoid};
  return kShape;
}

const RecordShape& record_shape(RecordTag<TransactionSplit>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::TransactionSplit",
                                      money_fields::kTransactionSplit};
  return kShape;
}

const RecordShape& record_shape(RecordTag<TransferPair>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::TransferPair",
                                      money_fields::kTransferPair};
  return kShape;
}

const RecordShape& record_shape(RecordTag<RuleCreate>) {
  static constexpr RecordShape kShape{"struct variant ChangeOperation::RuleCreate",
                                      money_fields::kRuleCreate};
  return kShape;
}

}  // namespace tavoro::changes
