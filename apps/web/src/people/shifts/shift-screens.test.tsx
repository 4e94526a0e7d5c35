// The rota screens and /me on a scripted engine that answers as its replies are shaped:
// the week shows shifts, leave, hours past the limit and conflicts, a day at a time on a
// phone; a shift is planned from a shift type and the engine's warnings are told; last
// week is copied in with the skipped shifts listed, the week published and cleared; a
// shift type is saved and another archived; an agreed swap is approved and turning one
// down needs a reason. In /me the employee clocks in and out, asks a colleague to swap,
// agrees to a swap asked of them and withdraws one of theirs.
import { configure, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createRoute } from "@tanstack/react-router";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import { openPages, testFrame } from "@/page/test/screens";
import { noSearch, search } from "@/page/search";
import type { Rota, Shift, ShiftSwap, ShiftTemplate } from "./shift-types";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>>, toasts: [] as string[] }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] ?? (async () => null) }) }));
// The book keeps Nairobi's time, three hours ahead of the punches' UTC instants.
vi.mock("@/page/book-today", () => {
  const local = (at: string) => new Date(Date.parse(at) + 3 * 3_600_000).toISOString();
  return { useBookClock: () => ({ day: (at: string) => local(at).slice(0, 10), time: (at: string) => local(at).slice(11, 16) }) };
});
vi.mock("@/notify/notify", () => ({
  toast: {
    success: (title: string) => void engine.toasts.push(title),
    warning: (title: string) => void engine.toasts.push(`warning: ${title}`),
    error: (title: string) => void engine.toasts.push(`error: ${title}`),
  },
}));

const { ShiftsPage } = await import("./shifts-page");
const { MePage } = await import("../me/me-page");

const TODAY = "2026-03-04";
const MONDAY = "2026-03-02";
const DAYS = ["2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06", "2026-03-07", "2026-03-08"];

function open(path: string) {
  return openPages(testFrame(TODAY, () => true), path, (root) => [
    createRoute({ getParentRoute: () => root, path: "/people/shifts", validateSearch: search.shifts, component: ShiftsPage }),
    createRoute({ getParentRoute: () => root, path: "/me", validateSearch: noSearch, component: MePage }),
  ]);
}

const person = (id: string, name: string) => ({ id, name, staffNumber: null, jobTitle: null, dims: {}, managerId: null, active: true, workEmail: null, workPhone: null, startDate: "2025-01-06" });

const MORNING: ShiftTemplate = { id: "t1", name: "Morning", start: "06:00", end: "14:00", breakMinutes: 30, overnight: false, colour: "amber", label: "AM", branchId: null, paidMinutes: 450, archived: false };

function shift(id: string, employeeId: string, date: string, changes: Partial<Shift> = {}): Shift {
  return {
    id, employeeId, employeeName: employeeId === "e1" ? "Achieng Otieno" : "Kamau Njoroge", date, start: "06:00", end: "14:00", breakMinutes: 30, overnight: false, paidMinutes: 450,
    templateId: "t1", label: "AM", colour: "amber", branchId: null, note: "", state: "active", published: true, changedAfterPublish: false, changedAt: null, updatedAt: "2026-03-01T08:00:00Z",
    ...changes,
  };
}

const ROTA: Rota = {
  weekStart: MONDAY, days: DAYS, branchId: null,
  employees: [person("e1", "Achieng Otieno"), person("e2", "Kamau Njoroge")],
  shifts: [shift("s1", "e1", "2026-03-05"), shift("s2", "e1", "2026-03-05", { start: "12:00", end: "20:00", label: "" }), shift("s3", "e2", "2026-03-03", { state: "removed" })],
  leave: [{ employeeId: "e2", date: "2026-03-05" }], restDays: [{ employeeId: "e1", date: "2026-03-08" }], holidays: ["2026-03-06"],
  conflicts: [{ employeeId: "e1", date: "2026-03-05", shiftIds: ["s1", "s2"], code: "shift_overlap", text: "Two shifts overlap." }],
  hours: [{ employeeId: "e1", plannedMinutes: 2_760, overLimit: true }, { employeeId: "e2", plannedMinutes: 0, overLimit: false }],
  maxWeeklyMinutes: 2_700, publishedAt: null, changedSincePublish: 0,
};

function swap(id: string, status: ShiftSwap["status"], requester: "e1" | "e2"): ShiftSwap {
  const other = requester === "e1" ? "e2" : "e1";
  const names = { e1: "Achieng Otieno", e2: "Kamau Njoroge" };
  return {
    id, kind: "swap", status, shift: shift(`${id}-a`, requester, "2026-03-10"), colleagueShift: shift(`${id}-b`, other, "2026-03-11"),
    requesterEmployeeId: requester, requesterName: names[requester], colleagueEmployeeId: other, colleagueName: names[other],
    note: "Family visit", colleagueNote: "", decisionNote: "", decidedBy: null, decidedAt: null, createdAt: "2026-03-03T09:00:00Z", updatedAt: "2026-03-03T09:00:00Z",
  };
}

