// The bound on every reply the assistant reads by a method's name. Whatever
// reaches the assistant goes to the remote service: a list of 60,000 invoices
// was 40 MB of reply. A list reply becomes a page of it, with the signal the
// assistant's own find gives: `next_cursor` (null on the last page) and
// `scope` with `returned`, `total` and `truncated`; a reply that holds a long
// list pages that list in place. Nothing the assistant reads is more than
// kAssistantPageRows rows of one list nor kAssistantReplyBytes bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

inline constexpr std::size_t kAssistantPageRows = 200;
inline constexpr std::size_t kAssistantReplyBytes = 256 * 1024;

// Where a page starts: the cursor a page before it gave, or the first row.
struct AssistantPage {
  std::uint64_t offset = 0;
};

// The row a page's cursor names: its decimal digits, at most `limit`;
// INVALID_INPUT "Use the returned cursor." for any other text, TOO_LARGE with
// `too_far` past the limit.
core::Result<std::uint64_t> cursor_offset(std::string_view digits, std::uint64_t limit,
                                          std::string_view too_far);

// `{"cursor": "200"}`, or null or absent for the first page.
core::Result<AssistantPage> read_assistant_page(const core::Json& argument);

// The reply's page, reshaped for the assistant by `reshape`, which sees only
// the rows of the page. TOO_LARGE for a reply that is over the bytes with no
// list to page, or whose one row is.
using AssistantReshape = std::function<core::Result<core::Json>(core::Json)>;
core::Result<core::Json> page_for_assistant(core::Json reply, AssistantPage page,
                                            const AssistantReshape& reshape);

}  // namespace tavoro::db
