import { describe, expect, it } from "vitest";
import { detailsErrors, detailsSave, detailsValuesOf, openingEntries, startMoveProblem, type EntryRow } from "./business-rules";
import { dates } from "@/onboarding/testing/wizard-dates";

const saved = { phone: "0712 345678", taxId: "P051234567X", vatRegistered: true, tillNumber: "123456", allowNegativeStock: true };

describe("saving the invoice details", () => {
  it("sends the company only when the trimmed name changed", () => {
    const values = detailsValuesOf("Mama Mboga", saved);
    expect(detailsSave({ ...values, name: "  Mama Mboga " }, "Mama Mboga").company).toBeNull();
    expect(detailsSave({ ...values, name: "Mama Mboga Ltd" }, "Mama Mboga").company).toEqual({ name: "Mama Mboga Ltd" });
  });

  it("trims texts, stores empty ones as null and cleans the tax number", () => {
    const values = { ...detailsValuesOf("Shop", saved), phone: "  ", email: " a@b.co ", taxId: "p051 234567x" };
    const { profile } = detailsSave(values, "Shop");
    expect(profile).toMatchObject({ phone: null, email: "a@b.co", taxId: "P051234567X", tillNumber: "123456", vatRegistered: true });
    expect(profile).not.toHaveProperty("allowNegativeStock");
    expect(detailsErrors(values, "ke")).toEqual({});
  });

  const errorCases: { name: string; change: Partial<ReturnType<typeof detailsValuesOf>>; pack?: string; errors: string[] }[] = [
    { name: "a one-letter name", change: { name: " A " }, errors: ["name"] },
    { name: "an 81-character name", change: { name: "x".repeat(81) }, errors: ["name"] },
    { name: "a PIN of the wrong form", change: { taxId: "P05123" }, errors: ["taxId"] },
    { name: "letters in a till number", change: { tillNumber: "12AB" }, errors: ["tillNumber"] },
    { name: "an 11-digit paybill and a long account", change: { paybill: "12345678901", paybillAccount: "a".repeat(31) }, errors: ["paybill", "paybillAccount"] },
    { name: "another pack skips the M-PESA checks", change: { tillNumber: "12AB", taxId: "4123456789" }, pack: "za", errors: [] },
  ];
  it.each(errorCases)("refuses $name", ({ change, pack = "ke", errors }) => {
    const values = { ...detailsValuesOf("Shop", {}), ...change };
    expect(Object.keys(detailsErrors(values, pack)).sort()).toEqual(errors);
  });
});

describe("moving the start of the books", () => {
  const opening: EntryRow = { id: "e1", date: "2026-05-31", source: "opening" };

  it("keeps only opening entries nobody reversed", () => {
    const rows: EntryRow[] = [opening, { id: "e2", date: "2026-05-31", source: "opening" }, { id: "e3", source: "manual", reversesId: "e2" }, { id: "e4", source: "money" }];
    expect(openingEntries(rows).map((row) => row.id)).toEqual(["e1"]);
  });

  it("counts a reversal dated after the start, but no opening entry dated after it", () => {
    // The opening day was locked, so its reversal had to be dated after the lock.
    const later: EntryRow[] = [
      { id: "r1", date: "2026-07-05", source: "reversal", reversesId: "e1" },
      { id: "e5", date: "2026-08-31", source: "opening" },
    ];
    expect(openingEntries([opening], later)).toEqual([]);
    expect(startMoveProblem("2026-09-01", "2026-06-01", openingEntries([opening], later), dates)).toBeNull();
    expect(openingEntries([opening], [later[1]!])).toEqual([opening]);
  });

  const cases: { name: string; next: string; openings: EntryRow[]; problem: RegExp | null }[] = [
    { name: "the opening entry is dated the day before the new start", next: "2026-06-01", openings: [opening], problem: null },
    { name: "unchanged, whatever the entries", next: "2026-03-01", openings: [opening], problem: null },
    { name: "no opening entry", next: "2026-01-01", openings: [], problem: null },
    { name: "the opening entry is dated elsewhere", next: "2026-01-01", openings: [opening], problem: /^Your opening balances are dated 31 May 2026\. Moving the start to 1 Jan 2026 needs balances for the end of 31 Dec 2025: cancel/ },
    { name: "empty", next: "", openings: [], problem: /^Choose the day your books start$/ },
    { name: "in the future", next: "2026-12-18", openings: [], problem: /can't start in the future/ },
    { name: "eleven years back", next: "2015-12-17", openings: [], problem: /^Pick a day in the last 10 years$/ },
  ];
  it.each(cases)("$name", ({ next, openings, problem }) => {
    const answer = startMoveProblem(next, "2026-03-01", openings, dates, "en-GB");
    if (problem === null) expect(answer).toBeNull();
    else expect(answer).toMatch(problem);
  });
});
