// The write methods of the registry that no driver on a settled pair can call,
// each shown to reach the other device by a test of its own, and those with no
// test yet. Both lists are held exact: a method that gains a driver leaves
// them, a named test must exist, and a new write method is never added to
// either silently.
#pragma once

#include <array>
#include <string_view>

namespace tavoro::db::test_support {

struct DrivenApart {
  std::string_view method;
  // Suite and test, as the test binary lists them.
  std::string_view suite;
  std::string_view test;
};

inline constexpr DrivenApart kDrivenApart[] = {
    // Needs a finding of the matching history to acknowledge, and no run of
    // calls makes one on a pair that refused nothing (`bank/chain/
    // recon_chain_check`); its test hands both devices one refused change.
    // The four kinds, each road checked:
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
    {"acknowledgeReconEvidence", "ReconAcknowledgeSyncTest",
     "AnAcknowledgementMadeOnOneDeviceCoversTheSameFindingOnTheOther"},
    // Needs a fiscal document queued on another device from which nothing
    // has come for the stranded time; its test queues it on one device and
    // takes it over on the other once that time has passed.
    {"etimsTakeOverDoc", "EtimsSaleSends", "ADeviceGoneForGoodLeavesItsSaleToBeTakenOver"},
    // The same for a supplier invoice's answer given on a device gone for good.
    {"etimsTakeOverPurchase", "EtimsPurchaseAnswers",
     "AnAnswerOfADeviceGoneForGoodIsToldFromTheOther"},
};

inline constexpr std::array<std::string_view, 0> kNotYetDriven{};

}  // namespace tavoro::db::test_support
