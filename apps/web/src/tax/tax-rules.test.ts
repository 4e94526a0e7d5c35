// @vitest-environment node
// The tax screen's rules over the real core module: which workings apply, period
// options and their names, the segments a working is computed on, how a figure
// stands against its due date, and the deadlines the reminders list.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import type { ComputeWorking, TaxWorkingInput, TaxWorkingResult, WorkingAccount, WorkingDef } from "@/workings/pack-types";
import type { PeriodOption } from "@/workings/periods";
import type { FilingRecord, ObligationKind } from "@/kra";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("@/wasm/core");
const { arrangeWorkings, headerDescription, workingSubLine, REASON_TEXTS } = await import("@/workings/workings");
const { chosenMonth, monthOf, monthOptions, periodOptions, periodLabel } = await import("@/workings/periods");
const { plainSegmentStarts, historySegmentStarts, segmentsOf, segmentEntry, computeOption, dependsOnHistory, firstShownOption } =
  await import("@/workings/compute");
const { headlineLine, isCredit, workingState, dueChip, cardDueText, projectionNote, taxFootnote, STATE_TEXTS } = await import("./standing");
const { upcomingDeadlines } = await import("./deadlines");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

const [TOT, VAT, INCOME, MRI]: [WorkingDef, WorkingDef, WorkingDef, WorkingDef] = [
  { id: "ke.tot", periodKind: "month" },
  { id: "ke.vat", periodKind: "month" },
  { id: "ke.income-tax", periodKind: "year" },
  { id: "ke.mri", periodKind: "month" },
];
const KE: WorkingDef[] = [TOT, VAT, INCOME, MRI];
const ZA: WorkingDef[] = [
  { id: "za.vat201", periodKind: "bimonth" },
  { id: "za.turnover-tax", periodKind: "year" },
  { id: "za.provisional", periodKind: "year" },
];

const ids = (workings: readonly WorkingDef[]) => workings.map((working) => working.id);

describe("arranging the workings", () => {
  it.each([
    ["VAT-registered, no rent", KE, { vatRegistered: true, hasRent: false }, ["ke.vat", "ke.income-tax"], { "ke.tot": "vat", "ke.mri": "no-rent" }],
    ["not registered, with rent: yearly last", KE, { vatRegistered: false, hasRent: true }, ["ke.tot", "ke.mri", "ke.income-tax"], { "ke.vat": "not-vat" }],
    ["a South African business not registered", ZA, { vatRegistered: false, hasRent: false }, ["za.turnover-tax", "za.provisional"], { "za.vat201": "not-vat" }],
  ])("%s", (_name, workings, facts, applying, reasons) => {
    const arranged = arrangeWorkings(workings, { ...facts, kraKinds: null });
    expect(ids(arranged.applying)).toEqual(applying);
    expect(Object.fromEntries(arranged.notForYou.map(({ working, reason }) => [working.id, reason]))).toEqual(reasons);
  });

  it("a saved KRA list decides the Kenyan workings, over registration and rent", () => {
    const kraKinds = new Set<ObligationKind>(["tot", "incomeIndividual", "mri", "incomeCompany"]);
    const arranged = arrangeWorkings(KE, { vatRegistered: true, hasRent: false, kraKinds });
    expect(ids(arranged.applying)).toEqual(["ke.tot", "ke.mri", "ke.income-tax"]);
    expect(arranged.notForYou.map(({ working, reason }) => [working.id, REASON_TEXTS[reason]])).toEqual([["ke.vat", "Not on your KRA PIN's list of taxes."]]);
    expect(ids(arrangeWorkings(KE, { vatRegistered: true, hasRent: true, kraKinds: new Set() }).applying)).toEqual([]);
    expect(ids(arrangeWorkings([...KE, ...ZA], { vatRegistered: false, hasRent: false, kraKinds }).applying)).toContain("za.turnover-tax");
  });

  it("sub-lines of the profit estimates read as the yearly tax when no turnover tax applies", () => {
    const registered = arrangeWorkings(KE, { vatRegistered: true, hasRent: false, kraKinds: null }).applying;
    const onTurnover = arrangeWorkings(KE, { vatRegistered: false, hasRent: false, kraKinds: null }).applying;
    expect(workingSubLine("ke.income-tax", registered)).toBe("Yearly estimate, on profit");
    expect(workingSubLine("ke.income-tax", onTurnover)).toBe("Only if you're not on turnover tax");
    expect(workingSubLine("ke.vat", registered)).toBe("Monthly return");
    expect(headerDescription(registered, true, "Kenya")).toBe("VAT-registered · Kenya");
    expect(headerDescription(arrangeWorkings(KE, { vatRegistered: false, hasRent: true, kraKinds: null }).applying, false, "Kenya")).toBe(
      "Turnover tax · rental income · not VAT-registered · Kenya",
    );
  });
});

