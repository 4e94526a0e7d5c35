import { describe, expect, it, vi } from "vitest";
import { linkSource, xrRecordLabel } from "./link-choices";
import type { XrRecord } from "./summary";
import { FLEET } from "./test-manifest";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

describe("the records a link offers", () => {
  it.each<[string, string, unknown[], Record<string, unknown>[], { id: string; label: string }[]]>([
    ["contacts.supplier", "listContacts", [{ kind: "supplier" }], [{ id: "c1", name: "Unga Ltd" }], [{ id: "c1", label: "Unga Ltd" }]],
    ["hr.employee", "employees", [], [{ id: "e1", data: { name: "Amina" } }], [{ id: "e1", label: "Amina" }]],
    ["sales.invoice", "listInvoices", [{}], [{ id: "i1", number: "INV-7", customerName: "Baraka" }], [{ id: "i1", label: "INV-7 · Baraka" }]],
    ["purchases.bill", "listBills", [], [{ id: "b1", number: "B-2" }], [{ id: "b1", label: "B-2" }]],
    [
      "dimension.branch",
      "listDimensions",
      [{}],
      [
        { id: "d1", kind: "branch", name: "Nakuru" },
        { id: "d2", kind: "branch", name: "Old", archived: true },
        { id: "d3", kind: "project", name: "Roof" },
      ],
      [{ id: "d1", label: "Nakuru" }],
    ],
    ["x.fleet.vehicle", "xrList", [{ type: "x.fleet.vehicle", limit: 100 }], [{ id: "v1", number: null, type: "x.fleet.vehicle", fields: { plate: "KAA 1A" } }], [{ id: "v1", label: "KAA 1A" }]],
  ])("%s reads %s", (target, method, args, rows, choices) => {
    const source = linkSource(target, FLEET)!;
    expect([source.method, source.args]).toEqual([method, args]);
    expect(source.choices(rows)).toEqual(choices);
  });

  it("offers nothing for a target it does not know", () => {
    expect(linkSource("payroll.run", undefined)).toBeNull();
  });

  it("labels another list's record by its number, else its first text that is not masked", () => {
    const record = { id: "t1", number: "TR-3", type: "x.fleet.trip", fields: { destination: "Nakuru" } } as unknown as XrRecord;
    expect(xrRecordLabel(record, FLEET)).toBe("TR-3");
    expect(xrRecordLabel({ ...record, number: null }, FLEET)).toBe("Nakuru");
    expect(xrRecordLabel({ ...record, number: null, type: "x.fleet.vehicle", fields: { owner_pin: "••• 45Z", plate: "KBB 2B" } }, undefined)).toBe("KBB 2B");
  });
});
