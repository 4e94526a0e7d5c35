import { afterEach, describe, expect, it, vi } from "vitest";
import { BACKUP_SNOOZED_UNTIL_KEY } from "@/base/constants";
import { backupChipText, backupNudge, readBackupSnooze, snoozeBackup, SNOOZE_MS, type BackupInputs } from "./backup-nudge";
import { ALL_GRANTS, markMethodClosed, methodOffered, resetClosedMethodsForTests, type FrameGateContext } from "./gate";
import { badgeText, bottomItems, capBottomItems, itemActive, navSections, type NavFacts, type NavItem } from "./nav";
import { matchPages, paletteQuery, PALETTE_PAGES } from "./palette-pages";
import { registerRunner, startRunners, type RunnerBook } from "./runners";
import { entryPoint, registerEntryPoint } from "./entry-points";
import { quickAddChoices } from "./quick-add";

function gate(modules: Record<string, boolean> = {}, grants: ReadonlySet<string> = ALL_GRANTS): FrameGateContext {
  return { modules, grants, grantsLoading: false, branchRestricted: false };
}

function facts(over: Partial<NavFacts> = {}): NavFacts {
  return {
    gate: gate(),
    pathname: "/",
    packId: "ke",
    hasEmployeeHome: false,
    anyActivePolicy: false,
    anyRequest: false,
    ...over,
  };
}

const ids = (sections: { items: NavItem[] }[]) => sections.flatMap((section) => section.items.map((item) => item.id));

describe("navigation", () => {
  it("drops a switched-off module's items from the sidebar, the bottom bar and the palette at once", () => {
    const off = gate({ sales: false, stock: false });
    const sidebar = ids(navSections(facts({ gate: off })));
    expect(sidebar).not.toContain("/invoices");
    expect(sidebar).not.toContain("/till");
    expect(sidebar).not.toContain("/stock");
    expect(bottomItems({ gate: off, openSidebar: () => {} }).map((item) => item.id)).toEqual(["/", "/money", "more"]);
    const pages = matchPages("", off).concat(matchPages("invoice", off), matchPages("stock", off));
    expect(pages.map((page) => page.to)).not.toContain("/invoices");
    expect(pages.map((page) => page.to)).not.toContain("/stock");
  });

  it("drops a section whose items are all hidden", () => {
    const grants = new Set([...ALL_GRANTS].filter((grant) => grant !== "reports.view" && grant !== "tax.view"));
    const insightsOff = gate({ consolidation: false, assets: false, budgets: false, ai: false }, grants);
    const sections = navSections(facts({ gate: insightsOff }));
    expect(sections.map((section) => section.id)).toEqual(["daily", "setup", "accountant"]);
    // The practice console has no gate of its own, so the accountant tools keep just it.
    expect(sections.at(-1)!.items.map((item) => item.id)).toEqual(["/practice"]);
  });

  it.each([
    ["ke", true, ["/people", "/payroll"]],
    ["za", true, ["/people"]],
    ["ke", false, ["/payroll"]],
    ["ng", false, []],
  ])("pack %s with hr %s shows %j of People and Payroll", (packId, hr, shown) => {
    const sidebar = ids(navSections(facts({ packId, gate: gate({ hr }) })));
    expect(sidebar.filter((id) => id === "/people" || id === "/payroll")).toEqual(shown);
  });

  it.each([
    [undefined, null],
    [0, null],
    [1, "1"],
    [99, "99"],
    [100, "99+"],
  ])("badge of %s reads %s", (count, text) => {
    expect(badgeText(count)).toBe(text);
  });

  it("keeps the bottom bar to five items, warning about the rest", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const items = Array.from({ length: 7 }, (_, at): NavItem => ({ id: `/p${at}`, label: `P${at}`, icon: "home" }));
    expect(capBottomItems(items).map((item) => item.id)).toEqual(["/p0", "/p1", "/p2", "/p3", "/p4"]);
    expect(warn).toHaveBeenCalledOnce();
    const full = bottomItems({ gate: gate(), openSidebar: () => {}, openQuickAdd: () => {} });
    expect(full.map((item) => item.label)).toEqual(["Home", "Money", "Record", "Sales", "More"]);
    warn.mockRestore();
  });

  it("matches Home exactly, other paths with their sub-paths, and Sales and More by their own lists", () => {
    const [home, money, , sales, more] = bottomItems({ gate: gate(), openSidebar: () => {}, openQuickAdd: () => {} });
    expect([itemActive(home!, "/"), itemActive(home!, "/money")]).toEqual([true, false]);
    expect([itemActive(money!, "/money/review"), itemActive(money!, "/moneyx")]).toEqual([true, false]);
    expect(itemActive(sales!, "/contacts")).toBe(true);
    expect([itemActive(more!, "/x/loans"), itemActive(more!, "/money")]).toEqual([true, false]);
  });
});

