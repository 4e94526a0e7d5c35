import { describe, expect, it } from "vitest";
import type { GroupSetup } from "../group-types";
import { foreignCompanies, formatRate, parseRate, periodEndLocked, prefillRates, rateEntries } from "./rate-rules";

describe("rates typed as decimal text", () => {
  it.each([
    ["1,234.5", 1_234_500_000],
    ["1", 1_000_000],
    ["0.000001", 1],
    ["0.0345", 34_500],
    ["999999999.999999", 999_999_999_999_999],
    ["0", null],
    ["0.000000", null],
    ["1.2345678", null],
    ["1234567890", null],
    ["-1", null],
    ["1e3", null],
    ["", null],
    [".5", null],
  ])("%j is %j millionths", (text, millionths) => {
    expect(parseRate(text)).toBe(millionths);
  });

  it.each([
    [1_234_500_000, "1234.5"],
    [1_000_000, "1"],
    [34_500, "0.0345"],
    [1, "0.000001"],
  ])("%d shows as %s", (millionths, text) => {
    expect(formatRate(millionths)).toBe(text);
    expect(parseRate(text)).toBe(millionths);
  });
});

describe("what each rate field starts with", () => {
  const history = [
    { to: "2025-12-31", rates: [{ entityId: "ug", closing: 30_000, average: 29_000, opening: 28_000, historical: 27_000 }] },
    { to: "2025-06-30", rates: [{ entityId: "ug", closing: 26_000, average: 25_000, opening: 24_000, historical: 23_000 }] },
    { to: "2024-12-31", rates: [{ entityId: "tz", closing: 5_000, average: 5_000, opening: 5_000, historical: 4_000 }] },
  ];

  it.each([
    ["its own period end gives all four", "2025-12-31", "ug", { closing: "0.03", average: "0.029", opening: "0.028", historical: "0.027" }],
    ["a later end opens at the latest earlier closing", "2026-03-31", "ug", { closing: "", average: "", opening: "0.03", historical: "0.027" }],
    ["an end between two sets takes the one before it", "2025-09-30", "ug", { closing: "", average: "", opening: "0.026", historical: "0.023" }],
    ["a company missing from the latest set takes the latest that has it", "2026-03-31", "tz", { closing: "", average: "", opening: "0.005", historical: "0.004" }],
    ["nothing before it leaves them empty", "2024-06-30", "ug", { closing: "", average: "", opening: "", historical: "" }],
  ])("%s", (_, periodEnd, entityId, expected) => {
    expect(prefillRates(history, periodEnd, entityId)).toEqual(expected);
  });
});

describe("the rates sent", () => {
  const good = { closing: "0.03", average: "0.029", opening: "0.028", historical: "1,000" };

  it("sends one entry per company in millionths, and nothing when any field does not read", () => {
    expect(rateEntries({ ug: good }, ["ug"])).toEqual([{ entityId: "ug", closing: 30_000, average: 29_000, opening: 28_000, historical: 1_000_000_000 }]);
    expect(rateEntries({ ug: { ...good, average: "0" } }, ["ug"])).toBeNull();
    expect(rateEntries({ ug: good }, ["ug", "tz"])).toBeNull();
  });

  it("asks only for companies in another currency, and a lock on the period end stops them", () => {
    const setup = {
      currency: "KES",
      entities: [{ id: "parent", currency: "KES" }, { id: "ug", currency: "UGX" }, { id: "ke2", currency: "KES" }],
    } as GroupSetup;
    expect(foreignCompanies(setup).map((each) => each.id)).toEqual(["ug"]);
    const locks = [{ from: "2025-07-01", to: "2025-12-31", lockedAt: "2026-01-05T10:00:00Z", lockedBy: null }];
    expect(periodEndLocked(locks, "2025-12-31")).toBe(true);
    expect(periodEndLocked(locks, "2025-06-30")).toBe(false);
  });
});
