import { contactInput, contactOptions, refusalField, type Contact } from "./contacts";

const STORED: Contact = {
  origin: "manual",
  foreign: false,
  paymentTermsDays: 30,
  id: "c1",
  kind: "customer",
  name: "Wanjiku",
  taxId: "A123456789B",
  phone: "0712 000111",
  email: null,
};

describe("the input of a contact save", () => {
  it.each([
    ["a new contact sends only what was typed", { name: "Kamau", taxId: "", phone: " 0722 ", email: "" }, undefined, { kind: "supplier", name: "Kamau", phone: " 0722 " }],
    [
      "a changed contact clears the texts emptied and leaves alone those it never had",
      { name: "Wanjiku Stores", taxId: " ", phone: "0712 000111", email: "" },
      STORED,
      { id: "c1", kind: "supplier", name: "Wanjiku Stores", taxId: null, phone: "0712 000111" },
    ],
  ] as const)("%s", (_, texts, existing, input) => {
    expect(contactInput(texts, "supplier", existing)).toEqual(input);
  });
});

describe("the field a refusal is about", () => {
  it.each([
    ["Enter the contact's name.", "name"],
    ["Choose customer, supplier or both.", "kind"],
    ["Enter a valid email address.", "email"],
    ["Payment terms must be at most 3,650 days.", "paymentTermsDays"],
    ["This text is too long. Shorten it and try again.", null],
    ["Contact not found.", null],
  ])("%s stands at %s", (message, field) => {
    expect(refusalField(message)).toBe(field);
  });
});

it("offers a side its own contacts and those of both kinds, found by phone, email or PIN", () => {
  const options = contactOptions(
    [STORED, { ...STORED, id: "s1", kind: "supplier", name: "Naivas" }, { ...STORED, id: "b1", kind: "both", name: "Otieno", taxId: null, phone: null, email: "o@example.com" }],
    "customer",
  );
  expect(options).toEqual([
    { value: "c1", label: "Wanjiku", description: "0712 000111 · A123456789B", keywords: ["0712 000111", "A123456789B"] },
    { value: "b1", label: "Otieno", description: "o@example.com", keywords: ["o@example.com"] },
  ]);
});
