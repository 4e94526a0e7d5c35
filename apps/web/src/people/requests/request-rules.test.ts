// A change request's members as HR reads them: in name order, by label, the value asked
// for, a cleared member, and one the viewer may not see.
import { changeLines } from "./request-rules";
import { REQUEST_WORDS } from "./request-words";

const WORDS = { label: (key: string) => key.toUpperCase(), hidden: REQUEST_WORDS.hidden, cleared: REQUEST_WORDS.cleared, mpesa: REQUEST_WORDS.mpesa, bank: REQUEST_WORDS.bank, cash: REQUEST_WORDS.cash };

it("shows each change by its label, in name order", () => {
  const changes = {
    personalPhone: "0722000111",
    address: null,
    kraPin: { hidden: true },
    paymentMethod: { kind: "mpesa", number: "0799000111" },
    dependants: [{ name: "Akinyi" }],
  };
  expect(changeLines(changes, WORDS).map((line) => [line.label, line.value, line.shown])).toEqual([
    ["ADDRESS", "Clear it", "cleared"],
    ["DEPENDANTS", '[{"name":"Akinyi"}]', "value"],
    ["KRAPIN", "Hidden", "hidden"],
    ["PAYMENTMETHOD", "M-PESA 0799000111", "value"],
    ["PERSONALPHONE", "0722000111", "value"],
  ]);
});

it.each([
  [{ kind: "bank", bank: "KCB", account: "123" }, "KCB 123"],
  [{ kind: "cash" }, "Cash"],
  [true, "true"],
])("writes a payment method or a plain value %j as %s", (value, text) => {
  expect(changeLines({ paymentMethod: value }, WORDS)[0]?.value).toBe(text);
});
