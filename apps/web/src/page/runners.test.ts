import { describe, expect, it, vi } from "vitest";
import { registerRunner, startRunners, type RunnerBook } from "./runners";

describe("background runners", () => {
  const book: RunnerBook = { isCloud: false, hasCompany: true, packId: "ke", cloudBackupsOn: false, recurringOn: true, syncActive: false };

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

  it("leave the repeating invoices alone where the engine does not offer their run", () => {
    vi.useFakeTimers();
    const started: string[] = [];
    const unplug = registerRunner("recurringInvoices", () => void started.push("recurringInvoices"));
    const table = startRunners(() => ({ ...book, recurringOn: false }));
    vi.advanceTimersByTime(5_000);
    expect(started).toEqual([]);
    table.stop();
    unplug();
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
