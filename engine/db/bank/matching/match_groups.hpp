// Match groups: the one record that clears statement lines against journal
// lines. Every way of settling a line (posting it, linking it, a transfer)
// ends in a confirmed group of signed allocations; a group whose two sides
// differ on an account posts a "Bank matching adjustment" for the difference.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// One signed part of a statement line (statement_line_id) or of a journal line
// (entry_id and line_no); it carries the sign of the item it takes from.
struct MatchAllocation {
  std::optional<std::string> statement_line_id;
  std::optional<std::string> entry_id;
  std::optional<std::uint32_t> line_no;
  core::Amount amount = 0;

  bool operator==(const MatchAllocation&) const = default;
};

struct CreateMatchGroup {
  std::vector<MatchAllocation> items;
  std::optional<std::string> adjustment_account_id;
  std::optional<std::string> note;

  bool operator==(const CreateMatchGroup&) const = default;
};

// Checks the proposed group and writes it, with its adjustment entry when the
// sides differ, in one write (nested in the caller's when one is open); the new
// group's id.
core::Result<std::string> create_match_group(BooksContext& books, const CreateMatchGroup& group);

// Inside the caller's write: one group of the whole statement line and every
// line of the entry on the line's money account, then the event `action`
// ("link", "post" or "match") with the line, the entry and the group.
core::Status match_line_to_entry(BooksContext& books, std::string_view line_id,
                                 std::string_view entry_id, std::string_view action);

// Links a waiting line to an entry already in the books that moves the same
// amount on its money account, in one write.
core::Status link_statement_line(BooksContext& books, std::string_view line_id,
                                 std::string_view entry_id);

// createMatchGroup and linkStatementLine.
BindingTable match_group_bindings();

}  // namespace tavoro::db
