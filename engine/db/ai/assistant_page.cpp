#include "db/ai/assistant_page.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/compact_json.hpp"
#include "core/json_lookup.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/ai/list_order.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kTooLarge =
    "This reply is too large for the assistant. Ask for less: a shorter period, a filter or "
    "fewer rows.";
constexpr std::string_view kListChanged =
    "This list has changed in a way the cursor cannot follow. Read it again from the first "
    "page.";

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

// Where a page starts in its list and the position of the page after it. A
// list in an order of its rows' members goes on after the row the page before
// ended with, by its values of those members; any other list at its position,
// while the rows before it are the ones given then.
class ListPlace {
 public:
  // The place of a list's first page.
  explicit ListPlace(const core::Json& rows) : order_(find_list_order(rows)) {}

  // The place a cursor's position names in the list as it now is.
  static core::Result<ListPlace> of(const core::Json& rows, const core::Json& position);

  std::size_t first() const { return first_; }

  // The position of each page that could come next: the one starting at
  // first + 1, first + 2, ... end.
  std::vector<core::Json> positions(const core::Json& rows, std::size_t end) const {
    std::vector<core::Json> out;
    std::string digest = order_ ? std::string() : prefix_digest(rows, first_);
    for (std::size_t next = first_ + 1; next <= end; ++next) {
      if (order_) {
        out.push_back(core::Json{{"order", order_json(*order_)},
                                 {"after", order_values(rows[next - 1], *order_)}});
      } else {
        digest = chained(digest, rows[next - 1]);
        out.push_back(core::Json{{"at", next}, {"given", digest}});
      }
    }
    return out;
  }

 private:
  ListPlace() = default;

  // The digest of the rows up to one, from that of the rows before it.
  static std::string chained(const std::string& before, const core::Json& row) {
    return core::to_hex_lower(core::sha256(
        before + '\n' + row.dump(-1, ' ', false, core::Json::error_handler_t::replace)));
  }

  // The digest of the list's first `count` rows as they read.
  static std::string prefix_digest(const core::Json& rows, std::size_t count) {
    std::string digest;
    for (std::size_t i = 0; i < count; ++i) digest = chained(digest, rows[i]);
    return digest;
  }

  std::optional<ListOrder> order_;
  std::size_t first_ = 0;
};

core::Result<ListPlace> ListPlace::of(const core::Json& rows, const core::Json& position) {
  ListPlace place;
  if (position.is_null()) {
    place.order_ = find_list_order(rows);
    return place;
  }
  const auto changed = [] { return std::unexpected(core::invalid_input(kListChanged)); };
  if (const core::Json* after = core::json_member(position, "after")) {
    const core::Json* named = core::json_member(position, "order");
    std::optional<ListOrder> order = named ? order_from_json(*named) : std::nullopt;
    if (!order || !after->is_array() || after->size() != order->size()) {
      return std::unexpected(core::invalid_input(kUseTheCursor));
    }
    if (keeps_order(rows, *order)) {
      place.first_ = first_after(rows, *order, *after);
    } else if (const auto row = row_holding(rows, *order, *after)) {
      place.first_ = *row + 1;
    } else {
      return changed();
    }
    place.order_ = std::move(order);
    return place;
  }
  const core::Json* at = core::json_member(position, "at");
  const core::Json* given = core::json_member(position, "given");
  if (at == nullptr || !at->is_number_unsigned() || given == nullptr || !given->is_string()) {
    return std::unexpected(core::invalid_input(kUseTheCursor));
  }
  const auto count = at->get<std::uint64_t>();
  if (count > rows.size()) return changed();
  place.first_ = static_cast<std::size_t>(count);
  if (prefix_digest(rows, place.first_) != given->get_ref<const std::string&>()) return changed();
  return place;
}

std::string cursor_text(const PagedRead& read, const ListPath& path, core::Json position) {
  return read.seal.seal(CursorPlace::Execute, read.read,
                        core::Json::array({pointer_text(path), std::move(position)}));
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

PagedRead paged_read(const CursorSeal& seal, std::string_view method, const core::Json& args) {
  return PagedRead{seal, core::compact_json(core::Json::array({method, args}))};
}

core::Result<std::vector<std::string>> typed_messages(const core::Json* typed) {
  std::vector<std::string> messages;
  if (typed == nullptr || typed->is_null()) return messages;
  if (!typed->is_array() || typed->size() > kTypedMessagesMost) {
    return std::unexpected(core::fields_error());
  }
  for (const core::Json& message : *typed) {
    if (!message.is_string() ||
        message.get_ref<const std::string&>().size() > kTypedMessageBytesMost) {
      return std::unexpected(core::fields_error());
    }
    messages.push_back(message.get<std::string>());
  }
  return messages;
}

core::Result<AssistantPage> read_assistant_page(const PagedRead& read, const core::Json& argument) {
  const auto refused = [] { return std::unexpected(core::invalid_input(kUseTheCursor)); };
  if (argument.is_null()) return AssistantPage{};
  if (!argument.is_object()) return refused();
  for (const auto& [name, value] : argument.items()) {
    if (name != "cursor" && name != "typed") return refused();
  }
  AssistantPage page;
  page.typed = TAVORO_TRY(typed_messages(core::json_member(argument, "typed")));
  const core::Json* cursor = core::json_member(argument, "cursor");
  if (cursor == nullptr || cursor->is_null()) return page;
  if (!cursor->is_string()) return refused();
  const core::Json parts = TAVORO_TRY(
      read.seal.open(CursorPlace::Execute, read.read, cursor->get_ref<const std::string&>(), 2));
  if (!parts[0].is_string() || !(parts[1].is_null() || parts[1].is_object())) return refused();
  page.list = parts[0].get<std::string>();
  page.position = parts[1];
  return page;
}

core::Result<core::Json> page_for_assistant(core::Json reply, const AssistantPage& page,
                                            const PagedRead& read,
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
  const ListPlace place =
      TAVORO_TRY(page.list ? ListPlace::of(all, page.position) : ListPlace(all));
  const std::size_t first = place.first();
  const std::size_t end = std::min(first + kAssistantPageRows, total);
  const std::vector<core::Json> positions = place.positions(all, end);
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
    next_cursor = cursor_text(read, at, positions[kept - 1]);
  } else if (later != paged.end()) {
    next_cursor = cursor_text(read, *later, nullptr);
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
