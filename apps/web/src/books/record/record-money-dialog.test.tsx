import { QueryClientProvider } from "@tanstack/react-query";
import { configure, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { DbError } from "@/base/db-error";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import { toast } from "@/notify/notify";
import { COMPANY, fakeDb, KE_CHART, type Answers } from "../test/fake-books";

// Dialogs render slowly while the whole suite shares the machine; give them room.
configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({
  db: null as unknown as Record<string, ReturnType<typeof vi.fn>>,
  answers: {} as Record<string, unknown>,
}));
// The stand-in engine serves exactly the methods its table answers.
vi.mock("@/engine/client", () => ({
  db: new Proxy({}, { get: (_, method: string) => engine.db[method] }),
  methodServed: (method: string) => method in engine.answers,
}));
vi.mock("@/wasm/core", async () => ({ core: (await import("../test/fake-books")).testCore }));

const { RecordMoneyDialog } = await import("./record-money-dialog");

function book(overrides: Answers = {}): Answers {
  return {
    company: () => COMPANY,
    listAccounts: () => KE_CHART,
    getBusinessProfile: () => ({ vatRegistered: true }),
    getMeta: () => null,
    setMeta: () => null,
    listModules: () => [],
    recordMoney: () => ({ id: "e1" }),
    addAttachment: () => ({ id: "att1" }),
    deleteAttachment: () => null,
    ...overrides,
  };
}

function open(answers: Answers, direction: "in" | "out" = "in") {
  engine.answers = answers;
  engine.db = fakeDb(answers);
  queryClient.clear();
  const onOpenChange = vi.fn();
  render(
    <QueryClientProvider client={queryClient}>
      <RecordMoneyDialog open direction={direction} onOpenChange={onOpenChange} />
    </QueryClientProvider>,
  );
  return onOpenChange;
}

async function fillSale(user: ReturnType<typeof userEvent.setup>) {
  await user.type(await screen.findByRole("textbox", { name: "How much?" }), "1160");
  await user.click(screen.getByRole("button", { name: /What was it for/ }));
  await user.click(within(await screen.findByRole("listbox")).getByRole("option", { name: /Sales/ }));
}

