/*
 * Turns JSON into change operations and back, choosing the payload type by the operation's word. A
 * table built at compile time from the alternatives of ChangeOperationPayload holds the word, the
 * shape and two readers for each, and its index equals the variant's index. Reading finds the
 * index from the word and hands the rest to that entry's reader; writing goes from the payload's
 * index to its shape and word. Objects and arrays are both read, but only objects are written.
 * Errors are returned as values, and the first one ends the read.
 */
#include "changes/change_operation.hpp"

#include <nlohmann/json.hpp>
#include <span>
#include <utility>

#include "changes/compact_text.hpp"
#include "changes/field_kinds.hpp"
#include "changes/json_text.hpp"

namespace tavoro::changes {
namespace operation_table {

using core::Json;

// No payload may have a field of this name, because from_object takes such a member as the tag and
// never passes it on.
constexpr std::string_view kTag = "op";
constexpr std::string_view kExpectTag = "variant identifier";
constexpr std::string_view kExpectOperation = "internally tagged enum ChangeOperation";

// What the table keeps of each alternative, by its index.
struct Variant {
  std::string_view op;
  // Held as a function because record_shape is not constexpr and so cannot be called while the
  // table is built at compile time.
  const RecordShape& (*shape)();
  ReadResult<ChangeOperation> (*from_members)(std::span<const MemberRef> members);
  ReadResult<ChangeOperation> (*from_items)(std::span<const Json> items);
};

template <class Payload>
const RecordShape& shape_of() {
  return record_shape(RecordTag<Payload>{});
}

template <class Payload>
ReadResult<ChangeOperation> payload_from_members(std::span<const MemberRef> members) {
  Payload payload{};
  // The reader fills the payload through a bare pointer guided by the shape, so both must belong
  // to the same type; taking them from one template parameter ensures that.
  if (auto read = read_members(shape_of<Payload>(), members, &payload); !read) {
    return std::unexpected(std::move(read).error());
  }
  // Building by type compiles only if the payload occurs exactly once among the alternatives.
  return ChangeOperation{ChangeOperationPayload(std::in_place_type<Payload>, std::move(payload))};
}

template <class Payload>
ReadResult<ChangeOperation> payload_from_items(std::span<const Json> items) {
  Payload payload{};
  if (auto read = read_positional(shape_of<Payload>(), items, &payload); !read) {
    return std::unexpected(std::move(read).error());
  }
  return ChangeOperation{ChangeOperationPayload(std::in_place_type<Payload>, std::move(payload))};
}

template <std::size_t... Index>
constexpr auto make_variants(std::index_sequence<Index...>) {
  return std::array<Variant, sizeof...(Index)>{
      Variant{std::variant_alternative_t<Index, ChangeOperationPayload>::kOp,
              &shape_of<std::variant_alternative_t<Index, ChangeOperationPayload>>,
              &payload_from_members<std::variant_alternative_t<Index, ChangeOperationPayload>>,
              &payload_from_items<std::variant_alternative_t<Index, ChangeOperationPayload>>}...};
}

// The entries follow the order of the alternatives, so one index serves this table, kWords and
// payload.index().
constexpr auto kVariants = make_variants(std::make_index_sequence<kChangeOperationCount>{});

template <std::size_t... Index>
constexpr auto make_words(std::index_sequence<Index...>) {
  return std::array<std::string_view, sizeof...(Index)>{kVariants[Index].op...};
}

constexpr auto kWords = make_words(std::make_index_sequence<kChangeOperationCount>{});

ReadError unknown_operation(std::string_view word) {
  return unknown_variant(word, std::vector<std::string>(kWords.begin(), kWords.end()));
}

// The variant the tag's value names.
ReadResult<std::size_t> tag_variant(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(found_text(value), kExpectTag));
  const auto& word = value.get_ref<const Json::string_t&>();
  const std::optional<std::size_t> index = change_op_name(word);
  if (!index) return std::unexpected(unknown_operation(word));
  return *index;
}

// The tag may stand anywhere in the object. A bad tag is reported ahead of faults in the payload,
// which is not read until the loop ends.
ReadResult<ChangeOperation> from_object(const Json::object_t& object) {
  std::optional<std::size_t> variant;
  // The payload's members wait, in the order met, until the tag is known.
  std::vector<MemberRef> payload;
  payload.reserve(object.size());
  for (const auto& [name, value] : object) {
    if (name != kTag) {
      // Keeps a pointer into the object instead of a copy, so the object must stay in place until
      // the payload has been read.
      payload.push_back(MemberRef{name, &value});
      continue;
    }
    // A second tag is refused even if it repeats the same word.
    if (variant) return std::unexpected(duplicate_field(kTag));
    auto index = tag_variant(value);
    if (!index) return std::unexpected(std::move(index).error());
    variant = *index;
  }
  if (!variant) return std::unexpected(missing_field(kTag));
  return kVariants[*variant].from_members(payload);
}

ReadResult<ChangeOperation> from_array(const Json::array_t& items) {
  // An empty array is reported as lacking op, not as having a wrong length.
  if (items.empty()) return std::unexpected(missing_field(kTag));
  auto index = tag_variant(items.front());
  if (!index) return std::unexpected(std::move(index).error());
  // Skips the tag, so positions start at the first field: in
  // ["asset.transfer","a-1","2026-05-01","br-2","note"] four items remain and a-1 becomes the id.
  // With the tag alone the span is empty, and the payload's reader judges the length.
  return kVariants[*index].from_items(std::span<const Json>(items.data() + 1, items.size() - 1));
}

}  // namespace operation_table

