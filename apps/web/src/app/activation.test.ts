import { afterEach, describe, expect, it, vi } from "vitest";
import { createQueryClient, STATUS_KEY } from "@/engine/query-client";
import { activationBook, startActivationMeasurement } from "./activation";
import type { BookStatus } from "@/page/status";

const listEntries = vi.fn();
const listInvoices = vi.fn();
const listStatementLines = vi.fn();
vi.mock("@/engine/client", () => ({
  db: {
    listEntries: (...args: unknown[]) => listEntries(...args),
    listInvoices: (...args: unknown[]) => listInvoices(...args),
    listStatementLines: (...args: unknown[]) => listStatementLines(...args),
  },
}));

const company = { name: "Duka", packId: "ke", currency: "KES", createdAt: new Date().toISOString() };
const open: BookStatus = {
  businessId: "shop1",
  ready: true,
  lockedByOtherTab: false,
  storage: "opfs",
  sqliteVersion: "3.40.1",
  company,
  error: null,
};

afterEach(() => {
  localStorage.clear();
  listEntries.mockReset();
  listInvoices.mockReset();
  listStatementLines.mockReset();
  vi.unstubAllGlobals();
});

describe("the book activation reads", () => {
  it.each([
    ["open with a company", open, true],
    ["not ready", { ...open, ready: false }, false],
    ["open in another tab", { ...open, lockedByOtherTab: true }, false],
    ["failing", { ...open, error: "The book is damaged." }, false],
    ["without a company", { ...open, company: null }, false],
    ["with a company of no creation time", { ...open, company: { ...company, createdAt: undefined } }, false],
  ])("%s: %s", (_, status, read) => {
    expect(activationBook(status as BookStatus)).toEqual(
      read ? { packId: "ke", currency: "KES", createdAt: company.createdAt } : null,
    );
  });
});

describe("activation on the page", () => {
  it("reads the entries from the day of set-up after the counts refresh and reports Activated once", async () => {
    localStorage.setItem("tavoro.measurementConsent", "granted");
    const fetch = vi.fn(() => Promise.resolve(new Response("{}")));
    vi.stubGlobal("fetch", fetch);
    const entries = Array.from({ length: 22 }, (_, n) => ({ id: `e${n}`, source: n < 2 ? "opening" : "manual" }));
    listEntries.mockResolvedValue(entries);
    const client = createQueryClient();
    client.setQueryData(STATUS_KEY, open);
    const stop = startActivationMeasurement(client);
    client.setQueryData(["db", "monthly", "2026-12-05", 6], {});
    client.setQueryData(["db", "counts", { today: "2026-12-05" }], { entries: 22 });
    await vi.waitFor(() => expect(fetch).toHaveBeenCalledTimes(1), { timeout: 3_000 });
    expect(listEntries).toHaveBeenCalledWith({ from: company.createdAt.slice(0, 10) });
    expect(listInvoices).not.toHaveBeenCalled();
    const [, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(JSON.parse(init.body as string).events[0].name).toBe("Activated");
    client.setQueryData(["db", "counts", { today: "2026-12-06" }], { entries: 23 });
    await new Promise((resolve) => setTimeout(resolve, 1_700));
    expect(listEntries).toHaveBeenCalledTimes(1);
    stop();
  });

  it("reads invoices from the day of set-up, then posted statement lines, while the entries fall short", async () => {
    localStorage.setItem("tavoro.measurementConsent", "granted");
    const fetch = vi.fn(() => Promise.resolve(new Response("{}")));
    vi.stubGlobal("fetch", fetch);
    listEntries.mockResolvedValue([{ id: "e1", source: "manual" }]);
    listInvoices.mockResolvedValue([{ status: "issued" }, { status: "draft" }]);
    listStatementLines.mockResolvedValue([{ id: "l1", status: "posted" }]);
    const client = createQueryClient();
    client.setQueryData(STATUS_KEY, open);
    const stop = startActivationMeasurement(client);
    client.setQueryData(["db", "counts", { today: "2026-12-05" }], { entries: 1 });
    await vi.waitFor(() => expect(fetch).toHaveBeenCalledTimes(1), { timeout: 3_000 });
    expect(listInvoices).toHaveBeenCalledWith({ from: company.createdAt.slice(0, 10) });
    expect(listStatementLines).toHaveBeenCalledWith("posted");
    stop();
  });
});
