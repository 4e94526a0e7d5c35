// The gateway's answers kept in the book: what reads, what counts as none, and
// a filing replacing the earlier record of the same return.
import { findFiling, readFilings, readSavedObligations, readSavedStatus, withFiling, type FilingRecord } from "./kra-meta";

const FILING: FilingRecord = {
  workingId: "ke.tot",
  kind: "tot",
  obligationCode: null,
  period: "2026-03",
  pin: "A012345678B",
  ackNumber: "KRA1",
  prn: "2026PRN1",
  grossTurnover: 10_000_000,
  estimate: 150_000,
  computedTax: 150_000,
  utilizedCredit: 0,
  taxPayable: 150_000,
  filedAt: "2026-04-02T08:00:00.000Z",
  sandbox: true,
};

describe("reading the kept answers", () => {
  it("reads a status and refuses what is none", () => {
    const text = JSON.stringify({ enabled: true, products: ["tot", "x", "pin"], pins: [{ pin: "A012345678B", name: "W", state: "review" }, { pin: "P1", state: "odd" }], environment: "production" });
    expect(readSavedStatus(text)).toEqual({ enabled: true, products: ["pin", "tot"], pins: [{ pin: "A012345678B", name: "W", state: "review", verifiedAt: null }], environment: "production" });
    for (const bad of [null, "", "{", "[]", "{}", '{"enabled":"yes"}']) expect(readSavedStatus(bad)).toBeNull();
  });

  it("counts obligations without a string pin and an obligations array as none", () => {
    expect(readSavedObligations('{"pin":"A012345678B","fetchedAt":"2026-01-02T00:00:00Z","obligations":[{"id":"1","name":"VAT"},{"id":2}]}')).toEqual({
      pin: "A012345678B",
      fetchedAt: "2026-01-02T00:00:00Z",
      obligations: [{ id: "1", name: "VAT" }],
    });
    for (const bad of [null, "nope", '{"pin":1,"obligations":[]}', '{"pin":"A012345678B","obligations":{}}', '{"pin":"A012345678B"}']) {
      expect(readSavedObligations(bad)).toBeNull();
    }
  });

  it("reads filings, leaving out records that do not read, and an unreadable list as empty", () => {
    const text = JSON.stringify([FILING, { ...FILING, period: "2026-13" }, { ...FILING, kind: "vat" }, "x", { ...FILING, workingId: "ke.vat", kind: "nil", obligationCode: "5", prn: "" }]);
    const filings = readFilings(text);
    expect(filings.map((filing) => [filing.workingId, filing.kind, filing.prn])).toEqual([["ke.tot", "tot", "2026PRN1"], ["ke.vat", "nil", null]]);
    expect(readFilings("{")).toEqual([]);
    expect(readFilings('{"a":1}')).toEqual([]);
  });
});

describe("saving a filing", () => {
  it("replaces the record of the same working, period and PIN, and keeps the others", () => {
    const otherPin = { ...FILING, pin: "P051234567X", ackNumber: "KRA2" };
    const otherMonth = { ...FILING, period: "2026-02", ackNumber: "KRA3" };
    const otherWorking = { ...FILING, workingId: "ke.vat", kind: "nil" as const, ackNumber: "KRA4" };
    const second = { ...FILING, ackNumber: "KRA5", sandbox: false };
    const list = withFiling([FILING, otherPin, otherMonth, otherWorking], second);
    expect(list.map((filing) => filing.ackNumber)).toEqual(["KRA2", "KRA3", "KRA4", "KRA5"]);
    expect(findFiling(list, { workingId: "ke.tot", period: "2026-03", pin: "A012345678B" })?.ackNumber).toBe("KRA5");
    expect(findFiling(list, { workingId: "ke.tot", period: "2026-04", pin: "A012345678B" })).toBeNull();
  });
});
