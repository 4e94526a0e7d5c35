import { QueryClientProvider } from "@tanstack/react-query";
import { configure, render, renderHook, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import { fakeDb, type Answers } from "@/books/test/fake-books";
import type { ShieldPack } from "@/shield/pack";
import type { Evidence } from "@/shield/shield-rules";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({
  db: null as unknown as Record<string, ReturnType<typeof vi.fn>>,
  answers: {} as Record<string, unknown>,
  opened: [] as string[],
}));
vi.mock("@/engine/client", () => ({
  db: new Proxy({}, { get: (_, method: string) => engine.db[method] }),
  methodServed: (method: string) => method in engine.answers,
}));
vi.mock("@/wasm/core", async () => {
  const { testCore } = await import("@/books/test/fake-books");
  return {
    core: {
      ...testCore,
      profitAndLossFromBalances: () => ({ netProfit: 500_000_00 }),
      // The tab only asks for months.
      periodFor: (_kind: string, day: string) => ({ from: `${day.slice(0, 7)}-01` }),
    },
    coreRequest: () => {
      throw new Error("the tests hand the tab its pack");
    },
  };
});
vi.mock("@/host/desktop", async (original) => ({ ...(await original<object>()), openLink: async (url: string) => void engine.opened.push(url) }));
// The gateway's status is the KRA layer's to read; the tests hand the tab what it offers.
vi.mock("./shield-kra", () => ({ useShieldKra: () => ({}) }));

const { followWhatsApp, ShieldTab, useShieldNumbers } = await import("./shield-tab");

const TODAY = "2026-03-20";
const ACCOUNTS = [
  { id: "cash", code: "1000", name: "Cash", type: "asset" },
  { id: "vat", code: "1400", name: "VAT we can claim", type: "asset", taxTag: "ke.vat.input" },
  { id: "rent", code: "6100", name: "Rent", type: "expense" },
  { id: "fuel", code: "6200", name: "Fuel", type: "expense" },
];
const entry = (id: string, date: string, memo: string, account: string, amount: number) => ({ id, date, memo, source: "money", lines: [{ accountId: account, amount }, { accountId: "cash", amount: -amount }] });
const ENTRIES = [
  entry("fuel1", "2026-03-04", "Diesel", "fuel", 10_000_00),
  entry("fuel2", "2026-03-11", "Petrol", "fuel", 2_000_00),
  entry("rent", "2026-03-01", "March rent", "rent", 40_000_00),
  entry("veg", "2026-03-15", "Sukuma", "fuel", 1_500_00),
];

const pack: ShieldPack = {
  purchaseEvidenceCheck: ({ accountCode, invoiceRef, supplierPin }) => (accountCode === "6100" ? "exempt" : !invoiceRef ? "missing-invoice" : !supplierPin ? "missing-pin" : "ok"),
  biiStatus: () => ({ status: "pending", daysLeft: 25 }),
  disallowedTaxEstimate: ({ disallowed }) => Math.round((disallowed * 3) / 10 / 100) * 100,
  supplierAskMessage: ({ supplier, business }) => `Hello ${supplier || "there"}, this is ${business}. <b>&`,
  sellerReminderMessage: ({ seller }) => `Hello ${seller}`,
};

function book(evidence: Evidence[], overrides: Answers = {}): Answers {
  const stored = new Map(evidence.map((row) => [row.entryId, { ...row }]));
  return {
    status: () => ({ businessId: "b1", ready: true, company: { name: "Mama Mboga", packId: "ke", currency: "KES" } }),
    company: () => ({ name: "Mama Mboga", currency: "KES", packId: "ke", fiscalYearStart: "01-01", startDate: "2026-01-01", lockDate: null }),
    getBusinessProfile: () => ({ vatRegistered: true, taxId: "P000111222Q" }),
    listAccounts: () => ACCOUNTS,
    listEntries: () => ENTRIES,
    balances: () => [],
    getMeta: () => null,
    setMeta: () => null,
    listPurchaseEvidence: () => [...stored.values()],
    patchPurchaseEvidence: (entryId: string, patch: Partial<Evidence>) => {
      const row = { ...(stored.get(entryId) ?? { entryId }), ...patch };
      stored.set(entryId, row);
      return row;
    },
    listContacts: () => [{ id: "c1", kind: "customer", name: "Shell Kenya", taxId: null }],
    upsertContact: () => ({ id: "c1" }),
    ...overrides,
  };
}