describe("period options", () => {
  const labels = (options: PeriodOption[]) => options.map((option) => option.label);

  it("the running month so far and the five before it, none over before the books start", () => {
    const options = periodOptions("month", { today: "2026-03-10", fiscalYearStart: "01-01", booksStart: "2025-12-15" });
    expect(labels(options)).toEqual(["March 2026 (so far)", "February 2026", "January 2026", "December 2025"]);
    expect(options[0]).toMatchObject({ id: "2026-03-01", period: { from: "2026-03-01", to: "2026-03-10" }, full: { to: "2026-03-31" }, current: true });
    expect(options[1]).toMatchObject({ period: { from: "2026-02-01", to: "2026-02-28" }, current: false });
    expect(periodOptions("month", { today: "2026-03-10", fiscalYearStart: "01-01", booksStart: "2026-04-01" })).toHaveLength(1);
    expect(labels(periodOptions("month", { today: "2024-03-01", fiscalYearStart: "01-01" }))).toHaveLength(6);
  });

  it.each([
    ["bimonth", { from: "2026-01-01", to: "2026-02-28" }, "01-01", "Jan – Feb 2026"],
    ["bimonth", { from: "2025-12-01", to: "2026-01-31" }, "01-01", "Dec 2025 – Jan 2026"],
    ["year", { from: "2026-01-01", to: "2026-12-31" }, "01-01", "2026"],
    ["year", { from: "2025-07-01", to: "2026-06-30" }, "07-01", "Jul 2025 – Jun 2026"],
  ] as const)("a %s is named %s", (kind, full, _start, label) => {
    expect(periodLabel(kind, full)).toBe(label);
  });

  it("two-month and tax-year options follow the pack's calendar", () => {
    const bimonths = periodOptions("bimonth", { today: "2024-04-09", fiscalYearStart: "03-01" });
    expect(bimonths.slice(0, 2).map((option) => [option.label, option.full])).toEqual([
      ["Mar – Apr 2024 (so far)", { from: "2024-03-01", to: "2024-04-30" }],
      ["Jan – Feb 2024", { from: "2024-01-01", to: "2024-02-29" }],
    ]);
    const years = periodOptions("year", { today: "2026-02-10", fiscalYearStart: "03-01", booksStart: "2024-02-15" });
    expect(labels(years)).toEqual(["Mar 2025 – Feb 2026 (so far)", "Mar 2024 – Feb 2025", "Mar 2023 – Feb 2024"]);
  });
});

