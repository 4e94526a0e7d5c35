#include "db/ai/assistant_page.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_lookup.hpp"
#include "core/result.hpp"
#include "db/ai/page_cursor.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kTooLarge =
    "This reply is too large for the assistant. Ask for less: a shorter period, a filter or "
    "fewer rows.";
constexpr std::uint64_t kOffsetLimit = 10'000'000;

// A list of the reply by where it sits: the member names from the top, none
// for a reply that is itself the list.
using ListPath = std::vector<std::string>;

// The path as a JSON pointer, as the page names it to the assistant.
std::string pointer_text(const ListPath& path) {
  std::string out;
  for (const std::string& name : path) {
    out += '/';
    for (const char c : name) {
      if (c == '~') {
        out += "~0";
      } else if (c == '/') {
        out += "~1";
      } else {
        out += c;
      }
    }
  }
  return out;
}

core::Json* list_at(core::Json& reply, const ListPath& path) {
  core::Json* node = &reply;
  for (const std::string& name : path) {
    if (!node->is_object()) return nullptr;
    const auto found = node->find(name);
    if (found == node->end()) return nullptr;
    node = &*found;
  }
  return node->is_array() ? node : nullptr;
}

// Every list of the reply at any depth, in the reply's own order; a list's
// rows are its own, and what lists they hold come with them.
void collect_lists(const core::Json& node, ListPath& path, std::vector<ListPath>& lists) {
  if (node.is_array()) {
    lists.push_back(path);
    return;
  }
  if (!node.is_object()) return;
  for (const auto& [name, value] : node.items()) {
    path.push_back(name);
    collect_lists(value, path, lists);
    path.pop_back();
  }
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

// The member that tells each row of a list from every other, which a page
// goes on after: its id, else a member naming an id, else its code, number or
// name; a list of plain values by the value itself. Empty where no member is
// held by every row once, as rows that are alike: such a list pages by
// position.
std::optional<std::string> key_member(const core::Json& rows) {
  if (rows.empty()) return std::nullopt;
  const auto unique_by = [&rows](const std::string& member) {
    std::set<std::string> seen;
    for (const core::Json& row : rows) {
      const core::Json* value = member.empty() ? &row : core::json_member(row, member);
      if (value == nullptr || value->is_structured() || value->is_null()) return false;
      if (!seen.insert(value->dump()).second) return false;
    }
    return true;
  };
  if (!rows.front().is_object()) {
    return unique_by("") ? std::optional<std::string>("") : std::nullopt;
  }
  std::vector<std::string> candidates{"id"};
  for (const auto& [name, value] : rows.front().items()) {
    if (name != "id" && (name.ends_with("Id") || name.ends_with("_id"))) candidates.push_back(name);
  }
  for (const char* name : {"code", "number", "name"}) candidates.emplace_back(name);
  for (const std::string& member : candidates) {
    if (unique_by(member)) return member;
  }
  return std::nullopt;
}

core::Json row_key(const core::Json& row, const std::optional<std::string>& member) {
  if (!member) return nullptr;
  const core::Json* value = member->empty() ? &row : core::json_member(row, *member);
  return value == nullptr ? core::Json(nullptr) : core::Json::array({*member, *value});
}

std::optional<std::size_t> row_of_key(const core::Json& rows, const core::Json& key) {
  if (!key.is_array() || key.size() != 2 || !key[0].is_string()) return std::nullopt;
  const std::string& member = key[0].get_ref<const std::string&>();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const core::Json* value = member.empty() ? &rows[i] : core::json_member(rows[i], member);
    if (value != nullptr && *value == key[1]) return i;
  }
  return std::nullopt;
}

// Where the page starts in its list: after the row the page before ended
// with, else at the row it would have gone on with, so that rows added or
// removed between two pages neither repeat a row nor skip one; at the
// cursor's position where both are gone.
std::size_t page_start(const core::Json& rows, const AssistantPage& page) {
  if (const auto after = row_of_key(rows, page.after)) return *after + 1;
  if (const auto next = row_of_key(rows, page.next)) return *next;
  return page.offset < rows.size() ? static_cast<std::size_t>(page.offset) : rows.size();
}

std::string cursor_text(const ListPath& path, std::size_t next, core::Json after, core::Json then) {
  return page_cursor_text(
      core::Json::array({pointer_text(path), next, std::move(after), std::move(then)}));
}

// The lists read a page at a time: those longer than a page, and, while the
// rest of the reply is over the bytes, the largest of the others.
std::vector<ListPath> paged_lists(const core::Json& reply, const std::vector<ListPath>& lists) {
  std::vector<bool> paged(lists.size(), false);
  core::Json rest = reply;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    core::Json* list = list_at(rest, lists[i]);
    if (list != nullptr && list->size() > kAssistantPageRows) {
      paged[i] = true;
      *list = core::Json::array();
    }
  }
  while (text_size(rest) > kAssistantReplyBytes) {
    std::size_t largest = lists.size();
    std::size_t largest_bytes = 0;
    for (std::size_t i = 0; i < lists.size(); ++i) {
      const core::Json* list = paged[i] ? nullptr : list_at(rest, lists[i]);
      if (list == nullptr || list->empty()) continue;
      const std::size_t bytes = text_size(*list);
      if (bytes > largest_bytes) {
        largest = i;
        largest_bytes = bytes;
      }
    }
    if (largest == lists.size()) break;
    paged[largest] = true;
    *list_at(rest, lists[largest]) = core::Json::array();
  }
  std::vector<ListPath> out;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (paged[i]) out.push_back(lists[i]);
  }
  return out;
}