describe("search palette pages", () => {
  it("shows eight pages for an empty query and six while typing", () => {
    expect(matchPages("", gate()).map((page) => page.title)).toEqual(PALETTE_PAGES.slice(0, 8).map((page) => page.title));
    expect(matchPages("e", gate())).toHaveLength(6);
  });

  it("finds a page by its keywords alone, after the title matches", () => {
    const titles = matchPages("bank", gate()).map((page) => page.title);
    expect(titles[0]).toBe("Match with bank");
    expect(titles).toContain("Money");
    expect(titles.indexOf("Money")).toBeGreaterThan(0);
    expect(matchPages("tb", gate()).map((page) => page.title)).toEqual(["Trial balance"]);
  });

  it("ranks a title that starts with the query before one that only holds its words", () => {
    expect(matchPages("new bill", gate()).map((page) => page.title)[0]).toBe("New bill");
    expect(matchPages("Cafe\u0301", gate())).toEqual([]);
    expect(matchPages("  PAYROLL ", gate()).map((page) => page.title)).toEqual(["Payroll"]);
  });

  it("cuts the query to 100 characters after trimming", () => {
    expect(paletteQuery(`  ${"a".repeat(101)}  `)).toBe("a".repeat(100));
    expect(paletteQuery("  fuel ")).toBe("fuel");
  });
});

describe("backup nudge", () => {
  const NOW = Date.UTC(2026, 11, 17, 12);
  const base: BackupInputs = {
    storage: "native",
    lastAt: null,
    entriesAtBackup: null,
    secretSet: false,
    importChecked: false,
    entries: 0,
    pendingStatementLines: 0,
    snoozedUntil: null,
    now: NOW,
  };
  const daysAgo = (days: number) => new Date(NOW - days * 86_400_000).toISOString();

  it.each<[string, Partial<BackupInputs>, string, boolean]>([
    ["private window", { storage: "memory", entries: 50 }, "unsafe-storage", true],
    ["9 entries, no import", { entries: 9 }, "quiet", false],
    ["10 entries", { entries: 10 }, "first", true],
    ["an imported statement", { importChecked: true }, "first", true],
    ["statement lines waiting", { pendingStatementLines: 1 }, "first", true],
    ["an unreadable backup time", { lastAt: "soon", entries: 10 }, "first", true],
    ["stale, entries added since", { lastAt: daysAgo(7), entriesAtBackup: "4", entries: 5 }, "stale", true],
    ["stale, no entries since", { lastAt: daysAgo(30), entriesAtBackup: "5", entries: 5 }, "ok", false],
    ["stale, count at backup unknown", { lastAt: daysAgo(8), entries: 5 }, "stale", true],
    ["six days old", { lastAt: daysAgo(6), entriesAtBackup: "1", entries: 5 }, "ok", false],
    ["snoozed first", { entries: 10, snoozedUntil: NOW + 1 }, "first", false],
  ])("%s → %s", (_, over, kind, banner) => {
    const nudge = backupNudge({ ...base, ...over });
    expect([nudge.kind, nudge.banner]).toEqual([kind, banner]);
  });

  it("'Later' keeps the banner away for three days", () => {
    localStorage.clear();
    const until = snoozeBackup("biz00001", NOW);
    expect(until).toBe(NOW + SNOOZE_MS);
    expect(localStorage.getItem(`${BACKUP_SNOOZED_UNTIL_KEY}:biz00001`)).toBe(String(until));
    const snoozedUntil = readBackupSnooze("biz00001");
    const at = (now: number) => backupNudge({ ...base, entries: 10, snoozedUntil, now }).banner;
    expect([at(NOW + SNOOZE_MS - 1), at(NOW + SNOOZE_MS + 1)]).toEqual([false, true]);
    expect(readBackupSnooze("other0001")).toBeNull();
  });

  it.each<[Partial<BackupInputs>, string | null]>([
    [{ entries: 3 }, null],
    [{ storage: "memory" }, null],
    [{ entries: 10 }, "Not backed up"],
    [{ lastAt: daysAgo(0), entriesAtBackup: "1", entries: 1 }, "Backed up today"],
    [{ lastAt: daysAgo(1), entriesAtBackup: "1", entries: 1 }, "Backed up yesterday"],
    [{ lastAt: daysAgo(9), entriesAtBackup: "1", entries: 2 }, "Backed up 9 days ago"],
  ])("chip for %j reads %s", (over, text) => {
    expect(backupChipText(backupNudge({ ...base, ...over }))).toBe(text);
  });
});