describe("month pickers", () => {
  it("offer this month up to today, named as this month, and the five before it, across a year end", () => {
    const options = monthOptions("2026-02-14");
    expect(options.map((option) => [option.label, option.full.from, option.full.to])).toEqual([
      ["February 2026 (this month)", "2026-02-01", "2026-02-28"],
      ["January 2026", "2026-01-01", "2026-01-31"],
      ["December 2025", "2025-12-01", "2025-12-31"],
      ["November 2025", "2025-11-01", "2025-11-30"],
      ["October 2025", "2025-10-01", "2025-10-31"],
      ["September 2025", "2025-09-01", "2025-09-30"],
    ]);
    expect(options[0]).toMatchObject({ id: "2026-02-01", period: { from: "2026-02-01", to: "2026-02-14" }, current: true });
    expect(options[1]).toMatchObject({ period: { from: "2026-01-01", to: "2026-01-31" }, current: false });
    expect(monthOf("2024-02-29")).toEqual({ from: "2024-02-01", to: "2024-02-29" });
  });

  it.each([
    ["2025-12-31", ["2026-02-01", "2026-01-01", "2025-12-01"]],
    ["2026-01-01", ["2026-02-01", "2026-01-01"]],
    ["2026-01-31", ["2026-02-01", "2026-01-01"]],
    ["2026-02-01", ["2026-02-01"]],
    ["2026-03-01", ["2026-02-01"]],
  ])("drop the months over before books starting %s, but never this month", (booksStart, ids) => {
    expect(monthOptions("2026-02-14", booksStart).map((option) => option.id)).toEqual(ids);
  });

  it.each([
    ["2025-12-31", "2025-12-01"],
    ["2025-12", "2025-12-01"],
    ["2024-01", "2026-02-01"],
    ["December", "2026-02-01"],
    [undefined, "2026-02-01"],
  ])("a chosen month %s opens %s", (month, id) => {
    expect(chosenMonth(monthOptions("2026-02-14"), month).id).toBe(id);
  });
});

