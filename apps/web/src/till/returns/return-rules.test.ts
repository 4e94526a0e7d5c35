import { canRefund, returnLines, saleSearch, type RefundState } from "./return-rules";

const PREVIEW = { lines: [], returnable: [2, 1], subtotal: 15_086, tax: 2_414, total: 17_500, etims: false };
const READY: RefundState = { saleChosen: true, lines: [{ invoiceLine: 0, quantity: 1 }], reason: "Leaking", preview: PREVIEW, previewFailed: false, fiscalBlocked: false };

describe("a till return", () => {
  it.each([
    ["IN", null],
    ["  IN  ", null],
    [" INV-0001 ", "INV-0001"],
    ["KRA", "KRA"],
  ])("searching %j asks %j", (typed, search) => {
    expect(saleSearch(typed)).toBe(search);
  });

  it("sends the lines whose quantity reads and is above zero, in sale order, rounded as the cart rounds", () => {
    expect(returnLines({ 2: "1,5", 0: "0.0004", 1: "abc", 3: "", 4: "-1", 5: "0.3336" })).toEqual([
      { invoiceLine: 2, quantity: 1.5 },
      { invoiceLine: 5, quantity: 0.334 },
    ]);
  });

  it.each([
    ["everything in place", {}, true],
    ["no sale", { saleChosen: false }, false],
    ["no line", { lines: [] }, false],
    ["a reason of blanks", { reason: "   " }, false],
    ["a refused preview", { previewFailed: true }, false],
    ["no preview yet", { preview: undefined }, false],
    ["a preview of nothing", { preview: { ...PREVIEW, total: 0 } }, false],
    ["a fiscal sale this till can't credit", { fiscalBlocked: true }, false],
  ])("%s", (_, change, ready) => {
    expect(canRefund({ ...READY, ...change })).toBe(ready);
  });
});
