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

const RecordSpec& record_spec(RecordTag<Categorise>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::Categorise",
                                    money_fields::kCategorise};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<TransactionCreate>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::TransactionCreate",
                                    money_fields::kTransactionCreate};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<TransactionUpdate>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::TransactionUpdate",
                                    money_fields::kTransactionUpdate};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<TransactionVoid>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::TransactionVoid",
                                    money_fields::kTransactionVoid};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<TransactionSplit>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::TransactionSplit",
                                    money_fields::kTransactionSplit};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<TransferPair>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::TransferPair",
                                    money_fields::kTransferPair};
  return kSpec;
}

const RecordSpec& record_spec(RecordTag<RuleCreate>) {
  static constexpr RecordSpec kSpec{"struct variant ChangeOperation::RuleCreate",
                                    money_fields::kRuleCreate};
  return kSpec;
}

}  // namespace tavoro::changes
