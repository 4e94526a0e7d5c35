import { describe, expect, it } from "vitest";
import { contactUpsert, evidenceValues, evidenceWrites, invoiceRefProblem, othersText, supplierPinProblem, type ShieldContact } from "./evidence-form";
import type { ShieldPurchase } from "@/shield/shield-rules";

const purchase = (entryId: string, fields: Partial<ShieldPurchase> = {}): ShieldPurchase => ({
  entryId,
  date: "2026-03-10",
  memo: "",
  accountId: "fuel",
  accountName: "Fuel",
  accountCode: "6200",
  amount: 1_000,
  informal: false,
  check: "missing-invoice",
  stage: "missing",
  ...fields,
});

describe("the form's checks", () => {
  it.each([
    ["", undefined],
    ["KRAMW0042", undefined],
    ["0040123450000012345", undefined],
    ["a1/2-3b", undefined],
    ["12345", "Invoice number looks wrong"],
    ["/123456", "Invoice number looks wrong"],
    ["INV 0001", "Invoice number looks wrong"],
    [`A${"1".repeat(39)}`, undefined],
    [`A${"1".repeat(40)}`, "Invoice number looks wrong"],
  ])("invoice number %j", (text, problem) => {
    expect(invoiceRefProblem(text)).toBe(problem);
  });

  it.each([
    ["", undefined],
    ["p051 234 567x", undefined],
    ["A123456789Z", undefined],
    ["B051234567X", "PIN looks wrong (like P051234567X)"],
    ["P05123456X", "PIN looks wrong (like P051234567X)"],
    ["P 0 5 1 2 3 4 5 6 7 X", "PIN looks wrong (like P051234567X)"],
  ])("supplier PIN %j", (text, problem) => {
    expect(supplierPinProblem(text)).toBe(problem);
  });
});

describe("what a save writes", () => {
  it("writes every field to this purchase with its own date, and to the others only what they lack", () => {
    const focus = purchase("e1", { supplierName: "Old name" });
    const others = [purchase("e2", { date: "2026-03-02", supplierName: "Acme", supplierPhone: "0700" }), purchase("e3", { date: "2026-03-04", supplierName: "Acme", supplierPin: "P051234567X", supplierPhone: "0700" })];
    const values = { ...evidenceValues(focus), supplierName: " Acme ", supplierPin: "p051234567x", supplierPhone: "0722 000 111", invoiceRef: " KRAMW0042 " };
    expect(evidenceWrites(focus, others, values)).toEqual([
      { entryId: "e1", patch: { supplierName: "Acme", supplierTaxId: "P051234567X", supplierPhone: "0722 000 111", invoiceRef: "KRAMW0042", informalSeller: false, invoiceDate: "2026-03-10" } },
      { entryId: "e2", patch: { supplierTaxId: "P051234567X", invoiceDate: "2026-03-02" } },
    ]);
    expect(evidenceWrites(focus, others, { ...values, alsoOthers: false })).toHaveLength(1);
  });

  it("clears what was emptied and keeps the informal flag", () => {
    const focus = purchase("e1", { supplierName: "Mama", invoiceRef: "KRAMW0042", informal: true });
    const values = { ...evidenceValues(focus), invoiceRef: "", informal: true };
    expect(evidenceWrites(focus, [], values)[0]!.patch).toMatchObject({ invoiceRef: null, supplierTaxId: null, supplierPhone: null, informalSeller: true });
  });

  it("words the other purchases box", () => {
    expect(othersText(1)).toBe("Also use this supplier name, PIN and number on 1 other purchase from them");
    expect(othersText(3)).toBe("Also use this supplier name, PIN and number on 3 other purchases from them");
  });
});

describe("the contact a save keeps", () => {
  const contacts: ShieldContact[] = [
    { id: "c1", kind: "customer", name: "Acme Ltd", taxId: null, phone: "0700" },
    { id: "c2", kind: "supplier", name: "Acme Ltd Branch", taxId: null },
    { id: "c3", kind: "supplier", name: "Beta", taxId: "P051234567X", phone: "0711" },
  ];
  const values = (supplierName: string, supplierPin = "", supplierPhone = "") => ({ supplierName, supplierPin, supplierPhone });

  it.each([
    ["no name, no contact", values("  ", "P051234567X"), null],
    ["a new supplier with what was given", values(" Gamma ", "p051234567x"), { kind: "supplier", name: "Gamma", taxId: "P051234567X" }],
    ["a customer of that name (any case) becomes both, with the PIN", values("acme ltd", "P051234567X"), { id: "c1", kind: "both", taxId: "P051234567X" }],
    ["a supplier keeps its own PIN and phone when none is given", values("BETA"), null],
    ["a supplier takes a new phone", values("Beta", "", "0799"), { id: "c3", phone: "0799" }],
  ])("%s", (_, typed, write) => {
    expect(contactUpsert(typed, contacts)).toEqual(write);
  });
});
