import * as importers from "@/wasm/importers";
import type { BankProfile, ReaderInput, ReaderLine, ReaderResult } from "@/wasm/importers";
import { headerSignature } from "./mappings";
import { localeDateOrder, noLinesMessage, noLinesReason, nonBlankRows, packReaders, readOfx, readTable, readText, type StatementReadersData } from "./readers";
import { MPESA_BUSINESS, MPESA_PERSONAL, NO_TRANSACTIONS, PDF_UNREAD } from "./texts";

vi.mock("@/wasm/importers", () => ({
  importersDetectBank: vi.fn(),
  importersParseBank: vi.fn(),
  importersGenericParse: vi.fn(),
  importersOfxStatements: vi.fn(),
  importersGuessMapping: vi.fn(),
  importersRowsToStatement: vi.fn(),
  // The module's table held stands in as the rows themselves.
  withHeldRows: (rows: unknown, _options: unknown, read: (held: unknown) => unknown) => read(rows),
  keImporterDetect: vi.fn(),
  keImporterParse: vi.fn(),
}));

const mocked = vi.mocked(importers);
const currency = { code: "KES", exponent: 2, symbol: "KSh" };
const line = (source: string): ReaderLine => ({ date: "2026-01-02", description: "x", amount: 1, balance: null, reference: null, counterparty: null, source });
const found = (source: string, detected?: string): ReaderResult => ({ lines: [line(source)], issues: [], ...(detected ? { detected } : {}) });
const none: ReaderResult = { lines: [], issues: [] };

const equity: BankProfile = { id: "ke.equity", label: "Equity Bank", words: ["equity"], pdf: { name: { source: "equity", flags: "i" }, header: { source: "x", flags: "i" } }, tables: [] };
const stanbic: BankProfile = { id: "ke.stanbic", label: "Stanbic Bank Kenya", words: ["stanbic"], tables: [] };
const data: StatementReadersData = {
  packs: { ke: ["ke.mpesa-statement", "ke.equity", "ke.stanbic", "generic.table", "generic.ofx"] },
  readers: [
    { id: "ke.mpesa-statement", label: "M-PESA (personal)", accepts: ["pdf", "txt"], moneyRole: "mobileMoney", account: { name: "M-PESA", words: ["m-pesa", "mpesa"] } },
  ],
  profiles: [equity, stanbic],
};
const ke = packReaders("ke", data);
const byId = (id: string) => ke.find((reader) => reader.id === id)!;

beforeEach(() => {
  vi.resetAllMocks();
  mocked.keImporterDetect.mockReturnValue(false);
  mocked.importersDetectBank.mockReturnValue(false);
  mocked.importersGuessMapping.mockReturnValue(null);
});

describe("pack readers", () => {
  it("builds the pack's readers in order, profiles as bank readers", () => {
    expect(ke.map((reader) => [reader.id, reader.accepts.join(",")])).toEqual([
      ["ke.mpesa-statement", "pdf,txt"],
      ["ke.equity", "csv,xlsx,pdf"],
      ["ke.stanbic", "csv,xlsx"],
      ["generic.table", "csv,xlsx"],
      ["generic.ofx", "ofx"],
    ]);
    expect(byId("ke.equity")).toMatchObject({ moneyRole: "bank", account: { name: "Equity Bank", words: ["equity"] } });
    expect(packReaders("ng", data).map((reader) => reader.label)).toEqual(["Other bank (CSV or Excel)", "Bank statement (OFX)"]);
    expect(packReaders("ke", null).map((reader) => reader.id)).toEqual(["generic.table", "generic.ofx"]);
  });
});

