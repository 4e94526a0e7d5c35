// The bank screens' own decisions: which lines show, what a bulk post sends, how the
// candidates of a line are ordered, which transfer pairs are offered, the default
// match date, the next sign-off step, the chain check's sentences and "tick all"; the
// keys of hidden suggestions, the settings' fields, match group parts and the record's steps.
import { describe, expect, it } from "vitest";
import type { Account, VatSettings } from "@/books";
import {
  lineTitle,
  lineVat,
  lineVatChoice,
  matchesByLine,
  matchKey,
  openTransfers,
  pickedPair,
  postPlan,
  readSuggestionKey,
  shownLines,
  transferKey,
  waitingWords,
  type LineVatChoice,
  type StatementLine,
  type TransferSuggestion,
} from "./lines";
import {
  allocationOf,
  CHANGED_NOTE_NEEDED,
  signNoteProblem,
  unmatchTarget,
  chainFindings,
  chainProblems,
  eventNote,
  eventsNaming,
  eventWords,
  groupTotals,
  monthEndBefore,
  startingAccount,
  latestStatementEnd,
  startingDate,
  nextStep,
  readSettingsText,
  settingsText,
  ticksFor,
  type ReconEvent,
  type ReconItem,
  type ReconSettings,
} from "./reconcile-rules";

const line = (id: string, over: Partial<StatementLine> = {}): StatementLine => ({
  id,
  statementId: "s1",
  moneyAccountId: "mpesa",
  date: "2026-03-02",
  description: "Merchant Payment",
  amount: 1_200_00,
  balance: null,
  reference: null,
  counterparty: null,
  source: "mpesa",
  status: "new",
  suggestedAccountId: null,
  suggestionSource: null,
  entryId: null,
  ...over,
});

