import { describe, expect, it } from "vitest";
import { importText, MOST_FILE_BYTES, planImport, readAmount, readRegisterFile, REGISTER_COLUMNS, TEMPLATE_COLUMNS, templateText, type RegisterRecord } from "./import-rules";

const context = {
  exponent: 2,
  branches: [
    { id: "br-1", name: "Nairobi", code: "NBO" },
    { id: "br-2", name: "Mombasa", code: "MSA" },
  ],
  people: [
    { id: "emp-1", name: "Amina Otieno", code: "S001" },
    { id: "emp-2", name: "Amina Otieno", code: "S002" },
    { id: "emp-3", name: "Brian Kip", code: "S003" },
  ],
};

describe("reading a register file", () => {
  it("turns the template into register rows: amounts in minor units, branch and custodian matched", () => {
    const text = `\uFEFF${TEMPLATE_COLUMNS.join(",")}\r\nFA-1,"Dell, 14 inch",Computers,nbo,S003,2023-02-01,"1,250.50",,300,2023-12-31,SN1,"She said ""fine"""\n\r\n,,,,,,,,,,,\rFA-2,Desk,Furniture,Kisumu,Amina Otieno,2022-01-01, 40 000 ,100.5,0,,,`;
    const read = readRegisterFile(text, context);
    expect(read.ok).toBe(true);
    if (!read.ok) return;
    expect(read.header).toEqual([...REGISTER_COLUMNS]);
    expect(read.rows).toHaveLength(2);
    expect(read.rows[0]).toMatchObject({ name: "Dell, 14 inch", class_id: "Computers", branch: "br-1", custodian_employee: "emp-3", cost_minor: "125050", residual_minor: "0", accumulated_depreciation_minor: "30000", notes: 'She said "fine"', status: "active", bill_line_reference: "" });
    // An unknown branch and a name two people share match nobody.
    expect(read.rows[1]).toMatchObject({ branch: "", custodian_employee: "", cost_minor: "4000000", residual_minor: "10050" });
  });

  it("takes a register export as it is, and refuses a file with neither layout", () => {
    const exported = readRegisterFile(`${REGISTER_COLUMNS.join(",")}\r\nFA-1,Laptop,cls-x,,,2023-01-01,100,0,0,,,,active,\r\n`, context);
    expect(exported.ok && exported.rows[0]).toMatchObject({ class_id: "cls-x", status: "active" });
    expect(readRegisterFile("name,cost\r\nLaptop,100\r\n", context)).toEqual({ ok: false, message: "This file doesn't use the template's columns. Download the template and fill it in." });
  });

  it.each([
    ["1,500.25", 150025],
    ["", 0],
    ["  7 ", 700],
    ["0.005", 1],
    ["abc", null],
  ])("reads the amount %j as %s", (text, minor) => expect(readAmount(text, 2)).toBe(minor));

  it("the template holds its 12 columns, and the size limit is 4 MB", () => {
    expect(templateText()).toBe("tag,name,class,branch,custodian,acquisition_date,cost,residual,accumulated_depreciation,depreciated_to,serial,notes\r\n");
    expect(MOST_FILE_BYTES).toBe(4 * 1024 * 1024);
  });
});

const record = (name: string, extra: Partial<RegisterRecord> = {}) => ({ ...Object.fromEntries(REGISTER_COLUMNS.map((c) => [c, ""])), name, class_id: "cls-pc", acquisition_date: "2022-01-01", status: "active", ...extra }) as RegisterRecord;

describe("planning the import", () => {
  it("keeps active rows, counts the rest, and lists unknown classes with three examples", () => {
    const rows = [record("A", { class_id: "Phones" }), record("B", { class_id: "Phones" }), record("C", { class_id: "Phones" }), record("D", { class_id: "Phones" }), record("E"), record("F", { status: "disposed" }), record("G", { status: "written_off" })];
    const plan = planImport(rows, new Set(["cls-pc"]), null);
    expect(plan.active.map((r) => r.name)).toEqual(["A", "B", "C", "D", "E"]);
    expect(plan.left).toBe(2);
    expect(plan.unknown).toEqual([{ classId: "Phones", count: 4, examples: ["A", "B", "C"] }]);
    expect(plan.blocked).toBeNull();
  });

  it.each([
    ["dates before the start pass", [record("A", { depreciated_to: "2023-12-31" })], null],
    ["a depreciated-to date on the start names the latest and the day before", [record("A", { depreciated_to: "2024-01-01" }), record("B", { depreciated_to: "2023-06-30" })], "This file is depreciated to 2024-01-01. Use 2023-12-31, the day before these books start."],
    ["a purchase after the start without depreciated-to dates", [record("A", { acquisition_date: "2024-02-01" })], "Some assets are dated on or after these books start. Use earlier dates."],
  ])("%s", (_name, rows, blocked) => expect(planImport(rows, new Set(["cls-pc"]), "2024-01-01").blocked).toBe(blocked));
});

describe("the text sent", () => {
  it("replaces matched classes and quotes cells with commas, quotes or line ends, lines ending CRLF", () => {
    const text = importText(["name", "class_id", "notes"], [record('Desk, "big"', { class_id: "Furniture", notes: "two\nlines" }), record("Chair", { class_id: "cls-pc" })], { Furniture: "cls-furn" });
    expect(text).toBe('name,class_id,notes\r\n"Desk, ""big""",cls-furn,"two\nlines"\r\nChair,cls-pc,\r\n');
  });
});
