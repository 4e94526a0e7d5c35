import type { ReaderResult } from "@/wasm/importers";
import { accountStep, heldElsewhereText, linesAlreadyHeld, newAccountArgs, proposeAccount, type KeptLine, type MoneyAccount } from "./accounts";
import { fileKind, MAX_FILE_BYTES, sizeRefusal } from "./file-kind";
import { columnCount, headerChoices, mappingFromRoles, previewRows, rolesFromMapping, type ColumnRole } from "./mapper";
import { headerSignature, readMappings, rememberMapping, savedMappingFor, type SavedMapping } from "./mappings";
import { pageLines, PdfBudget } from "./pdf-lines";
import {
  balanceCheck,
  beforeStartText,
  combineResults,
  importedText,
  nothingNew,
  overlapText,
  resultCounts,
  unpostedAmount,
  unreadableText,
  type ImportStatementResult,
} from "./result";
import { balancePrefill, importArgs, readBalances, sha256Hex, statementHash } from "./save";
import { countText, skippedReasons, statementDates, statementLabel, summarise } from "./summary";
import { BAD_BALANCES, TOO_BIG, UNKNOWN_KIND } from "./texts";

vi.mock("@/wasm/importers", () => ({}));

// Text of byte values below 256 stands for those bytes (a workbook's signature);
// any other text is UTF-8.
const bytes = (text: string) => ([...text].every((c) => c.charCodeAt(0) < 256) ? Uint8Array.from(text, (c) => c.charCodeAt(0)) : new TextEncoder().encode(text));

describe("file kind", () => {
  it.each([
    ["statement.csv", "%PDF-1.7", "pdf"],
    ["statement", "%PDF", "pdf"],
    ["STATEMENT.PDF", "xxxx", "pdf"],
    ["a.b.CSV", "Date,", "table"],
    ["book.xlsx", "PK\u0003\u0004", "spreadsheet"],
    ["old.XLS", "\u00d0\u00cf", "spreadsheet"],
    ["bank.qfx", "OFX", "ofx"],
    ["bank.ofx", "<OFX>", "ofx"],
    ["mpesa.txt", "Receipt", "text"],
    ["csv", "a,b", "table"],
    // What the bytes hold decides over the name.
    ["export.xls", "Date,Details,Amount", "spreadsheet"],
    ["export.xls", "\uFEFF<html><body><table>", "spreadsheet"],
    ["export.csv", "  <TABLE border=1><tr>", "spreadsheet"],
    ["renamed.csv", "PK\u0003\u0004", "spreadsheet"],
    ["renamed.txt", "\u00d0\u00cf\u0011\u00e0\u00a1\u00b1\u001a\u00e1", "spreadsheet"],
    ["download.csv", "OFXHEADER:100", "ofx"],
    ["download.txt", '<?xml version="1.0"?><OFX><SIGNONMSGSRSV1>', "ofx"],
    ["statement.bin", "%PDF-1.4", "pdf"],
  ])("%s starting %j is %s", (name, head, kind) => {
    expect(fileKind(name, bytes(head))).toEqual({ ok: true, kind });
  });

  it.each([["notes.docx"], ["statement"], ["statement."], ["%PDF"]])("%s is refused", (name) => {
    expect(fileKind(name, bytes("%PD"))).toEqual({ ok: false, message: UNKNOWN_KIND });
  });

  it("refuses only past 20 MB", () => {
    expect(sizeRefusal(MAX_FILE_BYTES)).toBeNull();
    expect(sizeRefusal(MAX_FILE_BYTES + 1)).toBe(TOO_BIG);
  });
});

