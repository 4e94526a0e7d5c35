// What the engine entry needs of the workflow runs of installed extensions while
// they have not landed: the trigger index, the write body that runs a method
// with the workflows it triggers, and the drain of waiting runs. The runs'
// session state is declared beside it (workflow_session.hpp).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/workflows/workflow_session.hpp"

namespace tavoro::db {

enum class ExtTriggerKind { AfterOperation, OnEvent, Other };

// One workflow trigger of an installed, bound extension.
struct ExtTrigger {
  ExtTriggerKind kind = ExtTriggerKind::Other;
  std::string key;  // "{op}@{major}" after an operation; the event key on an event
  bool paused = false;
};

// No extension can be installed before the extension records land: no trigger.
core::Result<std::vector<ExtTrigger>> refresh_ext_trigger_index(BooksContext& books);

// The dispatcher head for a method; the workflow runs are handed it by the
// entry, which sits above every domain.
using MethodHead = core::Result<core::Json> (*)(BooksContext& books, std::string_view method,
                                                std::span<const core::Json> args);

// The head for the method, then the runs of the workflows the call triggers
// (none can exist yet), all inside the caller's write.
core::Result<core::Json> run_method_with_triggers(BooksContext& books, MethodHead head,
                                                  std::string_view method,
                                                  std::span<const core::Json> args);

// Runs the workflows bound to a public operation (such as "sales.invoice") for
// one document, inside the caller's write; none can be bound yet.
core::Status run_operation_triggers(BooksContext& books, std::string_view operation,
                                    std::string_view document_id);

// Takes the waiting runs forward with the draining flag set, loading the pending
// list when it is not known; a call made while draining does nothing. No run can
// wait before the run records land: the list is known to be empty.
core::Result<std::size_t> list_pending_runs(BooksContext& books);

}  // namespace tavoro::db
