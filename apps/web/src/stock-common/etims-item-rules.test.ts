import { describe, expect, it, vi } from "vitest";
import type { EtimsItemClass, EtimsTaxType } from "@/etims/client";
import {
  categoryLine,
  confirmable,
  confirmLabel,
  ITEM_CATEGORIES,
  itemRows,
  mappingToSave,
  saveItems,
  searchClasses,
  stockSoldLines,
  unitOptions,
  type ItemMapping,
  type SoldLine,
} from "./etims-item-rules";

const mapping = (fields: Partial<ItemMapping> = {}): ItemMapping => ({
  key: "sugar 2kg",
  name: "Sugar 2kg",
  categoryId: "food",
  itemClassCode: "50161800",
  itemClassName: "Sugar",
  kind: "goods",
  packagingUnit: "NT",
  quantityUnit: "KG",
  taxType: "B",
  itemCode: null,
  ...fields,
});

describe("the kinds of item of the Kenyan pack", () => {
  it("preset what each kind is on eTIMS", () => {
    const preset = Object.fromEntries(ITEM_CATEGORIES.map((category) => [category.id, [category.label, category.kind, category.taxType]]));
    expect(preset["rent-residential"]).toEqual(["Rent for homes and land", "service", "A"]);
    expect(preset["rent-commercial"]).toEqual(["Rent for shops and offices", "service", "B"]);
    expect(preset["food"]).toEqual(["Food and groceries", "goods", "B"]);
    expect(preset["beauty-services"]).toEqual(["Hair and beauty services", "service", "B"]);
    expect(ITEM_CATEGORIES.map((category) => category.id)).toEqual([
      "food",
      "drinks",
      "household",
      "beauty-products",
      "clothing",
      "hardware",
      "beauty-services",
      "repairs",
      "services",
      "transport",
      "rent-residential",
      "rent-commercial",
    ]);
  });

  it("show each item's class, else its code, else that none is chosen, with its tax", () => {
    expect(categoryLine(mapping())).toBe("Sugar · VAT 16%");
    expect(categoryLine(mapping({ itemClassName: null, taxType: "E" }))).toBe("KRA 50161800 · VAT 8%");
    expect(categoryLine(mapping({ itemClassName: null, itemClassCode: "", taxType: "D" }))).toBe("Not chosen yet · Not VAT-registered");
  });
});

const sold = (name: string, taxType: EtimsTaxType | null = null): SoldLine => ({ name, taxType });

describe("the list of items", () => {
  it("lists the kept mappings, then the names sold without one, proposed from their words", () => {
    const rows = itemRows([mapping()], [sold(" SUGAR 2kg"), sold("Haircut and wash"), sold("Widget"), sold("")], true);
    expect(rows.map((row) => [row.mapping.key, row.saved, row.mapping.categoryId, row.mapping.taxType])).toEqual([
      ["sugar 2kg", true, "food", "B"],
      ["haircut and wash", false, "beauty-services", "B"],
      ["widget", false, null, "B"],
    ]);
    expect(itemRows([], [sold("Widget")], false)[0]!.mapping.taxType).toBe("D");
  });

  it("proposes each line taxed as it was sold, its newest line first, before its kind's preset", () => {
    const lines = [sold("Exercise books", "C"), sold("Exercise books", "B"), sold("House rent", "B"), sold("Maize flour", "E"), sold("Tea leaves", "D"), sold("Sugar", null)];
    const proposed = itemRows([], lines, true).map((row) => [row.mapping.name, row.mapping.taxType, categoryLine(row.mapping)]);
    expect(proposed).toEqual([
      ["Exercise books", "C", "Not chosen yet · Zero-rated (0%)"],
      ["House rent", "B", "Not chosen yet · VAT 16%"],
      ["Maize flour", "E", "Not chosen yet · VAT 8%"],
      ["Tea leaves", "B", "Not chosen yet · VAT 16%"],
      ["Sugar", "B", "Not chosen yet · VAT 16%"],
    ]);
    expect(itemRows([], [sold("Exercise books", "C")], false)[0]!.mapping.taxType).toBe("D");
  });

  it("proposes the stock items not yet invoiced under their VAT class's band, leaving out archived ones", () => {
    const bands: Record<string, EtimsTaxType> = { standard: "B", zero_rated: "C" };
    const stock = stockSoldLines(
      [
        { name: "Exercise books", taxClass: "zero_rated" },
        { name: "sugar 2KG", taxClass: "zero_rated" },
        { name: "Maize flour 2kg", taxClass: "standard" },
        { name: "Old stock", taxClass: "standard", archived: true },
      ],
      (taxClass) => bands[taxClass] ?? null,
    );
    const rows = itemRows([], [sold("Sugar 2kg", "B"), ...stock], true).map((row) => [row.mapping.name, row.mapping.taxType]);
    // An item already invoiced keeps the band it was sold under.
    expect(rows).toEqual([
      ["Sugar 2kg", "B"],
      ["Exercise books", "C"],
      ["Maize flour 2kg", "B"],
    ]);
  });

  it("confirms only the unsaved mappings that have a KRA class", () => {
    const rows = [
      { mapping: mapping(), saved: true },
      { mapping: mapping({ key: "a", itemClassCode: "" }), saved: false },
      { mapping: mapping({ key: "b" }), saved: false },
    ];
    expect(confirmable(rows).map((each) => each.key)).toEqual(["b"]);
    expect(confirmLabel(1)).toBe("Confirm");
    expect(confirmLabel(3)).toBe("Confirm all 3");
  });

  it("stores the kind 'something else' as none", () => {
    expect(mappingToSave(mapping({ categoryId: "other", name: " Sugar 2kg " }))).toMatchObject({ categoryId: null, name: "Sugar 2kg" });
  });
});