describe("PDF lines", () => {
  const item = (text: string, x: number, y: number) => ({ text, x, y });

  it("joins items up to 2 units apart and starts a line 3 apart", () => {
    expect(pageLines([item("A", 0, 100), item("B", 10, 102), item("C", 20, 97.4)])).toEqual(["A B", "C"]);
    expect(pageLines([item("A", 0, 100), item("B", 10, 103)])).toEqual(["B", "A"]);
  });

  it("prefers the nearest line in the order y, y−1, y+1, y−2, y+2", () => {
    // Lines at 100 and 102: an item at 101 is one from both and takes the lower one first (y − 1).
    expect(pageLines([item("low", 0, 100), item("high", 0, 103), item("mid", 5, 101.4)])).toEqual(["high", "low mid"]);
    expect(pageLines([item("low", 0, 100), item("high", 0, 102.6), item("x", 5, 104)])).toEqual(["high x", "low"]);
  });

  it("orders lines top down, items left to right, trims and drops blank items", () => {
    expect(
      pageLines([item(" 2026-01-02 ", 50, 500), item("   ", 10, 700), item("Receipt", 10, 700), item("ABC123", 10, 500), item("Date", 60, 700)]),
    ).toEqual(["Receipt Date", "ABC123 2026-01-02"]);
  });

  it("counts pages and items against the limits", () => {
    const budget = new PdfBudget();
    expect(budget.pagesTooMany(200)).toBe(false);
    expect(budget.pagesTooMany(201)).toBe(true);
    expect(budget.pageTooBig(20_000)).toBe(false);
    expect(budget.pageTooBig(20_001)).toBe(true);
    const total = new PdfBudget();
    for (let page = 0; page < 20; page += 1) expect(total.pageTooBig(20_000)).toBe(false);
    expect(total.pageTooBig(1)).toBe(true);
  });
});

describe("saved mappings", () => {
  const mapping = (headerRow: number, date = 0) => ({ headerRow, date, description: 1, amount: 2 });

  it("signs a header by its trimmed, lower-cased cells", () => {
    expect(headerSignature(["  Date ", "Money\t  In", "BALANCE"])).toBe("date|money in|balance");
  });

  it("drops junk entries and reads bad JSON as empty", () => {
    expect(readMappings("{not json")).toEqual([]);
    expect(readMappings('{"signature":"a"}')).toEqual([]);
    expect(readMappings(null)).toEqual([]);
    const good = { signature: "date|details|amount", mapping: mapping(0) };
    expect(readMappings(JSON.stringify([null, 3, { signature: 1, mapping: {} }, { signature: "x", mapping: [] }, good]))).toEqual([good]);
  });

  it("finds a mapping by the row at its own header index", () => {
    const rows = [["Bank statement"], ["Date", "Details", "Amount"], ["2026-01-01", "Rent", "-100"]];
    const saved: SavedMapping[] = [
      { signature: "date|details|amount", mapping: mapping(0, 7) },
      { signature: "date|details|amount", mapping: mapping(1) },
    ];
    expect(savedMappingFor(rows, saved)).toEqual(mapping(1));
    expect(savedMappingFor([["Other"]], saved)).toBeNull();
  });

  it("keeps a reused mapping first and the newest ten", () => {
    let saved: SavedMapping[] = [];
    for (let n = 0; n < 11; n += 1) saved = rememberMapping(saved, [[`h${n}`]], mapping(0));
    expect(saved).toHaveLength(10);
    expect(saved[0]?.signature).toBe("h10");
    expect(saved.map((entry) => entry.signature)).not.toContain("h0");
    saved = rememberMapping(saved, [["H5 "]], mapping(0, 3));
    expect(saved).toHaveLength(10);
    expect(saved[0]).toEqual({ signature: "h5", mapping: mapping(0, 3) });
    expect(saved.filter((entry) => entry.signature === "h5")).toHaveLength(1);
  });
});

