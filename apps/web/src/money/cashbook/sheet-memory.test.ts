import type { CashBookMapping } from "@/wasm/importers";
import { describe, expect, it } from "vitest";
import { CATEGORIES_KEPT, MAPPINGS_KEPT, readSheetCategories, readSheetMappings, rememberSheetCategories, rememberSheetMapping, savedSheetMappingFor } from "./sheet-memory";

const mapping = (headerRow = 0): CashBookMapping => ({ headerRow, date: 0, description: 1, amount: 2 });

describe("what the book remembers of cash books", () => {
  it.each([
    { name: "nothing stored", text: null, mappings: 0, categories: 0 },
    { name: "not JSON", text: "{oops", mappings: 0, categories: 0 },
    { name: "a list where an object is kept", text: JSON.stringify([{ signature: "a", mapping: mapping() }]), mappings: 1, categories: 0 },
    { name: "an object where a list is kept", text: JSON.stringify({ rent: "acc-1" }), mappings: 0, categories: 1 },
    { name: "entries of another shape dropped", text: JSON.stringify([{ signature: 1 }, { signature: "b", mapping: { headerRow: "x" } }, { signature: "c", mapping: mapping() }]), mappings: 1, categories: 0 },
    { name: "an empty key or a non-text account dropped", text: JSON.stringify({ "": "acc-1", rent: 5, fuel: "", sales: "acc-2" }), mappings: 0, categories: 1 },
  ])("$name", ({ text, mappings, categories }) => {
    expect(readSheetMappings(text)).toHaveLength(mappings);
    expect(Object.keys(readSheetCategories(text))).toHaveLength(categories);
  });

  it("keeps at most 10 mappings, newest first, one per signature", () => {
    let saved = Array.from({ length: MAPPINGS_KEPT }, (_, at) => ({ signature: `s${at}`, mapping: mapping() }));
    saved = rememberSheetMapping(saved, "s4", mapping(3));
    expect(saved.map((entry) => entry.signature)).toEqual(["s4", "s0", "s1", "s2", "s3", "s5", "s6", "s7", "s8", "s9"]);
    saved = rememberSheetMapping(saved, "new", mapping());
    expect(saved).toHaveLength(MAPPINGS_KEPT);
    expect(saved[0]!.signature).toBe("new");
    expect(saved.some((entry) => entry.signature === "s9")).toBe(false);
  });

  it("finds a saved mapping by any row's signature and moves its header there", () => {
    const rows = [["Cash book"], [], ["Date", "Details", "Amount"], ["3/1/2026", "Sale", "500"]];
    const signature = (row: string[]) => row.map((cell) => cell.trim().toLowerCase()).join("|");
    const saved = [
      { signature: "other", mapping: mapping() },
      { signature: "date|details|amount", mapping: mapping(0) },
    ];
    expect(savedSheetMappingFor(rows, saved, signature)).toEqual(mapping(2));
    expect(savedSheetMappingFor(rows, saved.slice(0, 1), signature)).toBeNull();
  });

  it("keeps at most 500 category choices, the latest first; To review forgets an older account", () => {
    const older = Object.fromEntries(Array.from({ length: CATEGORIES_KEPT }, (_, at) => [`cat ${at}`, `acc-${at}`]));
    const next = rememberSheetCategories(older, { "cat 7": "acc-new", fresh: "acc-f", "fresh too": "acc-g", "cat 3": null, "": "acc-x" });
    const keys = Object.keys(next);
    expect(keys).toHaveLength(CATEGORIES_KEPT);
    expect(keys.slice(0, 4)).toEqual(["cat 7", "fresh", "fresh too", "cat 0"]);
    expect(next["cat 7"]).toBe("acc-new");
    expect(next).not.toHaveProperty("cat 3");
    expect(Object.hasOwn(next, "")).toBe(false);
    expect(next).not.toHaveProperty(`cat ${CATEGORIES_KEPT - 1}`);
  });
});
