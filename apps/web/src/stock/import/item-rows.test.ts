import { checkRows, columnsFromRoles, guessHeaderRow, guessRoles, importInput, readAmount, readItemQuantity, readVat, splitExisting, type BookVat } from "./item-rows";

const KENYA: BookVat = { standardBps: 1600, reducedBps: 800 };
const NOT_REGISTERED: BookVat = { standardBps: 0, reducedBps: null };

describe("the header row and the roles of its cells", () => {
  it("takes row two when the first row is a title", () => {
    const rows = [["Price list, March"], ["Product", "Qty", "Selling price"], ["Sugar 1kg", "4", "180"]];
    expect(guessHeaderRow(rows)).toBe(1);
    expect(guessRoles(rows[1]!, 3)).toEqual(["itemName", "quantity", "price"]);
  });

  it("gives a cell the first role it names, and each role only its first cell", () => {
    expect(guessRoles(["Item code", "Description", "Cost price", "Retail price", "VAT %", "UOM", "Stock on hand", "Name"], 8)).toEqual([
      "sku",
      "itemName",
      "cost",
      "price",
      "taxRate",
      "unit",
      "quantity",
      "ignore",
    ]);
    // Whole words only: "Stockist" is no quantity, "Barcode" is a code.
    expect(guessRoles(["Stockist", "Barcode", "Name"], 3)).toEqual(["ignore", "sku", "itemName"]);
  });

  it("falls back to the first row when no row names the items", () => {
    expect(guessHeaderRow([["a", "b"], ["1", "2"]])).toBe(0);
  });

  it.each([
    [["itemName", "price", "price"], 'Only one column can be "Selling price".'],
    [["sku", "ignore"], "Choose the column with the item names."],
  ] as const)("refuses the roles %j", (roles, message) => {
    expect(columnsFromRoles(roles)).toEqual({ ok: false, message });
  });
});

describe("cells", () => {
  it.each([
    ["1,250.50", 125050],
    ["1.250", 125],
    ["KSh 1 250", 125000],
    ["1'250.5", 125050],
    ["250/=", 25000],
    ["12,5", 1250],
    ["1,250,000", 125000000],
    ["", null],
    ["free", null],
    ["1.2.3", null],
  ])("an amount of %j reads as %j", (cell, minor) => {
    expect(readAmount(cell, 2)).toBe(minor);
  });

  it.each([
    ["16%", KENYA, { rateBps: 1600, taxClass: "standard" }],
    ["16", KENYA, { rateBps: 1600, taxClass: "standard" }],
    ["0.16", KENYA, { rateBps: 1600, taxClass: "standard" }],
    ["8", KENYA, { rateBps: 800, taxClass: "reduced" }],
    ["", KENYA, { rateBps: 1600, taxClass: null }],
    ["Exempt", KENYA, { rateBps: 0, taxClass: "exempt" }],
    ["n/a", KENYA, { rateBps: 0, taxClass: "exempt" }],
    ["---", KENYA, { rateBps: 0, taxClass: "exempt" }],
    ["Zero-rated", KENYA, { rateBps: 0, taxClass: "zero_rated" }],
    ["zero rated", KENYA, { rateBps: 0, taxClass: "zero_rated" }],
    ["0", KENYA, { rateBps: 0, taxClass: "zero_rated" }],
    ["16", NOT_REGISTERED, { rateBps: 1600, taxClass: null }],
    ["16,5", NOT_REGISTERED, { rateBps: 1650, taxClass: null }],
  ] as const)("VAT %j in %j reads as %j", (cell, vat, reading) => {
    expect(readVat(cell, vat)).toEqual({ ok: true, ...reading });
  });

  it.each([
    ["10", KENYA, 'VAT "10" is not a rate you charge. Use 16%, 8% 0 or Exempt'],
    ["-16", KENYA, 'VAT "-16" is not a rate. Use a number like 16, or Exempt'],
    ["120", KENYA, 'VAT "120" is not a rate. Use a number like 16, or Exempt'],
    ["standard", KENYA, 'VAT "standard" is not a rate. Use a number like 16, or Exempt'],
    ["10", { standardBps: 1500, reducedBps: null }, 'VAT "10" is not a rate you charge. Use 15% 0 or Exempt'],
  ] as const)("VAT %j in %j is refused", (cell, vat, message) => {
    expect(readVat(cell, vat)).toEqual({ ok: false, message });
  });

  it.each([
    ["", { ok: true, quantity: 0 }],
    ["1,200", { ok: true, quantity: 1200 }],
    ["2.5", { ok: true, quantity: 2.5 }],
    ["0.12345", { ok: true, quantity: 0.123 }],
    ["1,000,000,000", { ok: true, quantity: 1e9 }],
    ["1,000,000,001", { ok: false, message: 'Quantity "1,000,000,001" is more than 1,000,000,000' }],
    ["a dozen", { ok: false, message: 'Quantity "a dozen" is not a number' }],
    ["-3", { ok: false, message: 'Quantity "-3" is below zero' }],
  ])("a quantity of %j", (cell, reading) => {
    expect(readItemQuantity(cell)).toEqual(reading);
  });
});