describe("column mapper", () => {
  const roles = (...list: ColumnRole[]) => list;

  it.each([
    [roles("date", "date", "description", "amount"), 'Only one column can be "Date".'],
    [roles("description", "amount", "amount"), 'Only one column can be "Amount (+ in, − out)".'],
    [roles("ignore", "description", "amount"), "Choose which column has the date."],
    [roles("date", "amount"), "Choose which column describes the transaction."],
    [roles("date", "description", "moneyIn"), "Choose an Amount column, or both a Money in and a Money out column."],
    [roles("date", "description", "balance"), "Choose an Amount column, or both a Money in and a Money out column."],
    [roles("date", "description", "amount", "moneyIn"), "Use either one Amount column or Money in + Money out, not both."],
    [roles("date", "description", "moneyIn", "moneyOut", "direction"), "A Debit/credit column signs one Amount column. Choose an Amount column for it."],
  ])("%j is refused", (list, message) => {
    expect(mappingFromRoles(list, 0)).toEqual({ ok: false, message });
  });

  it("names a debit/credit column and the date order the user confirmed", () => {
    const mapping = { headerRow: 0, date: 0, description: 1, amount: 2, direction: 3, dateOrder: "mdy" as const };
    expect(mappingFromRoles(roles("date", "description", "amount", "direction"), 0, "mdy")).toEqual({ ok: true, mapping });
    expect(rolesFromMapping(mapping, 4)).toEqual(["date", "description", "amount", "direction"]);
    // Where the balance runs a cash book's way, the answer says Dr is money in.
    const answered = mappingFromRoles(roles("date", "description", "amount", "direction"), 0, undefined, "plusOut");
    expect(answered).toEqual({ ok: true, mapping: { headerRow: 0, date: 0, description: 1, amount: 2, direction: 3, amountSign: "plusOut" } });
  });

  it("turns valid roles into a mapping and back", () => {
    const answer = mappingFromRoles(roles("date", "ignore", "description", "moneyOut", "moneyIn", "balance", "reference"), 2);
    const mapping = { headerRow: 2, date: 0, description: 2, moneyOut: 3, moneyIn: 4, balance: 5, reference: 6 };
    expect(answer).toEqual({ ok: true, mapping });
    expect(rolesFromMapping(mapping, 8)).toEqual(["date", "ignore", "description", "moneyOut", "moneyIn", "balance", "reference", "ignore"]);
    expect(rolesFromMapping({ headerRow: 0, date: 9, description: 0, amount: 1 }, 2)).toEqual(["description", "amount"]);
  });

  it("offers header rows with text, labelled and cut to 60 characters, and previews ten rows", () => {
    const rows = [["", ""], ["Account", "", "1234"], ["Date", "Details", "Amount"], ...Array.from({ length: 20 }, (_, n) => [`d${n}`, "", ""])];
    const choices = headerChoices(rows, 2);
    expect(choices[0]).toEqual({ row: 1, label: "Row 2: Account · 1234" });
    expect(choices).toHaveLength(14);
    expect(headerChoices([["x".repeat(80)]], 0)[0]?.label).toHaveLength(60);
    expect(headerChoices(rows, 19)).toHaveLength(19);
    // A sheet that leaves its empty rows out: each row is labelled with its own number.
    expect(headerChoices([["Account"], ["Date", "Amount"]], 1, [2, 7]).map((choice) => choice.label)).toEqual(["Row 2: Account", "Row 7: Date · Amount"]);
    expect(previewRows(rows, 2)).toHaveLength(10);
    expect(previewRows(rows, 2)[0]).toEqual(["d0", "", ""]);
    expect(columnCount([])).toBe(1);
    expect(columnCount([["a"], ["a", "b", "c"]])).toBe(3);
  });
});

