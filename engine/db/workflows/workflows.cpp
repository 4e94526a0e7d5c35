// Stand-in: The workflow-run seams of the engine entry, waiting for the extension and run
// records.
#include "db/workflows/workflows.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace tavoro::db {

core::Result<std::vector<ExtTrigger>> refresh_ext_trigger_index(BooksContext&) {
  return std::vector<ExtTrigger>{};
}

core::Result<core::Json> run_method_with_triggers(BooksContext& books, MethodHead head,
                                                  std::string_view method,
                                                  std::span<const core::Json> args) {
  // The head's result, an error included, goes back unchanged; head must not be null.
  return head(books, method, args);
}

core::Status run_operation_triggers(BooksContext&, std::string_view, std::string_view) {
  return {};
}

core::Result<std::size_t> list_pending_runs(BooksContext& books) {
  RunQueueState& queue = books.state<WorkflowSession>().run_queue;
  // A call made while another drains returns 0 here, leaving the list and both flags untouched.
  if (queue.draining) return 0;
  queue.draining = true;
  if (!queue.pending_list_known) {
    // Leftover ids are dropped only while the list is unknown; later calls skip this.
    queue.pending_run_ids.clear();
    queue.pending_list_known = true;
  }
  // If this stayed set, later calls would stop at the draining check above.
  queue.draining = false;
  return 0;
}

}  // namespace tavoro::db
