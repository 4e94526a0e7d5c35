// Whether a pay run stands recorded, as a condition on a payroll_runs row
// under the alias given as a string literal, for joining into a query's text.
// Recorded means no longer a draft, entry or not: a run that posted its entry,
// or a run whose every account netted to nil, recorded with no entry (its
// stored status and approval time mark it). A read about money moved in the
// books (an entry, its reversal, what a run still owes) asks of the entry
// itself: a run of nil moves nothing there.
#pragma once

// The run is recorded, reversed since or not.
#define TAVORO_RUN_RECORDED(r)                                                 \
  "(" r ".entry_id IS NOT NULL OR (" r ".status IN ('approved','paid') AND " r \
  ".approved_at "                                                              \
  "IS NOT NULL))"

// The run is recorded and stands: not reversed, and not discarded as a
// reversed or lost run of nil is.
#define TAVORO_RUN_STANDING(r) "(" TAVORO_RUN_RECORDED(r) " AND " r ".reversal_entry_id IS NULL)"
