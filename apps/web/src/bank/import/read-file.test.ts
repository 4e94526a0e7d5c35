import * as importers from "@/wasm/importers";
import type { ReaderResult } from "@/wasm/importers";
import { MAX_FILE_BYTES } from "./file-kind";
import { PdfPasswordNeeded } from "./pdf-text";
import { readStatementFile, type ReadRequest } from "./read-file";
import { packReaders, type StatementReadersData } from "./readers";
import { TOO_BIG } from "./texts";

vi.mock("@/wasm/importers", () => ({
  loadImporters: vi.fn(),
  importersReadSpreadsheet: vi.fn(),
  importersParseCsv: vi.fn(),
  importersGuessMapping: vi.fn(),
  importersRowsToStatement: vi.fn(),
  // The module's table held stands in as the rows themselves.
  withHeldRows: (rows: unknown, _options: unknown, read: (held: unknown) => unknown) => read(rows),
  importersDetectBank: vi.fn(),
  importersParseBank: vi.fn(),
  importersGenericParse: vi.fn(),
  keImporterDetect: vi.fn(),
  keImporterParse: vi.fn(),
}));
vi.mock("./pdf-text", () => ({
  PdfPasswordNeeded: class PdfPasswordNeeded extends Error {
    constructor(readonly wrong: boolean) {
      super("password");
    }
  },
}));

const mocked = vi.mocked(importers);
const currency = { code: "KES", exponent: 2, symbol: "KSh" };
const data: StatementReadersData = {
  packs: { ke: ["ke.mpesa-statement", "generic.table", "generic.ofx"] },
  readers: [{ id: "ke.mpesa-statement", label: "M-PESA (personal)", accepts: ["pdf", "txt"], moneyRole: "mobileMoney" }],
  profiles: [],
};
const readers = packReaders("ke", data);
const lines: ReaderResult = {
  lines: [{ date: "2026-01-02", description: "x", amount: 1, balance: null, reference: null, counterparty: null, source: "ke.mpesa-statement" }],
  issues: [],
};
const bytes = (text: string) => new TextEncoder().encode(text);

function request(name: string, content: Uint8Array, extra: Partial<ReadRequest> = {}): ReadRequest {
  return { file: { name, bytes: content }, picked: null, readers, currency, packId: "ke", readersData: data, saved: [], readPdf: vi.fn(async () => "pdf text"), ...extra };
}

beforeEach(() => {
  vi.resetAllMocks();
  mocked.loadImporters.mockResolvedValue();
  mocked.keImporterDetect.mockReturnValue(true);
});

describe("reading a chosen file", () => {
  it("refuses a file over 20 MB before loading the readers", async () => {
    await expect(readStatementFile(request("a.csv", new Uint8Array(MAX_FILE_BYTES + 1)))).rejects.toThrow(TOO_BIG);
    expect(mocked.loadImporters).not.toHaveBeenCalled();
  });

  it("reads a PDF named .csv as a PDF", async () => {
    mocked.keImporterParse.mockReturnValue(lines);
    const readPdf = vi.fn(async () => "M-PESA text");
    const step = await readStatementFile(request("statement.csv", bytes("%PDF-1.4 ..."), { readPdf, password: "1234" }));
    expect(readPdf).toHaveBeenCalledWith(expect.anything(), "1234");
    expect(step).toMatchObject({ step: "done", done: { reader: { id: "ke.mpesa-statement" } } });
    expect(mocked.importersParseCsv).not.toHaveBeenCalled();
  });

  it("sends a locked PDF to the password step, saying when the password was wrong", async () => {
    const readPdf = vi.fn(async () => {
      throw new PdfPasswordNeeded(true);
    });
    expect(await readStatementFile(request("s.pdf", bytes("%PDF"), { readPdf }))).toEqual({ step: "password", wrong: true });
  });

  it("reads the workbook's sheet with the most rows, and counts the module's size refusal as too big", async () => {
    mocked.keImporterDetect.mockReturnValue(false);
    mocked.importersReadSpreadsheet.mockReturnValueOnce([
      { name: "Cover", rows: [["Statement"]] },
      { name: "Lines", rows: [["Date", "Details", "Amount"], ["2026-01-02", "x", "1"], ["", ""]] },
      { name: "Notes", rows: [["a"], ["b"]] },
    ]);
    const step = await readStatementFile(request("s.xlsx", bytes("PK..")));
    expect(step).toEqual({ step: "mapping", rows: [["Date", "Details", "Amount"], ["2026-01-02", "x", "1"]], guess: null });
    mocked.importersReadSpreadsheet.mockImplementationOnce(() => {
      throw new Error("This file is larger than 20 MB. Export a shorter period and try again.");
    });
    await expect(readStatementFile(request("s.xls", bytes("..")))).rejects.toThrow(TOO_BIG);
  });

  it("reads a text file by detection whatever was picked, else as CSV text", async () => {
    mocked.keImporterDetect.mockReturnValue(false);
    mocked.importersParseCsv.mockReturnValue([["Date", "Amount"]]);
    const picked = readers.find((reader) => reader.id === "generic.table")!;
    const step = await readStatementFile(request("s.txt", bytes("Date,Amount"), { picked }));
    expect(mocked.keImporterDetect).toHaveBeenCalled();
    expect(mocked.importersParseCsv).toHaveBeenCalledWith("Date,Amount");
    expect(step).toMatchObject({ step: "mapping" });
  });
});