describe("segments", () => {
  it("plain: a year back, the period's start and each month from the books' opening day", () => {
    const starts = plainSegmentStarts({ from: "2026-03-01", to: "2026-03-31" }, "2026-01-15");
    expect(starts).toEqual(["2025-04-01", "2026-01-14", "2026-02-01", "2026-03-01"]);
    expect(segmentsOf(starts, "2026-03-31")).toEqual([
      { from: "2025-04-01", to: "2026-01-13" },
      { from: "2026-01-14", to: "2026-01-31" },
      { from: "2026-02-01", to: "2026-02-28" },
      { from: "2026-03-01", to: "2026-03-31" },
    ]);
    expect(plainSegmentStarts({ from: "2026-03-01", to: "2026-03-31" }, "2026-03-02")).toEqual(["2025-04-01", "2026-03-01"]);
    expect(plainSegmentStarts({ from: "2026-03-01", to: "2026-03-31" }, "2026-03-01")).toEqual(["2025-04-01", "2026-02-28", "2026-03-01"]);
    expect(plainSegmentStarts({ to: "2026-03-31" }, "2024-01-01")).toEqual(["2025-04-01"]);
  });

  it.each([
    [{ from: "2026-03-01", to: "2026-03-31" }, [{ from: "2025-04-01", to: "2026-02-28" }, { from: "2026-03-01", to: "2026-03-31" }]],
    [{ from: "2025-01-01", to: "2025-12-31" }, [{ from: "2025-01-01", to: "2025-12-31" }]],
    [{ from: "2024-01-01", to: "2024-12-31" }, [{ from: "2024-01-01", to: "2024-01-01" }, { from: "2024-01-02", to: "2024-12-31" }]],
  ])("plain, with no books start: %o in the year back and the period", (period, segments) => {
    expect(segmentsOf(plainSegmentStarts(period), period.to)).toEqual(segments);
  });

  it("history: monthly over three years, the older books in one segment", () => {
    const period = { from: "2026-03-01", to: "2026-03-31" };
    const longAgo = historySegmentStarts(period, "2020-01-01");
    expect(longAgo.starts[0]).toBe("2023-03-01");
    expect(longAgo.starts).toHaveLength(37);
    expect(longAgo.starts).toContain("2025-04-01");
    expect(longAgo.earlier).toEqual({ from: "2019-12-31", to: "2023-02-28" });
    const recent = historySegmentStarts(period, "2026-01-01");
    expect(recent.starts).toEqual(["2025-12-31", "2026-01-01", "2026-02-01", "2026-03-01"]);
    expect(recent.earlier).toBeNull();
    const unknownStart = historySegmentStarts(period, null);
    expect(unknownStart.earlier).toEqual({ to: "2023-02-28" });
    expect(segmentEntry(unknownStart.earlier!, [{ accountId: "a", signed: 5 }, { accountId: "b", signed: 0 }])).toEqual({
      id: "segment:start",
      date: "0000-01-01",
      source: "manual",
      lines: [{ accountId: "a", amount: 5 }],
    });
  });

  // A stand-in pack: the credit brought forward looks at every earlier entry, the other working only at the period.
  const stub: ComputeWorking = (id, input: TaxWorkingInput): TaxWorkingResult => {
    const from = input.period.from ?? "";
    const counted = input.entries.filter((entry) => (id === "x.carry" ? entry.date <= input.period.to : entry.date >= from && entry.date <= input.period.to));
    const total = counted.reduce((sum, entry) => sum + entry.lines.reduce((s, line) => s + line.amount, 0), 0);
    if (input.period.to < "2020-01-01") throw new Error("No value in effect on " + input.period.to);
    return { title: id, period: input.period, lines: [{ label: "Total", amount: total, emphasis: true }], warnings: [], dueDate: `${input.period.to.slice(0, 7)}-28`, usesUnverifiedRules: false };
  };
  const accounts: WorkingAccount[] = [{ id: "a", type: "asset" }, { id: "b", type: "income" }];
  const option: PeriodOption = { id: "2026-03-01", label: "March 2026 (so far)", period: { from: "2026-03-01", to: "2026-03-10" }, full: { from: "2026-03-01", to: "2026-03-31" }, current: true };

  it("the probe puts (index + 1) × 1,000,003 on every account the day before the first start", () => {
    const seen: TaxWorkingInput[] = [];
    const spy: ComputeWorking = (id, input) => (seen.push(input), stub(id, input));
    const input = { accounts, entries: [], settings: {}, period: option.period } as TaxWorkingInput;
    expect(dependsOnHistory(spy, "x.carry", input, "2025-03-16")).toBe(true);
    expect(seen[1]?.entries).toEqual([{ id: "probe", date: "2025-03-15", source: "manual", lines: [{ accountId: "a", amount: 1_000_003 }, { accountId: "b", amount: 2_000_006 }] }]);
    expect(dependsOnHistory(stub, "x.period", input, "2025-03-16")).toBe(false);
    expect(dependsOnHistory(() => { throw new Error("no rules"); }, "x.carry", input, "2025-03-16")).toBe(false);
  });

  it("a working that looks back reads monthly segments; the running period's due date is the full period's", async () => {
    const read: { from?: string; to: string }[] = [];
    const readBalances = async (segment: { from?: string; to: string }) => (read.push(segment), [{ accountId: "a", signed: 100 }]);
    const ctx = { accounts, booksStart: null, compute: stub, readBalances };
    const plain = await computeOption(ctx, { id: "x.period", periodKind: "month" }, option);
    expect(read).toEqual([{ from: "2025-03-11", to: "2026-02-28" }, { from: "2026-03-01", to: "2026-03-10" }]);
    expect(plain).toEqual({ result: expect.objectContaining({ lines: [{ label: "Total", amount: 100, emphasis: true }] }), dueDate: "2026-03-28" });
    read.length = 0;
    const history = await computeOption(ctx, { id: "x.carry", periodKind: "month" }, option);
    expect(read.slice(0, 2)).toEqual([{ to: "2023-02-28" }, { from: "2023-03-01", to: "2023-03-31" }]);
    expect(read.at(-1)).toEqual({ from: "2026-03-01", to: "2026-03-10" });
    expect(read).toHaveLength(39);
    expect(history.result?.lines[0]?.amount).toBe(3_900);
    const failed = await computeOption(ctx, { id: "x.period", periodKind: "month" }, { ...option, period: { from: "2019-01-01", to: "2019-01-31" }, full: { from: "2019-01-01", to: "2019-01-31" }, current: false });
    expect(failed).toEqual({ result: null, dueDate: undefined });
  });
});

