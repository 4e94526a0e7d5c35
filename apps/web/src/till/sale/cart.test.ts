import type { SaleLine } from "../line-rules";
import { addItem, cartTotals, checkoutInput, checkTenders, EMPTY_CART, heldLabel, largestTenderKind, lineAmount, quickCash, readHeldCart, readTillName, storeTillName, vatInside, type Tender } from "./cart";

const VAT = { registered: true, standardBps: 1600, reducedBps: 800 };
const SUGAR = { id: "sugar", name: "Sugar 1kg", unit: "PKT", price: 18_050, taxClass: "standard", trackBatches: false };
const MILK = { id: "milk", name: "Milk 500ml", unit: "", price: 6_000, taxClass: "zero_rated", trackBatches: true };

const line = (quantity: number, unitPrice: number, extra: Partial<SaleLine> = {}): SaleLine => ({
  key: "k",
  itemId: "x",
  name: "X",
  unit: "U",
  quantity,
  unitPrice,
  taxClass: "standard",
  taxRateBps: 1600,
  discount: 0,
  trackBatches: false,
  batchId: null,
  batchNote: null,
  ...extra,
});
const tender = (kind: Tender["kind"], amount: number, extra: Partial<Tender> = {}): Tender => ({ kind, accountId: `${kind}-account`, amount, reference: kind === "mpesa" ? "QJK7X2L9PA" : "", ...extra });

describe("the cart's arithmetic", () => {
  it.each([
    [3, 3_333, 9_999],
    [1.5, 1, 2],
    [0.333, 100, 33],
    [2.5, 23_201, 58_003],
  ])("%d × %d is a line of %d", (quantity, price, amount) => {
    expect(lineAmount({ quantity, unitPrice: price })).toBe(amount);
  });

  it("takes the VAT out of each line's net, half away from zero", () => {
    expect(vatInside(11_600, 1600)).toBe(1_600);
    expect(vatInside(100, 1600)).toBe(14);
    expect(vatInside(10_800, 800)).toBe(800);
    expect(vatInside(5_000, 0)).toBe(0);
    expect(vatInside(0, 1600)).toBe(0);
  });

  it("adds up gross, discounts, VAT, net and the items", () => {
    const totals = cartTotals([line(2, 11_600, { discount: 3_200 }), line(1.5, 6_000, { taxRateBps: 0, taxClass: "zero_rated" })]);
    expect(totals).toEqual({ gross: 32_200, discount: 3_200, total: 29_000, vat: 2_759, net: 26_241, items: 3.5 });
  });

  it("merges a scanned item into its line until that line has a discount or a batch", () => {
    let cart = EMPTY_CART;
    for (let scan = 0; scan < 3; scan += 1) cart = addItem(cart, SUGAR, VAT);
    expect(cart.lines.map((each) => each.quantity)).toEqual([3]);
    expect(cart.lines[0]).toMatchObject({ taxClass: "standard", taxRateBps: 1600, unit: "PKT", unitPrice: 18_050 });
    cart = { ...cart, lines: [{ ...cart.lines[0]!, discount: 500 }] };
    cart = addItem(cart, SUGAR, VAT);
    expect(cart.lines.map((each) => [each.quantity, each.discount])).toEqual([
      [3, 500],
      [1, 0],
    ]);
    cart = addItem({ ...cart, lines: [{ ...cart.lines[1]!, batchId: "B1" }] }, SUGAR, VAT);
    expect(cart.lines).toHaveLength(2);
  });

  it("gives a book that isn't VAT-registered no VAT class, and an item with no unit the unit U", () => {
    const [added] = addItem(EMPTY_CART, MILK, { registered: false, standardBps: 0, reducedBps: null }).lines;
    expect(added).toMatchObject({ taxClass: "non_vat", taxRateBps: 0, unit: "U", trackBatches: true });
  });
});

describe("the payments", () => {
  it.each([
    ["cash 1,200 alone", 100_000, [tender("cash", 120_000)], { paid: 120_000, remaining: 0, change: 20_000, problem: null }],
    ["cash 500 and M-PESA 700", 100_000, [tender("cash", 50_000), tender("mpesa", 70_000)], { paid: 120_000, remaining: 0, change: 20_000, problem: null }],
    ["M-PESA above the sale", 100_000, [tender("mpesa", 120_000)], { change: 20_000, problem: "M-PESA and card can't be more than the sale. Change comes only from cash." }],
    ["card and M-PESA together above the sale", 100_000, [tender("mpesa", 60_000), tender("card", 60_000)], { problem: "M-PESA and card can't be more than the sale. Change comes only from cash." }],
    ["an M-PESA code of 9 characters", 100_000, [tender("mpesa", 100_000, { reference: " QJK7X2L9P " })], { problem: "Enter the 10-character M-PESA code from the message." }],
    ["an M-PESA code with a dash", 100_000, [tender("mpesa", 100_000, { reference: "QJK7X-L9PA" })], { problem: "Enter the 10-character M-PESA code from the message." }],
    ["a payment with no account", 100_000, [tender("card", 100_000, { accountId: "" })], { problem: "Choose the account each payment goes into." }],
    ["too little", 100_000, [tender("cash", 99_999)], { remaining: 1, problem: "Payments don't cover the total." }],
    ["a payment of 0 with no account is left out", 100_000, [tender("cash", 100_000), tender("card", 0, { accountId: "" })], { problem: null }],
    ["an empty sale", 0, [tender("mpesa", 100, { reference: "" })], { problem: "Add something to sell." }],
  ])("%s", (_, total, tenders, expected) => {
    expect(checkTenders(total, tenders)).toMatchObject(expected);
  });

  it.each([
    [123_450, [123_450, 125_000, 130_000, 150_000]],
    [100_000, [100_000, 200_000]],
    [5_000, [5_000, 10_000, 50_000, 100_000]],
    [1, [1, 5_000, 10_000, 50_000]],
  ])("quick cash for %d", (total, amounts) => {
    expect(quickCash(total)).toEqual(amounts);
  });

  it("names the sale's payment type after the tender holding most, ties going cash, M-PESA, card", () => {
    expect(largestTenderKind([tender("cash", 500), tender("mpesa", 500)])).toBe("cash");
    expect(largestTenderKind([tender("card", 500), tender("mpesa", 500)])).toBe("mpesa");
    expect(largestTenderKind([tender("cash", 100), tender("card", 500)])).toBe("card");
  });
});