describe("KRA's item classes and units", () => {
  const classes: EtimsItemClass[] = [
    { code: "50161800", name: "Sugar and sweeteners", level: 4 },
    { code: "50161500", name: "Brown sugar", level: 4 },
    { code: "10101500", name: "Live animals", level: 4 },
    ...Array.from({ length: 12 }, (_, n) => ({ code: `9000${String(n).padStart(4, "0")}`, name: `Sugar product ${n}`, level: 4 })),
  ];

  it("shows at most eight matches, names beginning with the search first, and keeps the chosen one on top", () => {
    const found = searchClasses(classes, "sugar", null);
    expect(found).toHaveLength(8);
    expect(found[0]!.name).toBe("Sugar and sweeteners");
    expect(found.some((entry) => entry.name === "Brown sugar")).toBe(false);
    const kept = searchClasses(classes, "sugar", "10101500");
    expect(kept[0]!.code).toBe("10101500");
    expect(kept).toHaveLength(8);
    expect(searchClasses(classes, "501615", null).map((entry) => entry.code)).toEqual(["50161500"]);
    expect(searchClasses(classes, "  ", "50161500").map((entry) => entry.code)).toEqual(["50161500"]);
    expect(searchClasses(classes, "brown SUGAR", null).map((entry) => entry.code)).toEqual(["50161500"]);
  });

  it("keeps offering a stored unit that KRA's lists do not hold", () => {
    const codes = { itemClasses: [], codeLists: { "10": [{ code: "U", name: "Pieces" }] }, fetchedAt: "2026-05-20T07:00:00Z" };
    expect(unitOptions(codes, "10", "U").map((unit) => unit.code)).toEqual(["U"]);
    expect(unitOptions(codes, "10", "TN").map((unit) => unit.code)).toEqual(["TN", "U"]);
    expect(unitOptions(null, "17", null).map((unit) => unit.code)).toContain("NT");
  });
});

describe("saving mappings", () => {
  const deps = (registerItem: (input: unknown) => Promise<string>, active = true) => {
    const saved: ItemMapping[][] = [];
    const codes: [string, string][] = [];
    return {
      saved,
      codes,
      deps: {
        save: async (mappings: ItemMapping[]) => void saved.push(mappings),
        setItemCode: async (key: string, code: string) => void codes.push([key, code]),
        client: { registerItem: vi.fn(registerItem) },
        active,
      },
    };
  };

  it("registers each saved item with KRA and keeps its code", async () => {
    const { deps: given, codes } = deps(async () => "KE2NTKG0000001");
    const result = await saveItems([mapping({ kind: null, itemCode: "KE2NTKG0000009" })], given);
    expect(given.client.registerItem).toHaveBeenCalledWith({ name: "Sugar 2kg", itemClassCode: "50161800", packagingUnit: "NT", quantityUnit: "KG", taxType: "B", kind: "goods", unitPrice: 0, itemCode: "KE2NTKG0000009" });
    expect(codes).toEqual([["sugar 2kg", "KE2NTKG0000001"]]);
    expect(result.registered).toEqual(["sugar 2kg"]);
  });

  it("keeps a mapping saved without a code when its registration fails, and goes on with the next", async () => {
    const failure = new Error("KRA didn't accept this.");
    const { deps: given, saved, codes } = deps(async (input) => {
      if ((input as { name: string }).name === "Sugar 2kg") throw failure;
      return "KE2NTU00000002";
    });
    const result = await saveItems([mapping(), mapping({ key: "salt", name: "Salt" })], given);
    expect(saved).toHaveLength(1);
    expect(codes).toEqual([["salt", "KE2NTU00000002"]]);
    expect(result).toEqual({ registered: ["salt"], unregistered: ["sugar 2kg"], failure });
  });

  it("only saves while eTIMS is not active", async () => {
    const { deps: given, saved } = deps(async () => "X", false);
    await saveItems([mapping()], given);
    expect(saved).toHaveLength(1);
    expect(given.client.registerItem).not.toHaveBeenCalled();
  });
});