beforeEach(() => {
  setWindowWidth(1280);
  queryClient.clear();
  engine.toasts = [];
  engine.db = {
    shiftRota: vi.fn(async () => ROTA),
    shiftTemplates: vi.fn(async () => [MORNING]),
    saveShift: vi.fn(async (input: { employeeId: string; date: string }) => ({
      shift: shift("s9", input.employeeId, input.date),
      warnings: [{ code: "shift_on_leave", text: "On approved leave that day.", law: null, overridable: true }],
    })),
    copyShiftWeek: vi.fn(async () => ({ created: 3, removed: 0, skipped: [{ employeeId: "e2", date: "2026-03-05", reason: "On approved leave that day" }] })),
    publishShiftWeek: vi.fn(async () => ({ weekStart: MONDAY, branchId: null, publishedAt: "2026-03-04T07:00:00Z", shifts: 3, people: 2, conflicts: [] })),
    shiftSwaps: vi.fn(async () => [swap("w1", "accepted", "e1")]),
    decideShiftSwap: vi.fn(async () => swap("w1", "approved", "e1")),
  };
});

it("shows the week's shifts, leave, holiday, hours past the limit and conflicts", async () => {
  open("/people/shifts");
  const achieng = within(await screen.findByRole("row", { name: "Achieng Otieno" }));
  expect(engine.db.shiftRota).toHaveBeenCalledWith({ weekStart: MONDAY });
  achieng.getByRole("button", { name: "Achieng Otieno, Thu 5 Mar, 06:00 to 14:00" });
  achieng.getByText("46h");
  achieng.getByText("Rest");
  const kamau = within(screen.getByRole("row", { name: "Kamau Njoroge" }));
  kamau.getByText("Leave");
  expect(kamau.queryAllByRole("button", { name: /Kamau Njoroge, / })).toHaveLength(0);
  screen.getByText("Achieng Otieno, Thu 5 Mar: Two shifts overlap.");
  screen.getByText("2 shifts for 1 person");
  screen.getByText("Not published");
});

it("shows a phone one day of the week at a time, today's first", async () => {
  const user = userEvent.setup();
  setWindowWidth(390);
  open("/people/shifts");
  await screen.findByRole("heading", { level: 3, name: "Wed 4 Mar" });
  expect(within(screen.getByRole("listitem", { name: "Achieng Otieno" })).queryAllByRole("button", { name: /^Achieng Otieno, / })).toHaveLength(0);
  await user.click(screen.getByRole("radio", { name: "Thu" }));
  const achieng = within(screen.getByRole("listitem", { name: "Achieng Otieno" }));
  achieng.getByRole("button", { name: "Achieng Otieno, Thu 5 Mar, 06:00 to 14:00" });
  achieng.getByText("46h planned, over the 45h limit");
  within(screen.getByRole("listitem", { name: "Kamau Njoroge" })).getByText("Leave");
});

it("plans a shift from a shift type and tells the engine's warnings", async () => {
  const user = userEvent.setup();
  open("/people/shifts");
  await user.click(await screen.findByRole("button", { name: "Plan a shift for Kamau Njoroge on Thu 5 Mar" }));
  const dialog = await screen.findByRole("dialog", { name: "Plan a shift" });
  expect(within(dialog).getByLabelText("Starts")).toHaveValue("06:00");
  await user.clear(within(dialog).getByLabelText("Ends"));
  await user.type(within(dialog).getByLabelText("Ends"), "05:00");
  within(dialog).getByText("Ends the next day");
  await user.click(within(dialog).getByRole("button", { name: "Save shift" }));
  await waitFor(() =>
    expect(engine.db.saveShift).toHaveBeenCalledWith({
      id: null, employeeId: "e2", date: "2026-03-05", templateId: "t1", start: "06:00", end: "05:00", breakMinutes: 30, overnight: true, colour: "amber", label: "AM", note: "",
    }),
  );
  expect(engine.toasts).toEqual(["Shift saved", "warning: On approved leave that day."]);
});

