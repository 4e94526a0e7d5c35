import { describe, expect, it } from "vitest";
import { paidFromChoices, rememberedPaidFrom, rememberPaidFrom, SUPPLIER_OWED } from "@/stock-common/paid-from";
import {
  checkItem,
  checkMove,
  isHeldForApproval,
  itemRecord,
  moveInput,
  NEW_SUPPLIER,
  toRemember,
  withSupplier,
  type ItemForm,
  type MoneyReader,
  type MoveForm,
} from "./dialog-rules";

// Whole shillings only, enough to tell empty, money and not money apart.
const readMoney: MoneyReader = (text) => (!text.trim() ? null : /^\d+$/.test(text.trim()) ? Number(text) * 100 : undefined);

const blankItem: ItemForm = {
  name: "Flour 2kg",
  trackQuantity: true,
  trackBatches: false,
  archived: false,
  unit: "U",
  sku: "",
  plu: "",
  openingQuantity: "0",
  locationId: "",
  cost: "",
  price: "",
  taxClass: "",
  stockAccountId: "",
  cogsAccountId: "",
  reorderLevel: "",
};
const newItem = { etims: false, today: "2026-03-02", readMoney };

describe("the item dialog", () => {
  it.each([
    [{ name: "  " }, { name: "Give the item a name." }],
    [{ name: "x".repeat(201) }, { name: "Use at most 200 characters" }],
    [{ unit: "PIECES" }, { unit: "Use at most 5 characters" }],
    [{ plu: "AB-1" }, { plu: "A short code to find it at the till." }],
    [{ plu: "x".repeat(17) }, { plu: "A short code to find it at the till." }],
    [{ openingQuantity: "2.5555" }, { openingQuantity: "Enter a number like 12 or 2.5" }],
    [{ openingQuantity: "-3" }, { openingQuantity: "Enter a number like 12 or 2.5" }],
    [{ reorderLevel: "five" }, { reorderLevel: "Enter a number like 12 or 2.5" }],
    [{ cost: "abc", price: "1x" }, { cost: "Enter an amount like 1,500 or 1,500.50", price: "Enter an amount like 1,500 or 1,500.50" }],
    [{ openingQuantity: "1 250,5", plu: "A12", sku: "BP-500", reorderLevel: "" }, {}],
    [{ trackQuantity: false, openingQuantity: "lots" }, {}],
  ])("%j is refused with %j", (change, errors) => {
    expect(checkItem({ ...blankItem, ...change }, newItem)).toEqual(errors);
  });

  it("sends a new tracked item with its opening stock, cost, location and day", () => {
    const record = itemRecord({ ...blankItem, openingQuantity: "12", cost: "250", price: "400", locationId: "shop", sku: " BP-1 ", reorderLevel: "3", trackBatches: true }, { ...newItem, etims: true });
    expect(record).toEqual({
      name: "Flour 2kg",
      unit: "U",
      sku: "BP-1",
      cost: 25_000,
      openingQuantity: 12,
      locationId: "shop",
      etims: true,
      date: "2026-03-02",
      trackQuantity: true,
      archived: false,
      stockAccountId: null,
      cogsAccountId: null,
      price: 40_000,
      reorderLevel: 3,
      trackBatches: true,
      plu: null,
    });
  });

  it("sends a new untracked item with no opening stock and no location, whatever was typed before", () => {
    const record = itemRecord({ ...blankItem, trackQuantity: false, trackBatches: true, openingQuantity: "7", locationId: "shop" }, newItem);
    expect(record.openingQuantity).toBe(0);
    expect(record).not.toHaveProperty("locationId");
    expect(record.trackBatches).toBe(false);
  });

  it("sends an edit without the creation fields, and a chosen class and accounts", () => {
    const record = itemRecord({ ...blankItem, taxClass: "zero_rated", stockAccountId: "acc-1", archived: true }, { ...newItem, editingId: "item-1" });
    expect(record).toMatchObject({ id: "item-1", taxClass: "zero_rated", stockAccountId: "acc-1", cogsAccountId: null, archived: true, price: null });
    for (const key of ["cost", "openingQuantity", "locationId", "etims", "date"]) expect(record).not.toHaveProperty(key);
    expect(itemRecord(blankItem, newItem)).not.toHaveProperty("taxClass");
  });
});

