// The health-and-safety screen on a scripted engine: the overview's figures, an incident
// that cannot close while an action is open and is investigated, and an employee's own
// report from My work.
import { configure, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createRoute } from "@tanstack/react-router";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import { search } from "@/page/search";
import { openPages, testFrame } from "@/page/test/screens";
import type { SafetyIncident } from "./safety-types";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>>, toasts: [] as string[] }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] ?? (async () => null) }) }));
vi.mock("@/notify/notify", () => ({ toast: { success: (title: string) => void engine.toasts.push(title), error: (title: string) => void engine.toasts.push(`error: ${title}`) } }));

const { SafetyPage } = await import("./safety-page");
const { MyIncidentsCard } = await import("./my-incidents-card");

const TODAY = "2026-06-15";
const incident: SafetyIncident = {
  id: "i1",
  input: { id: "i1", occurredOn: "2026-06-10", occurredTime: "09:15", location: "Store room", kind: "injury", severity: "first_aid", description: "Slipped on a wet floor", employeeId: "e1", personName: null, injury: "", treatment: "", daysLost: 0, witnesses: "", authorityNotifiedOn: null, insurerNotifiedOn: null },
  status: "investigating",
  reportedOn: "2026-06-10",
  reportedBy: "Wanjiru",
  healthHidden: true,
  person: "Achieng Otieno",
  rootCause: "Leaking pipe",
  findings: "Floor left wet",
  investigator: "Wanjiru",
  closedOn: null,
  openActions: 1,
  actions: [{ id: "a1", input: { id: "a1", sourceKind: "incident", sourceId: "i1", title: "Fix the pipe", ownerEmployeeId: null, dueOn: "2026-06-12", note: "" }, status: "open", ownerName: null, doneOn: null, overdue: true }],
  warnings: [{ code: "safety_notice_due", text: "Send the written notice to the area occupational safety and health officer by 2026-06-17.", law: "OSHA 2007 s.21", overridable: true }],
};

function open(path: string, modules: Record<string, boolean> = {}) {
  const frame = testFrame(TODAY, () => true);
  return openPages({ ...frame, gate: { ...frame.gate, modules } }, path, (root) => [
    createRoute({ getParentRoute: () => root, path: "/people/safety", validateSearch: search.safety, component: SafetyPage }),
    createRoute({ getParentRoute: () => root, path: "/me", component: () => <MyIncidentsCard readOnly={false} /> }),
  ]);
}

beforeEach(() => {
  setWindowWidth(1280);
  queryClient.clear();
  engine.toasts = [];
  engine.db = {
    safetyOverview: vi.fn(async () => ({ openIncidents: 1, noticesDue: 1, openActions: 1, overdueActions: 1, inspectionsDue: 0, nextMeetingDue: null, committeeNeeded: true })),
    safetyIncidents: vi.fn(async () => [incident]),
    getSafetyIncident: vi.fn(async () => incident),
    investigateSafetyIncident: vi.fn(async () => incident),
    myIncidents: vi.fn(async () => []),
    reportMyIncident: vi.fn(async () => ({ id: "i2", occurredOn: TODAY, kind: "near_miss", location: "Gate", description: "Loose rail", status: "reported", reportedOn: TODAY })),
  };
});

it("shows the overview's figures and asks for a committee", async () => {
  open("/people/safety");
  const overview = await screen.findByRole("region", { name: "Overview" });
  within(overview).getByText("With more than 20 staff, form a safety and health committee.");
  within(overview).getByRole("button", { name: "Open actions: 1" });
  within(overview).getByText("1 overdue");
});