describe("summary", () => {
  const line = (date: string, amount: number) => ({ date, description: "x", amount, balance: null, reference: null, counterparty: null, source: "s" });

  it("counts lines, issue classes and totals", () => {
    const issue = (message: string) => ({ row: 1, message, raw: "" });
    const summary = summarise({
      lines: [line("2026-02-03", 500), line("2026-01-09", -200), line("2026-03-01", -50)],
      issues: [
        issue("Skipped: reversed"),
        issue("skipped failed transaction"),
        issue("Skippedx"),
        issue("The balance doesn't add up at the end of this statement."),
        issue("Bad date"),
      ],
    });
    expect(summary).toEqual({
      found: 3,
      skipped: 2,
      balanceWarnings: 1,
      unreadable: 2,
      from: "2026-01-09",
      to: "2026-03-01",
      moneyIn: 500,
      moneyOut: 250,
    });
    expect(summarise({ lines: [], issues: [] })).toMatchObject({ found: 0, from: null, to: null });
  });
});

describe("account choice", () => {
  const account = (id: string, name: string, role: string, extra: Partial<MoneyAccount> = {}): MoneyAccount => ({ id, code: id, name, role, ...extra });
  const cash = account("1000", "Cash on hand", "cash");
  const mpesa = account("1010", "M-PESA", "mobileMoney");
  const till = account("1041", "Shop till", "mobileMoney");
  const bank = account("1020", "Bank account", "bank");
  const equity = account("1042", "Equity current", "bank");
  const old = account("1043", "Old M-Pesa", "mobileMoney", { archived: true });
  const mpesaReader = { moneyRole: "mobileMoney" as const, account: { name: "M-PESA", words: ["m-pesa", "mpesa"] } };
  const tillReader = { moneyRole: "mobileMoney" as const, account: { name: "M-PESA Till", own: true, words: ["till", "paybill"] } };
  const equityReader = { moneyRole: "bank" as const, account: { name: "Equity Bank", words: ["equity"] } };

  it.each([
    ["one by words", mpesaReader, [cash, mpesa, old, till], ["1010"], "1010"],
    ["own words, none match", tillReader, [cash, mpesa], [], null],
    ["own words match", tillReader, [cash, mpesa, till], ["1041"], "1041"],
    ["words miss, role decides", equityReader, [cash, bank, mpesa], ["1020"], "1020"],
    ["several by role, first", { moneyRole: "bank" as const }, [bank, equity], ["1020", "1042"], "1020"],
    ["no role match, the only money account", equityReader, [cash], [], "1000"],
    ["no role match, several", equityReader, [cash, mpesa], [], null],
  ])("%s", (_name, reader, accounts, candidates, chosen) => {
    const proposal = proposeAccount(reader, accounts);
    expect(proposal.candidates.map((item) => item.id)).toEqual(candidates);
    expect(proposal.chosen?.id ?? null).toBe(chosen);
  });

  it.each([
    ["the till the business set up, on its M-PESA account", { number: "5123456", ownNumbers: [null, "5123456"] }, [cash, mpesa, bank], "1010"],
    ["the business's own till, on the till's account beside the general M-PESA", { number: "5123456", ownNumbers: ["5123456"] }, [cash, mpesa, till], "1041"],
    ["a till by its number in an account's name", { number: "5123456", ownNumbers: [] }, [mpesa, account("1045", "Till 5123456", "mobileMoney")], "1045"],
    ["another business's till is not the M-PESA account", { number: "7000001", ownNumbers: ["5123456"] }, [cash, mpesa], null],
    ["the account already holding the lines", { holderId: "1010" }, [cash, mpesa], "1010"],
  ])("a till statement: %s", (_name, facts, accounts, chosen) => {
    expect(proposeAccount(tillReader, accounts, facts).chosen?.id ?? null).toBe(chosen);
    if (chosen) expect(accountStep(tillReader, accounts, facts).selected).toBe(chosen);
  });

  it("finds the file's lines already in another account, by reference or balance", () => {
    const kept: KeptLine[] = [
      { moneyAccountId: "1010", date: "2026-03-02", amount: 120_000, balance: null, reference: "scm1aa1aa1 " },
      { moneyAccountId: "1010", date: "2026-03-02", amount: 35_000, balance: 155_000, reference: null },
      { moneyAccountId: "1020", date: "2026-03-02", amount: 120_000, balance: null, reference: "OTHER" },
    ];
    const lines = [
      { date: "2026-03-02", amount: 120_000, balance: 120_000, reference: "SCM1AA1AA1" },
      { date: "2026-03-02", amount: 35_000, balance: 155_000, reference: "SCM2BB2BB2" },
      { date: "2026-03-03", amount: -1_200, balance: 153_800, reference: "SCM3CC3CC3" },
    ];
    const held = linesAlreadyHeld(lines, kept);
    expect(held).toEqual({ accountId: "1010", count: 2 });
    expect(heldElsewhereText(held, 3, "new", [mpesa])).toBe("2 of these 3 transactions are already in M-PESA. Importing them into another account counts them twice.");
    expect(heldElsewhereText(held, 3, "1010", [mpesa])).toBeNull();
    expect(heldElsewhereText({ accountId: "1010", count: 3 }, 3, "1041", [mpesa])).toMatch(/^All 3 of these transactions are already in M-PESA\./);
    expect(linesAlreadyHeld(lines, [])).toBeNull();
  });

  it("lists candidates, the others, then a new account not already listed", () => {
    expect(accountStep(tillReader, [cash, mpesa])).toEqual({
      options: [
        { value: "1000", label: "Cash on hand" },
        { value: "1010", label: "M-PESA" },
        { value: "new", label: "New account: M-PESA Till" },
      ],
      selected: "new",
      newName: "M-PESA Till",
    });
    const named = accountStep(mpesaReader, [cash, account("1044", " m-pesa ", "mobileMoney")]);
    expect(named.newName).toBeNull();
    expect(named.selected).toBe("1044");
    expect(accountStep({ moneyRole: "bank" }, []).selected).toBe("");
  });

  it("creates a new money account at the first free code", () => {
    expect(newAccountArgs(" Airtel Money ", "mobileMoney", [cash, till])).toEqual({ code: "1040", name: "Airtel Money", type: "asset", role: "mobileMoney" });
    expect(newAccountArgs("KCB", "bank", [account("1040", "x", "bank"), till])).toMatchObject({ code: "1042", role: "bank" });
  });

  it.each([
    ["one code left", 59, "1099"],
    // Every code taken: no account rather than the last code again, which the engine refuses.
    ["every code taken", 60, null],
  ])("%s in 1040–1099", (_name, taken, code) => {
    const accounts = Array.from({ length: taken }, (_, i) => account(String(1040 + i), `Till ${i}`, "mobileMoney"));
    expect(newAccountArgs("Airtel Money", "mobileMoney", accounts)?.code ?? null).toBe(code);
  });
});