function show(answers: Answers, props: Partial<Parameters<typeof ShieldTab>[0]> = {}) {
  engine.answers = answers;
  engine.db = fakeDb(answers);
  engine.opened = [];
  queryClient.clear();
  setWindowWidth(1280);
  render(
    <QueryClientProvider client={queryClient}>
      <ShieldTab today={TODAY} packId="ke" pack={pack} {...props} />
    </QueryClientProvider>,
  );
}

const patches = () => engine.db.patchPurchaseEvidence!.mock.calls;

describe("the Shield tab", () => {
  it("shows the month at risk with the estimate, the suppliers to follow up and what needs no invoice", async () => {
    show(book([{ entryId: "fuel2", supplierName: "Shell Kenya", invoiceRef: "KRAMW0042", supplierTaxId: "P051234567X" }]));
    const header = await screen.findByText("At risk this month");
    expect(header.parentElement).toHaveTextContent("KSh 11,500");
    expect(screen.getByRole("progressbar", { name: "1 of 3 purchases checked" })).toBeInTheDocument();
    expect(await screen.findByText("If KRA disallows them, your income tax for the year could go up by about KSh 3,450.")).toBeInTheDocument();
    const todo = within(screen.getByRole("region", { name: "To do" }));
    expect(todo.getAllByRole("listitem").map((row) => row.querySelector("p")?.textContent)).toEqual(["Diesel", "Sukuma"]);
    expect(todo.getByText("Diesel · 4 Mar 2026 · Supplier not added yet")).toBeInTheDocument();
    const checked = within(screen.getByRole("region", { name: "Checked (1)" }));
    expect(checked.getByText("Shell Kenya")).toBeInTheDocument();
    expect(checked.getByText("1 purchase doesn't need one (Rent).")).toBeInTheDocument();
    expect(screen.getByText(/it doesn't issue eTIMS invoices\.$/)).toBeInTheDocument();
  });

  it("asks on WhatsApp through a wa.me link with the text encoded, and notes the ask", async () => {
    const user = userEvent.setup();
    show(book([{ entryId: "fuel1", supplierName: "Total", supplierPhone: "0712 345 678" }]));
    const row = (await screen.findByText("Total")).closest("li")!;
    const link = within(row).getByRole("link", { name: "Ask on WhatsApp" });
    expect(link).toHaveAttribute("href", `https://wa.me/254712345678?text=${encodeURIComponent("Hello Total, this is Mama Mboga. <b>&")}`);
    await user.click(link);
    await waitFor(() => expect(patches()).toEqual([["fuel1", { chaseRequestedAt: TODAY, invoiceDate: "2026-03-04" }]]));
    expect(engine.opened).toEqual([link.getAttribute("href")]);
    await screen.findByRole("region", { name: "Waiting on suppliers (1)" });
    expect(screen.getByText("Asked 20 Mar 2026")).toBeInTheDocument();
  });

  it("saves eTIMS details to the purchase, its supplier's other purchase and the contact", async () => {
    const user = userEvent.setup();
    show(book([{ entryId: "fuel1", supplierName: "Shell Kenya" }, { entryId: "fuel2", supplierName: "shell kenya", supplierPhone: "0700" }]));
    const row = (await screen.findByText("Shell Kenya")).closest("li")!;
    await user.click(within(row).getByRole("button", { name: "Add eTIMS details" }));
    const dialog = await screen.findByRole("dialog");
    await user.type(within(dialog).getByRole("textbox", { name: "eTIMS invoice number" }), "12");
    await user.tab();
    expect(await within(dialog).findByText("Invoice number looks wrong.")).toBeInTheDocument();
    await user.type(within(dialog).getByRole("textbox", { name: "eTIMS invoice number" }), "34567");
    await user.type(within(dialog).getByRole("textbox", { name: "Supplier KRA PIN" }), "p051234567x");
    expect(within(dialog).getByRole("checkbox", { name: "Also use this supplier name, PIN and number on 1 other purchase from them" })).toBeChecked();
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(patches()).toEqual([
      ["fuel2", { supplierName: "shell kenya", supplierTaxId: "P051234567X", supplierPhone: "0700", invoiceRef: "1234567", informalSeller: false, invoiceDate: "2026-03-11" }],
      ["fuel1", { supplierTaxId: "P051234567X", supplierPhone: "0700", invoiceDate: "2026-03-04" }],
    ]);
    expect(engine.db.listContacts!.mock.calls).toEqual([[{ search: "shell kenya" }]]);
    expect(engine.db.upsertContact!.mock.calls).toEqual([[{ id: "c1", kind: "both", taxId: "P051234567X", phone: "0700" }]]);
  });

  it("tracks a buyer-initiated invoice once raised and lists it with its window", async () => {
    const user = userEvent.setup();
    show(book([{ entryId: "veg", supplierName: "Mama Njeri", informalSeller: true }]));
    const row = (await screen.findByText("Mama Njeri")).closest("li")!;
    expect(within(row).getByText("Raise a buyer-initiated invoice on eCitizen or *222#")).toBeInTheDocument();
    expect(within(row).getByRole("button", { name: "Seller details" })).toBeInTheDocument();
    await user.click(within(row).getByRole("button", { name: "I've raised it on KRA" }));
    await waitFor(() => expect(patches()).toEqual([["veg", { biiRaisedOn: TODAY, invoiceDate: "2026-03-15" }]]));
    const list = within(await screen.findByRole("region", { name: "Buyer-initiated invoices" }));
    expect(list.getByText("Bought 15 Mar 2026 · raised 20 Mar 2026")).toBeInTheDocument();
    expect(list.getByRole("progressbar", { name: "25 days left" })).toBeInTheDocument();
    await user.click(list.getByRole("button", { name: "Approved" }));
    await waitFor(() => expect(patches().at(-1)).toEqual(["veg", { biiApprovedOn: TODAY, invoiceDate: "2026-03-15" }]));
  });

  it("checks an invoice with KRA and keeps the answer under the entry", async () => {
    const user = userEvent.setup();
    const meta = new Map<string, string>();
    const invoiceCheck = vi.fn(async () => ({ found: true, invoice: { supplierPin: "P051234567X", supplierName: "Shell", salesDate: "2026-03-11", customerPin: "P000111222Q", total: 2_000_50, taxable: 2_000_50, tax: 0 } }));
    show(
      book([{ entryId: "fuel2", supplierName: "Shell", invoiceRef: "KRAMW0042" }], {
        getMeta: (key: string) => meta.get(key) ?? null,
        setMeta: (key: string, value: string) => void meta.set(key, value),
      }),
      { kra: { invoiceCheck, isOffline: () => false } },
    );
    const row = (await screen.findByText("Shell")).closest("li")!;
    expect(within(row).getByText("Add the supplier's KRA PIN")).toBeInTheDocument();
    await user.click(within(row).getByRole("button", { name: "Add eTIMS details" }));
    const dialog = await screen.findByRole("dialog");
    await user.type(within(dialog).getByRole("textbox", { name: "Supplier KRA PIN" }), "P051234567X");
    await user.click(within(dialog).getByRole("button", { name: "Check with KRA" }));
    expect(await within(dialog).findByText("KRA has this invoice and it matches.")).toBeInTheDocument();
    expect(invoiceCheck.mock.calls).toEqual([[{ invoiceNumber: "KRAMW0042", invoiceDate: "2026-03-11" }]]);
    const kept = JSON.parse(meta.get("kra.invoiceChecks")!);
    expect(kept.fuel2).toMatchObject({ invoiceNumber: "KRAMW0042", invoiceDate: "2026-03-11", state: "match", problems: [], kra: { supplierPin: "P051234567X", total: 2_000_50, tax: 0 } });
    expect(within(dialog).getByText(/^Checked with KRA on /)).toBeInTheDocument();
    // Another number typed hides the answer kept for the old one.
    await user.type(within(dialog).getByRole("textbox", { name: "eTIMS invoice number" }), "1");
    expect(within(dialog).queryByText("KRA has this invoice and it matches.")).toBeNull();
  });

  it("says so when KRA cannot be reached, and needs an invoice number first", async () => {
    const user = userEvent.setup();
    const invoiceCheck = vi.fn(async () => {
      throw Object.assign(new Error("You're offline."), { code: "network" });
    });
    show(book([{ entryId: "fuel2", supplierName: "Shell", invoiceRef: "KRAMW0042" }]), { kra: { invoiceCheck, isOffline: (error) => (error as { code?: string }).code === "network" } });
    await user.click(within((await screen.findByText("Shell")).closest("li")!).getByRole("button", { name: "Add eTIMS details" }));
    const dialog = await screen.findByRole("dialog");
    await user.click(within(dialog).getByRole("button", { name: "Check with KRA" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("Couldn't check, offline. Try again when you're back online.");
    await user.clear(within(dialog).getByRole("textbox", { name: "eTIMS invoice number" }));
    await user.click(within(dialog).getByRole("button", { name: "Check with KRA" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("Add the invoice number first. KRA also needs the date of the purchase.");
    expect(invoiceCheck).toHaveBeenCalledTimes(1);
  });

  it("shows a failing pack rule as a read that failed, not a broken screen", async () => {
    const broken = { ...pack, purchaseEvidenceCheck: () => { throw new Error("Unknown core function"); } };
    show(book([]), { pack: broken });
    expect(await screen.findByText("Couldn't read this month's purchases.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Try again" })).toBeInTheDocument();
  });

  it("gives the tax screen this month's amount at risk, the purchases missing eTIMS and the badge", async () => {
    const answers = book([
      { entryId: "fuel1", supplierName: "Total", chaseRequestedAt: "2026-03-05" },
      { entryId: "fuel2", supplierName: "Shell", invoiceRef: "KRAMW0042" },
      { entryId: "veg", supplierName: "Mama Njeri", informalSeller: true, biiRaisedOn: "2026-03-16", invoiceDate: "2026-03-15" },
    ]);
    engine.answers = answers;
    engine.db = fakeDb(answers);
    queryClient.clear();
    const remindAll = { ...pack, biiStatus: () => ({ status: "remind" as const, daysLeft: 9 }) };
    const { result } = renderHook(() => useShieldNumbers(TODAY, remindAll), { wrapper: ({ children }) => <QueryClientProvider client={queryClient}>{children}</QueryClientProvider> });
    await waitFor(() => expect(result.current).not.toBeNull());
    // Total asked (waiting), Shell's invoice lacks a PIN (to do), Mama Njeri waits on her approval.
    expect(result.current).toEqual({ atRisk: 13_500_00, missing: { count: 2, suppliers: 2, amount: 11_500_00 }, badge: 1 + 1 });
  });

  it("follows only wa.me links, and once when the desktop already opened it", () => {
    engine.opened = [];
    const click = (handled: boolean) => {
      const event = { defaultPrevented: handled, preventDefault: vi.fn() };
      return { event, asMouse: event as unknown as Parameters<typeof followWhatsApp>[1] };
    };
    const plain = click(false);
    expect(followWhatsApp("https://wa.me/254712345678?text=hi", plain.asMouse)).toBe(true);
    const handled = click(true);
    expect(followWhatsApp("https://wa.me/?text=hi", handled.asMouse)).toBe(true);
    const other = click(false);
    expect(followWhatsApp("https://wa.me@evil.example/?text=hi", other.asMouse)).toBe(false);
    expect(followWhatsApp("javascript:alert(1)", click(false).asMouse)).toBe(false);
    expect(engine.opened).toEqual(["https://wa.me/254712345678?text=hi"]);
    expect(other.event.preventDefault).toHaveBeenCalled();
  });
});
