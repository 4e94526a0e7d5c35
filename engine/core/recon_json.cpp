// The reconciliation layer's compact writer. Strings take the same escapes as
// the journal seal's canonical text (RFC 8785's are exactly the ones this form
// needs), so only the member order and the numbers are this writer's own.
#include "core/recon_json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/canonical_json.hpp"
#include "core/result.hpp"

namespace tavoro::core {
namespace {

// The top value is depth 0, so depth 64 is still written and 65 is refused. This also bounds the
// recursion.
constexpr std::size_t kMaxReconDepthBelowTop = 64;
constexpr std::string_view kCannotEncodeReconValue = "Cannot encode this value as JSON";
// 2^53 - 1. Up to here every whole number has its own double and fits an int64, so the cast in
// write_float is exact.
constexpr double kLargestSafeWhole = 9'007'199'254'740'991.0;

template <class Integer>
void append_recon_integer(Integer value, std::string& out) {
  // The longest 64-bit values, -9223372036854775808 and 18446744073709551615, take 20 characters,
  // so to_chars has room and its error code need not be read.
  std::array<char, 24> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

// Walks a value depth first and appends straight to the caller's string, which must outlive the
// writer. An error ends the walk and leaves the partial text behind; append_recon_json removes it.
class ReconJsonWriter {
 public:
  explicit ReconJsonWriter(std::string& out) : out_(out) {}

  Status write(const Json& value, std::size_t depth) {
    // Checked before the kind, so scalars count as a level too: a number inside 65 nested arrays
    // sits at depth 65 and is refused.
    if (depth > kMaxReconDepthBelowTop) return std::unexpected(invalid_input(kInputTooLarge));
    switch (value.type()) {
      case Json::value_t::null:
        out_ += "null";
        return {};
      case Json::value_t::boolean:
        out_ += *value.get_ptr<const Json::boolean_t*>() ? "true" : "false";
        return {};
      case Json::value_t::number_integer:
        append_recon_integer(*value.get_ptr<const Json::number_integer_t*>(), out_);
        return {};
      // Kept apart from the signed case because values above 2^63 - 1 do not fit an int64.
      case Json::value_t::number_unsigned:
        append_recon_integer(*value.get_ptr<const Json::number_unsigned_t*>(), out_);
        return {};
      case Json::value_t::number_float:
        return write_float(*value.get_ptr<const Json::number_float_t*>());
      case Json::value_t::string:
        return write_string(value.get_ref<const Json::string_t&>());
      case Json::value_t::array:
        return write_array(value.get_ref<const Json::array_t&>(), depth);
      case Json::value_t::object:
        return write_object(value.get_ref<const Json::object_t&>(), depth);
      case Json::value_t::binary:
      case Json::value_t::discarded:
        break;
    }
    // Binary and discarded values end up here, having no JSON text.
    return std::unexpected(invalid_input(kCannotEncodeReconValue));
  }

 private:
  Status write_float(double number) {
    if (!std::isfinite(number)) return std::unexpected(invalid_input(kCannotEncodeReconValue));
    // 2.0 becomes 2, and -0.0 becomes 0 because the integer cast drops its sign. 0.5 has a
    // fraction and 1e16 is past the safe range, so both go to the canonical writer.
    if (std::trunc(number) == number && std::fabs(number) <= kLargestSafeWhole) {
      append_recon_integer(static_cast<std::int64_t>(number), out_);
      return {};
    }
    return append_canonical_json(Json(number), out_);
  }

  Status write_string(std::string_view text) {
    if (append_canonical_string(text, out_)) return {};
    return std::unexpected(invalid_input(kCannotEncodeReconValue));
  }

  Status write_array(const Json::array_t& items, std::size_t depth) {
    out_.push_back('[');
    bool first = true;
    for (const Json& item : items) {
      if (!first) out_.push_back(',');
      first = false;
      TAVORO_TRY(write(item, depth + 1));
    }
    out_.push_back(']');
    return {};
  }

  // std::string_view compares through char_traits<char>, which orders bytes as
  // unsigned values: exactly the byte order of the names' UTF-8.
  Status write_object(const Json::object_t& members, std::size_t depth) {
    // Pointers are sorted, so no member is copied and the value keeps its own order.
    std::vector<const Json::object_t::value_type*> sorted;
    sorted.reserve(members.size());
    for (const auto& member : members) sorted.push_back(&member);
    std::ranges::sort(sorted, [](const auto* a, const auto* b) {
      return std::string_view(a->first) < std::string_view(b->first);
    });
    out_.push_back('{');
    bool first = true;
    for (const auto* member : sorted) {
      if (!first) out_.push_back(',');
      first = false;
      TAVORO_TRY(write_string(member->first));
      out_.push_back(':');
      TAVORO_TRY(write(member->second, depth + 1));
    }
    out_.push_back('}');
    return {};
  }

  std::string& out_;
};

}  // namespace

Status append_recon_json(const Json& value, std::string& out) {
  const std::size_t start = out.size();
  ReconJsonWriter writer(out);
  Status written = writer.write(value, 0);
  // Drops what was written before the failure, such as the "[1," of an array whose second element
  // is refused, and keeps the caller's earlier text.
  if (!written) out.resize(start);
  return written;
}

Result<std::string> recon_json_text(const Json& value) {
  std::string out;
  TAVORO_TRY(append_recon_json(value, out));
  return out;
}

// Uses the same escapes as write_string but reports failure as a bool, which recon_event_hash
// gathers over its fields into one error.
bool append_recon_json_string(std::string_view text, std::string& out) {
  return append_canonical_string(text, out);
}

}  // namespace tavoro::core
