// Positional argument readers of the module calls.
#include "wasm/module_args.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace tavoro::wasm {
namespace {

// One static null, so that arg() and member() can return a reference that stays valid when there
// is nothing to refer to.
const Json& null_value() {
  static const Json null_json;
  return null_json;
}

// 0.0 == -0.0 holds, so a float zero of either sign passes. An integer zero does not and takes the
// ordinary path.
bool is_negative_zero(const Json& value) {
  return value.is_number_float() && value.get<double>() == 0.0;
}

}  // namespace

// An argument left out reads the same as one given as null. Otherwise the reference points into
// args, which must outlive it.
const Json& arg(const Json& args, std::size_t index) {
  if (!args.is_array() || index >= args.size()) return null_value();
  return args[index];
}

const Json& member(const Json& object, std::string_view key) {
  if (!object.is_object()) return null_value();
  const auto found = object.find(key);
  return found == object.end() ? null_value() : *found;
}

Result<std::string> read_text(const Json& value) {
  if (!value.is_string()) return std::unexpected(core::fields_error());
  return value.get_ref<const std::string&>();
}

// Only null or an absent value takes the fallback. An empty string is kept, and any other type is
// refused.
Result<std::string> read_text_or(const Json& value, std::string_view fallback) {
  if (value.is_null()) return std::string(fallback);
  return read_text(value);
}

Result<std::optional<std::string>> read_optional_text(const Json& value) {
  if (value.is_null()) return std::nullopt;
  std::string text = TAVORO_TRY(read_text(value));
  return text;
}

Result<std::int64_t> read_integer(const Json& value) {
  if (is_negative_zero(value)) return 0;
  if (!value.is_number_integer()) return std::unexpected(core::fields_error());
  if (value.is_number_unsigned()) {
    const auto unsigned_value = value.get<std::uint64_t>();
    // Compared before the cast, as a value above the signed range would turn negative in it.
    if (unsigned_value > static_cast<std::uint64_t>(core::kMaxSafeAmount)) {
      return std::unexpected(core::fields_error());
    }
    return static_cast<std::int64_t>(unsigned_value);
  }
  const auto signed_value = value.get<std::int64_t>();
  if (signed_value < -core::kMaxSafeAmount || signed_value > core::kMaxSafeAmount) {
    return std::unexpected(core::fields_error());
  }
  return signed_value;
}

Result<std::optional<std::int64_t>> read_optional_integer(const Json& value) {
  if (value.is_null()) return std::nullopt;
  const std::int64_t integer = TAVORO_TRY(read_integer(value));
  return integer;
}

Result<core::Amount> read_amount_value(const Json& value) {
  if (is_negative_zero(value)) return 0;
  // Whole numbers beyond 2^53 reach the module as floats (the strict form keeps
  // them exact); they are amounts out of range, not fractions.
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // 1e20 is whole and gets the out-of-range error, while 1.5 goes on to core::read_amount.
    if (std::isfinite(number) && std::trunc(number) == number) {
      return std::unexpected(core::unsafe_amount());
    }
  }
  return core::read_amount(value);
}

Result<std::uint64_t> read_count(const Json& value) {
  const std::int64_t number = TAVORO_TRY(read_integer(value));
  if (number < 0) return std::unexpected(core::fields_error());
  return static_cast<std::uint64_t>(number);
}

// Returns a pointer to the caller's own array, not a copy, so value must outlive its use.
Result<const Json*> read_list(const Json& value) {
  if (!value.is_array()) return std::unexpected(core::fields_error());
  return &value;
}

}  // namespace tavoro::wasm
