/*
 * Describes the money records to the shared record reader and writer as constant tables, one row
 * per field, tying a JSON name to a struct member and to the kind that converts it. A record_shape
 * overload, picked by the record's type tag, hands out the table with the name used in errors.
 * Records nested in an operation, such as a patch or a split part, are reached through RecordKind
 * and have shapes of their own. Row order is part of the format: it sets the positions of the
 * array form and the order of the compact text, so it has to follow the struct's declaration.
 */
#include "changes/money_operations.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "changes/field_kinds.hpp"

namespace tavoro::changes {
namespace money_fields {

// Marks an optional field whose member is omitted from the output when it holds none. Optional
// fields without the mark, such as amount_basis, are written as null.
constexpr WhenNone kLeftOut = WhenNone::LeftOut;

using DirectionKind = WordKind<MoneyDirection, kMoneyDirectionWords>;

using AlsoCreateRule = ChangeOperationCategoriseAlsoCreateRule;
constexpr std::array kAlsoCreateRule{
    field<&AlsoCreateRule::match, TextKind>("match"),
};

// Every field of a patch is left out when none.
using UpdatePatch = ChangeOperationTransactionUpdatePatch;
constexpr std::array kUpdatePatch{
    field<&UpdatePatch::dims, DimsKind>("dims", kLeftOut),
    field<&UpdatePatch::date, TextKind>("date", kLeftOut),
    field<&UpdatePatch::category_id, TextKind>("categoryId", kLeftOut),
    field<&UpdatePatch::details, TextKind>("details", kLeftOut),
    field<&UpdatePatch::contact_id, TextKind>("contactId", kLeftOut),
    field<&UpdatePatch::amount, AmountTextKind>("amount", kLeftOut),
};

using SplitPart = ChangeOperationTransactionSplitPartsItem;
// The amount and category of a part are required, its dims and details are not.
constexpr std::array kSplitPart{
    field<&SplitPart::dims, DimsKind>("dims", kLeftOut),
    field<&SplitPart::amount, AmountTextKind>("amount"),
    field<&SplitPart::category_id, TextKind>("categoryId"),
    field<&SplitPart::details, TextKind>("details", kLeftOut),
};

// ListKind sets no minimum and looks for no repeats, so an empty transactionIds or the same id
// twice passes this reading.
constexpr std::array kCategorise{
    field<&Categorise::transaction_ids, ListKind<TextKind>>("transactionIds"),
    field<&Categorise::category_id, TextKind>("categoryId"),
    field<&Categorise::also_create_rule, RecordKind<AlsoCreateRule>>("alsoCreateRule", kLeftOut),
};

// The date is plain text here: a string that is no calendar date still reads. Note that
// amount_basis keeps its underscore in JSON while the other names are in camel case; the names
// must match the text as spelled.
constexpr std::array kTransactionCreate{
    field<&TransactionCreate::dims, DimsKind>("dims", kLeftOut),
    field<&TransactionCreate::amount_basis, AmountBasisKind>("amount_basis"),
    field<&TransactionCreate::date, TextKind>("date"),
    field<&TransactionCreate::account_id, TextKind>("accountId"),
    field<&TransactionCreate::amount, AmountTextKind>("amount"),
    field<&TransactionCreate::direction, DirectionKind>("direction"),
    field<&TransactionCreate::category_id, TextKind>("categoryId"),
    field<&TransactionCreate::details, TextKind>("details"),
    field<&TransactionCreate::contact_id, TextKind>("contactId", kLeftOut),
};

// The amount basis stands beside the patch, not in it, although the amount it goes with is a patch
// field. The patch itself is required but may be {}, which reads as a patch with no proposed
// values.
constexpr std::array kTransactionUpdate{
    field<&TransactionUpdate::amount_basis, AmountBasisKind>("amount_basis"),
    field<&TransactionUpdate::id, TextKind>("id"),
    field<&TransactionUpdate::patch, RecordKind<UpdatePatch>>("patch"),
};

constexpr std::array kTransactionVoid{
    field<&TransactionVoid::id, TextKind>("id"),
    field<&TransactionVoid::reason, TextKind>("reason"),
};

// Parts are read in order and the first bad one fails the whole operation. Their amounts are not
// added up here, and an empty list reads.
constexpr std::array kTransactionSplit{
    field<&TransactionSplit::amount_basis, AmountBasisKind>("amount_basis"),
    field<&TransactionSplit::id, TextKind>("id"),
    field<&TransactionSplit::parts, ListKind<RecordKind<SplitPart>>>("parts"),
};

// Both rows hold text, so swapping them would still compile and read: ["transfer.pair","a","b"]
// would then put "a" into in_id without an error.
constexpr std::array kTransferPair{
    field<&TransferPair::out_id, TextKind>("outId"),
    field<&TransferPair::in_id, TextKind>("inId"),
};

constexpr std::array kRuleCreate{
    field<&RuleCreate::match, TextKind>("match"),
    field<&RuleCreate::category_id, TextKind>("categoryId"),
};

}  // namespace money_fields

// The shape is a static constant, so the returned reference stays valid for the whole run.
// Skipping unknown members means that {"match":"x","categoryId":"c"} reads as the match alone and
// the category is dropped without an error.
const RecordShape& record_shape(RecordTag<ChangeOperationCategoriseAlsoCreateRule>) {
  static constexpr RecordShape kShape{"struct ChangeOperationCategoriseAlsoCreateRule",
                                      money_fields::kAlsoCreateRule, UnknownFields::Skipped};
  return kShape;
}

// Unknown members are refused here. As all the patch's fields are optional, a misspelt name would
// otherwise pass for an empty patch.
const RecordShape& record_shape(RecordTag<ChangeOperationTransactionUpdatePatch>) {
  static constexpr RecordShape kShape{"struct ChangeOperationTransactionUpdatePatch",
                                      money_fields::kUpdatePatch};
  return kShape;
}

const RecordShape& record_shape(RecordTag<ChangeOperationTransactionSplitPartsItem>) {
  static constexpr RecordShape kShape{"struct ChangeOperationTransactionSplitPartsItem",
                                      money_fields::kSplitPart};
  return kShape;
}

// The name is error text: a wrong array length is reported with it and the number of fields, here
// "struct variant ChangeOperation::Categorise with 3 elements". Changing the string changes what
// callers see.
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

// Both fields are needed, so ["transaction.void","t1"] fails with length 1 where 2 are expected;
// the op word is not counted.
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
