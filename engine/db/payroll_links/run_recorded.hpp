// Whether a pay run stands recorded, as a condition on the payroll_runs row a
// query names `r`, for joining into the query's text. Recorded means no
// longer a draft, entry or not: a run that posted its entry, or a run whose
// every account netted to nil, recorded with no entry (its stored status and
// approval time mark it), as the run's loader reads it. A read about money
// moved in the books (an entry, its reversal, what a run still owes) asks of
// the entry itself: a run of nil moves nothing there.
#pragma once

// The run is recorded, reversed since or not.
#define TAVORO_RUN_RECORDED \
  "(r.entry_id IS NOT NULL OR (r.status IN ('approved','paid') AND r.approved_at IS NOT NULL))"

// The run is recorded and stands: not reversed, and not discarded as a
// reversed or lost run of nil is.
#define TAVORO_RUN_STANDING "(" TAVORO_RUN_RECORDED " AND r.reversal_entry_id IS NULL)"
