// The bound on every reply the assistant reads by a method's name. Whatever
// reaches the assistant goes to the remote service: a list of 60,000 invoices
// was 40 MB of reply. A list reply becomes a page of it, with the signal the
// assistant's own find gives: `next_cursor` (null on the last page) and
// `scope` with `returned`, `total` and `truncated`. A reply that holds lists,
// at any depth, reads each list longer than a page (or too large for the
// bytes) a page at a time in place, one list after another: `page` names the
// list the page reads (`list`, a JSON pointer) and every list so read
// (`lists`), each of the others empty on this page. Nothing the assistant
// reads is more than kAssistantPageRows rows of one list nor
// kAssistantReplyBytes bytes.
//
// A cursor goes on after the row it last gave, by the member that tells the
// list's rows apart, so that a write between two pages neither repeats a row
// nor loses one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

inline constexpr std::size_t kAssistantPageRows = 200;
inline constexpr std::size_t kAssistantReplyBytes = 256 * 1024;

// Where a page starts: the cursor a page before it gave, or the first page.
struct AssistantPage {
  std::optional<std::string> list;  // the pointer of the list it reads; none: the first page
  std::uint64_t offset = 0;         // where it starts when the row it goes on after is gone
  core::Json after = nullptr;       // [member, value] of the row it goes on after, or null
  core::Json next = nullptr;        // and of the row that came next
};

// `{"cursor": <a next_cursor given>}`, or null or absent for the first page;
// INVALID_INPUT "Use the returned cursor." for any other.
core::Result<AssistantPage> read_assistant_page(const core::Json& argument);

// The reply's page, reshaped for the assistant by `reshape`, which sees only
// the rows of the page. TOO_LARGE for a reply that is over the bytes with no
// list to page, or whose one row is.
using AssistantReshape = std::function<core::Result<core::Json>(core::Json)>;
core::Result<core::Json> page_for_assistant(core::Json reply, AssistantPage page,
                                            const AssistantReshape& reshape);

}  // namespace tavoro::db
