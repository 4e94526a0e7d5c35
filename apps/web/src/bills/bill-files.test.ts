import { describe, expect, it } from "vitest";
import { csvHeader, csvWithin, linesSummary } from "./bill-files";

const HEADER = "Number,Supplier,Supplier reference,Issue date,Due date,Status,Total,Paid,Outstanding";
// Written as the engine writes them: a name with a comma and one with a line break are quoted.
const BILLS = [
  HEADER,
  'BILL-0001,"Acme, Ltd",INV-9,2026-01-31,2026-02-28,paid,10000,10000,0',
  'BILL-0002,"Usafi\r\nCleaners",,2026-02-01,2026-03-01,open,5000,0,5000',
  "BILL-0003,'-Minus Co,,2026-03-15,,draft,700,0,700",
  'BILL-0004,"Say ""hi"" Ltd",,2027-02-01,,open,1,0,1',
  "",
].join("\r\n");

describe("a period's rows of an engine file", () => {
  it("keeps the header and the rows dated within the range, byte for byte", () => {
    const kept = csvWithin(BILLS, { from: "2026-02-01", to: "2026-03-15" });
    expect(kept.rows).toBe(2);
    expect(kept.text).toBe([HEADER, 'BILL-0002,"Usafi\r\nCleaners",,2026-02-01,2026-03-01,open,5000,0,5000', "BILL-0003,'-Minus Co,,2026-03-15,,draft,700,0,700", ""].join("\r\n"));
  });

  it("answers the header alone when nothing falls in the period, and nothing for an empty file", () => {
    expect(csvWithin(BILLS, { from: "2025-01-01", to: "2025-12-31" })).toEqual({ text: `${HEADER}\r\n`, rows: 0 });
    expect(csvWithin("", { from: "2025-01-01", to: "2025-12-31" })).toEqual({ text: "", rows: 0 });
    expect(csvHeader(BILLS)).toBe(`${HEADER}\r\n`);
  });
});

describe("what a purchase lines file would make", () => {
  it("groups rows by their reference in the order they first appear", () => {
    const text = ["Document,Supplier,SupplierNumber", "B2,Acme Ltd,X", "B1, Usafi ,", "B2,Acme Ltd,X", "", "B3,Chui,"].join("\n");
    expect(linesSummary(text)).toEqual({
      rows: 4,
      documents: [
        { reference: "B2", supplier: "Acme Ltd", lines: 2 },
        { reference: "B1", supplier: "Usafi", lines: 1 },
        { reference: "B3", supplier: "Chui", lines: 1 },
      ],
    });
  });
});
