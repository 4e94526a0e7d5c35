/*
 * Rebuilds a step's arguments with the references in them replaced by results of earlier steps.
 * resolve_batch_refs walks the value and copies what is plain; an object with $result goes to
 * resolve_result_ref, which picks the result by step_index and follows the path through step_into.
 * A bad step index or a path that is no array is an error, while a path that leads nowhere gives
 * null.
 */
#include "db/base/result_refs.hpp"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

namespace {

constexpr std::string_view kStepNotRun = "A batch step refers to a step that has not run";

// A path element picks a list item (negative counts from the end) or an object
// member; anything else, and any miss, gives null, from which the walk goes on.
core::Json step_into(const core::Json& current, const core::Json& element) {
  if (current.is_array() && element.is_number_integer()) {
    const auto size = static_cast<std::int64_t>(current.size());
    // Unsigned numbers are capped at the size before the cast: one of 2^63 or more would turn
    // negative and count from the end. The cap itself is out of range, so it gives null.
    std::int64_t index = element.is_number_unsigned()
                             ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                   element.get<std::uint64_t>(), static_cast<std::uint64_t>(size)))
                             : element.get<std::int64_t>();
    // In a list of 3, -1 becomes 2, the last item; -4 becomes -1 and gives null.
    if (index < 0) index += size;
    if (index < 0 || index >= size) return nullptr;
    return current[static_cast<std::size_t>(index)];
  }
  if (current.is_object() && element.is_string()) {
    const auto found = current.find(element.get_ref<const std::string&>());
    return found == current.end() ? core::Json(nullptr) : *found;
  }
  return nullptr;
}

// The step index of a result reference: a whole number below the number of
// steps run so far.
std::optional<std::size_t> step_index(const core::Json& index, std::size_t steps_run) {
  std::uint64_t number = 0;
  if (index.is_number_unsigned()) {
    number = index.get<std::uint64_t>();
  } else if (index.is_number_integer() && index.get<std::int64_t>() >= 0) {
    number = static_cast<std::uint64_t>(index.get<std::int64_t>());
  } else {
    return std::nullopt;
  }
  // After two steps only 0 and 1 pass, so a step cannot refer to itself or a later one.
  if (number >= steps_run) return std::nullopt;
  return static_cast<std::size_t>(number);
}

core::Result<core::Json> resolve_result_ref(const core::Json& ref,
                                            std::span<const core::Json> results) {
  // The find is read without a test for end(), so callers must have made sure that $result is
  // present, as resolve_batch_refs does.
  const std::optional<std::size_t> index = step_index(*ref.find("$result"), results.size());
  if (!index) return std::unexpected(core::invalid_input(kStepNotRun));
  core::Json value = results[*index];
  const auto path = ref.find("path");
  if (path == ref.end()) return value;
  if (!path->is_array()) {
    return std::unexpected(core::invalid_input("A batch result path must be an array"));
  }
  // step_into returns a new value, so `value` can be replaced while it is being walked.
  for (const core::Json& element : *path) value = step_into(value, element);
  return value;
}

}  // namespace

core::Result<core::Json> resolve_batch_refs(const core::Json& value,
                                            std::span<const core::Json> results,
                                            std::size_t depth) {
  if (depth > kMaxBatchRefDepth) {
    return std::unexpected(core::invalid_input("This batch is too deeply nested"));
  }
  if (value.is_array()) {
    core::Json resolved = core::Json::array();
    for (const core::Json& item : value) {
      core::Json resolved_item = TAVORO_TRY(resolve_batch_refs(item, results, depth + 1));
      resolved.push_back(std::move(resolved_item));
    }
    return resolved;
  }
  if (!value.is_object()) return value;
  // Tested before $json, so $result wins when both are present. What comes back is not resolved
  // again: a reference inside a result stays plain data.
  if (value.contains("$result")) return resolve_result_ref(value, results);
  if (const auto inner = value.find("$json"); inner != value.end()) {
    // Resolved first, so the text holds the results and not the references.
    const core::Json resolved = TAVORO_TRY(resolve_batch_refs(*inner, results, depth + 1));
    std::string text = TAVORO_TRY(compact_json_text(resolved));
    return core::Json(std::move(text));
  }
  core::Json resolved = core::Json::object();
  for (const auto& [name, member_value] : value.items()) {
    resolved[name] = TAVORO_TRY(resolve_batch_refs(member_value, results, depth + 1));
  }
  return resolved;
}

}  // namespace tavoro::db