describe("checking the rows", () => {
  const rows = [
    ["Name", "Code", "Unit", "Cost", "Price", "VAT", "Qty"],
    ["Sugar 1kg", "6161", "pkt", "1,250.50", "116", "16", "10"],
    ["", "", "", "", "", "", ""],
    ["", "999", "", "", "", "", ""],
    ["Rice", "", "pieces", "", "108", "8", "abc"],
    ["Salt", "", "", "", "100", "Exempt", "3"],
    ["Flour", "", "", "", "232", "", ""],
  ];
  const columns = { itemName: 0, sku: 1, unit: 2, cost: 3, price: 4, taxRate: 5, quantity: 6 };

  it("makes items and problems in file order and skips blank rows silently", () => {
    const checked = checkRows(rows, 0, { columns, vat: KENYA, exponent: 2, fileIncludesVat: true, bookIncludesVat: true });
    expect(checked.problems).toEqual([
      { row: 4, message: "No item name" },
      { row: 5, message: 'Quantity "abc" is not a number' },
    ]);
    expect(checked.items.map((item) => [item.row, item.name, item.unit, item.cost, item.price, item.taxClass, item.openingQuantity])).toEqual([
      [2, "Sugar 1kg", "PKT", 125050, 11600, "standard", 10],
      [6, "Salt", null, null, 10000, "exempt", 3],
      [7, "Flour", null, null, 23200, null, 0],
    ]);
    expect(checked.pricesWithoutVat).toBe(false);
  });

  it("turns VAT-inclusive prices into the book's VAT-exclusive ones at each row's rate", () => {
    const checked = checkRows(rows, 0, { columns, vat: KENYA, exponent: 2, fileIncludesVat: true, bookIncludesVat: false });
    expect(checked.items.map((item) => [item.name, item.price, item.taxClass])).toEqual([
      ["Sugar 1kg", 10000, "standard"],
      ["Salt", 10000, "exempt"],
      // No rate in the file: the standard rate, and now the standard class with it.
      ["Flour", 20000, "standard"],
    ]);
    expect(checked.pricesWithoutVat).toBe(true);
    const back = checkRows(rows, 0, { columns, vat: KENYA, exponent: 2, fileIncludesVat: false, bookIncludesVat: true });
    expect(back.items[0]!.price).toBe(13456);
  });

  it("converts nothing in a book that is not VAT registered", () => {
    const checked = checkRows(rows, 0, { columns, vat: NOT_REGISTERED, exponent: 2, fileIncludesVat: true, bookIncludesVat: false });
    expect(checked.items[0]).toMatchObject({ price: 11600, taxClass: null, taxRateBps: 1600 });
  });

  it("lists over-long names and codes as problems rather than failing the whole import", () => {
    const long = [["Name", "Code"], ["x".repeat(201), ""], ["Tea", "9".repeat(65)]];
    const checked = checkRows(long, 0, { columns: { itemName: 0, sku: 1 }, vat: KENYA, exponent: 2, fileIncludesVat: true, bookIncludesVat: true });
    expect(checked.items).toEqual([]);
    expect(checked.problems.map((problem) => problem.row)).toEqual([2, 3]);
  });

  it("leaves out names already in stock in other capitals, and sends the rest without their rates", () => {
    const checked = checkRows(rows, 0, { columns, vat: KENYA, exponent: 2, fileIncludesVat: true, bookIncludesVat: true });
    const { fresh, existing } = splitExisting(checked.items, ["  sugar 1KG "]);
    expect(existing.map((item) => item.name)).toEqual(["Sugar 1kg"]);
    expect(importInput(fresh, "2026-03-01", true)).toEqual({
      date: "2026-03-01",
      etims: true,
      items: [
        { row: 6, name: "Salt", price: 10000, taxClass: "exempt", openingQuantity: 3, trackQuantity: true },
        { row: 7, name: "Flour", price: 23200, openingQuantity: 0, trackQuantity: true },
      ],
    });
  });
});
