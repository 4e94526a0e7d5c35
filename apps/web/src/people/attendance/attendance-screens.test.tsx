// The attendance screens on a scripted engine that answers as its replies are shaped: the
// day sheet of a branch sends only the marks made, refuses unreadable hours and lists the
// import's refused rows; overtime is claimed for someone with a rate and an approved claim needs a
// note to be cancelled; a casual worker is converted with a draft contract.
import { configure, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createRoute } from "@tanstack/react-router";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import { openPages, testFrame } from "@/page/test/screens";
import { noSearch, search } from "@/page/search";
import type { AttendanceDay, CasualRegisterRow, OvertimeClaim } from "./attendance-types";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>>, toasts: [] as string[] }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] ?? (async () => null) }) }));
vi.mock("@/notify/notify", () => ({
  toast: {
    success: (title: string) => void engine.toasts.push(title),
    warning: (title: string) => void engine.toasts.push(`warning: ${title}`),
    error: (title: string) => void engine.toasts.push(`error: ${title}`),
  },
}));

const { AttendancePage } = await import("./attendance-page");

const TODAY = "2026-03-02";

function open(path: string) {
  return openPages(testFrame(TODAY, () => true), path, (root) => [
    createRoute({ getParentRoute: () => root, path: "/people/attendance", validateSearch: search.attendance, component: AttendancePage }),
    createRoute({ getParentRoute: () => root, path: "/approvals", validateSearch: noSearch, component: () => <h1>Approvals</h1> }),
  ]);
}

const person = (id: string, name: string) => ({ id, name, staffNumber: `S-${id}`, jobTitle: null, dims: {}, managerId: null, active: true, workEmail: null, workPhone: null, startDate: "2025-01-06" });
const ACHIENG = person("e1", "Achieng Otieno");
const KAMAU = person("e2", "Kamau Njoroge");
const WANJIRU = person("e3", "Wanjiru Mwangi");

const day = (employee: typeof ACHIENG, status: AttendanceDay["status"], updatedAt: string, hoursMilli: number | null = null): AttendanceDay => ({
  id: `d-${employee.id}`, employee, date: TODAY, status, hoursMilli, source: updatedAt ? "phone" : "sheet", note: "", recordedBy: updatedAt ? "owner" : "", updatedAt,
});

const claim = (id: string, status: OvertimeClaim["status"]): OvertimeClaim => ({
  id, input: { employeeId: "e1", date: "2026-02-27", hoursMilli: 2_500, class: "weekday", rateBps: 15_000, note: "" }, status, payrollRunId: null, requesterId: "owner", dims: {}, warnings: [],
});

beforeEach(() => {
  setWindowWidth(1280);
  queryClient.clear();
  engine.toasts = [];
  engine.db = {
    employeeDirectory: vi.fn(async () => [ACHIENG, KAMAU, WANJIRU]),
    attendanceSheet: vi.fn(async () => [day(ACHIENG, "present", "2026-03-02T05:02:00Z", 3_000), day(KAMAU, "leave", "")]),
    recordAttendance: vi.fn(async (input: { rows: unknown[] }) => input.rows.map(() => day(WANJIRU, "present", "2026-03-02T09:00:00Z"))),
    overtimeClaims: vi.fn(async () => [claim("c1", "approved")]),
    submitOvertime: vi.fn(async () => ({ ...claim("c2", "submitted"), warnings: [{ code: "overtime_not_eligible", text: "Achieng Otieno is not marked as eligible for overtime.", law: null, overridable: true }] })),
    cancelOvertime: vi.fn(async () => claim("c1", "cancelled")),
  };
});

