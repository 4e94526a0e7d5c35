// The one entry through which every engine method is called by name: the books
// host, batches, the public surface, the assistant and workflow steps all come
// through here and pass the dispatcher head. Nested calls re-enter on the same
// thread; the work owed once per request is left to the outermost call.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

struct BooksContext;

core::Result<core::Json> dispatch(BooksContext& books, std::string_view method,
                                  std::span<const core::Json> args);

// The call's reply as the JSON text a host sends: byte for byte compact_json of
// dispatch's reply, and refused STORAGE_ERROR where compact_json_text would
// refuse that reply. An outermost call of a method bound with a text form,
// made by anyone but the assistant (whose replies are projections of the
// tree), is written straight as text; any other is dispatch's tree written out.
core::Result<std::string> dispatch_text(BooksContext& books, std::string_view method,
                                        std::span<const core::Json> args);

// Whether a call of the method would start extension workflows, so that
// dispatch runs it with its triggers rather than through the head alone.
bool workflows_listen(BooksContext& books, std::string_view method);

// The run-queue follow-up of an outermost call that succeeded with no write
// open (dispatch runs it then): after syncApply the pending list may be stale; a
// method that raises a public event owes a drain to a later wfDrain when runs
// may wait; any other method drains now unless draining is held or under way. A
// failed drain is not the call's failure; the pending list is reloaded next time.
void take_waiting_runs_forward(BooksContext& books, std::string_view method);

// The assistant's view of a reply: a read-collection method's reply projected
// under the collection's record kind, a report's under "report", any other
// reply unchanged.
core::Result<core::Json> reshape_for_assistant(BooksContext& books, std::string_view method,
                                               core::Json reply);

}  // namespace tavoro::db
