// Stand-in: workflow runs have not landed, so no record trigger starts a run.
#include "db/ext/record_internals.hpp"

namespace tavoro::db {

core::Status start_xr_trigger_runs(BooksContext&, const XrRecordEvent&) {
  return {};
}

}  // namespace tavoro::db