describe("record money form", () => {
  beforeEach(() => {
    setWindowWidth(500);
    vi.spyOn(toast, "info");
  });

  it("records a sale with the rate of the book's day and remembers the choices", async () => {
    const user = userEvent.setup();
    const onOpenChange = open(book());
    expect(await screen.findByText("Record money in")).toBeInTheDocument();
    await fillSale(user);
    // Money in to a sales account of a registered book starts with VAT included.
    expect(screen.getByRole("switch", { name: "VAT included" })).toHaveAttribute("aria-checked", "true");
    expect(screen.getByText(/KSh 160 of this is VAT at 16%\./)).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Save to my books" }));
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(engine.db.recordMoney).toHaveBeenCalledWith({
      direction: "in",
      amount: 116_000,
      moneyAccountId: "1010",
      categoryAccountId: "4000",
      date: "2025-03-14",
      contactId: null,
      vat: { class: "standard", rateBps: 1600 },
    });
    expect(engine.db.setMeta).toHaveBeenCalledWith("money.recent.in", '["4000"]');
    expect(engine.db.setMeta).toHaveBeenCalledWith("money.lastAccount", "1010");
    expect(toast.info).toHaveBeenCalledWith("Saved: KSh 1,160 · Sales", expect.objectContaining({ action: expect.objectContaining({ label: "Undo" }) }));
  });

  it.each([
    ["enough in the cash", "1000", 200_000, null, true],
    ["cash overdrawn, gone back", "1000", 50_000, false, false],
    ["cash overdrawn, saved anyway", "1000", 50_000, true, true],
    ["a mobile wallet, whose overdraft is a loan of its own", "1010", 50_000, null, true],
  ] as const)("asks before paying out more than cash or a bank account holds: %s", async (_, accountId, balance, answer, saved) => {
    const user = userEvent.setup();
    open(book({ balances: () => [{ accountId, signed: balance }], getMeta: (key: unknown) => (key === "money.lastAccount" ? accountId : null) }), "out");
    await user.type(await screen.findByRole("textbox", { name: "How much?" }), "1160");
    await user.click(screen.getByRole("button", { name: /What was it for/ }));
    await user.click(within(await screen.findByRole("listbox")).getByRole("option", { name: /Rent/ }));
    await user.click(screen.getByRole("button", { name: "Save to my books" }));
    if (answer !== null) {
      const question = await screen.findByRole("dialog", { name: "Pay out more than this account holds?" });
      expect(within(question).getByText(/This leaves Cash at −KSh\s?660 on 14 Mar 2025\./)).toBeInTheDocument();
      await user.click(within(question).getByRole("button", { name: answer ? "Save anyway" : "Go back" }));
    }
    if (saved) await waitFor(() => expect(engine.db.recordMoney).toHaveBeenCalledWith(expect.objectContaining({ direction: "out", amount: 116_000, moneyAccountId: accountId })));
    else expect(engine.db.recordMoney).not.toHaveBeenCalled();
  });

  it("sends the rate chosen under Change rate", async () => {
    const user = userEvent.setup();
    open(book());
    await fillSale(user);
    await user.click(screen.getByRole("button", { name: "Change rate" }));
    await user.click(screen.getByRole("combobox", { name: "VAT rate" }));
    await user.click(await screen.findByRole("option", { name: "Zero-rated" }));
    expect(screen.getByText("Zero-rated.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Save to my books" }));
    await waitFor(() => expect(engine.db.recordMoney).toHaveBeenCalledWith(expect.objectContaining({ vat: { class: "zero_rated", rateBps: 0 } })));
  });

  it("sends no VAT once the switch is turned off", async () => {
    const user = userEvent.setup();
    open(book());
    await fillSale(user);
    await user.click(screen.getByRole("switch", { name: "VAT included" }));
    await user.click(screen.getByRole("button", { name: "Save to my books" }));
    await waitFor(() => expect(engine.db.recordMoney).toHaveBeenCalledWith(expect.objectContaining({ vat: null })));
  });

  it("offers no VAT switch in a book not registered for VAT", async () => {
    const user = userEvent.setup();
    open(book({ getBusinessProfile: () => ({ vatRegistered: false }) }));
    await fillSale(user);
    expect(screen.queryByRole("switch", { name: "VAT included" })).toBeNull();
  });

  it("without a money account warns and cannot save", async () => {
    open(book({ listAccounts: () => KE_CHART.filter((account) => !["cash", "mobileMoney"].includes(account.role ?? "")) }), "out");
    expect(await screen.findByText("Add a money account (Cash, M-PESA or Bank) in Settings first.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Save to my books" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Save & add another" })).toBeDisabled();
  });

  it("deletes the uploaded receipt when the save fails and keeps the values", async () => {
    const user = userEvent.setup();
    const onOpenChange = open(book({ recordMoney: () => Promise.reject(new DbError("This date is locked", "PERIOD_LOCKED")) }));
    await fillSale(user);
    const chooser = document.querySelector<HTMLInputElement>('input[accept="image/*,application/pdf"]')!;
    await user.upload(chooser, new File([new Uint8Array(10)], "receipt.pdf", { type: "application/pdf" }));
    expect(await screen.findByText("Receipt photo added")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Save to my books" }));
    await waitFor(() => expect(engine.db.deleteAttachment).toHaveBeenCalledWith("att1"));
    expect(engine.db.addAttachment).toHaveBeenCalledWith({ mime: "application/pdf", bytes: expect.any(Uint8Array) });
    expect(onOpenChange).not.toHaveBeenCalledWith(false);
    expect(screen.getByRole("textbox", { name: "How much?" })).toHaveValue("1,160.00");
  });

  it("adds a new supplier with the typed PIN before recording money out with its evidence", async () => {
    const user = userEvent.setup();
    open(
      book({
        listContacts: () => [],
        upsertContact: () => ({ id: "s9", name: "Naivas" }),
        setPurchaseEvidence: () => null,
        getBusinessProfile: () => ({ vatRegistered: false }),
      }),
      "out",
    );
    await user.type(await screen.findByRole("textbox", { name: "How much?" }), "500");
    await user.click(screen.getByRole("button", { name: /What was it for/ }));
    await user.click(within(await screen.findByRole("listbox")).getByRole("option", { name: /Rent/ }));
    await user.click(screen.getByRole("button", { name: "New supplier" }));
    await user.type(screen.getByRole("textbox", { name: "New supplier: Name" }), "Naivas");
    await user.click(screen.getByRole("button", { name: "eTIMS invoice no. and supplier PIN" }));
    await user.type(screen.getByRole("textbox", { name: /Supplier's KRA PIN/ }), "p051234567x");
    await user.click(screen.getByRole("button", { name: "Save to my books" }));
    await waitFor(() => expect(engine.db.recordMoney).toHaveBeenCalled());
    expect(engine.db.upsertContact).toHaveBeenCalledWith({ kind: "supplier", name: "Naivas", phone: null, taxId: "P051234567X" });
    expect(engine.db.recordMoney).toHaveBeenCalledWith(
      expect.objectContaining({
        contactId: "s9",
        evidence: { supplierName: "Naivas", supplierTaxId: "P051234567X", invoiceRef: null },
      }),
    );
  });

  it("refuses a PIN that is not A or P, nine digits and a letter", async () => {
    const user = userEvent.setup();
    open(book({ setPurchaseEvidence: () => null }), "out");
    await user.click(await screen.findByRole("button", { name: "eTIMS invoice no. and supplier PIN" }));
    await user.type(screen.getByRole("textbox", { name: /Supplier's KRA PIN/ }), "X12345");
    await user.tab();
    expect(screen.getByText("PIN looks wrong (format P051234567X).")).toBeInTheDocument();
  });

  it("asks for an amount and a category before saving", async () => {
    const user = userEvent.setup();
    open(book());
    await user.click(await screen.findByRole("button", { name: "Save to my books" }));
    expect(await screen.findByText("Enter how much.")).toBeInTheDocument();
    expect(screen.getByText("Choose what it was for.")).toBeInTheDocument();
    expect(engine.db.recordMoney).not.toHaveBeenCalled();
  });

  it("says one thing of an amount it cannot read, with every other field's refusal on the same press", async () => {
    const user = userEvent.setup();
    open(book());
    await user.type(await screen.findByRole("textbox", { name: "How much?" }), "12,5oo");
    await user.click(screen.getByRole("button", { name: "Save to my books" }));
    const errors = () => [...document.querySelectorAll("[data-slot=field-error]")].map((error) => error.textContent);
    await waitFor(() => expect(errors()).toEqual(["Enter an amount like 1,500 or 1,500.50.", "Choose what it was for."]));
    expect(screen.getByRole("textbox", { name: "How much?" })).toHaveValue("12,5oo");
    expect(engine.db.recordMoney).not.toHaveBeenCalled();
  });

  it("asks before Escape throws away what was typed, in every form's words, and closes at once when nothing was", async () => {
    const user = userEvent.setup();
    const onOpenChange = open(book());
    await screen.findByRole("textbox", { name: "How much?" });
    await user.keyboard("{Escape}");
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));

    onOpenChange.mockClear();
    await user.type(screen.getByRole("textbox", { name: "How much?" }), "1160");
    await user.keyboard("{Escape}");
    const question = await screen.findByRole("dialog", { name: "Leave without saving?" });
    expect(onOpenChange).not.toHaveBeenCalled();
    await user.click(within(question).getByRole("button", { name: "Stay" }));
    expect(screen.getByRole("textbox", { name: "How much?" })).toHaveValue("1,160.00");
    expect(onOpenChange).not.toHaveBeenCalled();
    await user.keyboard("{Escape}");
    await user.click(within(await screen.findByRole("dialog", { name: "Leave without saving?" })).getByRole("button", { name: "Leave" }));
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
  });
});
