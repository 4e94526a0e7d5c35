/*
 * Walks the JSON arguments of a call recursively and refuses at the first limit passed.
 * check_request_arguments hands each argument to check_request_size, which counts the value and
 * passes texts, arrays and objects to their own checks; the last two call back into it one level
 * deeper. One RequestTotals goes through the whole walk by reference, so the order of the walk
 * decides which limit is reported. parse_request_json works a stage earlier, on the text, with
 * looser bounds.
 */
#include "db/base/request_limits.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/strict_json.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using core::Status;

constexpr std::uint64_t kMaxAttachmentItem = 255;

// Compares against the room left, since the sum itself could wrap: at kMax - 1, adding 3 meets a
// room of 1 and the counter stays at kMax. A wrapped total would fall back under its limit.
void add_saturating(std::uint64_t& counter, std::uint64_t amount) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  counter = amount > kMax - counter ? kMax : counter + amount;
}

Status refuse_request(std::string_view sentence) {
  return std::unexpected(core::invalid_input(sentence));
}

// is_number_integer() holds for unsigned numbers too, so they are taken first and the second
// branch sees signed storage only.
bool is_byte_value(const Json& item) {
  if (item.is_number_unsigned()) {
    return item.get_ref<const Json::number_unsigned_t&>() <= kMaxAttachmentItem;
  }
  if (item.is_number_integer()) {
    const auto number = item.get_ref<const Json::number_integer_t&>();
    return number >= 0 && static_cast<std::uint64_t>(number) <= kMaxAttachmentItem;
  }
  return false;  // a fraction such as 1.5 or 1.0, or not a number at all
}

// The items of an attachment are counted as text bytes, not as values.
Status check_attachment(const Json::array_t& bytes, RequestTotals& totals) {
  // Tested before the loop, so an oversized array is refused without looking at its items.
  if (bytes.size() > kMaxAttachmentBytes) return refuse_request(kAttachmentTooLarge);
  for (const Json& item : bytes) {
    if (!is_byte_value(item)) return refuse_request(kAttachmentTooLarge);
  }
  add_saturating(totals.text_bytes, bytes.size());
  if (totals.text_bytes > kMaxRequestTextBytes) return refuse_request(kTooManyBytes);
  return {};
}

// The length is added before the tests, so the totals include a refused text as well.
Status check_text(std::size_t length_bytes, RequestTotals& totals) {
  add_saturating(totals.text_bytes, length_bytes);
  if (length_bytes > totals.most_text_bytes || totals.text_bytes > kMaxRequestTextBytes) {
    return refuse_request(kTooMuchText);
  }
  return {};
}

Status check_array(const Json::array_t& items, std::size_t depth, RequestTotals& totals) {
  if (items.size() > kMaxArrayItems) return refuse_request(kTooManyItems);
  // An array at depth 64 passes only when empty, as its items would sit at depth 65.
  for (const Json& item : items) TAVORO_TRY(check_request_size(item, depth + 1, totals));
  return {};
}

Status check_object(const Json& object, std::size_t depth, RequestTotals& totals) {
  const auto& members = object.get_ref<const Json::object_t&>();
  // Tested before the order is built: the header ties kMaxObjectMembers to the inline capacity of
  // that order.
  if (members.size() > kMaxObjectMembers) return refuse_request(kTooManyFields);
  const core::MemberKeyOrder order(object);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto& [name, value] = *(members.begin() + static_cast<std::ptrdiff_t>(order[i]));
    add_saturating(totals.text_bytes, name.size());
    if (totals.text_bytes > kMaxRequestTextBytes || name.size() > kMaxMemberNameBytes) {
      return refuse_request(kTooMuchText);
    }
    // The array itself skips check_request_size, so it adds nothing to totals.values.
    if (name == kAttachmentMember && value.is_array()) {
      TAVORO_TRY(check_attachment(value.get_ref<const Json::array_t&>(), totals));
    } else {
      TAVORO_TRY(check_request_size(value, depth + 1, totals));
    }
  }
  return {};
}

}  // namespace

// Depth and count are tested before the value is opened, which bounds the recursion.
Status check_request_size(const Json& value, std::size_t depth, RequestTotals& totals) {
  add_saturating(totals.values, 1);
  if (depth > kMaxRequestDepth || totals.values > kMaxRequestValues) {
    return refuse_request(kTooLargeOrDeep);
  }
  if (value.is_string()) return check_text(value.get_ref<const std::string&>().size(), totals);
  if (value.is_array()) return check_array(value.get_ref<const Json::array_t&>(), depth, totals);
  if (value.is_object()) return check_object(value, depth, totals);
  return {};
}

Status check_request_arguments(std::span<const Json> arguments, std::size_t most_text_bytes) {
  RequestTotals totals;
  totals.most_text_bytes = most_text_bytes;
  for (const Json& argument : arguments) TAVORO_TRY(check_request_size(argument, 0, totals));
  return {};
}

core::Result<Json> parse_request_json(std::string_view text) {
  if (text.size() > kMaxRequestJsonBytes) {
    return std::unexpected(core::invalid_input(kTooLargeOrDeep));
  }
  // An argument holds containers at depths 0 to kMaxRequestDepth. The size
  // guard counts an attachment's bytes as text, not values: the largest one
  // reads beside a request's full count of values, and one byte more still
  // reads, so that the guard tells the caller the attachment's own limit.
  const core::JsonBounds bounds{.max_depth = kMaxRequestDepth + 1 + kRequestEnvelopeDepth,
                                .max_values = kMaxRequestValues + kRequestEnvelopeValues,
                                .refusal = kTooLargeOrDeep,
                                .byte_array_member = kAttachmentMember,
                                .max_byte_items = kMaxAttachmentBytes + 1};
  // With the header's numbers the bounds are 64 + 1 + 2 = 67 levels, 1,001,024 values and
  // 1,572,865 byte items.
  return core::parse_json_refusing_duplicates(text, bounds);
}

}  // namespace tavoro::db
