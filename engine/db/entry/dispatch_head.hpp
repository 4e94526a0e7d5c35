// The dispatcher head: the one gate between the engine entry and the command
// bodies. It runs every check in a fixed order (till lock, assistant ceiling,
// name and argument count, size guard, extension guard, branch scope, meta
// keys, module switch, station gate, HR gate and a member's grant, self-service
// arguments and link), offers the call to the command groups and redacts
// employee records in the reply. The first refusal ends the call.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxMethodNameBytes = 64;
inline constexpr std::size_t kMaxMethodArguments = 4;

// Called by the engine entry (and by the write body of a method that workflows
// listen to); every other caller goes through dispatch.
core::Result<core::Json> dispatch_head(BooksContext& books, std::string_view method,
                                       std::span<const core::Json> args);

// The same call answered as the reply's JSON text, for a host that sends it as
// bytes: a method bound with a text form (RawMethodBody) writes it after the
// head's checks, with nothing to redact (such a method's replies carry no
// employee record) and refused STORAGE_ERROR when some text in it is not UTF-8,
// as compact_json_text refuses a tree; any other method is dispatch_head's tree
// written by compact_json_text. The entry's dispatch_text decides which.
core::Result<std::string> dispatch_head_text(BooksContext& books, std::string_view method,
                                             std::span<const core::Json> args);

// The head's checks alone (every step before the command groups), for the
// methods a host serves itself: they are refused wherever a dispatched call of
// the same name and arguments would be (till lock, manager PIN, gates).
core::Status check_dispatch_call(BooksContext& books, std::string_view method,
                                 std::span<const core::Json> args);

// The last step before redaction: the command groups in the head's order; the
// first reply or error ends the search, and when no group serves the method
// INVALID_INPUT "Unknown database request".
core::Result<core::Json> offer_to_command_groups(BooksContext& books, std::string_view method,
                                                 std::span<const core::Json> args);

// The text member `name` of the first argument object; none when there is no
// argument, it is not an object, or the member is missing or not text.
std::optional<std::string> argument_field(std::span<const core::Json> args, std::string_view name);

// A key matches a rule equal to it once the rule's trailing dots are removed,
// and a rule ending "." that it begins with.
bool meta_rule_matches(std::string_view key, std::span<const std::string_view> rules);

// The one-parameter query's branch_id for the id must lie within the actor's
// branch scope (a null branch does not); no row passes, and so does an empty
// query (the owning domain keeps no such document yet); an absent id is
// BRANCH_FORBIDDEN. Storage failures are returned as they are.
core::Status check_document_branch(BooksContext& books, std::string_view query,
                                   const std::optional<std::string>& id);

}  // namespace tavoro::db
