// The filing panel alone: which state it shows, the confirmation it needs, a
// return sent once per confirmation and kept in the book, a gateway refusal
// shown as text, and the filed view with how to pay.
import { QueryClientProvider } from "@tanstack/react-query";
import { configure, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import type { FilingPanelProps } from "./filing-panel";
import type { KraStatus } from "./kra-gateway";
import type { FilingRecord } from "./kra-meta";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: null as unknown as Record<string, ReturnType<typeof vi.fn>> }));
const gateway = vi.hoisted(() => ({ status: vi.fn(), fileTot: vi.fn(), fileNil: vi.fn() }));
const signedIn = vi.hoisted(() => ({ session: { user: { email: "wanjiku@duka.co.ke" } } as object | null }));
vi.mock("@/signin/session", () => ({ useSession: () => ({ session: signedIn.session, loading: false }) }));
vi.mock("@/engine/client", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  db: new Proxy({}, { get: (_, method: string) => engine.db[method] }),
}));
vi.mock("@/wasm/core", async () => {
  const { testCore } = await import("@/books/test/fake-books");
  // East Africa Time, as the book's zone reads instants.
  return { core: { ...testCore, booksToday: (_zone: unknown, _pack: unknown, now: Date = new Date()) => new Date(now.getTime() + 3 * 3_600_000).toISOString().slice(0, 10) } };
});
vi.mock("@tanstack/react-router", () => ({ Link: ({ children }: { children: ReactNode }) => <a href="/settings/kra">{children}</a> }));
vi.mock("./kra-gateway", async (importOriginal) => ({ ...(await importOriginal<object>()), kraGateway: gateway }));

const { fakeDb, COMPANY } = await import("@/books/test/fake-books");
const { KraError } = await import("./kra-gateway");
const { FilingPanel } = await import("./filing-panel");

const PIN = "A012345678B";
const LIVE: KraStatus = { enabled: true, products: ["tot", "nil"], pins: [{ pin: PIN, name: "Wanjiku", state: "verified", verifiedAt: null }], environment: "production" };

const TOT_PROPS: FilingPanelProps = {
  workingId: "ke.tot",
  workingName: "Turnover tax",
  periodLabel: "March 2026",
  period: { from: "2026-03-01", to: "2026-03-31" },
  fullTo: "2026-03-31",
  result: {
    title: "Turnover tax",
    dueDate: "2026-04-20",
    lines: [
      { label: "Gross turnover", amount: 10_000_000 },
      { label: "Turnover tax at 1.5%", amount: 150_000, emphasis: true },
    ],
  },
  periodIncome: null,
  today: "2026-04-05",
};

const NIL_PROPS: FilingPanelProps = {
  ...TOT_PROPS,
  workingId: "ke.vat",
  workingName: "VAT",
  result: { title: "VAT", lines: [{ label: "Output VAT", amount: 0 }, { label: "VAT payable", amount: 0, emphasis: true }] },
};

function mount(props: FilingPanelProps, options: { status?: KraStatus; filings?: FilingRecord[]; taxId?: string; keepRefused?: boolean } = {}) {
  const meta = new Map<string, string>();
  if (options.filings) meta.set("kra.filings", JSON.stringify(options.filings));
  gateway.status.mockResolvedValue(options.status ?? LIVE);
  engine.db = fakeDb({
    company: () => COMPANY,
    getBusinessProfile: () => ({ taxId: options.taxId ?? PIN, vatRegistered: false }),
    getMeta: (key: string) => meta.get(key) ?? null,
    setMeta: (key: string, value: string) => {
      if (options.keepRefused && key === "kra.filings") throw new Error("Your books could not be read or saved. Check your storage and try again.");
      meta.set(key, value);
      return {};
    },
  });
  queryClient.clear();
  render(
    <QueryClientProvider client={queryClient}>
      <FilingPanel {...props} />
    </QueryClientProvider>,
  );
  return meta;
}

const filed = (fields: Partial<FilingRecord> = {}): FilingRecord => ({
  workingId: "ke.tot",
  kind: "tot",
  obligationCode: null,
  period: "2026-03",
  pin: PIN,
  ackNumber: "KRA0001",
  prn: "2026PRN0001",
  grossTurnover: 10_000_000,
  estimate: 150_000,
  computedTax: 150_000,
  utilizedCredit: 0,
  taxPayable: 150_000,
  filedAt: "2026-04-02T21:30:00.000Z",
  sandbox: false,
  ...fields,
});