const blankMove: MoveForm = {
  itemId: "flour",
  locationId: "",
  kind: "purchase",
  quantity: "10",
  unitCost: "250",
  supplierId: "",
  supplierName: "",
  costIncludesVat: false,
  paidFrom: "acc-cash",
  batchNo: "",
  expiryDate: "",
  batchId: "",
  batchNote: "",
  confirmOversell: false,
  date: "2026-03-02",
  note: "",
};
const vat = { registered: true, standardBps: 1600, reducedBps: 800 };
const plain = { etims: false, vat, trackBatches: false, readMoney };
const batched = { ...plain, trackBatches: true };

describe("the movement dialog's checks", () => {
  it.each([
    ["not paid yet without a supplier", { paidFrom: SUPPLIER_OWED }, plain, { paidFrom: "Choose the supplier first" }],
    ["no paying account", { paidFrom: "" }, plain, { paidFrom: "Choose where the money came from" }],
    ["no refund account", { kind: "return_out", paidFrom: "" }, plain, { paidFrom: "Choose where the refund went" }],
    ["a new supplier without a name", { supplierId: NEW_SUPPLIER, paidFrom: SUPPLIER_OWED }, plain, { supplierName: "Enter the supplier's name", paidFrom: "Choose the supplier first" }],
    ["a quantity that is not a number", { quantity: "ten" }, plain, { quantity: "Enter a number like 12 or 2.5" }],
    ["a cost that is not money", { unitCost: "lots" }, plain, { unitCost: "Enter an amount like 1,500 or 1,500.50" }],
    ["a batch-tracked purchase without a batch number", {}, batched, { batchNo: "Enter the batch number from the pack." }],
    ["a customer return without a batch number", { kind: "return_in" }, batched, {}],
    ["a change of cost, whatever the quantity says", { kind: "revalue", quantity: "ten" }, plain, {}],
    ["a discard with no paying account", { kind: "discard", paidFrom: "" }, plain, {}],
    ["a note over 200 characters", { note: "x".repeat(201) }, plain, { note: "Use at most 200 characters" }],
  ] as const)("%s", (_case, change, context, errors) => {
    expect(checkMove({ ...blankMove, ...change } as MoveForm, context)).toEqual(errors);
  });
});

describe("the StockMoveInput of each mode", () => {
  it.each([
    [
      "a purchase owed to a new supplier, VAT in the cost, into a batch",
      { supplierId: NEW_SUPPLIER, supplierName: " Juma Wholesale ", paidFrom: SUPPLIER_OWED, costIncludesVat: true, batchNo: " B-7 ", expiryDate: "2027-01-31", locationId: "shop" },
      { ...batched, etims: true },
      { itemId: "flour", kind: "purchase", date: "2026-03-02", quantity: 10, unitCost: 25_000, supplier: "Juma Wholesale", confirmOversell: false, etims: true, locationId: "shop", vat: { class: "standard", rateBps: 1600 }, costIncludesVat: true, batchNo: "B-7", expiryDate: "2027-01-31" },
    ],
    [
      "a purchase whose cost is before VAT still claims the input VAT",
      { supplierId: "c-1", paidFrom: SUPPLIER_OWED, costIncludesVat: false },
      plain,
      { itemId: "flour", kind: "purchase", date: "2026-03-02", quantity: 10, unitCost: 25_000, contactId: "c-1", confirmOversell: false, etims: false, vat: { class: "standard", rateBps: 1600 }, costIncludesVat: false },
    ],
    [
      "a purchase paid in cash from a known supplier, no VAT in a book that is not registered",
      { supplierId: "c-1", costIncludesVat: true },
      { ...plain, vat: { registered: false, standardBps: 0, reducedBps: null } },
      { itemId: "flour", kind: "purchase", date: "2026-03-02", quantity: 10, unitCost: 25_000, contactId: "c-1", paidFromAccountId: "acc-cash", confirmOversell: false, etims: false },
    ],
    [
      "a change of cost: quantity 0 and no location",
      { kind: "revalue", quantity: "4", unitCost: "300", locationId: "shop", note: " dearer " },
      plain,
      { itemId: "flour", kind: "revalue", date: "2026-03-02", quantity: 0, unitCost: 30_000, note: "dearer", etims: false },
    ],
    [
      "a count at a location, the cost and supplier left out",
      { kind: "count", quantity: "7,5", supplierId: "c-1", locationId: "shop", batchNo: "B-1" },
      batched,
      { itemId: "flour", kind: "count", date: "2026-03-02", quantity: 7.5, confirmOversell: false, etims: false, locationId: "shop" },
    ],
    [
      "a discard from a chosen batch, allowed to oversell",
      { kind: "discard", quantity: "2", batchId: "batch-1", batchNote: " torn bags ", confirmOversell: true, paidFrom: "" },
      batched,
      { itemId: "flour", kind: "discard", date: "2026-03-02", quantity: 2, confirmOversell: true, etims: false, batchId: "batch-1", batchNote: "torn bags" },
    ],
    [
      "a return to the supplier, taken off what is owed",
      { kind: "return_out", supplierId: "c-1", paidFrom: SUPPLIER_OWED, unitCost: "" },
      plain,
      { itemId: "flour", kind: "return_out", date: "2026-03-02", quantity: 10, contactId: "c-1", confirmOversell: false, etims: false },
    ],
  ] as const)("%s", (_case, change, context, expected) => {
    expect(moveInput({ ...blankMove, ...change } as MoveForm, context)).toEqual(expected);
  });
});