it("copies last week in, listing what was not copied, publishes the week and clears it", async () => {
  const user = userEvent.setup();
  open("/people/shifts");
  await user.click(await screen.findByRole("button", { name: "Copy last week" }));
  const copying = await screen.findByRole("dialog", { name: "Copy last week into this one" });
  await user.click(within(copying).getByRole("checkbox"));
  await user.click(within(copying).getByRole("button", { name: "Copy last week" }));
  await waitFor(() => expect(engine.db.copyShiftWeek).toHaveBeenCalledWith({ fromWeek: "2026-02-23", toWeek: MONDAY, branchId: null, replace: true }));
  await screen.findByText("Kamau Njoroge, Thu 5 Mar: On approved leave that day");

  await user.click(screen.getByRole("button", { name: "Publish" }));
  await user.click(within(await screen.findByRole("dialog", { name: "Publish this week?" })).getByRole("button", { name: "Publish" }));
  await waitFor(() => expect(engine.db.publishShiftWeek).toHaveBeenCalledWith({ weekStart: MONDAY, branchId: null }));

  engine.db.clearShiftWeek = vi.fn(async () => ({ created: 0, removed: 2, skipped: [] }));
  await user.click(screen.getByRole("button", { name: "Clear week" }));
  await user.click(within(await screen.findByRole("dialog", { name: "Clear this week?" })).getByRole("button", { name: "Clear week" }));
  await waitFor(() => expect(engine.db.clearShiftWeek).toHaveBeenCalledWith({ weekStart: MONDAY, branchId: null }));
  expect(engine.toasts).toEqual(["3 shifts copied", "Week published: 3 shifts, 2 people told", "2 shifts removed"]);
});

// The question leaves on a later frame; held there, it still reads as the copy
// it asked, never as the publish question beside the page's own Publish.
it("lets the copy question leave as itself, with no second Publish while it goes", async () => {
  const user = userEvent.setup();
  open("/people/shifts");
  await user.click(await screen.findByRole("button", { name: "Copy last week" }));
  const copying = await screen.findByRole("dialog", { name: "Copy last week into this one" });
  const frames: FrameRequestCallback[] = [];
  const holdFrames = vi.spyOn(window, "requestAnimationFrame").mockImplementation((frame) => frames.push(frame));
  await user.click(within(copying).getByRole("button", { name: "Copy last week" }));
  await waitFor(() => expect(engine.db.copyShiftWeek).toHaveBeenCalled());
  expect(screen.queryByText("Publish this week?")).toBeNull();
  holdFrames.mockRestore();
  for (const frame of frames.splice(0)) frame(performance.now());
  await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  expect(screen.getAllByRole("button", { name: "Publish" })).toHaveLength(1);
});

it("approves an agreed swap, and turns one down only with a reason", async () => {
  const user = userEvent.setup();
  open("/people/shifts?tab=swaps");
  const agreed = await screen.findByRole("listitem", { name: "Achieng Otieno, 2026-03-10" });
  within(agreed).getByText("Achieng Otieno with Kamau Njoroge");
  within(agreed).getByText("Waiting for a decision");
  await user.click(within(agreed).getByRole("button", { name: "Turn down" }));
  const rejecting = await screen.findByRole("dialog", { name: "Turn down this swap?" });
  await user.click(within(rejecting).getByRole("button", { name: "Turn down" }));
  await within(rejecting).findByText("Add a reason for turning the swap down.");
  expect(engine.db.decideShiftSwap).not.toHaveBeenCalled();
  await user.click(within(rejecting).getByRole("button", { name: "Keep" }));

  await user.click(within(agreed).getByRole("button", { name: "Approve" }));
  await user.click(within(await screen.findByRole("dialog", { name: "Approve" })).getByRole("button", { name: "Approve" }));
  await waitFor(() => expect(engine.db.decideShiftSwap).toHaveBeenCalledWith({ id: "w1", approve: true, note: "" }));
  expect(engine.toasts).toEqual(["Swap approved"]);
});

it("saves a shift type that ends the next day and archives another", async () => {
  const user = userEvent.setup();
  engine.db.saveShiftTemplate = vi.fn(async (input: object) => ({ ...MORNING, ...input, id: "t2" }));
  engine.db.archiveShiftTemplate = vi.fn(async () => ({ ...MORNING, archived: true }));
  open("/people/shifts?tab=templates");
  const morning = await screen.findByRole("listitem", { name: "Morning" });
  within(morning).getByText("7h30 paid");
  await user.click(screen.getByRole("button", { name: "Add shift type" }));
  const dialog = await screen.findByRole("dialog", { name: "Shift type" });
  await user.type(within(dialog).getByLabelText("Name"), "Night");
  await user.clear(within(dialog).getByLabelText("Starts"));
  await user.type(within(dialog).getByLabelText("Starts"), "22:00");
  await user.clear(within(dialog).getByLabelText("Ends"));
  await user.type(within(dialog).getByLabelText("Ends"), "06:00");
  await user.click(within(dialog).getByRole("button", { name: "Save shift type" }));
  await waitFor(() =>
    expect(engine.db.saveShiftTemplate).toHaveBeenCalledWith({ id: null, name: "Night", start: "22:00", end: "06:00", breakMinutes: 60, overnight: true, colour: "blue", label: "", branchId: null }),
  );

  await user.click(within(morning).getByRole("button", { name: "Archive" }));
  await user.click(within(await screen.findByRole("dialog", { name: "Archive Morning?" })).getByRole("button", { name: "Archive" }));
  await waitFor(() => expect(engine.db.archiveShiftTemplate).toHaveBeenCalledWith({ id: "t1", note: "" }));
  expect(engine.toasts).toEqual(["Night saved", "Morning archived"]);
});