describe("method gate", () => {
  afterEach(() => resetClosedMethodsForTests());

  it("offers only served methods the user may call, and closes one the engine does not know", () => {
    expect(methodOffered("counts", gate())).toBe(true);
    expect(methodOffered("approvalInbox", gate())).toBe(false);
    expect(methodOffered("counts", gate({}, new Set()))).toBe(false);
    markMethodClosed("counts");
    expect(methodOffered("counts", gate())).toBe(false);
  });
});

describe("background runners", () => {
  const book: RunnerBook = { isCloud: false, hasCompany: true, packId: "ke", cloudBackupsOn: false, syncActive: false };

  it("start after their delays where they apply, and stop with the frame", () => {
    vi.useFakeTimers();
    const started: string[] = [];
    const stopped: string[] = [];
    const plug = (id: "recurringInvoices" | "etimsOutbox" | "cloudBackups") =>
      registerRunner(id, () => {
        started.push(id);
        return () => stopped.push(id);
      });
    const unplug = [plug("recurringInvoices"), plug("etimsOutbox"), plug("cloudBackups")];
    const table = startRunners(() => book);
    vi.advanceTimersByTime(1_499);
    expect(started).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(started).toEqual(["recurringInvoices"]);
    vi.advanceTimersByTime(3_000);
    // Cloud backups are off in this book.
    expect(started).toEqual(["recurringInvoices", "etimsOutbox"]);
    table.stop();
    expect(stopped).toEqual(["recurringInvoices", "etimsOutbox"]);

    const early = startRunners(() => book);
    early.stop();
    vi.advanceTimersByTime(5_000);
    expect(started).toHaveLength(2);
    unplug.forEach((fn) => fn());
    vi.useRealTimers();
  });

  it("start and stop cloud copies as their setting changes, one runner at a time, and not before the delay", () => {
    vi.useFakeTimers();
    const events: string[] = [];
    const unplug = (["recurringInvoices", "cloudBackups"] as const).map((id) =>
      registerRunner(id, () => {
        events.push(`start ${id}`);
        return () => events.push(`stop ${id}`);
      }),
    );
    let now: RunnerBook = { ...book, cloudBackupsOn: false };
    const table = startRunners(() => now);
    const set = (patch: Partial<RunnerBook>) => {
      now = { ...now, ...patch };
      table.refresh();
    };
    // Protected before the delay: started at 4 s, not at once.
    set({ cloudBackupsOn: true });
    vi.advanceTimersByTime(3_999);
    expect(events).toEqual(["start recurringInvoices"]);
    vi.advanceTimersByTime(1);
    expect(events).toEqual(["start recurringInvoices", "start cloudBackups"]);
    set({ cloudBackupsOn: true });
    set({ cloudBackupsOn: false });
    set({ cloudBackupsOn: false });
    set({ cloudBackupsOn: true });
    // A slot looked at once stays as it was: the recurring runner is not restarted.
    set({ hasCompany: false });
    set({ hasCompany: true });
    expect(events.slice(2)).toEqual(["stop cloudBackups", "start cloudBackups"]);
    table.stop();
    set({ cloudBackupsOn: true });
    expect(events.slice(4)).toEqual(["stop recurringInvoices", "stop cloudBackups"]);
    unplug.forEach((fn) => fn());
    vi.useRealTimers();
  });
});

describe("quick add and entry points", () => {
  const none = { record: false, invoice: false, import: false, stock: false };

  it("offers each choice by its method, and recording only once the sheet is plugged in", () => {
    const labels = (allowed: typeof none, open?: () => void) =>
      quickAddChoices(allowed, open, () => {}).map((choice) => choice.label);
    expect(labels({ ...none, record: true })).toEqual([]);
    expect(labels({ ...none, record: true }, () => {})).toEqual(["Record a sale", "Record an expense"]);
    expect(labels({ record: false, invoice: true, import: true, stock: true })).toEqual([
      "New invoice",
      "Import M-PESA statement",
      "Stock in",
      "Count stock",
    ]);
  });

  it("opens the record sheet in the chosen direction and unplugs only its own opener", () => {
    const opened: string[] = [];
    const unplug = registerEntryPoint("recordMoney", (direction) => opened.push(direction));
    quickAddChoices({ ...none, record: true }, entryPoint("recordMoney"), () => {}).forEach((choice) => choice.run());
    expect(opened).toEqual(["in", "out"]);
    const newer = registerEntryPoint("recordMoney", () => {});
    unplug();
    expect(entryPoint("recordMoney")).toBeDefined();
    newer();
    expect(entryPoint("recordMoney")).toBeUndefined();
  });
});
