// @vitest-environment node
import { fieldNamedIn } from "./refusal-field";

const PAYMENT = [
  { label: "Received into", id: "account" },
  { label: "Date", id: "date" },
  { label: "Amount", id: "amount" },
  { label: "Reference", id: "reference" },
];

describe("the field a refusal names", () => {
  it.each([
    ["Enter a payment amount greater than zero.", PAYMENT, "amount"],
    ["Choose a payment date on or after 1 May 2026.", PAYMENT, "date"],
    ["This account cannot receive payments.", PAYMENT, undefined],
    ["The invoice is already paid.", PAYMENT, undefined],
    ["Choose a pay date from the pay period's first day", [{ label: "Payment date", id: "day" }], "day"],
    ["Dates must be valid", [{ label: "Date", id: "date" }], undefined],
  ])("%s", (message, fields, id) => {
    expect(fieldNamedIn(message, fields)).toBe(id);
  });
});
