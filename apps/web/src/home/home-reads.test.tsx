// The engine calls of one load of the home, over a stand-in engine, on a device book with
// two branches and customers who owe: no read is asked twice, whether the cards show the
// whole book or a branch kept from an earlier visit, and whether or not the boot asked
// for the first card's reads before the home was drawn.
import { QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import "@/kit/test/setup";

const engine = vi.hoisted(() => ({ calls: [] as string[] }));
const BRANCHES = [
  { id: "nai", name: "Nairobi" },
  { id: "msa", name: "Mombasa" },
];
const ANSWERS: Record<string, unknown> = {
  listDimensions: BRANCHES,
  listAccounts: [{ id: "cash", name: "Cash", role: "cash" }],
  receivablesSummary: { outstanding: 5_000, overdue: 0, overdueCount: 0, due: [], byDimension: [] },
  agedPayables: { netPayable: 0, suppliers: [] },
  closeChecklist: { locked: false, checks: [] },
  switchStatus: { runs: [] },
  moneyHistory: { rows: [] },
  homePeople: { headcount: 0, outToday: [], reminders: [], approvalsWaiting: 0, anniversaries: [], birthdays: [] },
};

vi.mock("@/engine/client", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  db: new Proxy(
    {},
    {
      get: (_, method: string) =>
        async (...args: unknown[]) => {
          engine.calls.push(`${method} ${JSON.stringify(args)}`);
          // The branch list answers last, as a slower read would.
          if (method === "listDimensions") await new Promise((resolve) => setTimeout(resolve, 20));
          if (method === "getMeta") return null;
          if (method === "status") return { ready: true, company: { name: "Duka", packId: "ke", currency: "KES" } };
          return ANSWERS[method] ?? [];
        },
    },
  ),
}));
vi.mock("@/wasm/core", async () => ({
  core: {
    ...(await import("@/books/test/fake-books")).testCore,
    periodFor: (_kind: string, date: string) => ({ from: `${date.slice(0, 8)}01`, to: date }),
  },
}));
vi.mock("@/device/businesses", async (importOriginal) => ({ ...(await importOriginal<object>()), activeBusinessId: () => "biz" }));
vi.mock("@/etims/etims-visible", () => ({ useEtimsVisible: () => false }));
vi.mock("@/developers/attention", () => ({ useDeveloperAttention: () => ({ data: undefined }), developerAttentionText: () => null }));
vi.mock("@tanstack/react-router", async (importOriginal) => {
  const { createElement } = await import("react");
  return {
    ...(await importOriginal<object>()),
    useNavigate: () => vi.fn(),
    Link: ({ to, children }: { to?: string; children?: ReactNode }) => createElement("a", { href: to }, children),
  };
});
vi.mock("@/page/frame-context", async () => {
  const { COMPANY } = await import("@/books/test/fake-books");
  const frame = {
    status: { company: COMPANY },
    today: "2025-03-14",
    isCloud: false,
    packId: "ke",
    gate: { grants: new Set(["settings.edit"]), modules: { dimensions: true }, branchRestricted: false, grantsLoading: false },
    modulesReady: true,
    offers: () => true,
    shows: () => true,
    counts: { entries: 3, pendingStatementLines: 0, overdueInvoices: 0 },
    quick: {},
  };
  return { useFrame: () => frame, useFrameIfAny: () => frame };
});

const { HomeScreen } = await import("./home-screen");
const { useFrame } = await import("@/page/frame-context");
const { createQueryClient } = await import("@/engine/query-client");
const { startMoneyNowReads } = await import("./first-card");

async function homeLoad(prefetched = false): Promise<string[]> {
  engine.calls = [];
  // The page's own cache, with its settings: reads kept until a write marks them stale.
  const client = createQueryClient();
  if (prefetched) {
    await startMoneyNowReads(client, Promise.resolve());
    await waitFor(() => expect(client.isFetching()).toBe(0));
  }
  render(
    <QueryClientProvider client={client}>
      <HomeScreen />
    </QueryClientProvider>,
  );
  // A loaded machine draws the page late: the waits are for the page, not for a pace.
  await screen.findByRole("table", { name: "This month by branch" }, { timeout: 10_000 });
  // Settled: nothing more is asked over three looks a quarter of a second apart.
  let seen = -1;
  let still = 0;
  await waitFor(
    () => {
      const now = engine.calls.length;
      still = now === seen ? still + 1 : 0;
      seen = now;
      expect(still).toBeGreaterThanOrEqual(3);
    },
    { interval: 250, timeout: 8_000 },
  );
  return engine.calls;
}