describe("held carts and the checkout", () => {
  it("labels a held cart by its customer, else by its items and total", () => {
    const cart = { ...EMPTY_CART, lines: [line(2, 100), line(1.5, 100)] };
    expect(heldLabel(cart, "KSh 3.50")).toBe("3.5 items · KSh 3.50");
    expect(heldLabel({ ...cart, lines: [line(1, 100)] }, "KSh 1")).toBe("1 item · KSh 1");
    expect(heldLabel({ ...cart, customerName: "  Mama Njeri " }, "KSh 3.50")).toBe("Mama Njeri");
  });

  it("reads back only the held lines that can be sold, each with a new key", () => {
    const cart = readHeldCart({
      customerName: "Njeri",
      contactId: null,
      lines: [
        { key: "old", itemId: "a", name: "Kept", quantity: 2, unitPrice: 0, taxRateBps: 0, taxClass: "non_vat", discount: -5 },
        { name: "No quantity", quantity: 0, unitPrice: 100, taxRateBps: 0, taxClass: "non_vat" },
        { name: "Negative price", quantity: 1, unitPrice: -1, taxRateBps: 0, taxClass: "non_vat" },
        { name: "No rate", quantity: 1, unitPrice: 100, taxClass: "non_vat" },
        { name: 7, quantity: 1, unitPrice: 100, taxRateBps: 0, taxClass: "non_vat" },
        "junk",
      ],
    });
    expect(cart.customerName).toBe("Njeri");
    expect(cart.lines).toHaveLength(1);
    expect(cart.lines[0]).toMatchObject({ name: "Kept", unit: "U", discount: 0, batchId: null });
    expect(cart.lines[0]!.key).not.toBe("old");
    expect(readHeldCart(null)).toEqual(EMPTY_CART);
  });

  it("sends each line with VAT included, only the payments above 0, and references trimmed and an M-PESA code in capitals", () => {
    const cart = { lines: [line(2, 11_600, { itemId: "sugar", name: "Sugar", discount: 200 }), line(1, 500, { itemId: "salt", name: "Salt" })], customerName: "  ", contactId: null };
    const input = checkoutInput(cart, [tender("cash", 30_000), tender("mpesa", 0), tender("mpesa", 10_000, { reference: " qjk7x2l9pa " }), tender("card", 5_000, { reference: " ab-1 " })], {
      id: "sale-1",
      sessionId: "s1",
      date: "2026-03-10",
      heldId: null,
    });
    expect(input).toEqual({
      id: "sale-1",
      sessionId: "s1",
      date: "2026-03-10",
      lines: [
        { itemId: "sugar", description: "Sugar", quantity: 2, unitPrice: 11_600, taxRateBps: 1600, taxClass: "standard", priceIncludesVat: true, discount: 200, batchId: null, batchNote: null, unit: "U" },
        { itemId: "salt", description: "Salt", quantity: 1, unitPrice: 500, taxRateBps: 1600, taxClass: "standard", priceIncludesVat: true, discount: null, batchId: null, batchNote: null, unit: "U" },
      ],
      tenders: [
        { kind: "cash", moneyAccountId: "cash-account", amount: 30_000 },
        { kind: "mpesa", moneyAccountId: "mpesa-account", amount: 10_000, reference: "QJK7X2L9PA" },
        { kind: "card", moneyAccountId: "card-account", amount: 5_000, reference: "ab-1" },
      ],
    });
    const retried = checkoutInput({ ...cart, customerName: " Njeri " }, [tender("cash", 30_000)], { id: "sale-1", sessionId: "s1", date: "2026-03-10", heldId: "h1", confirmOversell: true, manager: { staffId: "m", pin: "246810" } });
    expect(retried).toMatchObject({ customerName: "Njeri", heldId: "h1", confirmOversell: true, manager: { staffId: "m", pin: "246810" } });
    expect(retried).not.toHaveProperty("etims");
  });
});

describe("the till name of this device", () => {
  const storage = (value: string | null) => ({ getItem: () => value });
  it.each([
    [null, "Till 1"],
    ["", "Till 1"],
    ["   ", "Till 1"],
    ["x".repeat(81), "Till 1"],
    ["x".repeat(80), "x".repeat(80)],
    ["Front", "Front"],
  ])("%j reads as %j", (stored, name) => {
    expect(readTillName(storage(stored))).toBe(name);
  });

  it("reads the default when storage fails, and keeps a name trimmed and cut to 80 characters", () => {
    expect(readTillName({ getItem: () => { throw new Error("denied"); } })).toBe("Till 1");
    const setItem = vi.fn();
    expect(storeTillName(`  ${"y".repeat(90)} `, { setItem })).toBe("y".repeat(80));
    expect(setItem).toHaveBeenCalledWith("tavoro.pos.till", "y".repeat(80));
    expect(storeTillName(" Back ", { setItem: () => { throw new Error("full"); } })).toBe("Back");
  });
});
