import { describe, expect, it } from "vitest";
import { inWords, parseRequest, requestSentences } from "./drafted-request";

const SPEC = {
  goal: "Approve big purchase orders before they go out.",
  actors: [{ role: "manager", does: ["approve"] }],
  records: [{ name: "shop.purchase_order", keyFacts: ["supplier", "total_amount"] }],
  rules: [{ text: "Orders over {param.limit} need {param.approver_role}.", param: "limit" }],
  outputs: [{ doc: "purchase order" }, { report: "Orders waiting" }],
  examples: [
    {
      id: "big",
      given: { actor: "clerk", params: { limit: 50000, supplier: "Unga Ltd" }, decision: "approve" },
      expect: { state: "sent", documents: { "purchase order": 1, bill: 0 }, notifications: 1 },
    },
    { given: {}, expect: { documents: { note: 2 } } },
  ],
  outOfScope: [{ text: "paying the supplier", bans: ["supplierPayments.record@1"] }],
};

describe("requests from a developer's tool", () => {
  it("reads back as plain sentences", () => {
    expect(requestSentences(parseRequest(JSON.stringify(SPEC))!)).toEqual([
      "Approve big purchase orders before they go out.",
      "Keeps a list of purchase order with: supplier, total amount.",
      "Orders over 50000 need approver role.",
      "Makes a purchase order.",
      "Shows the report: Orders waiting.",
      "For example (1): limit 50000, supplier Unga Ltd, then it is approved. It ends sent, with a purchase order and no bill.",
      "For example (2): an entry, with 2 notes.",
      "Leaves out: paying the supplier.",
    ]);
  });

  it("takes the request inside a confirm object too", () => {
    expect(parseRequest(JSON.stringify({ confirm: { spec: SPEC } }))?.goal).toBe(SPEC.goal);
  });

  it.each([
    ["not json", "{"],
    ["no goal", JSON.stringify({ records: [] })],
    ["a list that is not a list", JSON.stringify({ goal: "x", rules: {} })],
    ["negative notifications", JSON.stringify({ goal: "x", examples: [{ expect: { notifications: -1 } }] })],
    ["a fact that is not text", JSON.stringify({ goal: "x", records: [{ name: "a", keyFacts: [1] }] })],
  ])("refuses %s", (_, text) => {
    expect(parseRequest(text)).toBeNull();
  });

  it.each([
    ["stock.reorder_level", "reorder level"],
    ["shop.DeliveryNote", "DeliveryNote"],
    ["unitPrice", "unitPrice"],
    ["VAT_rate", "VAT rate"],
  ])("%s in words", (name, words) => {
    expect(inWords(name)).toBe(words);
  });

  it("fills any parameter name, and words the ones the first example leaves out", () => {
    const drafted = parseRequest(
      JSON.stringify({
        goal: "g",
        rules: [{ text: "Over {param.max-total} by {param.shop.sales_rep}, not {param.toString}." }],
        examples: [{ given: { params: { "max-total": 9 } } }],
      }),
    )!;
    expect(requestSentences(drafted)[1]).toBe("Over 9 by sales rep, not toString.");
  });
});
