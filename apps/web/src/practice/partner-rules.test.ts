// The partner programme's words: the next tier's needs, leads in their order,
// the hand-in question and the countdown.
import { describe, expect, it } from "vitest";
import { countdown, handInQuestion, nextTierText, sortLeads } from "./partner-rules";
import type { Lead, Partner } from "./partners-api";

const partner = (fields: Partial<Partner>): Partner => ({
  firm: "Kamau & Co",
  areas: ["nairobi"],
  services: ["VAT returns"],
  acceptingLeads: true,
  tier: "partner",
  tierLabel: "Partner",
  tierSetByHand: false,
  clients: 1,
  next: null,
  ...fields,
});

describe("the next tier", () => {
  it.each<[Partial<Partner>, string]>([
    [{ next: { tier: "certified", clients: 1, course: true, leads: 0 } }, "For Certified Partner: 1 more client on Tavoro, pass the partner course."],
    [{ next: { tier: "gold", clients: 4, course: false, leads: 1 } }, "For Gold Partner: 4 more clients on Tavoro, 1 more accepted lead."],
    [{ next: { tier: "gold", clients: 0, course: false, leads: 3 } }, "For Gold Partner: 3 more accepted leads."],
    [{ tier: "gold", next: null }, "You are at the top tier."],
    [{ tierSetByHand: true, next: { tier: "gold", clients: 4, course: false, leads: 1 } }, "Your tier was set by Tavoro."],
  ])("%o reads %s", (fields, text) => {
    expect(nextTierText(partner(fields))).toBe(text);
  });
});

describe("leads, the hand-in and the countdown", () => {
  const lead = (offerId: string, state: Lead["state"], askedAt: string, answerBy: string | null = null): Lead => ({
    offerId, state, askedAt, answerBy, location: "Nakuru", wants: [], size: "", note: "", contact: null,
  });

  it("lists open leads by their answer deadline, then accepted, then the rest newest first", () => {
    const sorted = sortLeads([
      lead("missed-old", "missed", "2026-11-01T00:00:00Z"),
      lead("open-late", "open", "2026-12-10T00:00:00Z", "2026-12-20T00:00:00Z"),
      lead("accepted", "accepted", "2026-10-01T00:00:00Z"),
      lead("declined-new", "declined", "2026-12-01T00:00:00Z"),
      lead("open-soon", "open", "2026-12-01T00:00:00Z", "2026-12-18T00:00:00Z"),
    ]);
    expect(sorted.map((each) => each.offerId)).toEqual(["open-soon", "open-late", "accepted", "declined-new", "missed-old"]);
  });

  it.each<[(number | null)[], string]>([
    [[0, 1, 2], "Hand in your answers?"],
    [[0, null, 2], "1 question unanswered. Hand in anyway?"],
    [[null, null, 2], "2 questions unanswered. Hand in anyway?"],
  ])("answers %o ask %s", (answers, text) => {
    expect(handInQuestion(answers)).toBe(text);
  });

  it.each([
    [20 * 60_000, "20:00 left"],
    [59_001, "1:00 left"],
    [9_000, "0:09 left"],
    [-5, "0:00 left"],
  ])("%d ms reads %s", (ms, text) => {
    expect(countdown(ms)).toBe(text);
  });
});
