import { describe, expect, it } from "vitest";
import { NEW, NO_FREE_CODES, type ChartAccount } from "../rules/accounts";
import { entry } from "../rules/fixtures";
import { mergeSwitchFiles } from "../rules/merge";
import type { SwitchImportInput } from "../rules/input";
import { bringAcross, type BringAcrossPlan, type SwitchEngine } from "./bring-across";

const chart: ChartAccount[] = [{ id: "acc-bank", code: "1000", name: "Bank", type: "asset", role: "bank" }];
const book = mergeSwitchFiles("sage", [entry("tb.csv", { kinds: ["trialBalance"] })]);

function scriptedEngine(fail?: { setMeta?: boolean; runId?: string | null; importSwitch?: boolean; reconciliation?: boolean }) {
  const calls: [string, unknown][] = [];
  let next = 0;
  const engine: SwitchEngine = {
    createAccount: async (input) => {
      calls.push(["createAccount", input]);
      next += 1;
      return { id: `made-${next}` };
    },
    setMeta: async (key, value) => {
      calls.push(["setMeta", [key, JSON.parse(value)]]);
      if (fail?.setMeta) throw new Error("disk full");
    },
    importSwitch: async (input) => {
      calls.push(["importSwitch", input]);
      if (fail?.importSwitch) throw new Error("The balances can't be for a day in the future");
      const counts = { added: 0, already: 0, matched: 0, changed: 0 };
      return { runId: fail?.runId === undefined ? "run-1" : fail.runId, contacts: counts, invoices: counts, bills: counts, journals: counts, opening: "posted", openingEntryId: "e1", replacedOpening: 0 };
    },
    switchReconciliation: async (runId) => {
      calls.push(["switchReconciliation", runId]);
      if (fail?.reconciliation) throw new Error("No company");
      return { runId } as never;
    },
  };
  return { engine, calls };
}

const plan = (fields: Partial<BringAcrossPlan> = {}): BringAcrossPlan => ({
  book,
  lines: [
    { key: "1200", code: "1200", name: "Bank", amount: 900, kind: "asset", role: "bank" },
    { key: "4000", code: "4000", name: "Sales:Retail", amount: -900, kind: "income" },
  ],
  choices: { "1200": "acc-bank", "4000": NEW },
  chart,
  savedMap: { "sage:9": "acc-old" },
  firstDay: "2026-04-01",
  balancesDate: "2026-03-31",
  documents: [],
  history: null,
  opening: [],
  replaceTicked: false,
  ...fields,
});

describe("bringing the books across", () => {
  it("creates the new accounts, saves the map, sends the import with their ids, then reads the reconciliation", async () => {
    const { engine, calls } = scriptedEngine();
    const outcome = await bringAcross(
      plan({ history: (accountOf) => [{ date: "2026-03-31", memo: "m", lines: [{ accountId: accountOf("4000")!, amount: 1 }] }] }),
      engine,
    );
    expect(calls.map(([name]) => name)).toEqual(["createAccount", "setMeta", "importSwitch", "switchReconciliation"]);
    expect(calls[0]![1]).toEqual({ code: "4500", name: "Retail", type: "income", role: "sales" });
    expect(calls[1]![1]).toEqual(["switch.accountMap", { "sage:1200": "acc-bank", "sage:4000": "made-1", "sage:9": "acc-old" }]);
    const input = calls[2]![1] as SwitchImportInput;
    expect(input.balances.map((b) => [b.sourceKey, b.accountId, b.amount])).toEqual([["1200", "acc-bank", 900], ["4000", "made-1", -900]]);
    expect(input.history[0]!.lines[0]!.accountId).toBe("made-1");
    expect([input.system, input.switchDate, input.balancesDate, input.replaceOpening]).toEqual(["sage", "2026-04-01", "2026-03-31", false]);
    expect(outcome.reconciliation).toEqual({ runId: "run-1" });
  });

  it("goes on when the map can't be saved, and reads no reconciliation without a run", async () => {
    const { engine, calls } = scriptedEngine({ setMeta: true, runId: null });
    const outcome = await bringAcross(plan({ opening: [{ entryId: "e", date: "2026-03-31", memo: "", broughtAcross: true }] }), engine);
    expect(calls.map(([name]) => name)).toEqual(["createAccount", "setMeta", "importSwitch"]);
    expect((calls[2]![1] as SwitchImportInput).replaceOpening).toBe(true);
    expect(outcome.reconciliation).toBeNull();
  });

  it("stops before anything is made when a type has no free codes", async () => {
    const full: ChartAccount[] = Array.from({ length: 400 }, (_, i) => ({ id: `i${i}`, code: String(4500 + i), name: `I${i}`, type: "income" }));
    const { engine, calls } = scriptedEngine();
    await expect(bringAcross(plan({ chart: full, choices: { "1200": NEW, "4000": NEW } }), engine)).rejects.toThrow(NO_FREE_CODES);
    expect(calls).toEqual([]);
  });

  it("tells of each account made, so a refused import brought again makes none twice", async () => {
    const { engine, calls } = scriptedEngine({ importSwitch: true });
    const choices: Record<string, string> = { "1200": "acc-bank", "4000": NEW };
    await expect(bringAcross(plan({ choices }), engine, (key, id) => (choices[key] = id))).rejects.toThrow("The balances can't be for a day in the future");
    expect(choices).toEqual({ "1200": "acc-bank", "4000": "made-1" });
    calls.length = 0;
    await expect(bringAcross(plan({ choices }), engine)).rejects.toThrow();
    expect(calls.map(([name]) => name)).toEqual(["setMeta", "importSwitch"]);
  });

  it("keeps a finished import when its reconciliation can't be read", async () => {
    const { engine } = scriptedEngine({ reconciliation: true });
    const outcome = await bringAcross(plan(), engine);
    expect([outcome.result.runId, outcome.reconciliation, outcome.reconciliationError]).toEqual(["run-1", null, "No company"]);
  });
});