describe("choosing a supplier", () => {
  it("turns an empty or not-paid-yet account to not paid yet, and back to the remembered account when cleared", () => {
    const chosen = withSupplier({ ...blankMove, paidFrom: "" }, "c-1", "acc-bank", false);
    expect([chosen.paidFrom, chosen.costIncludesVat]).toEqual([SUPPLIER_OWED, true]);
    expect(withSupplier(chosen, "", "acc-bank", false).paidFrom).toBe("acc-bank");
    const paid = withSupplier(blankMove, "c-1", "acc-bank", true);
    expect([paid.paidFrom, paid.costIncludesVat]).toEqual(["acc-cash", false]);
  });
});

describe("after a movement", () => {
  it("tells a held request from a recorded movement", () => {
    expect(isHeldForApproval({ docKind: "stock_adjustment", status: "pending", id: "r-1" })).toBe(true);
    expect(isHeldForApproval({ id: "m-1", kind: "adjust_out", seq: 3 })).toBe(false);
    expect(isHeldForApproval(null)).toBe(false);
  });

  it("remembers a real paying account and the location, never the supplier choice", () => {
    expect(toRemember({ ...blankMove, locationId: "shop" })).toEqual({ paidFrom: "acc-cash", locationId: "shop" });
    expect(toRemember({ ...blankMove, paidFrom: SUPPLIER_OWED })).toEqual({});
    expect(toRemember({ ...blankMove, kind: "revalue", locationId: "shop" })).toEqual({});
    expect(toRemember({ ...blankMove, kind: "discard", paidFrom: "acc-cash" })).toEqual({});
  });
});

describe("paid from", () => {
  const accounts = [
    { id: "cash", code: "1000", name: "Cash", role: "cash" },
    { id: "bank", code: "1010", name: "Bank", role: "bank", archived: true },
    { id: "mpesa", code: "1020", name: "M-Pesa", role: "mobileMoney" },
    { id: "ob", code: "3900", name: "Opening balances", role: "openingBalances" },
    { id: "sales", code: "4000", name: "Sales", role: "sales" },
  ];

  it.each([
    ["purchase", "Not paid yet (supplier)"],
    ["return_out", "Take off what I owe them"],
  ] as const)("offers live money accounts and the supplier choice of a %s", (kind, last) => {
    expect(paidFromChoices(accounts, kind).map((choice) => choice.label)).toEqual(["1000 Cash", "1020 M-Pesa", "Stock I already had", last]);
  });

  it("remembers an account only while it is still offered, and survives storage that fails", () => {
    const store = new Map<string, string>();
    const storage = { getItem: (key: string) => store.get(key) ?? null, setItem: (key: string, value: string) => void store.set(key, value) };
    const choices = paidFromChoices(accounts, "purchase");
    rememberPaidFrom(SUPPLIER_OWED, storage);
    expect(store.size).toBe(0);
    rememberPaidFrom("mpesa", storage);
    expect(rememberedPaidFrom(choices, storage)).toBe("mpesa");
    store.set("tavoro.stock.lastPaidFrom", "bank");
    expect(rememberedPaidFrom(choices, storage)).toBe("");
    const broken = { getItem: () => { throw new Error("denied"); }, setItem: () => { throw new Error("denied"); } };
    expect(rememberedPaidFrom(choices, broken)).toBe("");
    expect(() => rememberPaidFrom("cash", broken)).not.toThrow();
  });
});