describe("reading text", () => {
  it("takes the first detecting reader that returns lines, named by its result", () => {
    mocked.keImporterDetect.mockReturnValue(true);
    mocked.keImporterParse.mockReturnValue(none);
    mocked.importersDetectBank.mockImplementation((_input, profile) => profile.id === "ke.equity");
    mocked.importersParseBank.mockReturnValue(found("ke.equity", "Equity personal"));
    const done = readText("text", null, ke, currency);
    expect(done?.reader.id).toBe("ke.equity");
    expect(done?.shownAs).toBe("Equity personal");
    expect(mocked.keImporterParse).toHaveBeenCalledWith("ke.mpesa-statement", { kind: "text", text: "text" }, currency);
  });

  it("skips a detecting reader that does not read PDF text", () => {
    mocked.importersDetectBank.mockReturnValue(true);
    mocked.importersParseBank.mockReturnValue(found("ke.stanbic"));
    expect(readText("t", null, ke, currency)?.reader.id).toBe("ke.equity");
    expect(mocked.importersParseBank).toHaveBeenCalledTimes(1);
  });

  it("tries only a picked reader, without detection, and none for a generic pick", () => {
    mocked.keImporterParse.mockReturnValue(found("ke.mpesa-statement"));
    expect(readText("t", byId("ke.mpesa-statement"), ke, currency)?.shownAs).toBe("M-PESA (personal)");
    expect(mocked.keImporterDetect).not.toHaveBeenCalled();
    expect(readText("t", byId("generic.table"), ke, currency)).toBeNull();
    expect(mocked.keImporterParse).toHaveBeenCalledTimes(1);
  });
});

describe("no lines from a PDF", () => {
  const row = "SLK4H7XYZ1 2026-03-01 10:15:22 Customer Transfer";
  it.each([
    ["a picked reader", "M-PESA statement\n" + row, { label: "KCB" }, "ke", "This doesn't look like a KCB statement. Choose Detect automatically, or a different source."],
    ["personal rows", "MPESA statement\n" + row, null, "za", MPESA_PERSONAL],
    ["personal rows without a time", "m-pesa\nABCDEFGH 2026-03-01 Sent", null, "za", MPESA_PERSONAL],
    ["business rows", "M-PESA Organisation Name: Shop\n" + row, null, "za", MPESA_BUSINESS],
    ["till words", "M-PESA TILL 55\n" + row, null, "ke", MPESA_BUSINESS],
    ["M-PESA in Kenya without rows", "M-PESA statement\nnothing", null, "ke", MPESA_PERSONAL],
    ["M-PESA elsewhere without rows", "M-PESA statement\nnothing", null, "za", PDF_UNREAD],
    ["a receipt too short", "M-PESA\nABC123 2026-03-01 x", null, "za", PDF_UNREAD],
    ["lower-case receipts", "M-PESA\nabcdefgh1 2026-03-01 x", null, "za", PDF_UNREAD],
    ["any other PDF", "Bank statement", null, "ke", PDF_UNREAD],
  ])("%s", (_name, text, picked, pack, message) => {
    expect(noLinesMessage(text, picked, pack)).toBe(message);
  });
});

describe("OFX", () => {
  it("reads through the generic OFX reader and refuses an empty result", () => {
    mocked.importersOfxStatements.mockReturnValueOnce([found("generic.ofx")]).mockReturnValueOnce([none]);
    expect(readOfx("<OFX>", ke, currency)).toMatchObject([{ shownAs: "Bank statement", reader: { id: "generic.ofx" } }]);
    expect(mocked.importersOfxStatements).toHaveBeenCalledWith({ kind: "text", text: "<OFX>" }, currency);
    expect(() => readOfx("<OFX>", ke, currency)).toThrow(NO_TRANSACTIONS);
  });

  it("answers each account of the file that has lines, and says why when none has", () => {
    const card = { ...found("generic.ofx"), account: { kind: "card" as const, number: "4111", currency: "KES" } };
    mocked.importersOfxStatements.mockReturnValueOnce([found("generic.ofx"), none, card]);
    const read = readOfx("<OFX>", ke, currency);
    expect(read.map((done) => done.result)).toEqual([found("generic.ofx"), card]);
    expect(read.map((done) => done.part)).toEqual(["account:0", "card:4111"]);
    const skipped = { message: "Skipped share purchase of 2026-03-04: an investment account's trades are not read, only its cash lines.", row: 1, raw: "" };
    mocked.importersOfxStatements.mockReturnValueOnce([{ lines: [], issues: [skipped, { ...skipped, row: 2 }] }]);
    expect(() => readOfx("<OFX>", ke, currency)).toThrow(`${skipped.message} (and 1 more like it)`);
  });
});