describe("the filing panel", () => {
  beforeEach(() => {
    setWindowWidth(1200);
    signedIn.session = { user: { email: "wanjiku@duka.co.ke" } };
    gateway.fileTot.mockReset();
    gateway.fileNil.mockReset();
  });

  it("files TOT once per confirmation and then shows the filed return with how to pay", async () => {
    const user = userEvent.setup();
    let answer!: (value: unknown) => void;
    gateway.fileTot.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const meta = mount(TOT_PROPS);
    await user.click(await screen.findByRole("button", { name: "File on iTax" }));
    const dialog = await screen.findByRole("dialog", { name: "File TOT for March 2026" });
    expect(within(dialog).getByText(PIN)).toBeInTheDocument();
    expect(within(dialog).getByText("Gross turnover (from your books)").nextSibling?.textContent).toBe("KSh 100,000");
    expect(within(dialog).getByText("Our estimate of the tax").nextSibling?.textContent).toBe("KSh 1,500");
    const send = within(dialog).getByRole("button", { name: "File on iTax" });
    expect(send).toBeDisabled();
    await user.click(within(dialog).getByRole("checkbox", { name: "I confirm these figures and file this return myself." }));
    expect(send).toBeEnabled();
    await user.click(send);
    await user.click(send);
    expect(within(dialog).getByRole("button", { name: "Filing…" })).toBeDisabled();
    expect(gateway.fileTot).toHaveBeenCalledTimes(1);
    expect(gateway.fileTot).toHaveBeenCalledWith({ pin: PIN, month: "03", year: "2026", grossTurnover: 10_000_000 });
    answer({ ackNumber: "KRA0001", prn: "2026PRN0001", computedTax: 150_200, utilizedCredit: 0, taxPayable: 150_200 });

    await screen.findByText("How to pay");
    const kept = JSON.parse(meta.get("kra.filings")!) as FilingRecord[];
    expect(kept.map((filing) => [filing.workingId, filing.kind, filing.period, filing.pin, filing.ackNumber, filing.estimate, filing.computedTax, filing.sandbox])).toEqual([
      ["ke.tot", "tot", "2026-03", PIN, "KRA0001", 150_000, 150_200, false],
    ]);
    expect(screen.getByText("Acknowledgement no.").nextSibling?.textContent).toBe("KRA0001");
    expect(screen.getByText("Payment number (PRN)").nextSibling?.textContent).toBe("2026PRN0001");
    expect(screen.getByText("Our estimate was KSh 1,500; iTax worked out KSh 1,502. iTax's figure is the one to pay.")).toBeInTheDocument();
    expect(screen.getByText("Business number 222222")).toBeInTheDocument();
    expect(screen.getByText("Pay by 20 Apr 2026 to avoid penalties.")).toBeInTheDocument();
    expect(screen.queryByText("Credit used")).toBeNull();
  });

  it("shows the gateway's refusal as text and asks for the confirmation again", async () => {
    const user = userEvent.setup();
    gateway.fileTot.mockRejectedValue(new KraError("already_filed", "<b>A return for this period is already filed on iTax.</b>", 409));
    const meta = mount(TOT_PROPS);
    await user.click(await screen.findByRole("button", { name: "File on iTax" }));
    const dialog = await screen.findByRole("dialog");
    const confirm = within(dialog).getByRole("checkbox");
    await user.click(confirm);
    await user.click(within(dialog).getByRole("button", { name: "File on iTax" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("<b>A return for this period is already filed on iTax.</b>");
    expect(confirm).not.toBeChecked();
    expect(within(dialog).getByRole("button", { name: "File on iTax" })).toBeDisabled();
    expect(meta.has("kra.filings")).toBe(false);
  });

  it("keeps iTax's acknowledgement in view when the book refuses to keep the filing, and sends nothing again", async () => {
    const user = userEvent.setup();
    gateway.fileNil.mockResolvedValue({ ackNumber: "KRANIL9" });
    mount(NIL_PROPS, { keepRefused: true });
    await user.click(await screen.findByRole("button", { name: "File a nil return" }));
    const dialog = await screen.findByRole("dialog");
    await user.click(within(dialog).getByRole("checkbox"));
    await user.click(within(dialog).getByRole("button", { name: "File on iTax" }));
    expect((await within(dialog).findByRole("alert")).textContent).not.toBe("");
    expect(within(dialog).getByText("Acknowledgement no.").nextSibling?.textContent).toBe("KRANIL9");
    expect(within(dialog).queryByRole("button", { name: "File on iTax" })).toBeNull();
    expect(within(dialog).getByRole("button", { name: "Done" })).toBeEnabled();
    expect(gateway.fileNil).toHaveBeenCalledTimes(1);
  });

  it("files a nil return for a month the books show nothing for", async () => {
    const user = userEvent.setup();
    gateway.fileNil.mockResolvedValue({ ackNumber: "KRANIL1" });
    const meta = mount(NIL_PROPS, { status: { ...LIVE, environment: "sandbox" } });
    expect(await screen.findByText("Your books show no income for this tax in this period.")).toBeInTheDocument();
    expect(screen.getByText("Files a nil return on iTax for this period. Only if you had no income for this tax.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "File a nil return" }));
    const dialog = await screen.findByRole("dialog", { name: "Nil return: VAT, March 2026" });
    expect(within(dialog).queryByText("Gross turnover (from your books)")).toBeNull();
    await user.click(within(dialog).getByRole("checkbox", { name: "I confirm I had no income for this tax in this period." }));
    await user.click(within(dialog).getByRole("button", { name: "File on iTax" }));
    await screen.findByText("Test");
    expect(gateway.fileNil).toHaveBeenCalledWith({ pin: PIN, obligationCode: "5", month: "03", year: "2026" });
    const [kept] = JSON.parse(meta.get("kra.filings")!) as FilingRecord[];
    expect([kept!.kind, kept!.obligationCode, kept!.sandbox, kept!.grossTurnover]).toEqual(["nil", "5", true, null]);
    expect(screen.queryByText("How to pay")).toBeNull();
    expect(screen.queryByText("Nothing to pay.")).toBeNull();
  });

  it("refuses TOT whose turnover could not be worked out", async () => {
    const user = userEvent.setup();
    mount({ ...TOT_PROPS, result: { title: "TOT", lines: [{ label: "Gross turnover", amount: -100 }, { label: "TOT", amount: 0, emphasis: true }] } });
    await user.click(await screen.findByRole("button", { name: "File on iTax" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("The turnover for this month couldn't be worked out.")).toBeInTheDocument();
    expect(within(dialog).queryByRole("checkbox")).toBeNull();
    expect(within(dialog).getByRole("button", { name: "File on iTax" })).toBeDisabled();
  });

  it.each([
    ["a month still running", { ...TOT_PROPS, today: "2026-03-31" }, {}, "You can file once the month is over."],
    ["a PIN in review", TOT_PROPS, { status: { ...LIVE, pins: [{ ...LIVE.pins[0]!, state: "review" as const }] } }, "Your PIN is being checked. Filing opens once it's done."],
    ["no proven PIN", TOT_PROPS, { status: { ...LIVE, pins: [] } }, "Prove your KRA PIN is yours to file from here."],
  ])("says what waits: %s", async (_name, props, options, sentence) => {
    mount(props, options);
    expect(await screen.findByText(sentence, { exact: false })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "File on iTax" })).toBeNull();
  });

  it("is absent when nothing may be filed: VAT with figures, a gateway without filing", async () => {
    mount({ ...NIL_PROPS, result: { title: "VAT", lines: [{ label: "VAT payable", amount: 5_000, emphasis: true }] } });
    await waitFor(() => expect(queryClient.getQueryData(["kra", "status"])).toEqual(LIVE));
    expect(document.querySelector('[data-slot="filing-panel"]')).toBeNull();
    const noFiling: KraStatus = { ...LIVE, products: ["obligations", "pin"] };
    mount(TOT_PROPS, { status: noFiling });
    await waitFor(() => expect(queryClient.getQueryData(["kra", "status"])).toEqual(noFiling));
    expect(document.querySelector('[data-slot="filing-panel"]')).toBeNull();
  });

  it("is absent while nobody is signed in, without asking the gateway", async () => {
    signedIn.session = null;
    gateway.status.mockClear();
    mount(TOT_PROPS);
    // Signed out, the status is the disabled one at once: nothing waits to show.
    expect(document.querySelector('[data-slot="filing-panel"]')).toBeNull();
    expect(gateway.status).not.toHaveBeenCalled();
  });

  it("shows a return filed from another window, with credit used, in the book's day, and nothing to pay", async () => {
    mount(TOT_PROPS, { filings: [filed({ computedTax: 150_000, utilizedCredit: 150_000, taxPayable: 0, prn: null, sandbox: true })] });
    // 21:30 UTC on the 2nd is the 3rd in Nairobi.
    expect(await screen.findByText("Filed on 3 Apr 2026", { exact: false })).toBeInTheDocument();
    expect(screen.getByText("Test")).toBeInTheDocument();
    expect(screen.getByText("Credit used").nextSibling?.textContent).toBe("KSh 1,500");
    expect(screen.getByText("To pay").nextSibling?.textContent).toBe("KSh 0");
    expect(screen.getByText("Nothing to pay.")).toBeInTheDocument();
    expect(screen.queryByText("How to pay")).toBeNull();
    expect(screen.queryByText(/Our estimate was/)).toBeNull();
  });
});
