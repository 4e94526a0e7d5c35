/*
 * Defines how the operation catalogue's JSON maps onto the structs of the header: word tables for
 * the enums and key tables for the records. The word_list and record_shape overloads hand these
 * tables out by type, and read_capabilities_text starts the read at Capabilities, from which the
 * record lists lead to the nested records. A key table's order has meaning: it is the order of
 * values when a record is given as an array, and the order of names in messages. A change to a
 * struct or enum in the header therefore needs the same change here.
 */
#include "ext/operation_catalogue.hpp"

#include <array>

namespace tavoro::ext {
namespace operation_catalogue_shape {

// The words stand in the order of the OpClass enumerators. The list holds words alone, so position
// is what ties a word to its enumerator, and the two orders must change together. The array size
// is written out: if it were larger than the number of words, the rest would be empty words.
constexpr std::array<std::string_view, 8> kOpClassWords{
    "Look", "Draft", "Post", "Setup", "MoneyOut", "Send", "Critical", "Irreversible"};
// Again in enumerator order, from `text` for Text to `priceBasis` for PriceBasis. Case counts when
// a word is read.
constexpr std::array<std::string_view, 11> kOpValueTypeWords{
    "text", "money", "quantity", "number",   "date",      "boolean",
    "ref",  "dims",  "lines",    "taxClass", "priceBasis"};
constexpr std::array<std::string_view, 2> kArgRoleWords{"party", "recipient"};
constexpr std::array<std::string_view, 6> kTaintWords{
    "Statement", "Attachment", "Import", "ForeignAuthor", "Inbound", "FactoryDraft"};

// Nothing writes these records, so a default is never left out.
template <auto Member, class Kind>
constexpr KeyShape catalogue_default(std::string_view name) {
  // For reading, the key may be left out and the member then keeps its default, false or an empty
  // list. That does not make null acceptable: `"emits":null` is refused.
  return defaulted_key<Member, Kind>(name, WhenDefault::Written);
}

constexpr std::array kBlockInfoKeys{
    required_key<&BlockInfo::id, TextKind>("id"),
    required_key<&BlockInfo::name, TextKind>("name"),
};

// In the array form the required `class` comes after the optional `to`, so a field without a
// target needs a null to hold the place: `["total","money",null,"general"]`. `class` is read as
// text, so an unknown class is accepted here, while an unknown `taint` is refused.
constexpr std::array kTargetFieldKeys{
    required_key<&TargetField::key, TextKind>("key"),
    required_key<&TargetField::type, WordKind<OpValueType>>("type"),
    optional_key<&TargetField::to, TextKind>("to"),
    required_key<&TargetField::field_class, TextKind>("class"),
    optional_key<&TargetField::taint, WordKind<Taint>>("taint"),
};

constexpr std::array kLinkTargetKeys{
    required_key<&LinkTarget::id, TextKind>("id"),
    required_key<&LinkTarget::label, TextKind>("label"),
    catalogue_default<&LinkTarget::fields, RecordListKind<TargetField>>("fields"),
    catalogue_default<&LinkTarget::triggers, TextListKind>("triggers"),
};

// The entries of `lines` are OpArg records themselves, so this table applies again at each level
// of nesting, and an argument without `lines` ends it.
constexpr std::array kOpArgKeys{
    required_key<&OpArg::name, TextKind>("name"),
    required_key<&OpArg::type, WordKind<OpValueType>>("type"),
    optional_key<&OpArg::to, TextKind>("to"),
    catalogue_default<&OpArg::required, BoolKind>("required"),
    optional_key<&OpArg::role, WordKind<ArgRole>>("role"),
    catalogue_default<&OpArg::computed_by_engine, BoolKind>("computedByEngine"),
    catalogue_default<&OpArg::lines, RecordListKind<OpArg>>("lines"),
};

constexpr std::array kOpResultKeys{
    required_key<&OpResult::name, TextKind>("name"),
    required_key<&OpResult::type, WordKind<OpValueType>>("type"),
    optional_key<&OpResult::to, TextKind>("to"),
    catalogue_default<&OpResult::figure, BoolKind>("figure"),
};

// `major` is held in 16 bits, so 65535 is the largest accepted and 65536 is refused. `permission`
// must be present even when no grant is needed; that is said with an empty text and not by leaving
// the key out.
constexpr std::array kOpKeys{
    required_key<&Op::name, TextKind>("name"),
    required_key<&Op::major, UnsignedKind<std::uint16_t>>("major"),
    required_key<&Op::since, U32Kind>("since"),
    required_key<&Op::op_class, WordKind<OpClass>>("class"),
    required_key<&Op::permission, TextKind>("permission"),
    required_key<&Op::label, TextKind>("label"),
    catalogue_default<&Op::workflow, BoolKind>("workflow"),
    catalogue_default<&Op::pivot, BoolKind>("pivot"),
    optional_key<&Op::undo, TextKind>("undo"),
    catalogue_default<&Op::emits, TextListKind>("emits"),
    optional_key<&Op::creates, TextKind>("creates"),
    catalogue_default<&Op::args, RecordListKind<OpArg>>("args"),
    catalogue_default<&Op::result, RecordListKind<OpResult>>("result"),
};

// All of these keys are required, so an empty list has to be spelled `[]`. A catalogue without
// `taxClasses` is refused and not read as having none.
constexpr std::array kCapabilitiesKeys{
    required_key<&Capabilities::catalogue, U32Kind>("catalogue"),
    required_key<&Capabilities::roles, TextListKind>("roles"),
    required_key<&Capabilities::blocks, RecordListKind<BlockInfo>>("blocks"),
    required_key<&Capabilities::tax_classes, TextListKind>("taxClasses"),
    required_key<&Capabilities::slot_kinds, TextListKind>("slotKinds"),
    required_key<&Capabilities::link_targets, RecordListKind<LinkTarget>>("linkTargets"),
    required_key<&Capabilities::ops, RecordListKind<Op>>("ops"),
};

}  // namespace operation_catalogue_shape

// The unnamed tag selects the overload by its type alone and its value is not used. The list is
// static, so the returned reference stays valid after the call.
const WordList& word_list(WordTag<OpClass>) {
  static constexpr WordList kList{"enum OpClass", operation_catalogue_shape::kOpClassWords};
  return kList;
}

const WordList& word_list(WordTag<OpValueType>) {
  static constexpr WordList kList{"enum OpValueType", operation_catalogue_shape::kOpValueTypeWords};
  return kList;
}

const WordList& word_list(WordTag<ArgRole>) {
  static constexpr WordList kList{"enum ArgRole", operation_catalogue_shape::kArgRoleWords};
  return kList;
}

const WordList& word_list(WordTag<Taint>) {
  static constexpr WordList kList{"enum Taint", operation_catalogue_shape::kTaintWords};
  return kList;
}

// Works as word_list does, for records. The name given here is the one messages show, as in
// `expected struct TargetField with 5 elements`.
const RecordShape& record_shape(RecordTag<BlockInfo>) {
  static constexpr RecordShape kShape{"struct BlockInfo",
                                      operation_catalogue_shape::kBlockInfoKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<TargetField>) {
  static constexpr RecordShape kShape{"struct TargetField",
                                      operation_catalogue_shape::kTargetFieldKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<LinkTarget>) {
  static constexpr RecordShape kShape{"struct LinkTarget",
                                      operation_catalogue_shape::kLinkTargetKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<OpArg>) {
  static constexpr RecordShape kShape{"struct OpArg", operation_catalogue_shape::kOpArgKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<OpResult>) {
  static constexpr RecordShape kShape{"struct OpResult", operation_catalogue_shape::kOpResultKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Op>) {
  static constexpr RecordShape kShape{"struct Op", operation_catalogue_shape::kOpKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Capabilities>) {
  static constexpr RecordShape kShape{"struct Capabilities",
                                      operation_catalogue_shape::kCapabilitiesKeys};
  return kShape;
}

// Any fault in a nested record fails the whole read, so no partly filled Capabilities is returned.
// The result holds its own strings, so the text need not outlive the call.
ReadResult<Capabilities> read_capabilities_text(std::string_view text) {
  return read_text_as<RecordKind<Capabilities>>(text);
}

}  // namespace tavoro::ext
