// The workflow runs of installed extensions: the index of their triggers, the
// write body that runs a method with the workflows it triggers, the start of
// one run with its budgets, the runs that record events and public operations
// trigger, the drain of waiting runs, and the methods that list runs and
// notices, pause a workflow and start one by hand. The runs' session state is
// declared beside it (workflow_session.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/ext/ext.hpp"
#include "db/workflows/workflow_session.hpp"

namespace tavoro::db {

// The triggers of the switched-on extensions in extension-id order, each
// extension's in manifest order; rebuilt when the install history changed.
core::Result<std::vector<ExtTrigger>> refresh_ext_trigger_index(BooksContext& books);

// What a step's call would do, as the public operation table tells it.
struct WorkflowCallFacts {
  std::uint8_t class_rank =
      0;  // Look 0, Draft, Post, Setup, MoneyOut, Send, Critical, Irreversible 7
  bool pivot = false;
  std::string permission;        // the grant of the engine method behind it; empty: none
  std::int64_t value_minor = 0;  // the money the body moves
};

// What the runs need from the entry, which sits above every domain: a public
// operation called with a body as the acting principal, the facts of such a
// call, the grants that a manifest's scopes stand for, and the book's today in
// its own zone (a run's day, for its conditions and the daily budget). The
// entry sets them on the books before it runs a method.
struct WorkflowServices {
  core::Result<core::Json> (*call_operation)(BooksContext& books, std::string_view operation,
                                             const core::Json& body) = nullptr;
  core::Result<WorkflowCallFacts> (*call_facts)(std::string_view operation,
                                                const core::Json& body) = nullptr;
  std::vector<std::string> (*scope_permissions)(std::span<const std::string> scopes) = nullptr;
  core::Result<std::string> (*books_today)(BooksContext& books) = nullptr;
};

// Sets the services and the starter of record-event runs on the books.
void install_workflow_runs(BooksContext& books, const WorkflowServices& services);

// The dispatcher head for a method; the workflow runs are handed it by the
// entry.
using MethodHead = core::Result<core::Json> (*)(BooksContext& books, std::string_view method,
                                                std::span<const core::Json> args);

// The head for the method, then a run of each workflow in `triggered` about
// the call's reply, all inside the caller's write; a failure of either is the
// result.
core::Result<core::Json> run_method_with_triggers(BooksContext& books, MethodHead head,
                                                  std::string_view method,
                                                  std::span<const core::Json> args,
                                                  std::span<const ExtTrigger> triggered);

// Runs the workflows listening to a public operation's event (such as
// "sales.invoice") for one document, inside the caller's write.
core::Status run_operation_triggers(BooksContext& books, std::string_view operation,
                                    std::string_view document_id);

// What one run is about and why it starts.
struct RunStart {
  const InstalledExtension* installed = nullptr;
  const ext::Workflow* workflow = nullptr;
  std::string trigger_key;
  std::optional<std::string> record_id;
  core::Json record = core::Json::object();  // what `$record.<key>` reads
  // Started by the signed-in principal by hand, not by a trigger.
  bool started_by_hand = false;
  // The signed-in principal's own act (a start, a retry, an OK): the steps act
  // only within their grants and a step beyond them refuses the whole call.
  bool acts_for_caller = false;
};

// The three acts a person takes on a run.
enum class RunAct { Start, Retry, Approve };

// Whether the signed-in principal may take the act: they may view the run's
// list (for a run about no list, one of the extension's), the run acting for
// them would hold every grant its steps need, and for an OK they hold the
// grants of the operations it waits on. Refused as the list or the step would
// refuse them; the device owner always may.
core::Status check_run_caller(BooksContext& books, const RunStart& start, RunAct act);

// Starts and runs one workflow inside the caller's write, unless its `when`
// does not hold (then none: no run). A condition that does not read or
// evaluate is CONDITION_UNREADABLE. A run more than three levels deep, beyond
// 20 runs under one outermost write or past 2,000 runs of the extension in a
// day is kept as skipped with its reason (BUDGET_EXCEEDED) and nothing of it
// is done; the change that started it stands. A run
// whose steps call an operation that needs a person's OK is kept as held, with
// nothing done, until wfApproveRun. A failing step ends the run with its steps
// undone and the failure on the run (a to-do for a person unless the step says
// `stop`); the caller's write goes on.
core::Result<std::optional<std::string>> start_workflow_run(BooksContext& books,
                                                            const RunStart& start);

// What wfApproveRun and wfRetryRun do with a kept run.
enum class RunResume { Approve, Retry };

// Runs a held run once a person gives the OK, or a failed one again, inside
// the caller's write; the run keeps its id and number.
core::Status resume_workflow_run(BooksContext& books, std::string_view run_id, RunResume resume);

// What the runs list tells the interface of a kept run for the signed-in
// principal: the acts they may take now, "retry" for a failed run and
// "approve" for a held one, each only where check_run_caller lets it and the
// tap can succeed (a run its own value limit refused is refused again on every
// retry); and for a held run, the money its OK would move, where its steps'
// amounts can be worked out before they run.
struct RunOffer {
  std::vector<std::string> acts;
  std::optional<std::int64_t> held_minor;
};
core::Result<RunOffer> run_offer(BooksContext& books, const RowMap& row);

// Appends the event to the trace while a run is being traced; else nothing.
void push_ext_trace_event(BooksContext& books, core::Json event);

// Takes the waiting runs forward with the draining flag set, loading the pending
// list when it is not known; a call made while draining does nothing. Every run
// runs inside the write that starts it, so none is left waiting: the list is
// known to be empty.
core::Result<std::size_t> list_pending_runs(BooksContext& books);

// Whether a new row of another device's workflow runs (ext_runs,
// ext_run_events, ext_notices), given by its key and columns, is one the
// runtime writes: a run of an extension and workflow installed here, about a
// record these books hold; an event that follows from the run's events as a
// start, an OK, a retry or the outcome of the step its writer ran; a notice
// posted while its run's step ran. None when it is, else why not.
core::Result<std::optional<std::string>> check_synced_run_row(
    BooksContext& books, std::string_view table, std::string_view id,
    std::span<const std::pair<std::string, SqlValue>> columns);

// wfRuns, wfNotices, wfSetPaused, wfStartRun, wfApproveRun and wfRetryRun.
std::span<const BindingTable> workflows_bindings();

}  // namespace tavoro::db
