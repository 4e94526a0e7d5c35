import type { EtimsCodes } from "@/etims/client";
import type { ItemMapping } from "@/etims/items";
import { readQuantity } from "@/stock-common/stock-model";
import { bestItemClass, bookedNotes, catalogueEntry, defaultItem, importActions, importMove, planAccept, type CustomsImport } from "./import-rules";

const TEA: CustomsImport = {
  id: "2025TK01:20250301:1",
  taskCode: "2025TK01",
  declarationDate: "20250301",
  itemSeq: 1,
  hsCode: "09024000",
  name: " Green tea ",
  quantity: 10,
  quantityUnit: "KG",
  declarationNumber: "C-9",
  supplierName: "Tea Co",
  origin: "CNX",
  status: "2",
};

const CODES: EtimsCodes = {
  fetchedAt: "2026-03-01T00:00:00Z",
  codeLists: {},
  itemClasses: [
    { code: "5000000000", name: "Food, Beverage and Tobacco Products", level: 1, taxType: "B" },
    { code: "5020000000", name: "Tea and coffee", level: 2, taxType: "B" },
    { code: "5020100000", name: "Green tea leaves", level: 3, taxType: "C" },
  ],
};

const FLOUR: ItemMapping = {
  key: "green tea",
  name: "Green tea",
  categoryId: "food",
  itemClassCode: "5010000000",
  itemClassName: "Fruits and vegetables",
  kind: "goods",
  packagingUnit: "BG",
  quantityUnit: "KG",
  taxType: "E",
  itemCode: "KE2BGKG0000007",
};

describe("which imports still need accepting", () => {
  const booked = bookedNotes([
    { kind: "import", note: "Tea Co: C-9 / 1" },
    { kind: "purchase", note: "C-10 / 1" },
  ]);

  it.each([
    ["a new import", { status: "1" }, { accept: true, reject: true }],
    ["one waiting", { status: "2" }, { accept: true, reject: true }],
    ["one refused", { status: "4" }, { accept: false, reject: false }],
    ["one accepted and booked", { status: "3" }, { accept: false, reject: false }],
    ["one accepted whose number only ends another's", { status: "3", declarationNumber: "9" }, { accept: true, reject: false }],
    ["another item of the same declaration, accepted, not booked", { status: "3", itemSeq: 2 }, { accept: true, reject: false }],
    // KRA has it accepted but the books never got its movement: it stays to accept.
    ["one accepted, booked under another kind of movement", { status: "3", declarationNumber: "C-10" }, { accept: true, reject: false }],
    ["one accepted with no number, not booked", { status: "3", declarationNumber: null }, { accept: true, reject: false }],
  ])("%s", (_, change, actions) => {
    expect(importActions({ ...TEA, ...change }, booked)).toEqual(actions);
  });

  it("finds the movement of an import without a declaration number by the import's id", () => {
    const item = { ...TEA, declarationNumber: "", status: "3" };
    expect(importMove({ itemId: "i1", item, plan: plan().plan, date: "2026-03-10", unitCost: null, paidFromAccountId: null }).note).toBe(TEA.id);
    expect(importActions(item, bookedNotes([{ kind: "import", note: TEA.id }])).accept).toBe(false);
  });
});

function plan(change: Partial<Parameters<typeof planAccept>[0]> = {}, choice: Partial<Parameters<typeof planAccept>[0]["choice"]> = {}) {
  const answer = planAccept({
    item: TEA,
    choice: { itemId: null, newName: "Green tea", quantityText: "10", unitCost: null, paidFrom: "cash", ...choice },
    items: [{ id: "tea", name: "GREEN TEA", unit: "PKT" }],
    entries: [],
    codes: CODES,
    vatRegistered: true,
    readQuantity,
    ...change,
  });
  if (!answer.ok) throw new Error(answer.message);
  return answer;
}

describe("accepting an import", () => {
  it("defaults to the stock item of the same name", () => {
    expect(defaultItem(TEA, [{ id: "x", name: "Tea" }, { id: "tea", name: "green TEA" }])?.id).toBe("tea");
    expect(defaultItem(TEA, [{ id: "tea", name: "Green tea", archived: true }])).toBeNull();
  });

  it("takes the best of KRA's classes for a new item, and its tax type in a VAT-registered book", () => {
    expect(bestItemClass(CODES.itemClasses, "Green tea")?.code).toBe("5020100000");
    expect(bestItemClass(CODES.itemClasses, "Cement")).toBeNull();
    expect(plan().plan.as).toEqual({ name: "Green tea", itemClassCode: "5020100000", packagingUnit: "NT", quantityUnit: "U", taxType: "C", kind: "goods", origin: "CN" });
    expect(plan({ vatRegistered: false }).plan.as.taxType).toBe("D");
    expect(plan({}, { itemId: "tea" }).plan.as).toMatchObject({ name: "GREEN TEA", quantityUnit: "PKT" });
  });

  it("takes the catalogue entry's class, units, tax type and code when the name has one", () => {
    const { plan: withEntry } = plan({ entries: [FLOUR] });
    expect(withEntry.as).toMatchObject({ itemClassCode: "5010000000", packagingUnit: "BG", quantityUnit: "KG", taxType: "E" });
    expect(catalogueEntry(withEntry, null)).toEqual({
      key: "green tea",
      name: "Green tea",
      categoryId: "food",
      itemClassCode: "5010000000",
      itemClassName: "Fruits and vegetables",
      kind: "goods",
      packagingUnit: "BG",
      quantityUnit: "KG",
      taxType: "E",
      itemCode: "KE2BGKG0000007",
    });
    expect(catalogueEntry(plan().plan, "CN2NTU0000001")).toMatchObject({ itemClassName: "Green tea leaves", itemCode: "CN2NTU0000001" });
  });

  it.each([
    [{}, { quantityText: "0" }, "Enter a quantity above zero"],
    [{}, { quantityText: "lots" }, "Enter a quantity above zero"],
    [{}, { newName: "  " }, "Give the item a name"],
    [{ codes: null }, {}, "Choose what this is on eTIMS first (Settings → eTIMS invoices)."],
  ])("refuses %j %j", (change, choice, message) => {
    expect(() => plan(change, choice)).toThrow(message);
  });

  it("books an import movement marked for eTIMS, with the supplier and the declaration number", () => {
    expect(importMove({ itemId: "tea", item: TEA, plan: plan().plan, date: "2026-03-10", unitCost: 45_000, paidFromAccountId: "acc-bank" })).toEqual({
      itemId: "tea",
      kind: "import",
      date: "2026-03-10",
      quantity: 10,
      unitCost: 45_000,
      supplier: "Tea Co",
      paidFromAccountId: "acc-bank",
      note: "C-9 / 1",
      etims: true,
    });
  });
});