const std::array<std::string_view, kChangeOperationCount>& change_op_words() {
  return operation_table::kWords;
}

// The match is exact, including case. If two alternatives shared a word, the first would win and
// the second could not be read.
std::optional<std::size_t> change_op_name(std::string_view word) {
  for (std::size_t i = 0; i < operation_table::kWords.size(); ++i) {
    if (operation_table::kWords[i] == word) return i;
  }
  return std::nullopt;
}

std::string_view change_op_word(const ChangeOperation& operation) {
  return operation_table::kWords[operation.payload.index()];
}

ReadResult<ChangeOperation> read_change_operation(const core::Json& value) {
  if (value.is_object()) {
    return operation_table::from_object(value.get_ref<const core::Json::object_t&>());
  }
  if (value.is_array()) {
    return operation_table::from_array(value.get_ref<const core::Json::array_t&>());
  }
  return std::unexpected(invalid_type(found_text(value), operation_table::kExpectOperation));
}

ReadResult<ChangeOperation> deserialize_change_operation(std::string_view text) {
  auto document = read_document(text);
  if (!document) return std::unexpected(std::move(document).error());
  return read_change_operation(*document);
}

// One bad item refuses the whole list and drops the operations already read; an empty array gives
// an empty list.
ReadResult<std::vector<ChangeOperation>> read_change_operations(const core::Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(found_text(value), kExpectSequence));
  const auto& items = value.get_ref<const core::Json::array_t&>();
  std::vector<ChangeOperation> operations;
  operations.reserve(items.size());
  for (const core::Json& item : items) {
    auto operation = read_change_operation(item);
    if (!operation) return std::unexpected(std::move(operation).error());
    operations.push_back(std::move(*operation));
  }
  return operations;
}

core::Json change_operation_to_value(const ChangeOperation& operation) {
  // The shape must come from the payload's current index, since fields_tree receives just an
  // address and relies on the shape to interpret it.
  const RecordShape& shape = operation_table::kVariants[operation.payload.index()].shape();
  core::Json tree = std::visit([&](const auto& payload) { return fields_tree(shape, &payload); },
                               operation.payload);
  put_member(tree, operation_table::kTag, core::Json(std::string(change_op_word(operation))));
  return tree;
}

core::Json change_operations_to_value(const std::vector<ChangeOperation>& operations) {
  core::Json list = core::Json::array();
  auto& items = list.get_ref<core::Json::array_t&>();
  items.reserve(operations.size());
  for (const ChangeOperation& operation : operations) {
    items.push_back(change_operation_to_value(operation));
  }
  return list;
}

void write_change_operation_json(std::string& out, const ChangeOperation& operation) {
  const RecordShape& shape = operation_table::kVariants[operation.payload.index()].shape();
  out += "{\"op\":";
  append_text(out, change_op_word(operation));
  // No comma is added here after the op word, so write_fields_text has to put one before the first
  // field, as in {"op":"asset.create","draft":...}.
  std::visit([&](const auto& payload) { write_fields_text(out, shape, &payload, true); },
             operation.payload);
  out.push_back('}');
}

}  // namespace tavoro::changes
