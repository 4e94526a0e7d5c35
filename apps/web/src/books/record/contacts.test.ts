import { contactOptions, contactWrite, type Contact } from "./contacts";

const CONTACTS: Contact[] = [
  { id: "c1", kind: "customer", name: "Wanjiku", phone: "0712 000111" },
  { id: "s1", kind: "supplier", name: "Naivas", taxId: "P051234567X" },
  { id: "b1", kind: "both", name: "Otieno Hardware", phone: "0733 222333" },
];

describe("contacts of the record form", () => {
  it("offers the direction's kind and those of both kinds, found by phone and PIN", () => {
    expect(contactOptions(CONTACTS, "in").map((option) => option.value)).toEqual(["c1", "b1"]);
    expect(contactOptions(CONTACTS, "out")).toEqual([
      { value: "s1", label: "Naivas", description: undefined, keywords: ["P051234567X"] },
      { value: "b1", label: "Otieno Hardware", description: "0733 222333", keywords: ["0733 222333"] },
    ]);
  });

  it.each([
    ["a new supplier with a PIN", "out", { newName: " Naivas ", newPhone: " ", existing: undefined, pin: "P051234567X" }, { kind: "supplier", name: "Naivas", phone: null, taxId: "P051234567X" }],
    ["a new customer with a phone", "in", { newName: "Wanjiku", newPhone: "0712", existing: undefined, pin: "" }, { kind: "customer", name: "Wanjiku", phone: "0712" }],
    ["a new contact without a name", "out", { newName: "  ", newPhone: "", existing: undefined, pin: "" }, null],
    ["a PIN for an existing contact without one", "out", { newName: null, newPhone: "", existing: CONTACTS[2], pin: "A123456789B" }, { id: "b1", kind: "both", name: "Otieno Hardware", taxId: "A123456789B" }],
    ["a PIN for a contact that has one", "out", { newName: null, newPhone: "", existing: CONTACTS[1], pin: "A123456789B" }, null],
  ] as const)("writes %s", (_, direction, input, write) => {
    expect(contactWrite(direction, { ...input })).toEqual(write);
  });
});
