import { QueryClientProvider } from "@tanstack/react-query";
import { configure, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { queryClient } from "@/engine/query-client";
import { MethodGateProvider, type MethodGate } from "@/kit";
import * as importers from "@/wasm/importers";
import { COMPANY, fakeDb, KE_CHART, type Answers } from "@/books/test/fake-books";
import { PdfPasswordNeeded } from "./pdf-text";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: null as unknown as Record<string, ReturnType<typeof vi.fn>>, served: true }));
vi.mock("@/engine/client", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  db: new Proxy({}, { get: (_, method: string) => engine.db[method] }),
  methodServed: () => engine.served,
}));
vi.mock("@/wasm/core", async () => ({ core: (await import("@/books/test/fake-books")).testCore }));
const routes = vi.hoisted(() => ({ reviewBuilt: true }));
vi.mock("@tanstack/react-router", () => ({
  Link: ({ children }: { children: ReactNode }) => <a href="#">{children}</a>,
}));
// The frame's gate, which knows which routes still show only their title.
const gate: MethodGate = { allows: () => true, shows: (path) => path !== "/money/review" || routes.reviewBuilt };
vi.mock("@/wasm/importers", () => ({
  loadImporters: vi.fn(async () => {}),
  importersParseCsv: vi.fn(),
  importersGuessMapping: vi.fn(),
  importersRowsToStatement: vi.fn(),
  // The module's table held stands in as the rows themselves.
  withHeldRows: (rows: unknown, _options: unknown, read: (held: unknown) => unknown) => read(rows),
  importersReadSpreadsheet: vi.fn(),
  importersDetectBank: vi.fn(() => false),
  importersParseBank: vi.fn(),
  importersGenericParse: vi.fn(),
  importersOfxStatements: vi.fn(),
  keImporterDetect: vi.fn(() => false),
  keImporterParse: vi.fn(),
}));
vi.mock("./pdf-text", async (importOriginal) => ({ ...(await importOriginal<object>()), readPdfText: vi.fn() }));

const { ImportScreen } = await import("./import-screen");
const { readPdfText } = await import("./pdf-text");
const mocked = vi.mocked(importers);

const rows = [["Col A", "Col B", "Col C"], ["2025-02-01", "Rent", "-1200"], ["2025-02-03", "Sale", "500"]];
const mapping = { headerRow: 0, date: 0, description: 1, amount: 2 };
const result = {
  statementId: "s1",
  continuityWarning: null,
  overlap: null,
  added: 2,
  duplicates: 0,
  formatDuplicates: 0,
  beforeStart: 0,
  autoCategorised: 1,
  preCategorised: 0,
  from: "2025-02-01",
  to: "2025-02-03",
  closingBalance: 50_000,
  bookBalance: 0,
};

function mount(answers: Answers = {}) {
  engine.db = fakeDb({
    company: () => COMPANY,
    getMeta: () => null,
    setMeta: () => null,
    listAccounts: () => [...KE_CHART, { id: "1020", code: "1020", name: "Bank account", type: "asset", role: "bank" }],
    importStatement: () => result,
    listStatementLines: () => [{ moneyAccountId: "1020", date: "2025-02-02", amount: 50_000 }],
    ...answers,
  });
  queryClient.clear();
  render(
    <QueryClientProvider client={queryClient}>
      <MethodGateProvider gate={gate}>
        <ImportScreen />
      </MethodGateProvider>
    </QueryClientProvider>,
  );
}

const file = (name: string, text: string) => new File([text], name);

// The M-PESA business reader reads one merchant payment from the file.
function readsTillStatement(more: object = {}) {
  mocked.keImporterDetect.mockImplementation((id) => id === "ke.mpesa-business");
  mocked.keImporterParse.mockReturnValue({
    lines: [{ date: "2025-02-02", description: "Merchant Payment", amount: 120_000, balance: 120_000, reference: "SCM1AA1AA1", counterparty: null, source: "ke.mpesa-business" }],
    issues: [],
    detected: "M-PESA business statement",
    ...more,
  });
}

beforeEach(() => {
  engine.served = true;
  routes.reviewBuilt = true;
  mocked.keImporterDetect.mockReset().mockReturnValue(false);
  mocked.keImporterParse.mockReset();
  mocked.importersRowsToStatement.mockReset();
  vi.mocked(mocked.importersGuessMapping).mockReturnValue(mapping);
  vi.mocked(mocked.importersParseCsv).mockReturnValue(rows);
});

