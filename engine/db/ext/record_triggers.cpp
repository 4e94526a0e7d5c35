// Record events reach the workflow runs through the starter they set.
#include "db/ext/record_internals.hpp"

namespace tavoro::db {

core::Status start_xr_trigger_runs(BooksContext& ctx, const XrRecordEvent& event) {
  const XrTriggerRunStarter* starter = ctx.find_state<XrTriggerRunStarter>();
  if (starter == nullptr || starter->start == nullptr) return {};
  return starter->start(ctx, event);
}

}  // namespace tavoro::db