it("holds an incident open while an action is, and saves its investigation", async () => {
  const user = userEvent.setup();
  open("/people/safety?tab=incidents");
  const card = await screen.findByRole("region", { name: "Incidents" });
  await user.click(await within(card).findByRole("button", { name: /^Open Injury/ }));
  const sheet = await screen.findByRole("dialog", { name: /^Injury/ });
  await within(sheet).findByText(/Send the written notice/);
  within(sheet).getByText("Health details are hidden from you.");
  expect(within(sheet).getByRole("button", { name: "Close incident" })).toBeDisabled();
  within(sheet).getByText("Finish or cancel the open actions first");
  within(within(sheet).getByRole("listitem", { name: "Fix the pipe" })).getByText("Overdue");

  await user.click(within(sheet).getByRole("button", { name: "Investigate" }));
  const dialog = await screen.findByRole("dialog", { name: "Investigate" });
  await user.clear(within(dialog).getByRole("textbox", { name: "Days off work" }));
  await user.type(within(dialog).getByRole("textbox", { name: "Days off work" }), "2");
  await user.click(within(dialog).getByRole("button", { name: "Save" }));
  await waitFor(() =>
    expect(engine.db.investigateSafetyIncident).toHaveBeenCalledWith({ id: "i1", rootCause: "Leaking pipe", findings: "Floor left wet", investigator: "Wanjiru", daysLost: 2, authorityNotifiedOn: null, insurerNotifiedOn: null }),
  );
});

it("cancels an action only with a reason, and adds one of no particular source", async () => {
  const user = userEvent.setup();
  engine.db.safetyActions = vi.fn(async () => incident.actions);
  engine.db.finishSafetyAction = vi.fn(async () => null);
  engine.db.saveSafetyAction = vi.fn(async () => null);
  open("/people/safety?tab=actions");
  const card = await screen.findByRole("region", { name: "Corrective actions" });
  const row = await within(card).findByRole("listitem", { name: "Fix the pipe" });
  within(row).getByText(/^Incident · Due/);
  await user.click(within(row).getByRole("button", { name: "Cancel: Fix the pipe" }));
  const cancelling = await screen.findByRole("dialog", { name: "Cancel: Fix the pipe" });
  await user.click(within(cancelling).getByRole("button", { name: "Cancel" }));
  await within(cancelling).findByText("Say why it is cancelled.");
  expect(engine.db.finishSafetyAction).not.toHaveBeenCalled();
  await user.type(within(cancelling).getByRole("textbox"), "Pipe replaced by the landlord");
  await user.click(within(cancelling).getByRole("button", { name: "Cancel" }));
  await waitFor(() => expect(engine.db.finishSafetyAction).toHaveBeenCalledWith({ id: "a1", cancelled: true, note: "Pipe replaced by the landlord" }));

  await user.click(within(card).getByRole("button", { name: "Add action" }));
  const adding = await screen.findByRole("dialog", { name: "Add action" });
  await user.type(within(adding).getByRole("textbox", { name: "What needs doing" }), "Mark the fire exits");
  await user.click(within(adding).getByRole("button", { name: "Save" }));
  await waitFor(() => expect(engine.db.saveSafetyAction).toHaveBeenCalledWith({ id: null, sourceKind: "other", sourceId: null, title: "Mark the fire exits", ownerEmployeeId: null, dueOn: TODAY, note: "" }));
});

it("lets an employee report an incident, refused beside the field until it says where", async () => {
  const user = userEvent.setup();
  open("/me");
  const card = await screen.findByRole("region", { name: "Incidents I reported" });
  await within(card).findByText("You have not reported any incident.");
  await user.click(within(card).getByRole("button", { name: "Report an incident" }));
  const dialog = await screen.findByRole("dialog", { name: "Report an incident" });
  await user.type(within(dialog).getByRole("textbox", { name: "What happened, in a few sentences" }), "Loose rail");
  await user.click(within(dialog).getByRole("button", { name: "Report an incident" }));
  await within(dialog).findByText("Say where it happened.");
  expect(engine.db.reportMyIncident).not.toHaveBeenCalled();
  await user.type(within(dialog).getByRole("textbox", { name: "Where" }), "Gate");
  await user.click(within(dialog).getByRole("button", { name: "Report an incident" }));
  await waitFor(() =>
    expect(engine.db.reportMyIncident).toHaveBeenCalledWith({ occurredOn: TODAY, occurredTime: null, location: "Gate", kind: "near_miss", description: "Loose rail", injured: false, injury: "", witnesses: "" }),
  );
  await waitFor(() => expect(engine.toasts).toContain("Thank you. Your report is with HR."));
});

it("leaves the employee's reports out while safety is switched off", async () => {
  open("/me", { safety: false });
  await waitFor(() => expect(screen.queryByRole("region", { name: "Incidents I reported" })).toBeNull());
  expect(engine.db.myIncidents).not.toHaveBeenCalled();
});