describe("why a file gave no lines", () => {
  it("is the reader's own reason when it has one", () => {
    expect(noLinesReason({ issues: [] })).toBe(NO_TRANSACTIONS);
    expect(noLinesReason({ issues: [{ row: 2, message: "Row 2: the date can't be read.", raw: "" }] })).toBe("Row 2: the date can't be read.");
  });
});

describe("the pack's date order", () => {
  it("is day first unless the locale writes the month first", () => {
    expect(["en-KE", "en-ZA", "en-NG", "en-US"].map(localeDateOrder)).toEqual(["dmy", "dmy", "dmy", "mdy"]);
  });
});

describe("reading tables", () => {
  const rows = [["Date", "Details", "Amount"], ["2026-01-02", "Rent", "-100"]];
  const mapping = { headerRow: 0, date: 0, description: 1, amount: 2 };

  it("drops blank rows and refuses a table with none left", () => {
    expect(nonBlankRows([[" ", ""], ["a"]])).toEqual([["a"]]);
    expect(() => nonBlankRows([[""], []])).toThrow(NO_TRANSACTIONS);
  });

  it("takes a detecting profile before any mapping", () => {
    mocked.importersDetectBank.mockImplementation((input: ReaderInput, profile) => input.kind === "rows" && profile.id === "ke.stanbic");
    mocked.importersParseBank.mockReturnValue(found("ke.stanbic"));
    const outcome = readTable({ rows, picked: null, readers: ke, currency, saved: [] });
    expect(outcome).toMatchObject({ done: { reader: { id: "ke.stanbic" }, shownAs: "Stanbic Bank Kenya" } });
    expect(mocked.importersRowsToStatement).not.toHaveBeenCalled();
  });

  it("leaves to the mapper a profile's read that cannot tell which date column dates the lines", () => {
    mocked.importersDetectBank.mockImplementation((input: ReaderInput, profile) => input.kind === "rows" && profile.id === "ke.stanbic");
    mocked.importersParseBank.mockReturnValue({ ...found("ke.stanbic"), lineDateSettled: false });
    const guess = { ...mapping, dateChoices: [0, 1] };
    mocked.importersGuessMapping.mockReturnValue(guess);
    mocked.importersRowsToStatement.mockReturnValue(found("generic.table"));
    expect(readTable({ rows, picked: null, readers: ke, currency, saved: [] })).toEqual({ askMapping: guess, dateColumnQuestion: [0, 1] });
    mocked.importersGuessMapping.mockReturnValue(mapping);
    expect(readTable({ rows, picked: null, readers: ke, currency, saved: [] })).toMatchObject({ done: { reader: { id: "ke.stanbic" }, shownAs: "Stanbic Bank Kenya statement" } });
  });

  it("goes straight to the mapping with Other bank picked", () => {
    mocked.importersDetectBank.mockReturnValue(true);
    mocked.importersGuessMapping.mockReturnValue(null);
    expect(readTable({ rows, picked: byId("generic.table"), readers: ke, currency, saved: [] })).toEqual({ askMapping: null });
    expect(mocked.importersDetectBank).not.toHaveBeenCalled();
    expect(mocked.importersParseBank).not.toHaveBeenCalled();
  });

  it("reads with a saved mapping before the guess and reports it for saving", () => {
    const saved = [{ signature: headerSignature(rows[0]), mapping: { ...mapping, amount: 2 } }];
    mocked.importersGuessMapping.mockReturnValue({ ...mapping, description: 2 });
    mocked.importersRowsToStatement.mockReturnValue(found("generic.table"));
    const outcome = readTable({ rows, picked: null, readers: ke, currency, saved });
    expect(mocked.importersRowsToStatement).toHaveBeenCalledWith(rows, mapping, currency, { source: "generic.table" });
    expect(outcome).toMatchObject({ done: { reader: { id: "generic.table" }, shownAs: "Bank statement", mapping } });
  });

  it("dates a saved mapping's lines by the column the guess settles on, and keeps the user's choice where it asks", () => {
    const dated = [["Value Date", "Transaction Date", "Details", "Amount"], ["2026-01-04", "2026-01-02", "Rent", "-100"]];
    const kept = { headerRow: 0, date: 0, description: 2, amount: 3 };
    const saved = [{ signature: headerSignature(dated[0]), mapping: kept }];
    mocked.importersRowsToStatement.mockReturnValue(found("generic.table"));
    mocked.importersGuessMapping.mockReturnValue({ ...kept, date: 1 });
    readTable({ rows: dated, picked: null, readers: ke, currency, saved });
    expect(mocked.importersRowsToStatement).toHaveBeenLastCalledWith(dated, { ...kept, date: 1 }, currency, { source: "generic.table" });
    mocked.importersGuessMapping.mockReturnValue({ ...kept, date: 1, dateChoices: [1, 0] });
    readTable({ rows: dated, picked: null, readers: ke, currency, saved });
    expect(mocked.importersRowsToStatement).toHaveBeenLastCalledWith(dated, kept, currency, { source: "generic.table" });
  });

  it("names a picked profile that the mapping read", () => {
    mocked.importersParseBank.mockReturnValue(none);
    mocked.importersRowsToStatement.mockReturnValue(found("generic.table"));
    const outcome = readTable({ rows, picked: byId("ke.stanbic"), readers: ke, currency, saved: [], given: mapping });
    expect(outcome).toMatchObject({ done: { reader: { id: "ke.stanbic" }, shownAs: "Stanbic Bank Kenya statement" } });
    expect(mocked.importersParseBank).not.toHaveBeenCalled();
  });

  it("asks for a mapping when the read fails or finds nothing, and refuses nothing found with the user's", () => {
    mocked.importersGuessMapping.mockReturnValue(mapping);
    mocked.importersRowsToStatement.mockImplementationOnce(() => {
      throw new Error("Invalid column mapping. Choose a date, description and amount column.");
    });
    expect(readTable({ rows, picked: null, readers: ke, currency, saved: [], given: { ...mapping, date: 5 } })).toEqual({
      askMapping: mapping,
      message: "Invalid column mapping. Choose a date, description and amount column.",
    });
    mocked.importersRowsToStatement.mockReturnValue(none);
    expect(readTable({ rows, picked: null, readers: ke, currency, saved: [] })).toEqual({ askMapping: mapping });
    expect(() => readTable({ rows, picked: null, readers: ke, currency, saved: [], given: mapping })).toThrow(NO_TRANSACTIONS);
    mocked.importersRowsToStatement.mockReturnValue({ lines: [], issues: [{ row: 2, message: "Row 2: the date can't be read.", raw: "" }] });
    expect(() => readTable({ rows, picked: null, readers: ke, currency, saved: [], given: mapping })).toThrow("Row 2: the date can't be read.");
  });

  it("asks the date order when no date of the file settles it, with the pack's order passed", () => {
    mocked.importersGuessMapping.mockReturnValue(mapping);
    mocked.importersRowsToStatement.mockReturnValue({ ...found("generic.table"), dateOrder: "mdy", dateOrderSettled: false });
    expect(readTable({ rows, picked: null, readers: ke, currency, saved: [], dateOrder: "mdy" })).toEqual({ askMapping: mapping, dateQuestion: "mdy" });
    expect(mocked.importersRowsToStatement).toHaveBeenCalledWith(rows, mapping, currency, { source: "generic.table", dateOrder: "mdy" });
    const answered = { ...mapping, dateOrder: "dmy" as const };
    expect(readTable({ rows, picked: null, readers: ke, currency, saved: [], given: answered })).toMatchObject({ done: { mapping: answered } });
    mocked.importersRowsToStatement.mockReturnValue({ ...found("generic.table"), dateOrder: "mdy", dateOrderSettled: true });
    expect(readTable({ rows, picked: null, readers: ke, currency, saved: [] })).toMatchObject({ done: { mapping } });
  });

  it("asks what a plus amount is when nothing in the file says, and reads by the answer", () => {
    mocked.importersGuessMapping.mockReturnValue(mapping);
    mocked.importersRowsToStatement.mockReturnValue({ ...found("generic.table"), amountSignSettled: false });
    expect(readTable({ rows, picked: null, readers: ke, currency, saved: [] })).toEqual({ askMapping: mapping, signQuestion: true });
    const answered = { ...mapping, amountSign: "plusOut" as const };
    expect(readTable({ rows, picked: null, readers: ke, currency, saved: [], given: answered })).toMatchObject({ done: { mapping: answered } });
  });
});