core::Json page_scope(std::size_t returned, std::size_t total, bool more) {
  return {{"returned", returned}, {"total", total}, {"truncated", more}};
}

core::Result<core::Json> shaped_within_bytes(core::Json reply, const AssistantReshape& reshape) {
  core::Json shaped = TAVORO_TRY(reshape(std::move(reply)));
  if (text_size(shaped) > kAssistantReplyBytes) return std::unexpected(core::too_large(kTooLarge));
  return shaped;
}

}  // namespace

core::Result<AssistantPage> read_assistant_page(const core::Json& argument) {
  const auto refused = [] { return std::unexpected(core::invalid_input(kUseTheCursor)); };
  if (argument.is_null()) return AssistantPage{};
  if (!argument.is_object()) return refused();
  for (const auto& [name, value] : argument.items()) {
    if (name != "cursor") return refused();
  }
  const core::Json* cursor = core::json_member(argument, "cursor");
  if (cursor == nullptr || cursor->is_null()) return AssistantPage{};
  if (!cursor->is_string()) return refused();
  const core::Json parts = TAVORO_TRY(page_cursor_parts(cursor->get_ref<const std::string&>(), 4));
  const auto a_key = [](const core::Json& key) {
    return key.is_null() ||
           (key.is_array() && key.size() == 2 && key[0].is_string() && !key[1].is_structured());
  };
  if (!parts[0].is_string() || !parts[1].is_number_unsigned() || !a_key(parts[2]) ||
      !a_key(parts[3]))
    return refused();
  const auto offset = parts[1].get<std::uint64_t>();
  if (offset > kOffsetLimit)
    return std::unexpected(core::too_large("Narrow the read before paging further."));
  return AssistantPage{
      .list = parts[0].get<std::string>(), .offset = offset, .after = parts[2], .next = parts[3]};
}

core::Result<core::Json> page_for_assistant(core::Json reply, AssistantPage page,
                                            const AssistantReshape& reshape) {
  // A reply that gives its own cursor pages itself, by its own arguments.
  if (reply.is_object() && reply.contains("next_cursor"))
    return shaped_within_bytes(std::move(reply), reshape);
  std::vector<ListPath> lists;
  ListPath path;
  collect_lists(reply, path, lists);
  std::vector<ListPath> paged = paged_lists(reply, lists);
  if (page.list) {
    const auto named = std::ranges::find(lists, *page.list, pointer_text);
    if (named == lists.end()) return std::unexpected(core::invalid_input(kUseTheCursor));
    // A list that has shrunk to a page since is still read from where it was.
    if (std::ranges::find(paged, *named) == paged.end()) {
      paged.push_back(*named);
      std::ranges::sort(paged, {}, [&lists](const ListPath& p) {
        return std::ranges::find(lists, p) - lists.begin();
      });
    }
  }
  // A reply within the bounds stays as the method gives it.
  if (paged.empty()) return shaped_within_bytes(std::move(reply), reshape);

  const auto current =
      page.list ? std::ranges::find(paged, *page.list, pointer_text) : paged.begin();
  const ListPath& at = *current;
  core::Json& all = *list_at(reply, at);
  const std::size_t total = all.size();
  const std::optional<std::string> member = key_member(all);
  const std::size_t first = page.list ? page_start(all, page) : 0;
  const std::size_t end = std::min(first + kAssistantPageRows, total);
  // The keys of the page's rows and of the row after them.
  std::vector<core::Json> keys;
  for (std::size_t i = first; i < std::min(end + 1, total); ++i)
    keys.push_back(row_key(all[i], member));
  core::Json rows = core::Json::array();
  for (std::size_t i = first; i < end; ++i) rows.push_back(std::move(all[i]));
  all = std::move(rows);
  // The other long lists come on their own pages, before or after this one.
  for (const ListPath& other : paged) {
    if (other != at) *list_at(reply, other) = core::Json::array();
  }
  // Only the page's rows are reshaped: the rest never reach the assistant.
  core::Json shaped = TAVORO_TRY(reshape(std::move(reply)));
  core::Json* shown = list_at(shaped, at);
  if (shown == nullptr) return shaped;

  const std::size_t bytes = text_size(shaped);
  std::size_t kept = shown->size();
  if (bytes > kAssistantReplyBytes) {
    kept = rows_within_bytes(*shown, bytes - text_size(*shown) + 2);
    if (kept == 0) return std::unexpected(core::too_large(kTooLarge));
    shown->erase(shown->begin() + static_cast<std::ptrdiff_t>(kept), shown->end());
  }
  const std::size_t next = first + kept;
  const auto later = std::next(current);
  core::Json next_cursor = nullptr;
  if (next < total) {
    next_cursor =
        cursor_text(at, next, kept == 0 ? core::Json(nullptr) : keys[kept - 1], keys[kept]);
  } else if (later != paged.end()) {
    next_cursor = cursor_text(*later, 0, nullptr, nullptr);
  }
  const bool more = !next_cursor.is_null();
  if (at.empty()) {
    return core::Json{{"rows", std::move(shaped)},
                      {"next_cursor", std::move(next_cursor)},
                      {"scope", page_scope(kept, total, more)}};
  }
  core::Json scope = page_scope(kept, total, more);
  scope["list"] = pointer_text(at);
  core::Json names = core::Json::array();
  for (const ListPath& one : paged) names.push_back(pointer_text(one));
  scope["lists"] = std::move(names);
  shaped["next_cursor"] = std::move(next_cursor);
  shaped["page"] = std::move(scope);
  return shaped;
}

}  // namespace tavoro::db
