// The words the approval screens share.
export const APPROVAL_WORDS = {
  historyTitle: "Decisions",
  historyFailed: "The decisions could not be read.",
  noDecisions: "Nobody has decided yet.",
  lostDecision: "did not count: another device's change came first",
  decision: (approved: boolean, step: number, who: string) => `${approved ? "Approved" : "Rejected"} at step ${step} by ${who}`,
};
