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
// A cursor goes on after the row it last gave, by the members the list is in
// order of (found from its rows: one to three members, each either way, that
// tell every row apart), so that a write between two pages neither repeats a
// row nor loses one. A list in no such order goes on at its position while the
// rows before it are the ones given; once they are not, or a list no longer
// keeps its order and the row is gone, the cursor is refused rather than lose
// or repeat a row. A cursor is sealed for the read it was given for: the method
// and its arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/page_cursor.hpp"

namespace tavoro::db {

inline constexpr std::size_t kAssistantPageRows = 200;
inline constexpr std::size_t kAssistantReplyBytes = 256 * 1024;

// The read whose pages the cursors are sealed for.
struct PagedRead {
  const CursorSeal& seal;
  std::string read;  // the method and its arguments, as one text
};

// The read of `method` with these arguments.
PagedRead paged_read(const CursorSeal& seal, std::string_view method, const core::Json& args);

// Where a page starts: the cursor a page before it gave, or the first page.
// Beside it, what the person has typed in the thread the call belongs to.
struct AssistantPage {
  std::optional<std::string> list;  // the pointer of the list it reads; none: the first page
  core::Json position = nullptr;    // where in it; null: at its first row
  std::vector<std::string> typed;
};

inline constexpr std::size_t kTypedMessagesMost = 32;
inline constexpr std::size_t kTypedMessageBytesMost = 32'768;

// `{"cursor": <a next_cursor this read gave>, "typed": [<message>, ...]}`,
// each member optional, or null; INVALID_INPUT "Use the returned cursor." for a
// cursor it did not give, and the fields message (core::kCheckFields) for
// typed messages that are not at most 32 texts of at most 32,768 bytes.
core::Result<AssistantPage> read_assistant_page(const PagedRead& read, const core::Json& argument);

// The reply's page, reshaped for the assistant by `reshape`, which sees only
// the rows of the page. TOO_LARGE for a reply that is over the bytes with no
// list to page, or whose one row is; INVALID_INPUT for a cursor whose place
// the list no longer has.
using AssistantReshape = std::function<core::Result<core::Json>(core::Json)>;
core::Result<core::Json> page_for_assistant(core::Json reply, const AssistantPage& page,
                                            const PagedRead& read, const AssistantReshape& reshape);

}  // namespace tavoro::db