describe("/me", () => {
  beforeEach(() => {
    setWindowWidth(390);
    let last: object | null = null;
    engine.db.myClock = vi.fn(async () => last);
    engine.db.clockIn = vi.fn(async () => (last = { id: "k1", employeeId: "e1", at: "2026-03-04T05:02:00Z", kind: "in", deviceId: null, actorId: "u1" }));
    engine.db.clockOut = vi.fn(async () => (last = { id: "k2", employeeId: "e1", at: "2026-03-04T14:30:00Z", kind: "out", deviceId: null, actorId: "u1" }));
    engine.db.myLeave = vi.fn(async () => ({ balances: [], requests: [], types: [], warnings: [] }));
    engine.db.myShifts = vi.fn(async () => [shift("s5", "e1", "2026-03-10")]);
    engine.db.myShiftSwaps = vi.fn(async () => [swap("w2", "asked", "e2"), swap("w3", "asked", "e1")]);
    engine.db.shiftSwapOptions = vi.fn(async () => [
      { id: "e2", name: "Kamau Njoroge", free: true, shifts: [{ shift: shift("s7", "e2", "2026-03-11"), fits: true }] },
      { id: "e3", name: "Wanjiru Mwangi", free: false, shifts: [] },
    ]);
    engine.db.requestShiftSwap = vi.fn(async () => swap("w4", "asked", "e1"));
    engine.db.respondShiftSwap = vi.fn(async () => swap("w2", "accepted", "e2"));
    engine.db.withdrawShiftSwap = vi.fn(async () => swap("w3", "withdrawn", "e1"));
  });

  it("clocks in and out, the last punch shown in the book's time", async () => {
    const user = userEvent.setup();
    open("/me");
    await screen.findByText("You haven't clocked in yet.");
    await user.click(screen.getByRole("button", { name: "Clock in" }));
    await waitFor(() => expect(engine.db.clockIn).toHaveBeenCalledWith({ deviceId: null }));
    await screen.findByText("Clocked in since 08:02");
    await user.click(screen.getByRole("button", { name: "Clock out" }));
    await waitFor(() => expect(engine.db.clockOut).toHaveBeenCalledWith({ deviceId: null }));
    await screen.findByText("Clocked out at 17:30");
    expect(engine.toasts).toEqual(["Clocked in · 08:02", "Clocked out · 17:30"]);
  });

  it("asks a colleague to swap a shift, agrees to one asked of them and withdraws their own", async () => {
    const user = userEvent.setup();
    open("/me");
    const mine = within(await screen.findByRole("list", { name: "My shifts" }));
    await user.click(mine.getByRole("button", { name: "Swap" }));
    const asking = await screen.findByRole("dialog", { name: "Swap or give away this shift" });
    await user.click(within(asking).getByRole("combobox", { name: "Colleague" }));
    expect(await screen.findByRole("option", { name: "Wanjiru Mwangi · No shift of theirs fits" })).toHaveAttribute("aria-disabled", "true");
    await user.click(screen.getByRole("option", { name: "Kamau Njoroge" }));
    await user.click(within(asking).getByRole("combobox", { name: "Their shift" }));
    await user.click(await screen.findByRole("option", { name: "Wed 11 Mar 06:00–14:00" }));
    await user.click(within(asking).getByRole("button", { name: "Ask" }));
    await waitFor(() => expect(engine.db.requestShiftSwap).toHaveBeenCalledWith({ shiftId: "s5", kind: "swap", colleagueId: "e2", colleagueShiftId: "s7", note: "" }));
    expect(engine.toasts).toContain("Asked Kamau Njoroge");

    const swaps = within(screen.getByRole("list", { name: "My swaps" }));
    const [askedOfMe, mineAsked] = swaps.getAllByRole("listitem");
    within(askedOfMe!).getByText("Kamau Njoroge asked you");
    expect(within(mineAsked!).queryByRole("button", { name: "Agree" })).toBeNull();
    await user.click(within(askedOfMe!).getByRole("button", { name: "Agree" }));
    await waitFor(() => expect(engine.db.respondShiftSwap).toHaveBeenCalledWith({ id: "w2", accept: true, note: "" }));

    await user.click(within(mineAsked!).getByRole("button", { name: "Withdraw" }));
    await user.click(within(await screen.findByRole("dialog", { name: "Withdraw this swap?" })).getByRole("button", { name: "Withdraw" }));
    await waitFor(() => expect(engine.db.withdrawShiftSwap).toHaveBeenCalledWith({ id: "w3", note: "" }));
  });
});
