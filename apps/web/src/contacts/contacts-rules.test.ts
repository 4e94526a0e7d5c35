import type { Contact } from "@/parties";
import { contactRows, contactsDocument, csvDataRows, detailsRows, importHeadingsProblem, importPlan, outcomeText, refusalLine } from "./contacts-rules";

const contact = (id: string, kind: Contact["kind"], name: string): Contact => ({
  origin: "manual",
  foreign: false,
  paymentTermsDays: 0,
  id,
  kind,
  name,
  taxId: null,
  phone: null,
  email: null,
});

const BOOK = [contact("a", "customer", "Akinyi"), contact("b", "both", "Baraka"), contact("c", "supplier", "Chui Ltd")];
const CUSTOMERS = [
  { contactId: "a", invoiced: 500, paid: 0, outstanding: 500, credit: 200 },
  { contactId: "b", invoiced: 9000, paid: 1000, outstanding: 8000, credit: 0 },
];
const SUPPLIERS = [
  { contactId: "c", name: "Chui Ltd", phone: null, owed: 700 },
  { contactId: "b", name: "Baraka", phone: null, owed: 0 },
];

describe("the rows of a tab", () => {
  it("sets both balances beside each contact, zero where the engine has no row", () => {
    const rows = contactRows(BOOK, { customers: CUSTOMERS, suppliers: SUPPLIERS }, undefined);
    expect(rows.map((row) => [row.id, row.owesYou, row.credit, row.youOwe])).toEqual([
      ["a", 500, 200, 0],
      ["b", 8000, 0, 0],
      ["c", 0, 0, 700],
    ]);
  });

  it("leaves a balance unknown when it was not read, rather than calling it zero", () => {
    expect(contactRows(BOOK, { suppliers: SUPPLIERS }, undefined)[0]).toMatchObject({ owesYou: null, credit: null, youOwe: 0 });
  });

  it.each([
    ["owed", ["b", "a"]],
    ["owe", ["c"]],
    ["customers", ["a", "b", "c"]],
  ] as const)("the %s tab keeps %j", (tab, ids) => {
    expect(contactRows(BOOK, { customers: CUSTOMERS, suppliers: SUPPLIERS }, tab).map((row) => row.id)).toEqual(ids);
  });
});

describe("a spreadsheet of contacts", () => {
  it("reads the export's own columns back, an id changing that contact and keeping its empty cells", () => {
    const plan = importPlan(
      [
        ["Name", "Kind", "Tax PIN", "Phone", "Email", "Payment terms (days)", "Contact id"],
        ["Akinyi", "Customer", "", "0712 000111", "", "30", "a"],
        [" Chui Ltd ", "Customer and supplier", "p051234567x", "", "chui@example.com", "", ""],
        ["", "", "", "", "", "", ""],
        ["Duka", "", "", "", "", "14 days", ""],
      ],
      "supplier",
      "Tax PIN",
    );
    expect(plan).toEqual({
      rows: [
        { line: 2, name: "Akinyi", input: { id: "a", kind: "customer", name: "Akinyi", phone: "0712 000111", paymentTermsDays: 30 } },
        { line: 3, name: "Chui Ltd", input: { kind: "both", name: "Chui Ltd", taxId: "p051234567x", email: "chui@example.com" } },
        // Terms that are not a count of days still go: the engine's refusal names them.
        { line: 5, name: "Duka", input: { kind: "supplier", name: "Duka", paymentTermsDays: "14 days" } },
      ],
    });
  });

  it("takes headings as people write them, in any order, and sends a kind it does not know for the engine to judge", () => {
    const plan = importPlan(
      [
        ["e-mail address", "KRA PIN", "NAME", "type"],
        ["x@example.com", "A1", "Xavier", "vendor"],
        ["", "", "", ""],
        ["", "", "", "customer"],
      ],
      "customer",
      "Tax PIN",
    );
    expect(plan).toEqual({
      rows: [
        { line: 2, name: "Xavier", input: { kind: "vendor", name: "Xavier", taxId: "A1", email: "x@example.com" } },
        { line: 4, name: "", input: { kind: "customer", name: "" } },
      ],
    });
  });

  it.each([[[]], [[["Phone", "Email"]]], [[["Full names"], ["Akinyi"]]]])("refuses a file without a Name heading: %j", (cells) => {
    expect(importPlan(cells, "customer", "KRA PIN")).toEqual({ problem: importHeadingsProblem("KRA PIN") });
    expect(importHeadingsProblem("KRA PIN")).toContain("Name, Kind, KRA PIN, Phone");
  });

  it.each(["KRA PIN", "Tax PIN"])("exports what it imports: the document's columns, the PIN's as %s, are the import's headings", (label) => {
    const doc = contactsDocument([{ ...BOOK[1]!, taxId: "P1", paymentTermsDays: 7 }], "Customers", label);
    const table = doc.tables[0]!;
    const cells = [table.columns.map((column) => column.label), ...table.rows.map((row) => row.cells.map((cell) => String(cell ?? "")))];
    expect(cells[0]![2]).toBe(label);
    expect(importPlan(cells, "customer", label)).toEqual({
      rows: [{ line: 2, name: "Baraka", input: { id: "b", kind: "both", name: "Baraka", taxId: "P1", paymentTermsDays: 7 } }],
    });
    expect(doc).toMatchObject({ kind: "list.contacts", filters: "Customers" });
  });
});

describe("the outcome of an import", () => {
  it.each([
    [{ saved: 3, refused: [] }, "3 contacts imported"],
    [{ saved: 1, refused: [{ line: 4, name: "Kamau", message: "Enter a valid email address." }] }, "1 contact imported; 1 row was not imported"],
    [{ saved: 0, refused: [{ line: 2, name: "", message: "x" }, { line: 3, name: "", message: "y" }] }, "No contacts imported; 2 rows were not imported"],
  ])("%j reads %s", (outcome, text) => {
    expect(outcomeText(outcome)).toBe(text);
  });

  it("names the refused row by its line, its name and the engine's sentence", () => {
    expect(refusalLine({ line: 4, name: "Kamau", message: "Enter a valid email address." })).toBe("Row 4 · Kamau: Enter a valid email address.");
    expect(refusalLine({ line: 7, name: "", message: "Enter the contact's name." })).toBe("Row 7: Enter the contact's name.");
  });

  it("counts the engine's CSV rows without its heading", () => {
    expect(csvDataRows('"contactId","method"\r\n')).toBe(0);
    expect(csvDataRows('"contactId","method"\r\n"c1","cash"\r\n"c2","cash"\r\n')).toBe(2);
  });
});

describe("a payment details file as the import lists it", () => {
  it("names each row's supplier when the book knows it, an unknown id and every method word as written", () => {
    const text = ['"contactId","method","bank"', '"c","bank_transfer","KCB"', "", '"gone","Bank transfer",""', '"c","constructor",""'].join("\r\n");
    expect(detailsRows(text, new Map([["c", "Chui Ltd"]]))).toEqual([
      { row: 2, supplier: "Chui Ltd", method: "bank_transfer" },
      { row: 3, supplier: "gone", method: "Bank transfer" },
      { row: 4, supplier: "Chui Ltd", method: "constructor" },
    ]);
  });
});
