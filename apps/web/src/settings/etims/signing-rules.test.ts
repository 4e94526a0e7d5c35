import { describe, expect, it } from "vitest";
import { offlineAfterLabel, offlineChoices, stationWarning, type StationStatus } from "./signing-rules";

const LINK = { id: "l1", station: { name: "Front desk" }, linkedAt: "2026-05-20T07:00:00Z", lastSeenAt: null };
const status = (over: Partial<StationStatus>): StationStatus => ({ link: null, offlineAfterSeconds: 300, offline: true, warning: null, waiting: 0, ...over });

describe("the signing-computer card's words", () => {
  it("offers the fixed offline times with the book's own one in order, worded in minutes or hours", () => {
    expect(offlineChoices(300).map(offlineAfterLabel)).toEqual(["5 minutes", "15 minutes", "1 hour", "4 hours", "24 hours"]);
    expect(offlineChoices(3_600)).toEqual([900, 3_600, 14_400, 86_400]);
    expect(offlineChoices(0)).toEqual([900, 3_600, 14_400, 86_400]);
  });

  it.each<[string, Partial<StationStatus>, string | null]>([
    ["the status's warning stands first", { warning: "The eTIMS station is offline.", waiting: 2 }, "The eTIMS station is offline."],
    ["with nothing linked, one waiting document", { waiting: 1 }, "1 document waiting to be signed"],
    ["with nothing linked, several", { waiting: 3 }, "3 documents waiting to be signed"],
    ["with a computer linked the count is no warning", { link: LINK, offline: false, waiting: 3 }, null],
    ["nothing waits", {}, null],
  ])("%s", (_name, over, warning) => {
    expect(stationWarning(status(over))).toBe(warning);
  });
});
