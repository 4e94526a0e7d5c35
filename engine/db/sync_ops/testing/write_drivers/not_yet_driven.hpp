// The write methods of the registry that have no driver yet: each changes a
// synced record, or may, and no test here shows yet that its change reaches the
// other device. The list is held exact: a method that gains a driver leaves it,
// and a new write method is never added to it silently.
#pragma once

#include <string_view>

namespace tavoro::db::test_support {

inline constexpr std::string_view kNotYetDriven[] = {
    // Needs a finding of the matching history to acknowledge, and no run of
    // calls makes one on a pair that refused nothing (`bank/chain/
    // recon_chain_check`). The four kinds, each road checked:
    // - a broken link: each device appends to its own chain alone, under a
    //   device id kept local to it ("recon.device"), reading its head inside
    //   the write; no method rewrites or removes an event;
    // - a head a sign-off saw missing: the heads are read from the events the
    //   signing book holds, all of which travel with it;
    // - a signed match disagreeing with its snapshot: the check reads only the
    //   match's row, its frozen items and its sign-off events, never the live
    //   entries or lines, so the statement imported again leaves it whole, and
    //   reversing a matched entry (dated in the period or after) or unmatching
    //   a line, a group or a book line is refused as changing a signed-off
    //   match until it is reopened; every write of the row but a sign-off or a
    //   reopening is refused once signed (a balance, a tick, a difference), a
    //   sign-off writes the row, snapshot and event in one write, a reopening
    //   clears the snapshot with the sign-offs, frozen items can be neither
    //   changed nor removed, and the row's columns travel as one group, so two
    //   devices apart merge to one device's whole row;
    // - a refused event: only a peer's change refused into `sync_rejects`.
    "acknowledgeReconEvidence",
};

}  // namespace tavoro::db::test_support