const narrowed = { filter: { branchId: "nai" } };
const byBranch = { byDimension: "branch" };

describe("one load of the home", () => {
  afterEach(() => localStorage.clear());

  it("asks for the bills due, the payment runs and the evidence only in the form its cards show", async () => {
    const calls = await homeLoad();
    const of = (method: string) => calls.filter((call) => call.startsWith(`${method} `));
    expect(of("billsDue")).toEqual([`billsDue ${JSON.stringify([{ asAt: "2025-03-28" }, { byDueDate: true }])}`]);
    expect(of("listPaymentRuns")).toEqual([`listPaymentRuns ${JSON.stringify([{ status: ["approved", "file_produced"] }])}`]);
    expect(of("listPurchaseEvidence")).toEqual([`listPurchaseEvidence ${JSON.stringify([{ from: "2025-03-01", to: "2025-03-31" }])}`]);
  });

  const wholeBook = {
    case: "the whole book",
    stored: null,
    // The owed card's read, split by branch, serves the branches card too.
    receivables: [[{ asAt: "2025-03-14", dueWithinDays: 14 }, byBranch]],
    narrowedReads: 0,
  };
  const keptBranch = {
    case: "a branch kept from an earlier visit",
    stored: "nai",
    receivables: [
      [{ asAt: "2025-03-14", dueWithinDays: 14 }, narrowed],
      [{ asAt: "2025-03-14", dueWithinDays: 14 }, byBranch],
    ],
    narrowedReads: 5,
  };
  it.each([
    { ...wholeBook, prefetched: false },
    { ...keptBranch, prefetched: false },
    // The boot's reads land under the keys the home asks by, and a kept branch is not
    // read for the whole book first.
    { ...wholeBook, prefetched: true },
    { ...keptBranch, prefetched: true },
  ])("asks each read once: $case, the first card asked for by the boot: $prefetched", async ({ stored, receivables, narrowedReads, prefetched }) => {
    if (stored) localStorage.setItem("tavoro.home.branch:biz", stored);
    const calls = await homeLoad(prefetched);
    const asked = ["status", "listAccounts", "getMeta", ...(stored ? [] : ["balances", "monthlyTotals"])];
    const boot = prefetched ? asked : [];
    expect(calls.slice(0, boot.length).map((call) => call.split(" ")[0])).toEqual(boot);
    const repeated = calls.filter((call, at) => calls.indexOf(call) !== at);
    expect(repeated).toEqual([]);
    expect(calls.filter((call) => call.startsWith("receivablesSummary ")).sort()).toEqual(
      receivables.map((args) => `receivablesSummary ${JSON.stringify(args)}`).sort(),
    );
    // A read that takes a branch is asked for the chosen one only, never first for the whole book.
    for (const method of ["balances", "monthlyTotals", "agedPayables", "billsDue", "moneyHistory"]) {
      const plain = calls.filter((call) => call.startsWith(`${method} `) && !call.includes("byDimension"));
      expect(plain, method).toHaveLength(1);
    }
    expect(calls.filter((call) => call.includes("nai") && !call.startsWith("receivablesSummary "))).toHaveLength(narrowedReads);
  });

  it.each([
    { grants: [], people: [] },
    { grants: ["hr.view"], people: ["homePeople", "employeeDirectory", "leaveRequests"] },
    { grants: ["hr.view", "team.manage"], people: ["homePeople", "employeeDirectory", "hrTasks", "leaveRequests"] },
  ])("asks the people reads the grants $grants allow", async ({ grants, people }) => {
    const gate = useFrame().gate;
    const kept = gate.grants;
    gate.grants = new Set(["settings.edit", ...grants]);
    try {
      const calls = await homeLoad();
      expect(calls.filter((call) => /^(homePeople|employeeDirectory|hrTasks|leaveRequests) /.test(call)).map((call) => call.split(" ")[0]).sort()).toEqual([...people].sort());
    } finally {
      gate.grants = kept;
    }
  });
});