describe("statement lines", () => {
  it("reads a line by its counterparty and description without saying a name twice", () => {
    expect(lineTitle({ description: "Merchant Payment", counterparty: "ALICE MUTHONI" })).toBe("ALICE MUTHONI · Merchant Payment");
    expect(lineTitle({ description: "Pay ALICE MUTHONI", counterparty: "alice muthoni" })).toBe("alice muthoni");
    expect(lineTitle({ description: "  ", counterparty: null })).toBe("—");
  });

  it("shows one state and account, oldest first", () => {
    const lines = [line("c", { date: "2026-03-05" }), line("a", { date: "2026-03-01" }), line("x", { status: "posted" }), line("b", { moneyAccountId: "bank", date: "2026-03-03" })];
    expect(shownLines(lines, "new").map((l) => l.id)).toEqual(["a", "b", "c"]);
    expect(shownLines(lines, "new", "mpesa").map((l) => l.id)).toEqual(["a", "c"]);
    expect(shownLines(lines, "posted").map((l) => l.id)).toEqual(["x"]);
  });

  it.each([
    ["three suggested by rules and one without", [line("a", { suggestedAccountId: "sales", suggestionSource: "rule" }), line("b", { suggestedAccountId: "power", suggestionSource: "rule" }), line("c", { suggestedAccountId: "fees", suggestionSource: "rule" }), line("d")], "3 suggested, 1 waiting for a category"],
    ["none suggested", [line("a"), line("b")], "2 waiting for a category"],
    ["one the books already record", [line("a", { suggestedAccountId: "sales", suggestionSource: "rule" }), line("b", { recordedEntryId: "e1" }), line("c")], "1 suggested, 1 already recorded, 1 waiting for a category"],
    ["every one suggested, posted lines aside", [line("a", { suggestedAccountId: "rent", suggestionSource: "user" }), line("x", { status: "posted" })], "1 suggested"],
  ])("counts the waiting lines as the import did: %s", (_, lines, words) => {
    expect(waitingWords(lines, "en-KE")).toBe(words);
  });

  it("posts the user's pick over the suggestion and leaves lines without a category out", () => {
    const lines = [line("a", { suggestedAccountId: "rent" }), line("b", { suggestedAccountId: "rent" }), line("c")];
    const { posts, missing } = postPlan(lines, new Map([["b", "fuel"]]));
    expect(posts).toEqual([
      { lineId: "a", accountId: "rent" },
      { lineId: "b", accountId: "fuel" },
    ]);
    expect(missing.map((l) => l.id)).toEqual(["c"]);
  });

  it("posts a line's VAT as recording money would: a sale to sales at standard VAT unless the user chose otherwise", () => {
    const registered: VatSettings = { registered: true, classes: [{ value: "standard", label: "16%", rateBps: 1600 }, { value: "zero_rated", label: "Zero-rated", rateBps: 0 }] };
    const sales: Account = { id: "sales", code: "4000", name: "Sales", type: "income", role: "sales" };
    const fuel: Account = { id: "fuel", code: "6300", name: "Transport & fuel", type: "expense" };
    const cases: [string, VatSettings, StatementLine, Account, LineVatChoice | undefined, LineVatChoice][] = [
      ["sale to sales", registered, line("a", { amount: 370_000 }), sales, undefined, "standard"],
      ["sale chosen zero-rated", registered, line("a", { amount: 370_000 }), sales, "zero_rated", "zero_rated"],
      ["sale chosen without VAT", registered, line("a", { amount: 370_000 }), sales, "none", "none"],
      ["refund out of sales", registered, line("a", { amount: -5_000 }), sales, undefined, "none"],
      ["fuel without an eTIMS invoice", registered, line("a", { amount: -15_000 }), fuel, undefined, "none"],
      ["a rule's class the book keeps no choice for", registered, line("a", { amount: 370_000, suggestedAccountId: "sales", suggestionSource: "rule", suggestedTaxClass: "non_vat" }), sales, undefined, "none"],
      ["a rule's zero rate", registered, line("a", { amount: 370_000, suggestedAccountId: "sales", suggestionSource: "rule", suggestedTaxClass: "zero_rated" }), sales, undefined, "zero_rated"],
      ["a rule's VAT, once the user picked another category", registered, line("a", { amount: -15_000, suggestedAccountId: "sales", suggestionSource: "rule", suggestedTaxClass: "zero_rated" }), fuel, undefined, "none"],
      ["a book not registered", { registered: false, classes: [] }, line("a", { amount: 370_000 }), sales, "standard", "none"],
    ];
    for (const [name, settings, statementLine, category, chosen, expected] of cases) {
      expect(lineVatChoice(settings, statementLine, category, chosen), name).toBe(expected);
    }
    const { posts } = postPlan([line("a", { amount: 370_000 }), line("b", { amount: -15_000 })], new Map([["a", "sales"], ["b", "fuel"]]), (l, accountId) =>
      lineVat(registered, lineVatChoice(registered, l, accountId === "sales" ? sales : fuel, undefined)),
    );
    expect(posts).toEqual([
      { lineId: "a", accountId: "sales", vat: { class: "standard", rateBps: 1600 } },
      { lineId: "b", accountId: "fuel" },
    ]);
  });

  it("orders a line's invoices and bills by score, the engine's order among equals, and entries after them", () => {
    const invoice = (invoiceId: string, score: number, reasons = ["amount"]) => ({ lineId: "a", invoiceId, invoiceNumber: invoiceId, customerName: "Alice", outstanding: 100, exact: true, partial: false, score, reasons });
    const byLine = matchesByLine(
      [invoice("INV-1", 0.5), invoice("INV-2", 0.9, ["name", "fee"]), invoice("INV-3", 0.5)],
      [{ billId: "B-1", billNumber: "B-1", lineId: "b", contactId: "sup", supplierName: "Kamau", owed: 50, exact: false, partial: true, score: 0.2, reasons: ["part"] }],
      [{ lineId: "a", entryId: "e1", date: "2026-03-01", memo: null, amount: -100, gapDays: 1 }],
    );
    expect(byLine.get("a")?.map((m) => m.id)).toEqual(["INV-2", "INV-1", "INV-3", "e1"]);
    expect(byLine.get("a")?.[0]).toMatchObject({ kind: "invoice", fee: true });
    expect(byLine.get("a")?.[3]).toMatchObject({ kind: "entry", name: "Booked entry", owed: 100, reasons: ["1 day apart"] });
    expect(byLine.get("b")?.[0]).toMatchObject({ kind: "bill", contactId: "sup" });
  });

  it("offers each waiting line in one transfer pair at most", () => {
    const pair = (outLineId: string, inLineId: string): TransferSuggestion => ({ outLineId, inLineId, amount: 100, fee: 0, reasons: [], knownPair: false, wording: false, exactAmount: true });
    const pairs = [pair("o1", "i1"), pair("o1", "i2"), pair("o2", "i1"), pair("o2", "i2"), pair("o3", "gone")];
    expect(openTransfers(pairs, new Set(["o1", "o2", "o3", "i1", "i2"]))).toEqual([pair("o1", "i1"), pair("o2", "i2")]);
  });

  it("keys hidden suggestions as the engine's other readers do, leaves them out, and reads the keys back", () => {
    const pair = (outLineId: string, inLineId: string): TransferSuggestion => ({ outLineId, inLineId, amount: 100, fee: 0, reasons: [], knownPair: false, wording: false, exactAmount: true });
    expect(transferKey(pair("o1", "i1"))).toBe("t:o1|i1");
    expect(matchKey("l1", { kind: "invoice", id: "inv" })).toBe("i:l1|inv");
    expect(matchKey("l1", { kind: "bill", id: "bill" })).toBe("b:l1|bill");
    expect(matchKey("l1", { kind: "entry", id: "e9" })).toBe("e:l1|e9");

    // A hidden pair frees both lines for the next pair that uses them.
    expect(openTransfers([pair("o1", "i1"), pair("o1", "i2")], new Set(["o1", "i1", "i2"]), new Set(["t:o1|i1"]))).toEqual([pair("o1", "i2")]);
    const invoice = (invoiceId: string) => ({ lineId: "a", invoiceId, invoiceNumber: invoiceId, customerName: "Alice", outstanding: 100, exact: true, partial: false, score: 1, reasons: [] });
    const entry = { lineId: "a", entryId: "e1", date: "2026-03-01", memo: null, amount: 100, gapDays: 0 };
    const byLine = matchesByLine([invoice("INV-1"), invoice("INV-2")], [], [entry], new Set(["i:a|INV-1", "e:a|e1", "i:other|INV-2"]));
    expect(byLine.get("a")?.map((m) => m.id)).toEqual(["INV-2"]);
    expect(matchesByLine([invoice("INV-1")], [], [], new Set(["i:a|INV-1"])).has("a")).toBe(false);

    expect(readSuggestionKey("t:o1|i1")).toEqual({ key: "t:o1|i1", kind: "transfer", lineId: "o1", otherId: "i1" });
    expect(readSuggestionKey("b:l1|bill|x")).toMatchObject({ kind: "bill", lineId: "l1", otherId: "bill|x" });
    for (const other of ["x:l1|a", "i:|a", "i:l1|", "i:l1", "sweep"]) expect(readSuggestionKey(other)).toBeNull();
  });

  it("reads two picked lines as out and in whichever order they were picked, and anything else as no pair", () => {
    const out = line("o", { amount: -1_000_000 });
    const arrived = line("i", { amount: 960_000, moneyAccountId: "bank" });
    expect(pickedPair([arrived, out])).toMatchObject({ outLineId: "o", inLineId: "i", amount: 1_000_000, fee: 40_000, exactAmount: false });
    expect(pickedPair([out, line("j", { amount: 1_000_000 })])).toMatchObject({ fee: 0, exactAmount: true });
    expect(pickedPair([out])).toBeNull();
    expect(pickedPair([out, arrived, line("x")])).toBeNull();
  });
});

