import { findByCode, lookUpSearch } from "./item-lookup";
import { discountLimitBps, firstToExpire, lineGross, namedBatchProblem, readDiscount, readLineQuantity, type SaleBatch } from "./line-rules";

const plain = (text: string) => (/^\d+(\.\d{1,2})?$/.test(text.trim()) ? Math.round(Number(text) * 100) : null);

describe("the line's quantity and gross", () => {
  it.each([
    ["2", 2],
    ["2,5", 2.5],
    [" 0.0005 ", 0.001],
    ["1000000", 1_000_000],
    ["0", null],
    ["0.0004", null],
    ["1000000.001", null],
    ["-1", null],
    ["two", null],
    ["", null],
  ])("%j reads as %j", (text, quantity) => {
    expect(readLineQuantity(text)).toBe(quantity);
  });

  it.each([
    [2.5, 3, 8],
    [0.333, 100, 33],
    [1.5, 23_201, 34_802],
    [1_000_000, 9_000_000_000, 9_000_000_000_000_000],
  ])("%d × %d is %d", (quantity, price, gross) => {
    expect(lineGross(quantity, price)).toBe(gross);
  });
});

describe("the discount", () => {
  const read = (amountText: string, percentText: string, gross: number | null, limitBps = 10_000) => readDiscount({ amountText, percentText, gross, limitBps, parseAmount: plain });

  it.each([
    ["", "", 0],
    ["50", "", 5_000],
    ["", "10", 1_000],
    ["999", "10", 1_000],
    ["", "150", 10_000],
    ["", "12,5", 1_250],
    ["", "0", 0],
    ["", "-5", 0],
    ["", "abc", 0],
  ])("amount %j with percent %j on a line of 100.00 takes %d off", (amount, percent, discount) => {
    expect(read(amount, percent, 10_000)).toEqual({ ok: true, discount });
  });

  it.each([
    ["-5", "", 10_000, 10_000, "A discount can't be below zero."],
    ["five", "", 10_000, 10_000, "A discount can't be below zero."],
    ["100.01", "", 10_000, 10_000, "A discount can't be more than the line."],
    ["10.01", "", 10_000, 1_000, "Your role allows up to 10% off a line."],
    ["", "12.5", 10_000, 1_250, null],
    ["", "12.6", 10_000, 1_250, "Your role allows up to 12.5% off a line."],
    ["0.01", "", 10_000, 0, "Your role allows up to 0% off a line."],
  ])("amount %j, percent %j, gross %d, limit %d", (amount, percent, gross, limit, message) => {
    const reading = read(amount, percent, gross, limit);
    expect(reading.ok ? null : reading.message).toBe(message);
  });

  it("lets any discount up to the whole line pass where the till uses PINs; 0 while the limit is unknown", () => {
    expect(discountLimitBps(true, 500)).toBe(10_000);
    expect(read("100", "", 10_000, discountLimitBps(true, 500))).toEqual({ ok: true, discount: 10_000 });
    expect(discountLimitBps(false, 2_500)).toBe(2_500);
    expect(discountLimitBps(false, undefined)).toBe(0);
  });

  it("checks no amount against a line whose quantity does not read", () => {
    expect(read("5000", "", null)).toEqual({ ok: true, discount: 500_000 });
  });
});

describe("batches", () => {
  const batch = (id: string, expiryDate: string | null, quantity: number, expired = false): SaleBatch => ({ id, batchNo: id, expiryDate, quantity, expired });
  const batches = [batch("C", null, 10), batch("B2", "2026-05-01", 2), batch("B1", "2026-05-01", 1), batch("OLD", "2026-03-09", 5, true), batch("TODAY", "2026-03-10", 1), batch("EMPTY", "2026-03-11", 0)];
  const take = (quantity: number) => firstToExpire(batches, quantity, "2026-03-10").map((each) => `${each.batch.batchNo} × ${each.quantity}`);

  it("takes the first to expire by date, then batch number, and batches without a date last", () => {
    expect(take(3.5)).toEqual(["TODAY × 1", "B1 × 1", "B2 × 1.5"]);
    expect(take(20)).toEqual(["TODAY × 1", "B1 × 1", "B2 × 2", "C × 10"]);
  });

  it.each([
    ["TODAY", 1, "", null],
    ["OLD", 1, "", "Batch OLD has expired. It can't be sold."],
    ["GONE", 1, "", "Choose a batch with stock."],
    ["B2", 3, "", "Batch B2 has only 2 left."],
    ["C", 1, "", "Say why this batch goes before the one that expires first."],
    ["C", 1, "  Customer asked  ", null],
  ])("selling %s × %d with the reason %j", (id, quantity, reason, problem) => {
    expect(namedBatchProblem({ batchId: id, batches, quantity, saleDate: "2026-03-10", reason, formatQuantity: String })).toBe(problem);
  });
});

describe("looking up a code", () => {
  const items = [
    { id: "plu-match", sku: null, plu: "AB12" },
    { id: "archived", sku: "AB12", archived: true },
    { id: "sku-match", sku: "AB12", plu: null },
    { id: "lower", sku: "ab12", plu: null },
  ];

  it("picks an unarchived SKU match before a till code, and reads till codes in capitals", () => {
    expect(findByCode(items, " AB12 ")?.id).toBe("sku-match");
    expect(findByCode(items, "ab12")?.id).toBe("lower");
    expect(findByCode(items.slice(0, 2), "ab12")?.id).toBe("plu-match");
  });

  it("falls back to the only item the search left, else says nothing matches", () => {
    expect(lookUpSearch(items, [items[3]!], "sugar")).toEqual({ ok: true, item: items[3] });
    expect(lookUpSearch(items, items, "sugar ")).toEqual({ ok: false, message: "Nothing matches sugar" });
    expect(lookUpSearch(items, [], "sugar")).toEqual({ ok: false, message: "Nothing matches sugar" });
  });
});
