#include "db/ai/assistant_page.hpp"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "core/json_lookup.hpp"
#include "core/result.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kTooLarge =
    "This reply is too large for the assistant. Ask for less: a shorter period, a filter or "
    "fewer rows.";
constexpr std::uint64_t kOffsetLimit = 10'000'000;

// The list a reply pages: the reply itself, or the longest list among its
// members; null for a reply with none. A reply that gives its own cursor pages
// itself, by its own arguments.
std::string_view longest_list(const core::Json& reply) {
  if (!reply.is_object() || reply.contains("next_cursor")) return {};
  std::string_view key;
  std::size_t longest = 0;
  for (const auto& [name, value] : reply.items()) {
    if (value.is_array() && (key.empty() || value.size() > longest)) {
      key = name;
      longest = value.size();
    }
  }
  return key;
}

core::Json& list_of(core::Json& reply, std::string_view key) {
  return key.empty() ? reply : reply[std::string(key)];
}

std::size_t text_size(const core::Json& value) {
  return value.dump(-1, ' ', false, core::Json::error_handler_t::replace).size();
}

// As many rows from the front as keep the whole reply within the bytes: each
// row costs its text and the comma before it.
std::size_t rows_within_bytes(const core::Json& rows, std::size_t rest) {
  std::size_t used = rest;
  std::size_t kept = 0;
  for (const core::Json& row : rows) {
    used += text_size(row) + (kept == 0 ? 0 : 1);
    if (used > kAssistantReplyBytes) break;
    ++kept;
  }
  return kept;
}

core::Json page_scope(std::size_t returned, std::size_t total, bool more) {
  return {{"returned", returned}, {"total", total}, {"truncated", more}};
}

}  // namespace

core::Result<std::uint64_t> cursor_offset(std::string_view digits, std::uint64_t limit,
                                          std::string_view too_far) {
  std::uint64_t offset = 0;
  const auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), offset);
  if (digits.empty() || fault != std::errc() || end != digits.data() + digits.size()) {
    return std::unexpected(core::invalid_input("Use the returned cursor."));
  }
  if (offset > limit) return std::unexpected(core::too_large(too_far));
  return offset;
}

core::Result<AssistantPage> read_assistant_page(const core::Json& argument) {
  if (argument.is_null()) return AssistantPage{};
  if (!argument.is_object())
    return std::unexpected(core::invalid_input("Use the returned cursor."));
  for (const auto& [name, value] : argument.items()) {
    if (name != "cursor") return std::unexpected(core::invalid_input("Use the returned cursor."));
  }
  const core::Json* cursor = core::json_member(argument, "cursor");
  if (cursor == nullptr || cursor->is_null()) return AssistantPage{};
  if (!cursor->is_string()) return std::unexpected(core::invalid_input("Use the returned cursor."));
  const std::uint64_t offset =
      TAVORO_TRY(cursor_offset(cursor->get_ref<const std::string&>(), kOffsetLimit,
                               "Narrow the read before paging further."));
  return AssistantPage{offset};
}

core::Result<core::Json> page_for_assistant(core::Json reply, AssistantPage page,
                                            const AssistantReshape& reshape) {
  const bool whole_list = reply.is_array();
  const std::string key(whole_list ? std::string_view{} : longest_list(reply));
  if (!whole_list && key.empty()) {
    core::Json shaped = TAVORO_TRY(reshape(std::move(reply)));
    if (text_size(shaped) > kAssistantReplyBytes) {
      return std::unexpected(core::too_large(kTooLarge));
    }
    return shaped;
  }
  // Only the page's rows are reshaped: the rest never reach the assistant.
  core::Json& all = list_of(reply, key);
  const std::size_t total = all.size();
  const std::size_t first = page.offset < total ? static_cast<std::size_t>(page.offset) : total;
  const std::size_t end = std::min(first + kAssistantPageRows, total);
  core::Json rows = core::Json::array();
  for (std::size_t i = first; i < end; ++i) rows.push_back(std::move(all[i]));
  all = std::move(rows);
  // A list within one page stays as the method gives it; a longer one, or a
  // later page, comes with the signal.
  const bool paged_before = first > 0 || end < total;
  core::Json shaped = TAVORO_TRY(reshape(std::move(reply)));
  core::Json& shown = list_of(shaped, key);
  if (!shown.is_array()) return shaped;

  const std::size_t bytes = text_size(shaped);
  std::size_t kept = shown.size();
  if (bytes > kAssistantReplyBytes) {
    const std::size_t rows_bytes = text_size(shown);
    kept = rows_within_bytes(shown, bytes - rows_bytes + 2);
    if (kept == 0) return std::unexpected(core::too_large(kTooLarge));
    shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(kept), shown.end());
  }
  const std::size_t next = first + kept;
  const bool more = next < total;
  if (!paged_before && !more) return shaped;
  if (whole_list) {
    return core::Json{
        {"rows", std::move(shaped)},
        {"next_cursor", more ? core::Json(std::to_string(next)) : core::Json(nullptr)},
        {"scope", page_scope(kept, total, more)}};
  }
  shaped["next_cursor"] = more ? core::Json(std::to_string(next)) : core::Json(nullptr);
  shaped["page"] = page_scope(kept, total, more);
  shaped["page"]["list"] = key;
  return shaped;
}

}  // namespace tavoro::db