describe("bank match", () => {
  it.each([
    ["2026-04-15", "2026-03-31"],
    ["2026-03-01", "2026-02-28"],
    ["2024-03-10", "2024-02-29"],
    ["2026-01-20", "2025-12-31"],
  ])("the default date for %s is %s", (today, end) => {
    expect(monthEndBefore(today)).toBe(end);
  });

  it.each([
    ["the last month end, within the books", "2026-04-15", "2026-01-01", "2026-03-31"],
    ["today, for books that start after the last month end", "2026-04-15", "2026-04-01", "2026-04-15"],
    ["the last month end, for books without a start", "2026-04-15", null, "2026-03-31"],
  ])("opens on %s", (_name, today, booksStart, date) => {
    expect(startingDate(today, booksStart)).toBe(date);
  });

  // In the books' first month a match as at today, signed off, would refuse the rest of the day's takings.
  it.each([
    ["the statement's last day in the books' first month", "2026-05-29", "2026-05-01", "2026-05-27", "2026-05-27"],
    ["the statement's last day when it is after the last month end", "2026-06-10", "2026-01-01", "2026-06-07", "2026-06-07"],
    ["the last month end when the statement ends before it", "2026-06-10", "2026-01-01", "2026-05-20", "2026-05-31"],
    ["today when the statement ends before the books", "2026-05-29", "2026-05-01", "2026-04-30", "2026-05-29"],
    ["not a statement end still to come", "2026-05-29", "2026-05-01", "2026-05-31", "2026-05-29"],
  ])("opens on %s", (_name, today, booksStart, statementEnd, date) => {
    expect(startingDate(today, booksStart, statementEnd)).toBe(date);
  });

  it("finds the account's latest statement end", () => {
    const statements = [
      { moneyAccountId: "mpesa", periodEnd: "2026-04-30" },
      { moneyAccountId: "mpesa", periodEnd: "2026-05-27" },
      { moneyAccountId: "bank", periodEnd: "2026-05-29" },
    ];
    expect(latestStatementEnd(statements, "mpesa")).toBe("2026-05-27");
    expect(latestStatementEnd(statements, "cash")).toBeNull();
  });

  it("ends a statement at its last line, not the day its file was cut", () => {
    const statements = [
      { moneyAccountId: "mpesa", periodEnd: "2026-05-29", lastLineDate: "2026-05-28" },
      { moneyAccountId: "mpesa", periodEnd: "2026-04-30", lastLineDate: null },
    ];
    expect(latestStatementEnd(statements, "mpesa")).toBe("2026-05-28");
    expect(startingDate("2026-05-29", "2026-01-01", latestStatementEnd(statements, "mpesa"))).toBe("2026-05-28");
  });

  const cash = { id: "cash", role: "cash" };
  const mpesa = { id: "mpesa", role: "mobileMoney" };
  const bank = { id: "bank", role: "bank" };
  it.each([
    ["the account with a statement", [cash, mpesa, bank], [{ moneyAccountId: "bank" }], "bank"],
    ["the first bank or M-PESA account, before cash", [cash, mpesa, bank], [], "mpesa"],
    ["cash, when it is all there is", [cash], [], "cash"],
    ["nothing, without money accounts", [], [], undefined],
  ])("opens on %s", (_name, places, statements, account) => {
    expect(startingAccount(places, statements)).toBe(account);
  });

  it.each([
    ["draft", { signOff: false, requireSeparateReviewer: false }, "locked"],
    ["draft", { signOff: true, requireSeparateReviewer: false }, "prepared"],
    ["prepared", { signOff: true, requireSeparateReviewer: true }, "reviewed"],
    ["reviewed", { signOff: true, requireSeparateReviewer: false }, "locked"],
    ["locked", { signOff: false, requireSeparateReviewer: false }, null],
  ] as const)("from %s with %j the next step is %s", (status, settings, target) => {
    expect(nextStep(status, settings)?.status ?? null).toBe(target);
  });

  it("says what the chain check found, and nothing when it is whole", () => {
    expect(chainFindings({ ok: true, brokenLinks: [], missingHeads: [], snapshotMismatches: [], refusedEvents: 0, acknowledged: 2 })).toEqual([]);
    expect(chainFindings({ ok: false, brokenLinks: [{}, {}], missingHeads: [], snapshotMismatches: ["r1"], refusedEvents: 1, acknowledged: 0 })).toEqual([
      "2 breaks in the record of matching work",
      "1 signed bank match differs from what was signed",
      "1 step refused from another device",
    ]);
  });

  it("ticks only the items not ticked yet, of one side or both", () => {
    const item = (id: string, side: ReconItem["side"], cleared: boolean): ReconItem => ({ id, side, date: "2026-03-01", description: id, amount: 1, ageDays: 0, cleared, linked: false });
    const items = [item("s1", "statement", false), item("s2", "statement", true), item("b1", "book", false)];
    expect(ticksFor(items, null, true)).toEqual([
      { side: "statement", itemId: "s1", cleared: true },
      { side: "book", itemId: "b1", cleared: true },
    ]);
    expect(ticksFor(items, "statement", false)).toEqual([{ side: "statement", itemId: "s2", cleared: false }]);
  });

  const settings: ReconSettings = { signOff: false, requireSeparateReviewer: false, transferMaxDifference: 50_000, transferMaxFeeBps: 250, transferWindowDays: 3, entryMatchWindowDays: 3, feeAccountId: null };
  const money = (text: string) => (text.trim() === "" ? null : Math.round(Number(text.replace(/,/g, "")) * 100));

  it("shows the settings in the user's units and reads them back into the engine's", () => {
    const text = settingsText(settings, (minor) => (minor / 100).toFixed(2));
    expect(text).toEqual({ transferMaxDifference: "500.00", transferMaxFeeBps: "2.5", transferWindowDays: "3", entryMatchWindowDays: "3" });
    expect(settingsText({ ...settings, transferMaxFeeBps: 300 }, String).transferMaxFeeBps).toBe("3");
    expect(settingsText({ ...settings, transferMaxFeeBps: 1 }, String).transferMaxFeeBps).toBe("0.01");
    expect(readSettingsText(text, money)).toEqual({ values: { transferMaxDifference: 50_000, transferMaxFeeBps: 250, transferWindowDays: 3, entryMatchWindowDays: 3 } });
  });

  it.each([
    [{ transferMaxFeeBps: "3.25%" }, { values: { transferMaxFeeBps: 325 } }],
    [{ transferMaxFeeBps: "100" }, { values: { transferMaxFeeBps: 10_000 } }],
    // Past the engine's limits still goes to the engine, which says what they are.
    [{ transferMaxFeeBps: "101", entryMatchWindowDays: "91", transferMaxDifference: "-1" }, { values: { transferMaxFeeBps: 10_100, entryMatchWindowDays: 91, transferMaxDifference: -100 } }],
    [{ transferMaxFeeBps: "3.255" }, { errors: { transferMaxFeeBps: "Enter a percentage like 3 or 2.5." } }],
    [{ transferWindowDays: "2.5", entryMatchWindowDays: "" }, { errors: { transferWindowDays: "Enter a whole number of days.", entryMatchWindowDays: "Enter a whole number of days." } }],
    [{ transferMaxDifference: "" }, { errors: { transferMaxDifference: "Enter an amount, 0 for none." } }],
  ])("reads %j as %j", (changed, expected) => {
    const text = { ...settingsText(settings, (minor) => (minor / 100).toFixed(2)), ...changed };
    const read = readSettingsText(text, money);
    if ("values" in expected) expect(read).toMatchObject(expected);
    else expect(read).toEqual(expected);
  });

  it("tells the money codec's refusal at the tolerance field", () => {
    const refusing = () => {
      throw new Error("Enter an amount like 1,500 or -1,500.50");
    };
    expect(readSettingsText(settingsText(settings, String), refusing)).toEqual({ errors: { transferMaxDifference: "Enter an amount like 1,500 or -1,500.50" } });
  });

  it("names a book item's entry and line, and totals the parts of a match group by side", () => {
    expect(allocationOf({ side: "statement", id: "line-1" }, 500)).toEqual({ statementLineId: "line-1", amount: 500 });
    expect(allocationOf({ side: "book", id: "entry:with:colons:3" }, -200)).toEqual({ entryId: "entry:with:colons", lineNo: 3, amount: -200 });
    expect(
      groupTotals([
        { side: "statement", amount: 10_050 },
        { side: "book", amount: 6_000 },
        { side: "book", amount: 4_000 },
      ]),
    ).toEqual({ statement: 10_050, books: 10_000, difference: 50 });
  });

  it("names the record's steps in words and tells the one where it is broken", () => {
    expect(eventWords("lock")).toBe("Signed off");
    expect(eventWords("rule.learn")).toBe("Rule learned");
    expect(eventWords("payroll.settle_line")).toBe("Payroll settle line");
    expect(eventNote({ detail: '{"note":"  Fee under query ","x":1}' })).toBe("Fee under query");
    expect(eventNote({ detail: '{"overrideReason":"agent fee"}' })).toBe("agent fee");
    expect(eventNote({ detail: "not json" })).toBeNull();
    const problems = chainProblems(
      { ok: false, brokenLinks: [{ deviceId: "abcdef1234567890", seq: 4 }], missingHeads: [], snapshotMismatches: ["r1", "r2"], refusedEvents: 2, acknowledged: 0 },
      (id) => (id === "r1" ? "31 Mar 2026" : undefined),
    );
    expect(problems).toEqual([
      "Does not follow on from the step before: step 4 of device abcdef12",
      "The signed bank match as at 31 Mar 2026 differs from what was signed",
      "A signed bank match differs from what was signed",
      "2 steps were refused from another device",
    ]);
  });

  it("keeps the steps that name one of the account's records, as whole ids, newest first", () => {
    const event = (id: string, at: string, seq: number, detail: object): ReconEvent => ({ id, deviceId: "d", seq, at, action: "clear", detail: JSON.stringify(detail), prevHash: "", hash: "" });
    const events = [
      event("1", "2026-04-01T08:00:00Z", 1, { reconciliationId: "r1" }),
      event("2", "2026-04-01T08:00:00Z", 2, { lineId: "l10" }),
      event("3", "2026-04-02T08:00:00Z", 3, { lineIds: ["l1", "l2"] }),
      event("4", "2026-04-03T08:00:00Z", 4, { snapshot: { reconciliation: { moneyAccountId: "bank" } } }),
      event("5", "2026-04-04T08:00:00Z", 5, { key: "t:l1|l9" }),
    ];
    expect(eventsNaming(events, new Set(["bank", "r1", "l1"])).map((e) => e.id)).toEqual(["4", "3", "1"]);
    expect(eventsNaming(events, new Set(["l10"])).map((e) => e.id)).toEqual(["2"]);
  });
});

describe("unmatching and signing again", () => {
  it.each([
    [{ side: "statement" as const, id: "line-1" }, { kind: "statement", lineId: "line-1" }],
    [{ side: "book" as const, id: "entry:with:colons:2" }, { kind: "book", entryId: "entry:with:colons", lineNo: 2 }],
    [{ side: "book" as const, id: "entry-without-line" }, null],
    [{ side: "book" as const, id: "entry:-1" }, null],
  ])("finds the match of %o", (item, target) => {
    expect(unmatchTarget(item)).toEqual(target);
  });

  it("asks a note only of a match the books changed under", () => {
    expect(signNoteProblem({ changedSinceSignOff: true }, "  ")).toBe(CHANGED_NOTE_NEEDED);
    expect(signNoteProblem({ changedSinceSignOff: true }, "A charge came in")).toBeNull();
    expect(signNoteProblem({ changedSinceSignOff: false }, "")).toBeNull();
  });
});

