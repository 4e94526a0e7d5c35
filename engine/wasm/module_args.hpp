// Reading the positional arguments of one module call: texts, whole numbers and
// amounts, each failing with the argument readers' one sentence when the value is
// of the wrong kind; option objects are records read by the core reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"

namespace tavoro::wasm {

using core::Json;
using core::Result;

// The argument at `index`, or a null value when the call gave fewer.
const Json& arg(const Json& args, std::size_t index);

// The member of an object, or a null value when it is absent (or the value is
// not an object). For the plain rows whose amounts keep their own refusals.
const Json& member(const Json& object, std::string_view key);

Result<std::string> read_text(const Json& value);
// Absent (null) gives the fallback.
Result<std::string> read_text_or(const Json& value, std::string_view fallback);
Result<std::optional<std::string>> read_optional_text(const Json& value);

// A whole number within the safe range of money (plus or minus 2^53 - 1). The
// page's number -0 arrives as a float and reads as 0; any other fraction fails.
Result<std::int64_t> read_integer(const Json& value);
Result<std::optional<std::int64_t>> read_optional_integer(const Json& value);
// An amount of minor units (core::read_amount); -0 reads as 0 and a whole number
// past the safe range fails with the money sentence.
Result<core::Amount> read_amount_value(const Json& value);
// A whole number from 0 to 2^53 - 1.
Result<std::uint64_t> read_count(const Json& value);

// An options record: absent (null) leaves every option at its default; members
// other than the record's are ignored, as the pages pass wider objects.
template <class Options>
Result<Options> read_options(const Json& value) {
  if (core::detail::is_null(value)) return Options{};
  return core::read_record<Options>(value, core::UnknownMembers::Ignored);
}
// A list; anything else fails.
Result<const Json*> read_list(const Json& value);

}  // namespace tavoro::wasm
