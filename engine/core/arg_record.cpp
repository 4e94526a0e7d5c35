/*
 * Walks a parsed JSON value and fills a type-erased record through the function pointers in its
 * field table. read_fields picks the object or the list walk; both hand values to read_one, and
 * the first fault ends the walk and travels back as a RecordFailure. The record may by then be
 * partly filled, so a caller must drop it on failure. The as_ functions are leaf readers that such
 * pointers can lead to, and those that refuse do so with fields_error, whatever the check beneath
 * them reported.
 */
#include "core/arg_record.hpp"

#include <bitset>

#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/identifier.hpp"

namespace tavoro::core {
namespace {

using Walk = std::expected<void, RecordFailure>;

Walk fault(RecordFault kind, std::string_view member) {
  return std::unexpected(RecordFailure{kind, std::string(member)});
}

// The index found also serves as the bit position in read_object's seen set. Names match exactly,
// so "Code" does not find "code".
std::optional<std::size_t> find_field(std::span<const ErasedField> fields, std::string_view name) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == name) return i;
  }
  return std::nullopt;
}

// Null is settled here, so field.read never receives it: an Optional member keeps what the record
// already holds, and a Required one is a BadValue rather than a MissingMember.
Walk read_one(const ErasedField& field, const Json& value, void* record) {
  if (value.is_null()) {
    if (field.presence == Presence::Optional) return {};
    return fault(RecordFault::BadValue, field.name);
  }
  if (!field.read(value, record)) return fault(RecordFault::BadValue, field.name);
  return {};
}

Walk read_object(const Json::object_t& members, std::span<const ErasedField> fields,
                 UnknownMembers unknown, void* record) {
  std::bitset<kMaxRecordFields> seen;
  for (const auto& [name, value] : members) {
    const std::optional<std::size_t> index = find_field(fields, name);
    if (!index && unknown == UnknownMembers::Ignored) continue;
    if (!index) return fault(RecordFault::UnknownMember, name);
    // The parsed DOM never repeats a name (the strict parser refuses it first);
    // a value built in code still gets the same answer.
    if (seen.test(*index)) return fault(RecordFault::RepeatedMember, name);
    seen.set(*index);
    if (auto read = read_one(fields[*index], value, record); !read) return read;
  }
  // Runs after the given members have been read, so an unknown or ill-typed member is reported
  // ahead of a missing one.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!seen.test(i) && fields[i].presence == Presence::Required) {
      return fault(RecordFault::MissingMember, fields[i].name);
    }
  }
  return {};
}

// Position stands for name here. The loop runs over the fields, not the values, so a short list is
// caught: with two Required fields and a third Optional, ["cap", 1] passes, but ["pen"] stops at
// index 1 as MissingMember.
Walk read_list(const Json::array_t& values, std::span<const ErasedField> fields, void* record) {
  if (values.size() > fields.size()) return fault(RecordFault::TooManyValues, {});
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i < values.size()) {
      if (auto read = read_one(fields[i], values[i], record); !read) return read;
    } else if (fields[i].presence == Presence::Required) {
      return fault(RecordFault::MissingMember, fields[i].name);
    }
  }
  return {};
}

template <class T>
Result<T> refused() {
  return std::unexpected(fields_error());
}

}  // namespace

Walk read_fields(const Json& value, RecordLayout layout, void* record) {
  if (value.is_object())
    return read_object(value.get_ref<const Json::object_t&>(), layout.fields, layout.unknown,
                       record);
  if (value.is_array() && layout.list_form == ListForm::ObjectOrList) {
    return read_list(value.get_ref<const Json::array_t&>(), layout.fields, record);
  }
  return fault(RecordFault::WrongShape, {});
}

namespace detail {

bool is_null(const Json& value) {
  return value.is_null();
}

// The unsigned test comes first because is_number_integer is true for unsigned values as well, and
// one above the signed range would then be read through the signed type.
std::optional<Wide> whole_number(const Json& value) {
  if (value.is_number_unsigned()) return value.get_ref<const Json::number_unsigned_t&>();
  if (value.is_number_integer()) return value.get_ref<const Json::number_integer_t&>();
  return std::nullopt;
}

bool visit_items(const Json& value, void* context, bool (*visit)(void*, const Json&)) {
  if (!value.is_array()) return false;
  for (const Json& item : value.get_ref<const Json::array_t&>()) {
    if (!visit(context, item)) return false;
  }
  return true;
}

// The view points into value, at its string or at its member name, so it must be used while value
// lives.
std::optional<std::string_view> enum_word_text(const Json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>();
  if (!value.is_object() || value.size() != 1) return std::nullopt;
  const auto& [word, unit] = *value.get_ref<const Json::object_t&>().begin();
  if (!unit.is_null()) return std::nullopt;
  return word;
}

}  // namespace detail

Result<std::string> as_text(const Json& value) {
  if (!value.is_string()) return refused<std::string>();
  return value.get_ref<const std::string&>();
}

Result<std::string> as_identifier(const Json& value) {
  if (!value.is_string()) return refused<std::string>();
  const auto& text = value.get_ref<const std::string&>();
  if (!check_identifier(text)) return refused<std::string>();
  return text;
}

Result<std::string> as_date(const Json& value) {
  if (!value.is_string()) return refused<std::string>();
  auto date = parse_iso_date(value.get_ref<const std::string&>());
  if (!date) return refused<std::string>();
  return std::move(*date);
}

Result<Amount> as_amount(const Json& value) {
  const Result<Amount> amount = read_amount(value);
  if (!amount) return refused<Amount>();
  return *amount;
}

Result<bool> as_bool(const Json& value) {
  if (!value.is_boolean()) return refused<bool>();
  return value.get_ref<const Json::boolean_t&>();
}

Result<RawJson> as_raw(const Json& value) {
  return RawJson(value);
}

Result<std::uint64_t> as_row_offset(const Json& value) {
  constexpr std::uint64_t kMaxRowOffset = 9'007'199'254'740'991;
  if (const std::optional<Wide> whole = detail::whole_number(value)) {
    if (*whole < 0) return 0;
    return *whole > kMaxRowOffset ? kMaxRowOffset : static_cast<std::uint64_t>(*whole);
  }
  if (!value.is_number_float()) return refused<std::uint64_t>();
  // A row count, not an amount: the caller's number is only cut to a whole count.
  const double number = value.get_ref<const Json::number_float_t&>();
  // Written as a negation so that a NaN, for which number > 0 is false, also gives 0.
  if (!(number > 0)) return 0;
  // The cap must come before the cast, since converting a double beyond the target's range is
  // undefined. With 2.9 the cast gives 2.
  if (number >= static_cast<double>(kMaxRowOffset)) return kMaxRowOffset;
  return static_cast<std::uint64_t>(number);
}

}  // namespace tavoro::core