describe("how a figure stands", () => {
  const result = (lines: TaxWorkingResult["lines"], warnings: string[] = []): TaxWorkingResult => ({ title: "T", period: { from: "2026-01-01", to: "2026-12-31" }, lines, warnings, usesUnverifiedRules: false });

  it("the headline is the emphasised line, else the last; credits and refunds read as credits", () => {
    const vat = result([{ label: "Output VAT (on sales)", amount: 100 }, { label: "VAT credit carried forward", amount: 50, emphasis: true }, { label: "Other", amount: 1 }]);
    expect(headlineLine(vat)?.label).toBe("VAT credit carried forward");
    expect(isCredit(headlineLine(vat))).toBe(true);
    expect(headlineLine(result([{ label: "A", amount: 1 }, { label: "VAT refundable", amount: 2 }]))?.label).toBe("VAT refundable");
    expect(isCredit({ label: "VAT REFUNDABLE", amount: 2 })).toBe(true);
    expect(isCredit({ label: "VAT payable", amount: 2 })).toBe(false);
    expect(headlineLine(result([]))).toBeNull();
  });

  it.each([
    ["no due date", undefined, false, false, "estimate"],
    ["a yearly working", "2026-05-01", true, false, "estimate"],
    ["due yesterday", "2026-03-09", false, false, "past"],
    ["due in a week", "2026-03-17", false, true, "due-soon"],
    ["the running period", "2026-04-20", false, true, "in-progress"],
    ["an ended period due later", "2026-03-18", false, false, "ready"],
  ])("%s is %s", (_name, due, yearly, current, state) => {
    expect(workingState({ current }, due, yearly, "2026-03-10")).toBe(state);
    expect(STATE_TEXTS[workingState({ current }, due, yearly, "2026-03-10")]).toBeTruthy();
  });

  it.each([
    [undefined, { text: "Yearly", soon: false }, "Yearly estimate"],
    ["2026-03-01", { text: "Was due <2026-03-01>", soon: false }, "Was due <2026-03-01>"],
    ["2026-03-10", { text: "<2026-03-10> · today", soon: true }, "Due <2026-03-10>, today"],
    ["2026-03-11", { text: "<2026-03-11> · tomorrow", soon: true }, "Due <2026-03-11>, tomorrow"],
    ["2026-03-17", { text: "<2026-03-17> · 7 days", soon: true }, "Due <2026-03-17>, in 7 days"],
    ["2026-03-18", { text: "<2026-03-18> · 8 days", soon: false }, "Due <2026-03-18>, in 8 days"],
  ])("due %s", (due, chip, card) => {
    const day = (date: string) => `<${date}>`;
    expect(dueChip(due, "2026-03-10", day)).toEqual(chip);
    expect(cardDueText(due, "2026-03-10", day)).toBe(card);
  });

  it("a projected yearly figure says over how many days, and its warning is not repeated", () => {
    const projected = result(
      [{ label: "Net business profit since your books started", amount: 10 }, { label: "Projected profit for the full year", amount: 20 }],
      ["Projected to a full year from the pace since your books started. The estimate firms up as the year goes on.", "Estimate only."],
    );
    const year = (to: string): PeriodOption => ({ id: "2026-01-01", label: "2026", period: { from: "2026-01-01", to }, full: { from: "2026-01-01", to: "2026-12-31" }, current: false });
    expect(projectionNote(projected, year("2026-12-31"), "2026-07-01")).toEqual({
      note: "Projected: 184 days since your books started, scaled up to a full year at the same pace.",
      warnings: ["Estimate only."],
    });
    expect(projectionNote(projected, year("2026-01-01"), null).note).toBe("Projected: 1 day so far, scaled up to a full year at the same pace.");
    expect(projectionNote(projected, year("2026-12-31"), "2025-07-01").note).toBeNull();
    expect(projectionNote(result([{ label: "Net business profit", amount: 1 }], ["Projected to a full year"]), year("2026-03-01"), null)).toEqual({
      note: null,
      warnings: ["Projected to a full year"],
    });
  });

  it("the footnote names the authority, and the unchecked rates when there are some", () => {
    expect(taxFootnote({ packId: "ke", gatewayFiles: false, unverifiedToday: false })).toBe(
      "Estimates to help you file. You or your accountant file with KRA; Tavoro never files for you.",
    );
    expect(taxFootnote({ packId: "za", gatewayFiles: false, unverifiedToday: true })).toBe(
      "Estimates while a qualified adviser checks this year's rates. You or your accountant file with SARS; Tavoro never files for you.",
    );
    expect(taxFootnote({ packId: "ng", gatewayFiles: false, unverifiedToday: false })).toContain("file with the tax office;");
    expect(taxFootnote({ packId: "ke", gatewayFiles: true, unverifiedToday: false })).toBe(
      "Estimates to help you file. You can file TOT and nil returns on iTax from here; file the others yourself or with your accountant.",
    );
  });
});

