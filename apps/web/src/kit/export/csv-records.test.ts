import { describe, expect, it } from "vitest";
import { csvRecords } from "./csv-records";

describe("reading CSV records", () => {
  it("keeps quoted commas, line breaks and doubled quotes inside their cell, and each record's own text", () => {
    const text = ['Number,Supplier,Total', 'B1,"Acme, Ltd",10', 'B2,"Usafi\r\nCleaners",5', 'B3,"Say ""hi"" Ltd",', ""].join("\r\n");
    const records = csvRecords(text);
    expect(records.map((record) => record.cells)).toEqual([
      ["Number", "Supplier", "Total"],
      ["B1", "Acme, Ltd", "10"],
      ["B2", "Usafi\r\nCleaners", "5"],
      ["B3", 'Say "hi" Ltd', ""],
    ]);
    expect(records.map((record) => record.raw)).toEqual(["Number,Supplier,Total", 'B1,"Acme, Ltd",10', 'B2,"Usafi\r\nCleaners",5', 'B3,"Say ""hi"" Ltd",']);
  });

  it.each([
    ["a lone LF", "a,b\nc,d", [["a", "b"], ["c", "d"]]],
    ["a lone CR", "a,b\rc,d", [["a", "b"], ["c", "d"]]],
    ["blank lines between rows and no final line end", "a,b\r\n\r\n,\r\nc,d", [["a", "b"], ["c", "d"]]],
    ["a byte-order mark", "\uFEFFa,b", [["a", "b"]]],
    ["a quote inside an unquoted cell", 'a"b,c', [['a"b', "c"]]],
    ["an empty text", "", []],
  ])("reads %s", (_name, text, cells) => {
    expect(csvRecords(text).map((record) => record.cells)).toEqual(cells);
  });
});
