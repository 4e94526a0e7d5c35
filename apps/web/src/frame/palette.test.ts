import { describe, expect, it, vi } from "vitest";
import { searchGroups } from "./search-palette";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

const money = (minor: number) => `KSh ${minor / 100}`;
const everywhere = () => true;

describe("search palette records", () => {
  const result = {
    contacts: [
      { id: "c1", name: "Wanjiru Stores", kind: "customer" },
      { id: "c2", name: "Mama Mboga", kind: "supplier" },
      { id: "c3", name: "Kamau Traders", kind: "both" },
    ],
    invoices: [{ id: "i1", number: "INV-7", customerName: "Wanjiru Stores", total: 150_000, status: "partially_paid" }],
    bills: [{ id: "b1", number: "B-2", supplierName: "Mama Mboga", supplierNumber: "MM/44", total: 9_000, status: "pending_approval" }],
    purchaseOrders: [],
    items: [{ id: "s1", name: "Sugar 2kg", sku: "SUG2", archived: true }],
    entries: [
      { entryId: "e1", date: "2026-12-17", memo: "", amount: 5_000 },
      { entryId: "e2", date: "2026-12-01", memo: "x".repeat(120), amount: 7_000 },
    ],
  };

  it("opens each contact where its kind and the visible routes lead", () => {
    const targets = (shows: (path: string) => boolean) =>
      searchGroups(result, "ma", shows, money, "2026-12-17")[0]!.hits.map((hit) => [hit.detail, hit.to, hit.search?.tab]);
    expect(targets(everywhere)).toEqual([
      ["Customer", "/invoices/statements/c1", undefined],
      ["Supplier", "/bills/suppliers/c2", undefined],
      ["Customer and supplier", "/bills/suppliers/c3", undefined],
    ]);
    expect(targets((path) => path !== "/bills" && path !== "/invoices")).toEqual([
      ["Customer", "/contacts", "customers"],
      ["Supplier", "/contacts", "suppliers"],
      ["Customer and supplier", "/contacts", "customers"],
    ]);
  });

  it("groups the hits in order, each only where its route shows, in the user's words", () => {
    const groups = searchGroups(result, "ma", (path) => path !== "/stock", money, "2026-12-17");
    expect(groups.map((group) => group.label)).toEqual(["Customers and suppliers", "Invoices", "Bills", "Transactions"]);
    expect(groups[1]!.hits[0]).toMatchObject({ detail: "Wanjiru Stores · Part paid", amount: "KSh 1500", to: "/invoices/i1" });
    expect(groups[2]!.hits[0]!.detail).toBe("Mama Mboga · MM/44 · Waiting for OK");
  });

  it("names a transaction by its memo or the query, and links it by at most 100 characters", () => {
    const [first, second] = searchGroups(result, "50", everywhere, money, "2026-12-17").at(-1)!.hits;
    expect([first!.title, first!.detail, first!.search]).toEqual(["50", "Today", { search: "50" }]);
    expect(second!.search!.search).toHaveLength(100);
  });
});
