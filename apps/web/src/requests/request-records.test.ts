import { newRequestDraft, requestActions, requestInput, type RequestDraft, type RequestStatus, type StaffRequest } from "./request-records";

const read = (text: string) => (/^\d[\d,]*(\.\d{1,2})?$/.test(text) ? Math.round(Number(text.replace(/,/g, "")) * 100) : null);

describe("what a request leaves to do", () => {
  const request = (status: RequestStatus, kind: "purchase" | "stock" | "expense" = "purchase", fulfilment: Partial<NonNullable<StaffRequest["fulfilment"]>> | null = null) =>
    ({ status, input: { kind, lines: [], amount: 0 }, fulfilment: fulfilment && { id: "f", cost: 0, date: "2026-03-01", returned: false, paid: false, ...fulfilment } }) as Pick<StaffRequest, "status" | "input" | "fulfilment">;

  it.each([
    ["a draft", request("draft"), ["edit", "submit", "cancel"]],
    ["a rejected one, sent again after a change", request("rejected"), ["edit", "submit", "cancel"]],
    ["one waiting: changing it withdraws the approval", request("pending_approval"), ["edit", "cancel"]],
    ["an approved one", request("approved"), ["fulfil", "cancel"]],
    ["fulfilled stock not yet back", request("fulfilled", "stock", {}), ["undo", "return"]],
    ["fulfilled stock returned", request("fulfilled", "stock", { returned: true }), ["undo"]],
    ["an unpaid claim", request("fulfilled", "expense", {}), ["undo", "pay"]],
    ["a paid claim", request("fulfilled", "expense", { paid: true }), ["undo"]],
    ["a claim waiting for payroll", request("fulfilled", "expense", { inPayroll: true }), ["undo"]],
    ["a fulfilled purchase", request("fulfilled", "purchase", {}), ["undo"]],
    ["a cancelled one", request("cancelled"), []],
  ])("%s", (_, given, actions) => {
    expect(requestActions(given)).toEqual(actions);
  });
});

describe("the input a request form sends", () => {
  it("a purchase: lines with their costs, no claim amount, the optional fields left out when empty", () => {
    const draft: RequestDraft = {
      ...newRequestDraft("purchase"),
      lines: [
        { itemId: "", description: " Printer paper ", quantity: "2", cost: "1,500" },
        { itemId: "", description: "Toner", quantity: "0.5", cost: "" },
      ],
      amount: "999",
      neededBy: "2026-04-01",
      returnBy: "2026-05-01",
    };
    expect(requestInput(draft, read)).toEqual({
      kind: "purchase",
      lines: [
        { description: "Printer paper", quantity: 2, estimatedCost: 150_000 },
        { description: "Toner", quantity: 0.5, estimatedCost: 0 },
      ],
      amount: 0,
      neededBy: "2026-04-01",
    });
  });

  it("a claim: the amount and category, no lines; a stock request: the item and its return date", () => {
    expect(requestInput({ ...newRequestDraft("expense"), id: "r1", employeeId: "e1", amount: "2,400.50", categoryAccountId: "fuel", note: "Matatu" }, read)).toEqual({
      id: "r1",
      kind: "expense",
      employeeId: "e1",
      lines: [],
      amount: 240_050,
      categoryAccountId: "fuel",
      note: "Matatu",
    });
    expect(requestInput({ ...newRequestDraft("stock"), employeeId: "e1", lines: [{ itemId: "gloves", description: "Gloves", quantity: "3", cost: "" }], returnBy: "2026-06-30", branchId: "b1" }, read)).toEqual({
      kind: "stock",
      employeeId: "e1",
      lines: [{ itemId: "gloves", description: "Gloves", quantity: 3, estimatedCost: 0 }],
      amount: 0,
      returnBy: "2026-06-30",
      branchId: "b1",
    });
  });

  it.each([
    ["a quantity in words", { quantity: "two" }, "Enter each quantity as a number, like 2 or 1.5."],
    ["an empty quantity", { quantity: " " }, "Enter each quantity as a number, like 2 or 1.5."],
    ["a cost in words", { cost: "much" }, "Enter each cost as an amount, like 1,500."],
  ])("%s is held back before the engine is asked", (_, line, problem) => {
    const draft = { ...newRequestDraft("purchase"), lines: [{ itemId: "", description: "Paper", quantity: "1", cost: "", ...line }] };
    expect(requestInput(draft, read)).toEqual({ problem });
  });
});
