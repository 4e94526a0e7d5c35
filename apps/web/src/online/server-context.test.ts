import { serverContext } from "./server-context";

const HREF = "https://app.tavoro.example/signin?gclid=g1&fbclid=f1&ref=AMANI&rt=tok&eid=e9&other=x";

describe("serverContext", () => {
  it("names the open book's country and, with consent, the campaign identifiers", async () => {
    const context = await serverContext({
      readStatus: async () => ({ ready: true, company: { packId: "za" } }),
      consent: "granted",
      termsAcceptedAt: "2025-01-02T03:04:05.000Z",
      href: HREF,
    });
    expect(context).toEqual({
      country: "za",
      consent: "granted",
      page: HREF,
      termsAcceptedAt: "2025-01-02T03:04:05.000Z",
      clickIds: { gclid: "g1", fbclid: "f1" },
      externalId: "e9",
      rewardToken: "tok",
      referralCode: "AMANI",
    });
  });

  it.each([
    ["a locked book", async () => ({ ready: true, lockedByOtherTab: true, company: { packId: "ng" } })],
    ["a failing book", async () => ({ ready: true, error: "broken", company: { packId: "ng" } })],
    ["a book not set up", async () => ({ ready: true, company: null })],
    ["another pack", async () => ({ ready: true, company: { packId: "ug" } })],
    ["a failed status read", async () => Promise.reject(new Error("down"))],
  ])("says ke for %s, and carries no identifiers without consent", async (_case, readStatus) => {
    const context = await serverContext({ readStatus, consent: "denied", href: HREF });
    expect(context).toEqual({ country: "ke", consent: "denied", page: HREF });
  });
});
