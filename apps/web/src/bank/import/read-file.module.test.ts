// @vitest-environment node
// A statement file read as the import page reads it: the Kenyan pack's readers and
// the guessed mapping through the compiled readers module itself, so the page's own
// call is what is tested, not the engine's table alone.
import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { readAsKenyanPage } = await import("./kenyan-page-read");
const { loadImporters } = await import("@/wasm/importers");

const SIGN_RULE = resolve(dirname(fileURLToPath(import.meta.url)), "../../../../../tests/fixtures/statements/sign-rule");

const read = (csv: string) => readAsKenyanPage({ name: "statement.csv", bytes: new TextEncoder().encode(csv) });

const dated = (step: Awaited<ReturnType<typeof read>>) => {
  if (step.step !== "done") throw new Error(`not read: ${JSON.stringify(step)}`);
  return { shownAs: step.done.shownAs, lines: step.done.result.lines.map((line) => [line.date, line.amount]) };
};

beforeAll(async () => {
  serveBuiltModules();
  await loadImporters();
});
afterAll(() => vi.unstubAllGlobals());

describe("the import page's read of a statement file", () => {
  it.each([
    ["an amount beside a Dr/Cr column", "Txn Date,Narration,Amount,Dr/Cr\n04/05/2026,Supplier Bidco,2000.00,DR\n", { amount: 2, direction: 3 }],
    ["a Dr/Cr column of marked amounts", 'Txn Date,Narration,Dr/Cr\n04/05/2026,Supplier Bidco,"2,000.00 Dr"\n', { amount: 2 }],
  ])("guesses Txn Date, Narration and %s", async (_, csv, money) => {
    const step = await read(csv);
    expect(step).toMatchObject({ step: "mapping", guess: { headerRow: 0, date: 0, description: 1, ...money } });
  });

  it("dates an Equity-headed statement's lines by their own dates beside the day it was drawn up", async () => {
    const csv =
      "Date,Transaction Date,Particulars,Withdrawals,Deposits,Balance\n" +
      "31/03/2025,02/03/2025,Rent,1000.00,,9000.00\n31/03/2025,09/03/2025,Sale,,500.00,9500.00\n31/03/2025,16/03/2025,Fuel,200.00,,9300.00\n";
    expect(dated(await read(csv))).toEqual({
      shownAs: "Equity Bank statement",
      lines: [
        ["2025-03-02", -100_000],
        ["2025-03-09", 50_000],
        ["2025-03-16", -20_000],
      ],
    });
  });

  it("asks which date column dates a one-line statement whose headers do not tell, the transaction's offered first", async () => {
    const step = await read("Date,Transaction Date,Particulars,Withdrawals,Deposits,Balance\n31/03/2025,02/03/2025,Rent,1000.00,,9000.00\n");
    expect(step).toMatchObject({ step: "mapping", guess: { date: 1 }, dateColumnQuestion: [1, 0] });
  });

  it("asks which side a Dr/Cr statement's money in is on, the balance's side offered first, and a bank's where no balance shows", async () => {
    const book = "Date,Particulars,Dr,Cr,Balance\n01/03/2025,Bal b/f,,,1000.00\n02/03/2025,Sales,500.00,,1500.00\n03/03/2025,Rent,,200.00,1300.00\n";
    expect(await read(book)).toMatchObject({ step: "mapping", guess: { moneyIn: 2, moneyOut: 3 }, signQuestion: true });
    const unbalanced = await read("Date,Narration,Dr,Cr\n02/03/2025,Sales,500.00,\n03/03/2025,Rent,,200.00\n");
    expect(unbalanced).toMatchObject({ step: "mapping", guess: { moneyIn: 3, moneyOut: 2 }, signQuestion: true });
  });

  it("reads a card's statement by its Money Out and Money In headers and says its balance is an amount owed", async () => {
    const card =
      "Date,Details,Money Out,Money In,Outstanding Balance\n03/03/2025,Naivas Westlands,4500.00,,14500.00\n05/03/2025,Shell,3000.00,,17500.00\n" +
      "12/03/2025,Payment - thank you,,10000.00,7500.00\n20/03/2025,Java,1200.00,,8700.00\n";
    const step = await read(card);
    expect(dated(step).lines).toEqual([
      ["2025-03-03", -450_000],
      ["2025-03-05", -300_000],
      ["2025-03-12", 1_000_000],
      ["2025-03-20", -120_000],
    ]);
    expect(step).toMatchObject({ done: { result: { balanceOwed: true, issues: [] } } });
  });

  // The sign rule's table, as the page reads each file of the fixtures' sign-rule
  // folder, its CSV and the workbook LibreOffice saved of it: read (its amounts, and
  // whether its balance is an amount owed), or asked which way its amounts go, the
  // way it was read offered first.
  const bank = [-450_000, 1_000_000];
  const card = [-450_000, -300_000, 1_000_000, -120_000];
  const readFixture = (name: string) => readAsKenyanPage({ name, bytes: new Uint8Array(readFileSync(`${SIGN_RULE}/${name}`)) });
  const kinds = ["csv", "xlsx"] as const;
  it.each(
    (
      [
        ["named-agrees", bank, false],
        ["named-card-owed", card, true],
        ["named-loan-owed", card, true],
        ["named-written-before", [1_000_000, -450_000], false],
        ["named-never-moves", [1_000_000, -450_000], false],
        ["signed-agrees", bank, false],
        ["marker-agrees", bank, false],
        ["marker-no-balance", bank, false],
        ["in-cell-agrees", bank, false],
        ["debit-credit-agrees", bank, false],
      ] as const
    ).flatMap(([name, amounts, owed]) => kinds.map((kind) => [`statement-${name}.${kind}`, amounts, owed] as const)),
  )("reads %s by its headers", async (file, amounts, owed) => {
    const step = await readFixture(file);
    expect(dated(step).lines.map(([, amount]) => amount)).toEqual(amounts);
    expect(step.step === "done" && step.done.result.balanceOwed === true).toBe(owed);
  });

  it.each(
    (
      [
        ["signed-against", { amountSign: "plusOut" }],
        ["marker-against", { amount: 2, direction: 3, amountSign: "plusIn" }],
        ["in-cell-against", { amount: 2, amountSign: "plusIn" }],
        ["debit-credit-owed", { moneyIn: 2, moneyOut: 3, amountSign: "plusOut" }],
      ] as const
    ).flatMap(([name, guess]) => kinds.map((kind) => [`statement-${name}.${kind}`, guess] as const)),
  )("asks which way %s goes, the signs' way or the markers' offered first", async (file, guess) => {
    expect(await readFixture(file)).toMatchObject({ step: "mapping", guess, signQuestion: true });
  });

  it("dates a Kenyan layout's lines by their own date, never by a value date two days later", async () => {
    const kcb =
      "TXN DATE,DESCRIPTION,VALUE DATE,MONEY OUT,MONEY IN,LEDGER BALANCE\n17/01/2025,Rent,17/01/2025,1000.00,,9000.00\n" +
      "17/01/2025,Cheque deposit,20/01/2025,,2500.00,11500.00\n18/01/2025,Cheque deposit,21/01/2025,,700.00,12200.00\n18/01/2025,Fuel,18/01/2025,200.00,,12000.00\n";
    expect(dated(await read(kcb)).lines.map(([date]) => date)).toEqual(["2025-01-17", "2025-01-17", "2025-01-18", "2025-01-18"]);
    const posted = await read("Date,Posting Date,Description,Amount\n31/01/2025,15/01/2025,Naivas,-450.00\n31/01/2025,15/01/2025,Shell,-300.00\n");
    expect(posted).toMatchObject({ step: "mapping", dateColumnQuestion: [1, 0] });
  });

  it("asks whether a row naming the opening balance is the balance or money that moved, where nothing else in the file tells", async () => {
    const csv = "Date,Narrative,Amount\n30/04/2026,Balance brought forward,10000.00\n01/05/2026,Rent,-1000.00\n02/05/2026,Sale,500.00\n";
    const step = await read(csv);
    expect(step).toMatchObject({ step: "mapping", balanceRowsQuestion: ["Row 2: 30/04/2026 · Balance brought forward · 10000.00"] });
    if (step.step !== "mapping" || !step.guess) throw new Error("not asked");
    const file = { name: "statement.csv", bytes: new TextEncoder().encode(csv) };
    const asLines = await readAsKenyanPage(file, { rows: step.rows, mapping: { ...step.guess, balanceRows: "lines", amountSign: "plusIn" } });
    expect(dated(asLines).lines).toEqual([
      ["2026-04-30", 1_000_000],
      ["2026-05-01", -100_000],
      ["2026-05-02", 50_000],
    ]);
    const asBalance = await readAsKenyanPage(file, { rows: step.rows, mapping: { ...step.guess, balanceRows: "balances" } });
    expect(dated(asBalance).lines).toHaveLength(2);
    expect(asBalance).toMatchObject({ step: "done", done: { result: { openingBalance: 1_000_000 } } });
  });

  it("reads a mark followed by three digits as thousands of shillings, unless the file's figures show it to be the decimal mark", async () => {
    const step = await read("Date;Description;Amount\n15/05/2026;Rent;-1.250,50\n16/05/2026;Sale;1,250\n");
    expect(dated(step).lines).toEqual([
      ["2026-05-15", -125_050],
      ["2026-05-16", 125],
    ]);
    const whole = await read("Datum;Description;Paid In;Paid Out;Saldo\n03/02/2025;Salary Acme Ltd;45.000;;50.000\n11/02/2025;KPLC token;;1.500;48.500\n20/02/2025;Rent Ngara;;18.500;30.000\n");
    expect(dated(whole).lines).toEqual([
      ["2025-02-03", 4_500_000],
      ["2025-02-11", -150_000],
      ["2025-02-20", -1_850_000],
    ]);
  });
});
