// The policies and change requests screens on a scripted engine: a draft is issued after
// its question, an issued policy changes as a new version naming it, a decline waits for
// a reason, an approval sends the decision alone, and the settings name an issued
// privacy notice.
import { configure, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createRoute } from "@tanstack/react-router";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import { openPages, testFrame } from "@/page/test/screens";
import { noSearch } from "@/page/search";
import type { HrPolicy } from "./policies/policy-rules";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>>, toasts: [] as string[] }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] ?? (async () => null) }) }));
vi.mock("@/notify/notify", () => ({
  toast: { success: (title: string) => void engine.toasts.push(title), error: (title: string) => void engine.toasts.push(`error: ${title}`), warning: () => undefined },
}));

const { PoliciesPage } = await import("./policies/policies-page");
const { RequestsPage } = await import("./requests/requests-page");
const { SettingsPage } = await import("./settings/settings-page");

const policy = (id: string, issuedOn: string | null, fields: Partial<HrPolicy["input"]> = {}): HrPolicy => ({
  id, input: { id, kind: "handbook", title: "Staff handbook", version: 1, supersedesId: null, bodyMd: "# Hours", attachmentId: null, ...fields }, issuedOn, archived: false, acknowledgedAt: null,
});

function open(path: string) {
  const frame = testFrame("2026-03-02", () => true);
  return openPages(frame, path, (root) => [
    createRoute({ getParentRoute: () => root, path: "/people/policies", validateSearch: noSearch, component: PoliciesPage }),
    createRoute({ getParentRoute: () => root, path: "/people/requests", validateSearch: noSearch, component: RequestsPage }),
    createRoute({ getParentRoute: () => root, path: "/people/settings", validateSearch: noSearch, component: SettingsPage }),
  ]);
}

beforeEach(() => {
  setWindowWidth(1280);
  queryClient.clear();
  engine.toasts = [];
  engine.db = { employeeDirectory: vi.fn(async () => [{ id: "e1", name: "Achieng Otieno" }]) };
});

it("issues a draft after asking, and starts a new version of an issued policy that names it", async () => {
  engine.db.hrPolicies = vi.fn(async () => [policy("p1", "2026-01-10"), policy("p2", null, { kind: "safety", title: "Safety rules" })]);
  engine.db.issuePolicy = vi.fn(async () => policy("p2", "2026-03-02"));
  engine.db.savePolicy = vi.fn(async () => policy("p3", null));
  open("/people/policies");
  const user = userEvent.setup();
  const rows = await screen.findAllByRole("listitem");
  expect(rows.map((row) => row.textContent)).toEqual([
    expect.stringMatching(/^Staff handbook.*Version 1.*Issued.*Current/),
    expect.stringMatching(/^Safety rules.*Version 1Draft/),
  ]);
  await user.click(within(rows[1]!).getByRole("button", { name: "Issue" }));
  await user.click(within(await screen.findByRole("dialog", { name: "Issue Safety rules?" })).getByRole("button", { name: "Issue" }));
  await waitFor(() => expect(engine.db.issuePolicy).toHaveBeenCalledWith("p2"));
  expect(engine.toasts).toEqual(["Safety rules issued"]);

  await user.click(within(rows[0]!).getByRole("button", { name: "New version" }));
  const dialog = await screen.findByRole("dialog", { name: "New version" });
  expect(within(dialog).getByLabelText("Version")).toHaveValue("2");
  await user.click(within(dialog).getByRole("button", { name: "Save draft" }));
  await waitFor(() => expect(engine.db.savePolicy).toHaveBeenCalledWith({ kind: "handbook", title: "Staff handbook", version: 2, supersedesId: "p1", bodyMd: "# Hours" }));
});

it("declines a change only with a reason, and approves one with the decision alone", async () => {
  const request = (id: string) => ({
    id, employeeId: "e1", userId: "u1", input: { changes: { personalPhone: "0722000111", kraPin: { hidden: true } }, note: "New line" }, status: "pending",
    previousContactNotifiedAt: null, decidedBy: null, decidedAt: null, createdAt: "2026-03-01T08:00:00Z",
  });
  engine.db.profileChangeRequests = vi.fn(async () => [request("r1"), request("r2")]);
  engine.db.decideProfileChange = vi.fn(async () => null);
  open("/people/requests");
  const user = userEvent.setup();
  const rows = await screen.findAllByRole("listitem");
  expect(engine.db.profileChangeRequests).toHaveBeenCalledWith({ status: "pending" });
  expect(within(rows[0]!).getByText("Hidden")).toBeInTheDocument();
  await user.click(within(rows[0]!).getByRole("button", { name: "Decline" }));
  const decline = await screen.findByRole("dialog", { name: "Decline Achieng Otieno's change?" });
  await user.click(within(decline).getByRole("button", { name: "Decline" }));
  expect(await within(decline).findByText("Add a reason for rejecting this request.")).toBeInTheDocument();
  expect(engine.db.decideProfileChange).not.toHaveBeenCalled();
  await user.type(within(decline).getByLabelText("Reason"), "Not your number");
  await user.click(within(decline).getByRole("button", { name: "Decline" }));
  await waitFor(() => expect(engine.db.decideProfileChange).toHaveBeenCalledWith({ id: "r1", approve: false, note: "Not your number" }));

  await user.click(within(rows[1]!).getByRole("button", { name: "Approve" }));
  await user.click(within(await screen.findByRole("dialog", { name: "Approve Achieng Otieno's change?" })).getByRole("button", { name: "Approve" }));
  await waitFor(() => expect(engine.db.decideProfileChange).toHaveBeenLastCalledWith({ id: "r2", approve: true }));
  expect(engine.toasts).toEqual(["Achieng Otieno's change declined", "Achieng Otieno's change approved"]);
});

it("names an issued privacy notice in the settings, or none for the latest one", async () => {
  const settings = {
    workPattern: [6, 7], weeklyHoursMilli: 45_000, leaveYear: "calendar", dayRateDivisor: 30, deductionDayBasis: "working_days_in_month", leavePayBasis: "working_days_per_year",
    severanceBasis: "basic", accrualPauseAfterDays: 0, retirementAge: 60, approvalEscalationDays: 3, anniversariesOnHome: true, retentionYears: 5, privacyNoticePolicyId: null, packOverrides: [],
  };
  engine.db.hrSettings = vi.fn(async () => settings);
  engine.db.saveHrSettings = vi.fn(async (saved: unknown) => saved);
  engine.db.hrPolicies = vi.fn(async () => [
    policy("p1", "2026-01-10"),
    policy("p8", null, { kind: "privacy_notice", title: "Draft notice" }),
    policy("p9", "2026-02-01", { kind: "privacy_notice", title: "How we keep your data", version: 2 }),
  ]);
  open("/people/settings");
  const user = userEvent.setup();
  const form = await screen.findByRole("form", { name: "People settings" });
  await user.click(await within(form).findByRole("combobox", { name: "Privacy notice" }));
  expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual(["The latest issued privacy notice", "How we keep your data, version 2"]);
  await user.click(screen.getByRole("option", { name: "How we keep your data, version 2" }));
  await user.click(within(form).getByRole("button", { name: "Save settings" }));
  await waitFor(() => expect(engine.db.saveHrSettings).toHaveBeenCalledWith({ ...settings, privacyNoticePolicyId: "p9" }));
});
