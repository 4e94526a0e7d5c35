/*
 * Turns undo entries into JSON and back, with the variant's index as the link between the parts.
 * Reading looks a name up in `kUndoVariantNames`, uses the position found to pick a reader from
 * `kReaders`, and that reader works from the field list and shape of the one variant. Writing goes
 * the other way, from the entry's index to its name and then its members. The names and the
 * alternatives of `Undo::entry` therefore have to stay in the same order.
 */
#include "changes/undo_records.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "changes/compact_text.hpp"
#include "changes/field_kinds.hpp"

namespace tavoro::changes {

const RecordShape& record_shape(RecordTag<Undo::Created>);
const RecordShape& record_shape(RecordTag<Undo::Restore>);
const RecordShape& record_shape(RecordTag<Undo::StockDelta>);
const RecordShape& record_shape(RecordTag<Undo::NotUndone>);

namespace undo_fields {

using core::Json;
using Entry = decltype(Undo::entry);

constexpr std::string_view kExpectUndo = "enum Undo";
constexpr std::string_view kExpectStructVariant = "struct variant";

// The field order is also the order written, as in
// `{"step":0,"table":"payments","method":"voidPayment"}`.
constexpr std::array kCreated{
    field<&Undo::Created::step, UnsignedKind>("step"),
    field<&Undo::Created::table, TextKind>("table"),
    field<&Undo::Created::method, TextKind>("method"),
};

constexpr std::array kRestore{
    field<&Undo::Restore::step, RecordKind<Step>>("step"),
    field<&Undo::Restore::guard_method, TextKind>("guard_method"),
    field<&Undo::Restore::guard_args, ListKind<TreeKind>>("guard_args"),
};

constexpr std::array kStockDelta{
    field<&Undo::StockDelta::step, UnsignedKind>("step"),
};

constexpr std::array kNotUndone{
    field<&Undo::NotUndone::reason, TextKind>("reason"),
};

template <class Variant>
ReadResult<Undo> read_variant(const Json& value) {
  auto variant = read_record<Variant>(value);
  if (!variant) return std::unexpected(std::move(variant).error());
  return Undo{Entry(std::in_place_type<Variant>, std::move(*variant))};
}

// Builds one reader per alternative at compile time, at the alternative's own index: `Restore` is
// alternative 1, so slot 1 holds `read_variant<Undo::Restore>`.
template <std::size_t... Index>
constexpr auto make_readers(std::index_sequence<Index...>) {
  return std::array<ReadResult<Undo> (*)(const Json&), sizeof...(Index)>{
      &read_variant<std::variant_alternative_t<Index, Entry>>...};
}

constexpr auto kReaders = make_readers(std::make_index_sequence<std::variant_size_v<Entry>>{});
// Compares the counts alone; two names swapped in `kUndoVariantNames` would still compile and send
// members to the wrong reader.
static_assert(kReaders.size() == kUndoVariantNames.size());

ReadError unknown_undo(std::string_view name) {
  return unknown_variant(
      name, std::vector<std::string>(kUndoVariantNames.begin(), kUndoVariantNames.end()));
}

using UndoListKind = ListKind<UndoKind>;
using UndoGroupsKind = ListKind<ListKind<UnsignedKind>>;

}  // namespace undo_fields

const RecordShape& record_shape(RecordTag<Undo::Created>) {
  // The shape is static, so the reference returned stays valid after the call.
  static constexpr RecordShape kShape{"struct variant Undo::Created", undo_fields::kCreated,
                                      UnknownFields::Skipped, ExtraElements::Trailing};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Undo::Restore>) {
  static constexpr RecordShape kShape{"struct variant Undo::Restore", undo_fields::kRestore,
                                      UnknownFields::Skipped, ExtraElements::Trailing};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Undo::StockDelta>) {
  static constexpr RecordShape kShape{"struct variant Undo::StockDelta", undo_fields::kStockDelta,
                                      UnknownFields::Skipped, ExtraElements::Trailing};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Undo::NotUndone>) {
  static constexpr RecordShape kShape{"struct variant Undo::NotUndone", undo_fields::kNotUndone,
                                      UnknownFields::Skipped, ExtraElements::Trailing};
  return kShape;
}

std::optional<std::size_t> undo_variant_name(std::string_view name) {
  for (std::size_t i = 0; i < kUndoVariantNames.size(); ++i) {
    if (kUndoVariantNames[i] == name) return i;
  }
  return std::nullopt;
}

std::string_view undo_variant_of(const Undo& undo) {
  return kUndoVariantNames[undo.entry.index()];
}

ReadResult<Undo> read_undo(const core::Json& value) {
  using undo_fields::kExpectStructVariant;
  if (value.is_string()) {
    // A bare name would be a unit variant, and every variant has members.
    const auto& name = value.get_ref<const core::Json::string_t&>();
    // The name is checked first, so `"Lost"` is reported as an unknown variant, while `"Created"`
    // is known but comes without its members.
    if (!undo_variant_name(name)) return std::unexpected(undo_fields::unknown_undo(name));
    return std::unexpected(invalid_type("unit variant", kExpectStructVariant));
  }
  if (!value.is_object()) {
    return std::unexpected(invalid_type(found_text(value), undo_fields::kExpectUndo));
  }
  const auto& members = value.get_ref<const core::Json::object_t&>();
  if (members.empty()) return std::unexpected(invalid_value("map", kExpectSingleKey));
  // Only the first member is read as the entry. A fault in it is returned before the count is
  // looked at, so `{"Lost":{},"Created":{}}` reports the unknown name, not the second key.
  const auto& [name, held] = members.front();
  const std::optional<std::size_t> index = undo_variant_name(name);
  if (!index) return std::unexpected(undo_fields::unknown_undo(name));
  auto undo = undo_fields::kReaders[*index](held);
  if (!undo) return undo;
  if (members.size() > 1) return std::unexpected(invalid_value("map", kExpectSingleKey));
  return undo;
}

ReadResult<std::vector<Undo>> read_undo_list(const core::Json& value) {
  return undo_fields::UndoListKind::read(value);
}

// Only the groups are passed in, so whether a position lies inside the undo list cannot be settled
// here.
ReadResult<UndoGroups> read_undo_groups(const core::Json& value) {
  return undo_fields::UndoGroupsKind::read(value);
}

void write_undo_json(std::string& out, const Undo& undo) {
  out.push_back('{');
  append_text(out, undo_variant_of(undo));
  out.push_back(':');
  // The alternative held decides which record is written, and that record brings the inner braces:
  // `{"StockDelta":{"step":1}}`.
  std::visit([&](const auto& variant) { write_record_text(out, variant); }, undo.entry);
  out.push_back('}');
}

void write_undo_list_json(std::string& out, const std::vector<Undo>& undo) {
  undo_fields::UndoListKind::write_text(out, undo);
}

void write_undo_groups_json(std::string& out, const UndoGroups& groups) {
  undo_fields::UndoGroupsKind::write_text(out, groups);
}

// Builds the same one-member object as `write_undo_json`, as a tree instead of text, so the two
// must change together.
core::Json UndoKind::tree(const Undo& value) {
  core::Json object = core::Json::object();
  put_member(object, undo_variant_of(value),
             std::visit([](const auto& variant) { return record_tree(variant); }, value.entry));
  return object;
}

}  // namespace tavoro::changes