it("sends only the marks made on the day sheet, and refuses hours that do not read", async () => {
  const user = userEvent.setup();
  open("/people/attendance");
  const sheet = within(await screen.findByRole("list", { name: "Day sheet" }));
  expect(engine.db.attendanceSheet).toHaveBeenCalledWith(TODAY);
  within(sheet.getByRole("listitem", { name: "Achieng Otieno" })).getByText("From the clock");
  within(sheet.getByRole("listitem", { name: "Kamau Njoroge" })).getByText("Not saved yet");
  screen.getByText("2 of 3 marked");

  await user.click(screen.getByRole("button", { name: "Mark the rest present" }));
  await user.type(screen.getByLabelText("Hours of Wanjiru Mwangi"), "25");
  await user.click(screen.getByRole("button", { name: "Save the day" }));
  await screen.findByText("Enter hours as a number of at most 24, such as 8.5.");
  expect(screen.getByLabelText("Hours of Wanjiru Mwangi")).toHaveAttribute("aria-invalid", "true");
  expect(engine.db.recordAttendance).not.toHaveBeenCalled();

  await user.clear(screen.getByLabelText("Hours of Wanjiru Mwangi"));
  await user.type(screen.getByLabelText("Hours of Wanjiru Mwangi"), "7.5");
  await user.click(screen.getByRole("button", { name: "Save the day" }));
  await waitFor(() => expect(engine.db.recordAttendance).toHaveBeenCalledWith({ date: TODAY, rows: [{ employeeId: "e3", status: "present", hoursMilli: 7_500, note: "" }] }));
  expect(engine.toasts).toContain("1 mark saved");
});

it("reads the sheet of the branch chosen, with blank lines only for its people", async () => {
  const user = userEvent.setup();
  engine.db.listModules = vi.fn(async () => [{ id: "dimensions", enabled: true }]);
  engine.db.listDimensions = vi.fn(async () => [{ id: "b1", kind: "branch", code: "NAI", name: "Nairobi", archived: false, isDefault: false }]);
  engine.db.employeeDirectory = vi.fn(async () => [ACHIENG, KAMAU, { ...WANJIRU, dims: { branch: "b1" } }]);
  engine.db.attendanceSheet = vi.fn(async () => []);
  open("/people/attendance");
  await user.click(await screen.findByRole("combobox", { name: "Branch" }));
  await user.click(await screen.findByRole("option", { name: "Nairobi" }));
  await waitFor(() => expect(engine.db.attendanceSheet).toHaveBeenLastCalledWith(TODAY, "b1"));
  const sheet = within(await screen.findByRole("list", { name: "Day sheet" }));
  expect(sheet.getAllByRole("listitem").map((line) => line.getAttribute("aria-label"))).toEqual(["Wanjiru Mwangi"]);
});

it("lists the attendance rows the import refused and keeps it open", async () => {
  const user = userEvent.setup();
  engine.db.importAttendanceCsv = vi.fn(async () => ({ imported: 1, errors: [{ row: 3, code: "bad_status", text: "Use present, half, absent, absent_authorised, rest, holiday or leave" }] }));
  open("/people/attendance");
  await user.click(await screen.findByRole("button", { name: "Import a CSV" }));
  const dialog = await screen.findByRole("dialog", { name: "Import attendance" });
  await user.type(within(dialog).getByLabelText("Attendance rows"), "staff number,date,status{enter}S-e1,2026-03-02,present{enter}S-e2,2026-03-02,here");
  await user.click(within(dialog).getByRole("button", { name: "Import" }));
  await within(dialog).findByText("Row 3: Use present, half, absent, absent_authorised, rest, holiday or leave");
  expect(engine.db.importAttendanceCsv).toHaveBeenCalledWith({ text: "staff number,date,status\nS-e1,2026-03-02,present\nS-e2,2026-03-02,here" });
  expect(engine.toasts).toEqual(["1 day imported"]);
});

