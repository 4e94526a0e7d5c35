// Saving a captured bill: a new supplier is added once, the proposed change is applied
// by the person's tap, a change that cannot be applied is rejected so nothing waits
// for a bill never made, and a change already applied is not applied again.
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { CaptureForm } from "./capture-rules";

const engine = vi.hoisted(() => ({ calls: [] as [string, unknown[]][], answers: {} as Record<string, (...args: unknown[]) => unknown> }));
vi.mock("@/engine/client", () => ({
  db: new Proxy(
    {},
    {
      get: (_, method: string) =>
        async (...args: unknown[]) => {
          engine.calls.push([method, args]);
          const answer = engine.answers[method];
          if (!answer) throw new Error(`${method} is not served here`);
          return answer(...args);
        },
    },
  ),
}));
vi.mock("@/engine/query-client", () => ({ invalidateBooks: async () => {} }));

const { saveCapturedBill } = await import("./capture-save");
const { blankLine } = await import("../bill-rules");

const form: CaptureForm = {
  contactId: null,
  supplierName: " Savanna Petroleum Services Ltd ",
  supplierPin: "P051234567X",
  date: "2026-12-14",
  invoiceNumber: "INV-26-0417",
  pricesIncludeVat: false,
  lines: [{ ...blankLine("k1"), accountId: "a-1", description: "Diesel", quantity: "120", unitPrice: 16_550 }],
};
const applied = { id: "ch-1", status: "applied", receipt: { documents: [{ kind: "bill", id: "b-1" }] } };
const proposed = { id: "ch-1", status: "proposed", previewHash: "h-1", receipt: null };
const methods = () => engine.calls.map(([method]) => method);

const kra = { supplierPin: "P051234567X", invoiceNumber: "INV-26-0417", date: "2026-12-14", vat: "3177.60", total: "23037.60" };

function save(change: Partial<typeof form> = {}, etims: typeof kra | null = null) {
  const added: string[] = [];
  const result = saveCapturedBill({ passes: [{}, {}], etims, form: { ...form, ...change }, callIdFor: () => "capture-1", onSupplierAdded: (id) => added.push(id) });
  return { result, added };
}

beforeEach(() => {
  engine.calls = [];
  engine.answers = {
    upsertContact: () => ({ id: "c-9", name: "Savanna Petroleum Services Ltd" }),
    aiBillCaptureSave: () => ({ capture: {}, change: proposed }),
    aiChangeApply: () => ({ code: null, message: null, change: applied }),
    aiChangeReject: () => ({ ...proposed, status: "rejected" }),
  };
});

describe("saving a captured bill", () => {
  it("adds the new supplier, proposes the bill for it and applies it by tap", async () => {
    const { result, added } = save();
    expect(await result).toBe("b-1");
    expect(added).toEqual(["c-9"]);
    expect(methods()).toEqual(["upsertContact", "aiBillCaptureSave", "aiChangeApply"]);
    expect(engine.calls[0]![1]).toEqual([{ kind: "supplier", name: "Savanna Petroleum Services Ltd", taxId: "P051234567X" }]);
    expect(engine.calls[1]![1]).toMatchObject([{ callId: "capture-1", capture: { passes: [{}, {}] }, draft: { contactId: "c-9" } }]);
    expect(engine.calls[2]![1]).toEqual(["ch-1", "h-1", "tap"]);
  });

  it("hands the capture KRA's eTIMS record of the bill when one was found", async () => {
    expect(await save({ contactId: "c-1" }, kra).result).toBe("b-1");
    expect(engine.calls[0]![1]).toMatchObject([{ capture: { passes: [{}, {}], etims: kra } }]);
  });

  it("rejects a change whose apply fails, and says why", async () => {
    engine.answers.aiChangeApply = () => ({ code: "VERIFY_FAILED", message: "The bill changed meanwhile.", change: { ...proposed, status: "failed" } });
    await expect(save({ contactId: "c-1" }).result).rejects.toThrow("The bill changed meanwhile.");
    expect(methods()).toEqual(["aiBillCaptureSave", "aiChangeApply", "aiChangeReject"]);
  });

  it("passes on a refused proposal without applying anything", async () => {
    engine.answers.aiBillCaptureSave = () => {
      throw new Error("Bill capture needs exactly two readings.");
    };
    await expect(save({ contactId: "c-1" }).result).rejects.toThrow("Bill capture needs exactly two readings.");
    expect(methods()).toEqual(["aiBillCaptureSave"]);
  });

  it("finds the bill of a change already applied under the same call", async () => {
    engine.answers.aiBillCaptureSave = () => ({ capture: {}, change: applied });
    expect(await save({ contactId: "c-1" }).result).toBe("b-1");
    expect(methods()).toEqual(["aiBillCaptureSave"]);
  });
});
