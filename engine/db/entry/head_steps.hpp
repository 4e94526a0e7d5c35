// The dispatcher head's table-driven parts, each in its own source: the branch
// scope of a restricted member, the rules on meta keys, and the eTIMS runner's
// outbox calls the till lock lets through.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/registry.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Whether a member restricted to some branches may call the method at all (its
// document may still be checked); `entry` is the method's registry row or nullptr.
// The interface's catalogue is generated from this rule.
bool open_to_restricted_member(std::string_view method, const core::MethodEntry* entry);

// The methods whose document the branch scope checks, from its table of checks
// (which stays beside the step: each row carries its query).
std::vector<std::string_view> branch_checked_methods();

// Step 6: applies only to an actor restricted to some branches. `entry` is the
// method's registry row or nullptr.
core::Status check_branch_scope(BooksContext& books, std::string_view method,
                                const core::MethodEntry* entry, std::span<const core::Json> args);

// Step 7: applies only to getMeta and setMeta called by an actor.
core::Status check_meta_key_access(const BooksContext& books, std::string_view method,
                                   std::span<const core::Json> args);

// Whether the call is the eTIMS runner's own record of KRA's answers (made as
// the device), which passes a till whoever holds it: on the fiscal outbox, on
// a stock movement still waiting, or an item's first KRA code. Reads the
// record the call names; a record that does not read is not the runner's.
bool runner_outbox_call(BooksContext& books, std::string_view method,
                        std::span<const core::Json> args);

// Whether the till's answer to a call of the device depends on a stored record
// the call writes (a movement's KRA state, an item's code, the outbox
// document it renumbers): the head then decides inside the call's write, so a
// second writer cannot change the record between the decision and the write.
bool runner_call_reads_its_record(const BooksContext& books, std::string_view method,
                                  std::span<const core::Json> args);

}  // namespace tavoro::db