it("claims overtime for someone at a set rate and cancels an approved claim only with a note", async () => {
  const user = userEvent.setup();
  open("/people/attendance?tab=overtime");
  const approved = await screen.findByRole("listitem", { name: "Achieng Otieno, 2026-02-27" });
  within(approved).getByText("2.5 h · Working day · 1.5×");

  await user.click(within(approved).getByRole("button", { name: "Cancel" }));
  const cancelling = await screen.findByRole("dialog", { name: "Cancel Achieng Otieno's overtime claim" });
  await user.click(within(cancelling).getByRole("button", { name: "Cancel" }));
  await within(cancelling).findByText("Add a note to cancel approved overtime.");
  expect(engine.db.cancelOvertime).not.toHaveBeenCalled();
  await user.type(within(cancelling).getByLabelText("Why"), "Paid in cash instead");
  await user.click(within(cancelling).getByRole("button", { name: "Cancel" }));
  await waitFor(() => expect(engine.db.cancelOvertime).toHaveBeenCalledWith({ id: "c1", note: "Paid in cash instead" }));

  await user.click(screen.getByRole("button", { name: "Claim overtime" }));
  const claiming = await screen.findByRole("dialog", { name: "Claim overtime" });
  await user.click(within(claiming).getByRole("combobox", { name: "Employee" }));
  await user.click(await screen.findByRole("option", { name: "Achieng Otieno" }));
  await user.type(within(claiming).getByLabelText("Extra hours"), "2.5");
  await user.click(within(claiming).getByRole("radio", { name: "Rest day" }));
  await user.type(within(claiming).getByLabelText(/^Rate \(times the hourly pay\)/), "2");
  await user.type(within(claiming).getByLabelText(/^Note/), "Stocktake");
  await user.click(within(claiming).getByRole("button", { name: "Send claim" }));
  await waitFor(() => expect(engine.db.submitOvertime).toHaveBeenCalledWith({ employeeId: "e1", date: TODAY, hoursMilli: 2_500, class: "rest_day", rateBps: 20_000, note: "Stocktake" }));
  expect(engine.toasts).toEqual(expect.arrayContaining(["Overtime claim sent", "warning: Achieng Otieno is not marked as eligible for overtime."]));
});

it("converts a casual worker with a draft contract of the terms chosen", async () => {
  const user = userEvent.setup();
  const row: CasualRegisterRow = {
    employee: KAMAU, continuousDays: 40, daysLastThreeMonthsMilli: 34_500, convertsOn: "2026-02-20", convertedByLaw: true, fullTermsOn: null,
    warnings: [{ code: "casual_converted", text: "Converted by law (s.37(1)): monthly terms and 28 days' notice.", law: "EA s.37(1)", overridable: false }],
  };
  engine.db.casualRegister = vi.fn(async () => [row]);
  engine.db.convertCasual = vi.fn(async () => ({}));
  open("/people/attendance?tab=casuals");
  const casual = await screen.findByRole("listitem", { name: "Kamau Njoroge" });
  within(casual).getByText("Converted by law (s.37(1)): monthly terms and 28 days' notice.");
  within(casual).getByText("34.5 days worked in the last three months");
  expect(engine.db.casualRegister).toHaveBeenCalledWith({ asAt: TODAY });

  await user.click(within(casual).getByRole("button", { name: "Convert" }));
  const dialog = await screen.findByRole("dialog", { name: "Convert Kamau Njoroge to regular terms" });
  await user.click(within(dialog).getByRole("button", { name: "Convert" }));
  await within(dialog).findByText("Add a note for the conversion.");
  await user.type(within(dialog).getByLabelText("Note"), "Worked since January");
  await user.click(within(dialog).getByRole("button", { name: "Convert" }));
  await waitFor(() =>
    expect(engine.db.convertCasual).toHaveBeenCalledWith({
      employeeId: "e2",
      effectiveDate: TODAY,
      note: "Worked since January",
      contract: expect.objectContaining({ employeeId: "e2", kind: "permanent", startDate: TODAY, endDate: null, particulars: expect.objectContaining({ employeeName: "Kamau Njoroge", employerName: "Duka" }) }),
    }),
  );
  expect(engine.toasts).toContain("Kamau Njoroge moved to regular terms");
});