describe("saving", () => {
  const result: ReaderResult = {
    lines: [{ date: "2026-01-02", description: "Rent", amount: -100, balance: null, reference: null, counterparty: null, source: "generic.table" }],
    issues: [],
    periodStart: "2026-01-01",
    closingBalance: -123456,
  };

  it("gives each account's statement of a file of several an identity of its own", async () => {
    const file = bytes("<OFX>");
    expect(await statementHash(file)).toBe(await sha256Hex(file));
    const card = await statementHash(file, "card:4111");
    expect(card).toMatch(/^[0-9a-f]{64}$/);
    expect(card).not.toBe(await statementHash(file, "bank:0123"));
  });

  it("hashes the file bytes as lower-case hex SHA-256", async () => {
    expect(await sha256Hex(bytes("abc"))).toBe("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  });

  it("sends typed balances, else the file's closing, and the note even when empty", () => {
    const args = importArgs({ result, moneyAccountId: "a1", fileName: "jan.csv", sourceHash: "h", opening: null, closing: null, note: "" });
    expect(args).toEqual({
      lines: result.lines,
      moneyAccountId: "a1",
      sourceFileName: "jan.csv",
      sourceHash: "h",
      periodStart: "2026-01-01",
      openingBalance: null,
      closingBalance: -123456,
      balanceNote: "",
    });
    expect(importArgs({ result, moneyAccountId: "a1", fileName: "f", sourceHash: "h", opening: 5, closing: 0, note: "n" })).toMatchObject({
      openingBalance: 5,
      closingBalance: 0,
    });
  });

  it("reads balances as money and refuses text that is not", () => {
    const parse = (text: string) => (/^-?\d+(\.\d\d)?$/.test(text.trim()) ? Math.round(Number(text) * 100) : null);
    expect(readBalances("", " ", parse)).toEqual({ ok: true, opening: null, closing: null });
    expect(readBalances("10.50", "-3", parse)).toEqual({ ok: true, opening: 1050, closing: -300 });
    expect(readBalances("ten", "", parse)).toEqual({ ok: false, message: BAD_BALANCES });
    const grouped = (minor: number) => (minor / 100).toLocaleString("en-KE", { minimumFractionDigits: 2 });
    expect(balancePrefill(1_500_000, grouped)).toBe("15,000.00");
    expect(balancePrefill(undefined, grouped)).toBe("");
    expect(balancePrefill(Number.MAX_SAFE_INTEGER + 2, grouped)).toBe("");
  });

  it("shows the period the file states, else its first and last line", () => {
    const lines = { from: "2026-05-04", to: "2026-05-27" };
    expect(statementDates({ periodStart: "2026-05-01", periodEnd: "2026-05-31" }, lines)).toEqual({ from: "2026-05-01", to: "2026-05-31" });
    expect(statementDates({ periodStart: "2026-05-01" }, lines)).toEqual(lines);
    expect(statementDates({}, { from: null, to: null })).toBeNull();
  });
});

describe("result", () => {
  const money = (minor: number) => `KSh ${minor / 100}`;
  const day = (date: string) => date;
  const base: ImportStatementResult = {
    statementId: "s1",
    continuityWarning: null,
    overlap: null,
    added: 10,
    duplicates: 0,
    formatDuplicates: 0,
    beforeStart: 0,
    autoCategorised: 4,
    preCategorised: 1,
    from: "2026-01-01",
    to: "2026-01-31",
    closingBalance: 50_000,
    bookBalance: 20_000,
  };

  it("shows need-you, and skipped, before-start and duplicates only when not zero", () => {
    expect(resultCounts(12, 0, base)).toEqual([
      { label: "Found", count: 12 },
      { label: "Auto-categorised", count: 4 },
      { label: "Need you", count: 5 },
    ]);
    const rows = resultCounts(12, 1, { ...base, added: 2, autoCategorised: 2, preCategorised: 1, beforeStart: 3, duplicates: 4 });
    expect(rows.map((row) => [row.label, row.count])).toEqual([
      ["Found", 12],
      ["Auto-categorised", 2],
      ["Need you", 0],
      ["Skipped", 1],
      ["Before the books' start", 3],
      ["Already imported", 4],
    ]);
    expect(unreadableText(0)).toBeNull();
    expect(unreadableText(1)).toBe("1 row couldn't be read and were left out.");
    expect(unreadableText(3)).toBe("3 rows couldn't be read and were left out.");
    expect(importedText(1)).toBe("1 transaction imported");
    expect(importedText(100_000)).toBe("100,000 transactions imported");
    expect(resultCounts(100_000, 0, base)[0]).toEqual({ label: "Found", count: 100_000 });
    expect(countText(100_000)).toBe("100,000");
    expect(importedText(0)).toBeNull();
    expect(nothingNew({ added: 0, duplicates: 3 })).toBe(true);
    expect(nothingNew({ added: 0, duplicates: 0 })).toBe(false);
  });

  it("checks the closing balance against the books and the waiting lines", () => {
    const unposted = unpostedAmount(
      [
        { date: "2026-01-05", amount: 40_000 },
        { date: "2026-01-31", amount: -10_000 },
        { date: "2026-02-01", amount: 99_999 },
        // An invoice's payment the books already hold: linked, it adds nothing to them.
        { date: "2026-01-20", amount: 17_400, recordedEntryId: "e-payment" },
      ],
      "2026-01-31",
    );
    expect(unposted).toBe(30_000);
    expect(unpostedAmount([{ date: "2030-01-01", amount: 7 }], null)).toBe(7);
    expect(balanceCheck(base, unposted, money)).toEqual(["Statement closing balance KSh 500 matches your books once these are saved ✓"]);
    expect(balanceCheck(base, 0, money)).toEqual([
      "Statement closing balance KSh 500, your books will show KSh 200 (difference KSh 300).",
      "Check To review and your opening balance.",
    ]);
    expect(balanceCheck({ ...base, closingBalance: null }, 0, money)).toEqual([]);
    // With no review inbox to post from, nothing is promised of the waiting lines.
    expect(balanceCheck(base, unposted, money, false)).toEqual([
      "Statement closing balance KSh 500. Your books show KSh 200: the imported lines are not in them until they are posted from the review inbox.",
    ]);
  });

  it("names a file's accounts for the choice, and keeps the reasons of skipped lines", () => {
    const lines = [{ date: "2026-03-05", description: "x", amount: -1, balance: null, reference: null, counterparty: null, source: "generic.ofx" }];
    expect(statementLabel({ lines, account: { kind: "card", number: "4111XXXXXXXX1111", currency: "KES" }, closingBalance: 0 }, money)).toBe("Card ••1111 · 1 transaction · closing balance KSh 0");
    expect(statementLabel({ lines: [] }, money)).toBe("Account · 0 transactions");
    const issues = [
      { row: 9, message: "Skipped failed transaction SCM5EE5EE5.", raw: "" },
      { row: 0, message: "The balance doesn't add up at row 4. A transaction may be missing from this file.", raw: "" },
    ];
    expect(skippedReasons({ issues })).toEqual(["Skipped failed transaction SCM5EE5EE5."]);
  });

  it("says the overlap only when lines were skipped", () => {
    const overlap = { fileName: "dec.pdf", from: "2025-12-01", to: "2026-01-10" };
    expect(overlapText({ ...base, overlap }, day)).toBeNull();
    expect(overlapText({ ...base, overlap, duplicates: 1 }, day)).toBe("Overlaps dec.pdf (2025-12-01 – 2026-01-10). 1 line was already imported and skipped.");
    expect(overlapText({ ...base, overlap, duplicates: 5, formatDuplicates: 2 }, day)).toBe(
      "Overlaps dec.pdf (2025-12-01 – 2026-01-10). 5 lines were already imported and skipped, 2 from a file in another format.",
    );
  });

  it("tells of lines before the start only with a start date and file dates", () => {
    expect(beforeStartText(1, "2026-01-15", "2026-01-01", day)).toBe(
      "1 transaction is before your books start (2026-01-15). Already in your opening balances.",
    );
    expect(beforeStartText(2, "2026-01-15", "2026-01-01", day)).toMatch(/^2 transactions are before/);
    expect(beforeStartText(2, null, "2026-01-01", day)).toBeNull();
    expect(beforeStartText(0, "2026-01-15", "2026-01-01", day)).toBeNull();
  });

  it("sums both calls' additions and keeps the first call's duplicates", () => {
    const first = { ...base, added: 6, autoCategorised: 2, preCategorised: 1, duplicates: 3, beforeStart: 4, bookBalance: 1 };
    const second = { ...base, added: 4, autoCategorised: 1, preCategorised: 0, duplicates: 6, beforeStart: 0, bookBalance: 2 };
    expect(combineResults(first, second)).toEqual({ ...second, added: 10, autoCategorised: 3, preCategorised: 1, duplicates: 3 });
  });
});