describe("statement import screen", () => {
  it("reads a CSV through the mapper, imports it and shows the balance check", async () => {
    const user = userEvent.setup();
    mocked.importersRowsToStatement
      .mockImplementationOnce(() => {
        throw new Error("Invalid column mapping. Choose a date, description and amount column.");
      })
      .mockReturnValue({
        lines: [
          { date: "2025-02-01", description: "Rent", amount: -120_000, balance: null, reference: null, counterparty: null, source: "generic.table" },
          { date: "2025-02-03", description: "Sale", amount: 50_000, balance: null, reference: null, counterparty: null, source: "generic.table" },
        ],
        issues: [],
        closingBalance: 50_000,
      });
    mount();
    await user.upload(screen.getByLabelText("Statement file"), file("feb.csv", "Col A,Col B,Col C"));
    await screen.findByText("Which column is which?");
    expect(screen.getByText("Invalid column mapping. Choose a date, description and amount column.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Read the file" }));
    await screen.findByText("Read as: Bank statement");
    await user.click(screen.getByRole("button", { name: "Save" }));
    await screen.findByText("2 transactions imported");
    expect(screen.getByText("Statement closing balance KSh 500 matches your books once these are saved ✓")).toBeInTheDocument();

    const [args] = engine.db.importStatement!.mock.calls[0] as [Record<string, unknown>];
    expect(args).toMatchObject({ moneyAccountId: "1020", sourceFileName: "feb.csv", openingBalance: null, closingBalance: 50_000, balanceNote: "" });
    expect(args.sourceHash).toMatch(/^[0-9a-f]{64}$/);
    expect(engine.db.listStatementLines).toHaveBeenCalledWith("new");
    await waitFor(() => expect(engine.db.setMeta).toHaveBeenCalledWith("checklist.import", expect.any(String)));
    expect(engine.db.setMeta).toHaveBeenCalledWith("import.mappings", JSON.stringify([{ signature: "col a|col b|col c", mapping }]));
  });

  it("proposes the M-PESA account set up with the statement's till, warns of lines already in another account, and says what was skipped", async () => {
    const user = userEvent.setup();
    routes.reviewBuilt = false;
    mocked.keImporterDetect.mockImplementation((id) => id === "ke.mpesa-business");
    const till = (receipt: string, amount: number, balance: number) => ({
      date: "2025-02-02",
      description: "Merchant Payment",
      amount,
      balance,
      reference: receipt,
      counterparty: null,
      source: "ke.mpesa-business",
    });
    mocked.keImporterParse.mockReturnValue({
      lines: [till("SCM1AA1AA1", 120_000, 120_000), till("SCM2BB2BB2", 35_000, 155_000)],
      issues: [{ row: 9, message: "Skipped failed transaction SCM5EE5EE5.", raw: "" }],
      detected: "M-PESA business statement",
      openingBalance: 0,
      closingBalance: 155_000,
      account: { kind: "till", number: "5123456", currency: "" },
    });
    mount({
      getBusinessProfile: () => ({ tillNumber: "5123456" }),
      listStatementLines: (status: unknown) =>
        status === "new" ? [] : [{ moneyAccountId: "1020", date: "2025-02-02", amount: 120_000, balance: null, reference: "SCM1AA1AA1" }],
      importStatement: () => ({ ...result, closingBalance: 155_000, bookBalance: 0 }),
    });
    // The pack's readers come with the screen.
    await waitFor(() => expect(queryClient.getQueryData(["statement-readers"])).toBeTruthy());
    await user.upload(screen.getByLabelText("Statement file"), file("till.csv", "Receipt No."));
    await screen.findByText("Read as: M-PESA business statement");
    expect(screen.getByRole("combobox", { name: "Account" })).toHaveTextContent("M-PESA");
    expect(await screen.findByTestId("held-elsewhere")).toHaveTextContent(
      "1 of these 2 transactions are already in Bank account. Importing them into another account counts them twice.",
    );
    // A zero read from the statement waits as the placeholder, to be typed over.
    expect(screen.getByLabelText("Opening balance")).toHaveValue("");
    expect(screen.getByLabelText("Opening balance")).toHaveAttribute("placeholder", "0.00");
    expect(screen.getByLabelText("Closing balance")).toHaveValue("1,550.00");
    await user.click(screen.getByRole("button", { name: "Save" }));
    await screen.findByText("2 transactions imported");
    expect(engine.db.importStatement!.mock.calls[0]![0]).toMatchObject({ moneyAccountId: "1010", openingBalance: 0, closingBalance: 155_000 });
    expect(screen.getByTestId("skipped-reasons")).toHaveTextContent("Skipped failed transaction SCM5EE5EE5.");
    expect(screen.getByTestId("review-not-open")).toBeInTheDocument();
    expect(screen.getByTestId("balance-check")).not.toHaveTextContent("✓");
    expect(screen.queryByText("To review")).toBeNull();
  });

  it("proposes the till's account only once the book's till number is read, never a new account before it", async () => {
    const user = userEvent.setup();
    readsTillStatement({ account: { kind: "till", number: "5123456", currency: "" } });
    let answerProfile = () => {};
    const profileAnswered = new Promise<void>((resolve) => (answerProfile = resolve));
    mount({
      getBusinessProfile: async () => {
        await profileAnswered;
        return { tillNumber: "5123456" };
      },
      listStatementLines: () => [],
      createAccount: () => ({ id: "1040" }),
      importStatement: () => ({ ...result, added: 1, autoCategorised: 0 }),
    });
    await waitFor(() => expect(queryClient.getQueryData(["statement-readers"])).toBeTruthy());
    await user.upload(screen.getByLabelText("Statement file"), file("till.csv", "Receipt No."));
    await screen.findByText("Read as: M-PESA business statement");
    // Saved now, the till's statement would go to a new "M-PESA Till" beside the M-PESA account it is.
    const save = screen.getByRole("button", { name: "Save" });
    expect(save).toBeDisabled();
    await user.click(save);
    answerProfile();
    await waitFor(() => expect(save).toBeEnabled());
    expect(screen.getByRole("combobox", { name: "Account" })).toHaveTextContent("M-PESA");
    await user.click(save);
    await screen.findByText("1 transaction imported");
    expect(engine.db.importStatement!.mock.calls[0]![0]).toMatchObject({ moneyAccountId: "1010" });
    expect(engine.db.createAccount).not.toHaveBeenCalled();
  });

  it("reads a file chosen before the book's pack is known with the pack's readers", async () => {
    const user = userEvent.setup();
    readsTillStatement();
    let answerCompany = () => {};
    const companyAnswered = new Promise<void>((resolve) => (answerCompany = resolve));
    mount({
      company: async () => {
        await companyAnswered;
        return COMPANY;
      },
      listStatementLines: () => [],
    });
    await user.upload(screen.getByLabelText("Statement file"), file("till.csv", "Receipt No."));
    answerCompany();
    await screen.findByText("Read as: M-PESA business statement");
  });

  it("asks which account of a file of several to import", async () => {
    const user = userEvent.setup();
    const statement = (kind: "bank" | "card", number: string, amount: number) => ({
      lines: [{ date: "2025-02-02", description: "x", amount, balance: null, reference: null, counterparty: null, source: "generic.ofx" }],
      issues: [],
      account: { kind, number, currency: "KES" },
    });
    mocked.importersOfxStatements.mockReturnValue([statement("bank", "0123456789", 40_000), statement("card", "4111XXXXXXXX1111", -2_500)]);
    mount();
    await user.upload(screen.getByLabelText("Statement file"), file("march.ofx", "<OFX>"));
    await screen.findByText("This file holds 2 accounts");
    await user.click(screen.getByRole("button", { name: /^Card ••1111 · 1 transaction/ }));
    await screen.findByText("Read as: Bank statement");
    expect(screen.getByTestId("read-summary")).toHaveTextContent("Money outKSh 25");
  });

  it("asks the date order on the mapping step when no date of the file says", async () => {
    const user = userEvent.setup();
    const read = { lines: [{ date: "2025-02-01", description: "Rent", amount: -1, balance: null, reference: null, counterparty: null, source: "generic.table" }], issues: [] };
    mocked.importersRowsToStatement.mockReturnValueOnce({ ...read, dateOrder: "dmy", dateOrderSettled: false }).mockReturnValue(read);
    mount();
    await user.upload(screen.getByLabelText("Statement file"), file("feb.csv", "x"));
    expect(await screen.findByTestId("date-question")).toBeInTheDocument();
    await user.click(screen.getByRole("combobox", { name: "Dates are written" }));
    await user.click(screen.getByRole("option", { name: "Month first (01/31/2026)" }));
    await user.click(screen.getByRole("button", { name: "Read the file" }));
    await screen.findByText("Read as: Bank statement");
    expect(mocked.importersRowsToStatement).toHaveBeenLastCalledWith(rows, { ...mapping, dateOrder: "mdy" }, expect.anything(), expect.objectContaining({ dateOrder: "dmy" }));
  });

  it("asks on the mapping step what a plus amount is when nothing in the file says", async () => {
    const user = userEvent.setup();
    const read = { lines: [{ date: "2026-05-02", description: "Java Cafe", amount: 5000, balance: null, reference: null, counterparty: null, source: "generic.table" }], issues: [] };
    mocked.importersRowsToStatement.mockReturnValueOnce({ ...read, amountSignSettled: false }).mockReturnValue(read);
    mount();
    await user.upload(screen.getByLabelText("Statement file"), file("card.csv", "x"));
    expect(await screen.findByTestId("sign-question")).toBeInTheDocument();
    await user.click(screen.getByRole("combobox", { name: "A plus amount is" }));
    await user.click(screen.getByRole("option", { name: "Money out (a card's statement: spending plus, payments minus)" }));
    await user.click(screen.getByRole("button", { name: "Read the file" }));
    await screen.findByText("Read as: Bank statement");
    expect(mocked.importersRowsToStatement).toHaveBeenLastCalledWith(rows, { ...mapping, amountSign: "plusOut" }, expect.anything(), expect.anything());
  });

  it("asks on the mapping step which date column is the transaction's when nothing in the file says", async () => {
    const user = userEvent.setup();
    const dated = [["Date", "Txn Date", "Details", "Amount"], ["2025-03-31", "2025-03-02", "Rent", "-1200"]];
    const guess = { headerRow: 0, date: 0, description: 2, amount: 3, dateChoices: [0, 1] };
    vi.mocked(mocked.importersParseCsv).mockReturnValue(dated);
    vi.mocked(mocked.importersGuessMapping).mockReturnValue(guess);
    mocked.importersRowsToStatement.mockReturnValue({
      lines: [{ date: "2025-03-02", description: "Rent", amount: -1200, balance: null, reference: null, counterparty: null, source: "generic.table" }],
      issues: [],
    });
    mount();
    await user.upload(screen.getByLabelText("Statement file"), file("march.csv", "x"));
    expect(await screen.findByTestId("date-column-question")).toBeInTheDocument();
    await user.click(screen.getByRole("combobox", { name: "The transaction's date is in" }));
    await user.click(screen.getByRole("option", { name: "Txn Date" }));
    await user.click(screen.getByRole("button", { name: "Read the file" }));
    await screen.findByText("Read as: Bank statement");
    expect(mocked.importersRowsToStatement).toHaveBeenLastCalledWith(dated, { headerRow: 0, date: 1, description: 2, amount: 3 }, expect.anything(), expect.anything());
  });

  it("asks for the SMS code, then says a wrong one did not open the PDF", async () => {
    const user = userEvent.setup();
    vi.mocked(readPdfText)
      .mockRejectedValueOnce(new PdfPasswordNeeded(false))
      .mockRejectedValueOnce(new PdfPasswordNeeded(true));
    mount();
    await user.upload(screen.getByLabelText("Statement file"), file("mpesa.pdf", "%PDF-1.7"));
    await screen.findByText("This statement has a password");
    await user.click(screen.getByRole("button", { name: "Open" }));
    expect(await screen.findByText("Enter the code from the SMS.")).toBeInTheDocument();
    await user.type(screen.getByLabelText("Password"), "1111");
    await user.click(screen.getByRole("button", { name: "Open" }));
    expect(await screen.findByText("That code didn't open it. Use the one from the SMS that came with this statement.")).toBeInTheDocument();
    expect(vi.mocked(readPdfText)).toHaveBeenLastCalledWith(expect.anything(), "1111");
  });

  it("shows an engine refusal on the first step", async () => {
    const user = userEvent.setup();
    mocked.importersRowsToStatement.mockReturnValue({
      lines: [{ date: "2025-02-01", description: "Rent", amount: -1, balance: null, reference: null, counterparty: null, source: "generic.table" }],
      issues: [],
    });
    mount({ importStatement: () => Promise.reject(new Error("This account is archived")) });
    await user.upload(screen.getByLabelText("Statement file"), file("feb.csv", "x"));
    await screen.findByText("Read as: Bank statement");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("This account is archived")).toBeInTheDocument();
    expect(screen.getByText("Choose a statement file")).toBeInTheDocument();
  });

  it("stays closed while the engine does not import statements", () => {
    engine.served = false;
    mount();
    expect(screen.getByText("Statement import is not available with these books yet.")).toBeInTheDocument();
    expect(screen.queryByLabelText("Statement file")).toBeNull();
  });
});