describe("upcoming deadlines", () => {
  // The 20th of the month after, as the Kenyan due dates fall.
  const dueDateOf = (_working: WorkingDef, option: PeriodOption) => {
    const year = Number(option.full.to.slice(0, 4));
    const month = Number(option.full.to.slice(5, 7));
    return month === 12 ? `${year + 1}-01-20` : `${year}-${String(month + 1).padStart(2, "0")}-20`;
  };
  const optionsOf = (working: WorkingDef) => periodOptions(working.periodKind, { today: "2026-03-16", fiscalYearStart: "01-01" });
  const applying = [TOT, VAT, INCOME];

  it("a return due within the week and one missed in the last week, unless it was filed for real", () => {
    const facts = { applying, optionsOf, dueDateOf, filings: [] };
    expect(upcomingDeadlines(facts, "2026-03-16")).toEqual([
      { workingId: "ke.tot", name: "Turnover tax", due: "2026-03-20", days: 4 },
      { workingId: "ke.vat", name: "VAT", due: "2026-03-20", days: 4 },
    ]);
    expect(upcomingDeadlines(facts, "2026-03-22")).toEqual([
      { workingId: "ke.tot", name: "Turnover tax", due: "2026-03-20", days: -2 },
      { workingId: "ke.vat", name: "VAT", due: "2026-03-20", days: -2 },
    ]);
    expect(upcomingDeadlines(facts, "2026-03-28")).toEqual([]);
    const filings = [
      { workingId: "ke.tot", period: "2026-02", sandbox: false },
      { workingId: "ke.vat", period: "2026-02", sandbox: true },
    ] as FilingRecord[];
    expect(upcomingDeadlines({ ...facts, filings }, "2026-03-16").map((row) => row.workingId)).toEqual(["ke.vat"]);
  });

  it("the first option shown is the oldest still to file, else the running one", () => {
    const options = optionsOf(TOT);
    const dues = options.map((option) => dueDateOf(TOT, option));
    expect(firstShownOption(options, dues, "2026-03-16")?.id).toBe("2026-02-01");
    expect(firstShownOption(options, dues, "2026-03-20")?.id).toBe("2026-02-01");
    expect(firstShownOption(options, dues, "2026-03-21")?.id).toBe("2026-03-01");
    expect(firstShownOption(options, options.map(() => undefined), "2026-03-21")?.current).toBe(true);
  });
});
