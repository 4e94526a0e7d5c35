// The records the built-in operation catalogue is read into: its pin, the
// built-in roles and blocks, tax classes, slot kinds, the link targets a block
// may link to, read from and trigger on, and the public operations it may name
// and call. Read from the catalogue's constant text only; nothing writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ext/manifest_kinds.hpp"

namespace tavoro::ext {

// Ranked in this order: a run holds for a person's OK past Setup.
enum class OpClass : std::uint8_t {
  Look,
  Draft,
  Post,
  Setup,
  MoneyOut,
  Send,
  Critical,
  Irreversible
};

enum class OpValueType : std::uint8_t {
  Text,
  Money,
  Quantity,
  Number,
  Date,
  Boolean,
  Ref,
  Dims,
  Lines,
  TaxClass,
  PriceBasis,
};

// An argument naming a party or recipient of an op's effect.
enum class ArgRole : std::uint8_t { Party, Recipient };

// The outside source a link target field's value may come from.
enum class Taint : std::uint8_t {
  Statement,
  Attachment,
  Import,
  ForeignAuthor,
  Inbound,
  FactoryDraft
};

struct BlockInfo {
  std::string id;
  std::string name;

  bool operator==(const BlockInfo&) const = default;
};

struct TargetField {
  std::string key;
  OpValueType type = OpValueType::Text;
  std::optional<std::string> to;  // the target of a `ref`
  std::string field_class;        // `class`, as plain text: only `general` is readable
  std::optional<Taint> taint;

  bool operator==(const TargetField&) const = default;
};

struct LinkTarget {
  std::string id;  // `dimension.*` covers a family
  std::string label;
  std::vector<TargetField> fields;
  std::vector<std::string> triggers;  // record-trigger words offered

  bool operator==(const LinkTarget&) const = default;
};

struct OpArg {
  std::string name;
  OpValueType type = OpValueType::Text;
  std::optional<std::string> to;
  bool required = false;
  std::optional<ArgRole> role;
  bool computed_by_engine = false;  // `computedByEngine`
  std::vector<OpArg> lines;         // the arguments of each line of a `lines` argument

  bool operator==(const OpArg&) const = default;
};

struct OpResult {
  std::string name;
  OpValueType type = OpValueType::Text;
  std::optional<std::string> to;
  bool figure = false;  // computed by the engine: read, never computed with

  bool operator==(const OpResult&) const = default;
};

struct Op {
  std::string name;  // dotted, as `invoices.create`
  std::uint16_t major = 0;
  std::uint32_t since = 0;           // the catalogue pin from which it exists
  OpClass op_class = OpClass::Look;  // `class`
  std::string permission;            // empty: no grant needed
  std::string label;
  bool workflow = false;
  bool pivot = false;
  std::optional<std::string> undo;  // `invoices.void@1`
  std::vector<std::string> emits;   // `invoice.created@1`
  std::optional<std::string> creates;
  std::vector<OpArg> args;
  std::vector<OpResult> result;

  bool operator==(const Op&) const = default;
};

struct Capabilities {
  std::uint32_t catalogue = 0;
  std::vector<std::string> roles;
  std::vector<BlockInfo> blocks;
  std::vector<std::string> tax_classes;  // `taxClasses`
  std::vector<std::string> slot_kinds;   // `slotKinds`
  std::vector<LinkTarget> link_targets;  // `linkTargets`
  std::vector<Op> ops;

  bool operator==(const Capabilities&) const = default;
};

const WordList& word_list(WordTag<OpClass>);
const WordList& word_list(WordTag<OpValueType>);
const WordList& word_list(WordTag<ArgRole>);
const WordList& word_list(WordTag<Taint>);
const RecordShape& record_shape(RecordTag<BlockInfo>);
const RecordShape& record_shape(RecordTag<TargetField>);
const RecordShape& record_shape(RecordTag<LinkTarget>);
const RecordShape& record_shape(RecordTag<OpArg>);
const RecordShape& record_shape(RecordTag<OpResult>);
const RecordShape& record_shape(RecordTag<Op>);
const RecordShape& record_shape(RecordTag<Capabilities>);

// The whole catalogue document: one JSON value and nothing after it.
ReadResult<Capabilities> read_capabilities_text(std::string_view text);

}  // namespace tavoro::ext
