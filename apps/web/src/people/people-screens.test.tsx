// The people screens on a scripted engine that answers as the engine's replies are
// shaped: the directory's filters reach the engine, hiring sends the whole record with
// its first contract, the profile shows what the reply masks and reveals on request,
// a change is reversed with its note, pay changes from the Pay card, details are
// edited with masked and event-kept members sent back as shown, and the settings
// go back whole.
import { configure, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createRoute } from "@tanstack/react-router";
import { DbError } from "@/base/db-error";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import { ALL_GRANTS } from "@/page/gate";
import { openPages, testFrame } from "@/page/test/screens";
import { noSearch, search } from "@/page/search";
import type { DirectoryEmployee, EmployeeEvent, EmployeeProfile, HrSettings } from "./people-types";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>>, toasts: [] as string[], picked: null as File | null }));
vi.mock("@/files/open", () => ({ pickFile: async () => engine.picked }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] ?? (async () => null) }) }));
vi.mock("@/notify/notify", () => ({
  toast: {
    success: (title: string) => void engine.toasts.push(title),
    warning: (title: string) => void engine.toasts.push(`warning: ${title}`),
    error: (title: string) => void engine.toasts.push(`error: ${title}`),
  },
}));

const { DirectoryPage } = await import("./directory/directory-page");
const { ProfilePage } = await import("./profile/profile-page");
const { SettingsPage } = await import("./settings/settings-page");
const { changeData } = await import("./profile/change-dialog");

const TODAY = "2026-12-30";

function open(path: string, offered: (method: string) => boolean = () => true, grants: ReadonlySet<string> = ALL_GRANTS) {
  const frame = testFrame(TODAY, offered, {
    status: { company: { currency: "KES", packId: "ke", name: "Duka", address: "P.O. Box 1, Nairobi" } } as never,
    gate: { modules: {}, grants, branchRestricted: false, grantsLoading: false },
  });
  return openPages(frame, path, (root) => [
    createRoute({ getParentRoute: () => root, path: "/people", validateSearch: search.people, component: DirectoryPage }),
    createRoute({ getParentRoute: () => root, path: "/people/settings", validateSearch: noSearch, component: SettingsPage }),
    createRoute({ getParentRoute: () => root, path: "/people/$id", validateSearch: search.person, component: ProfilePage }),
  ]);
}

const person = (id: string, name: string, fields: Partial<DirectoryEmployee> = {}): DirectoryEmployee => ({
  id, name, staffNumber: null, jobTitle: null, dims: {}, managerId: null, active: true, workEmail: null, workPhone: null, startDate: "2026-01-05", ...fields,
});

function profile(fields: Partial<EmployeeProfile> = {}): EmployeeProfile {
  return {
    directory: person("e1", "Achieng Otieno", { jobTitle: "Cashier", staffNumber: "S-001" }),
    state: { employeeId: "e1", asOf: TODAY, status: "active", pay: { kind: "value", value: { basicPay: 5_000_000, recurringItems: [], overtimeEligible: null } } },
    fields: {
      name: { kind: "value", value: "Achieng Otieno" },
      jobTitle: { kind: "value", value: "Cashier" },
      personalPhone: { kind: "value", value: "0712345678" },
      kraPin: { kind: "hidden" },
      basicPay: { kind: "value", value: 5_000_000 },
      paymentMethod: { kind: "partial", value: "\u2022\u2022\u2022 678" },
      customFields: { kind: "value", value: { "Shoe size": "42" } },
    },
    userId: null,
    invitedEmail: null,
    warnings: [{ code: "missing_statutory_number", text: "Missing NSSF number" }],
    ...fields,
  };
}

const event = (id: string, kind: EmployeeEvent["input"]["kind"], fields: Partial<EmployeeEvent> = {}): EmployeeEvent => ({
  id, input: { employeeId: "e1", kind, effectiveDate: "2026-01-05", data: {}, note: "" }, reversesId: null, approvalId: null, actorId: null, actorName: "Owner", createdAt: "2026-01-05T08:00:00Z", pendingApproval: false, warnings: [], ...fields,
});

/** The engine's directory over a list: the whole of it, or the page asked for. */
const directoryOf = (people: DirectoryEmployee[]) => (_query: unknown, page?: { offset: number; limit: number }) => {
  if (!page) return people;
  const next = page.offset + page.limit;
  return { rows: people.slice(page.offset, next), nextOffset: next < people.length ? next : null };
};

afterEach(() => vi.restoreAllMocks());
beforeEach(() => {
  setWindowWidth(1280);
  queryClient.clear();
  engine.toasts = [];
  engine.db = {
    employeeDirectory: vi.fn(async (query: unknown, page?: { offset: number; limit: number }) => directoryOf([])(query, page)),
    employeeProfile: vi.fn(async () => profile()),
    employeeEvents: vi.fn(async () => []),
    employeeDocuments: vi.fn(async () => []),
  };
});

describe("the directory", () => {
  // jsdom lays nothing out: give the grid's scroll area the size a browser would.
  beforeEach(() => {
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
      return this.dataset.slot === "data-grid-scroll" ? 600 : 0;
    });
  });

  it("asks the engine for current staff, then for what the search and the status filter say", async () => {
    engine.db.employeeDirectory = vi.fn(async (query: { status: string; search?: string }, page?: { offset: number; limit: number }) =>
      directoryOf([person("e1", "Achieng Otieno", { jobTitle: "Cashier" }), person("e2", "Kamau Njoroge", { active: false })].filter((p) => (query.status === "active" ? p.active : true) && (!query.search || p.name.includes(query.search))))(query, page),
    );
    const router = open("/people");
    expect(await screen.findByText("Achieng Otieno")).toBeInTheDocument();
    expect(screen.queryByText("Kamau Njoroge")).toBeNull();
    const user = userEvent.setup();
    await user.click(screen.getByRole("radio", { name: "Everyone" }));
    expect(await screen.findByText("Kamau Njoroge")).toBeInTheDocument();
    expect(router.state.location.search).toEqual({ status: "all" });
    await user.type(screen.getByRole("searchbox", { name: "Search people" }), "Kamau");
    await waitFor(() => expect(screen.queryByText("Achieng Otieno")).toBeNull());
    expect(engine.db.employeeDirectory).toHaveBeenCalledWith({ status: "active" }, { offset: 0, limit: 50 });
    expect(engine.db.employeeDirectory).toHaveBeenLastCalledWith({ status: "all", search: "Kamau" }, { offset: 0, limit: 50 });
  });

  it("shows the first fifty people and asks the engine for the next fifty only when asked", async () => {
    const many = Array.from({ length: 120 }, (_, i) => person(`e${i}`, `Person ${String(i).padStart(3, "0")}`));
    engine.db.employeeDirectory = vi.fn(async (query: unknown, page?: { offset: number; limit: number }) => directoryOf(many)(query, page));
    open("/people");
    expect(await screen.findByText("First 50 people")).toBeInTheDocument();
    const pagesAsked = () => engine.db.employeeDirectory!.mock.calls.filter((call) => call[1] !== undefined).map((call) => call[1]);
    expect(pagesAsked()).toEqual([{ offset: 0, limit: 50 }]);
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Show more" }));
    expect(await screen.findByText("First 100 people")).toBeInTheDocument();
    expect(pagesAsked()).toEqual([{ offset: 0, limit: 50 }, { offset: 50, limit: 50 }]);
    await user.click(screen.getByRole("button", { name: "Show more" }));
    expect(await screen.findByText("120 people")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Show more" })).toBeNull();
  });

  it.each([
    ["offers hiring and the import where they are served", () => true, ["Import", "Hire"]],
    ["offers neither where nothing serves them", (m: string) => m !== "hireEmployee" && m !== "importEmployeesCsv", []],
  ])("%s", async (_, offered, buttons) => {
    open("/people", offered);
    await screen.findByText("No people yet");
    const header = screen.getByRole("heading", { name: "People" }).closest("[data-slot=page-header]") as HTMLElement;
    expect(within(header).queryAllByRole("button").map((b) => b.textContent)).toEqual(buttons);
  });
});

describe("importing", () => {
  it("hands the file whole to the engine and keeps the rows it refused on screen by their line, past a hundred counted", async () => {
    engine.picked = new File(["name,basicPay\nAchieng,50000\n,1\n"], "people.csv", { type: "text/csv" });
    const errors = Array.from({ length: 101 }, (_, at) => ({ row: at + 3, code: "INVALID_INPUT", message: "Enter the employee's name" }));
    engine.db.importEmployeesCsv = vi.fn(async () => ({ employees: [{ id: "e1", data: {}, warnings: [] }], errors }));
    open("/people");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Import" }));
    const dialog = await screen.findByRole("dialog", { name: "Import people" });
    await user.click(within(dialog).getByRole("button", { name: "Choose a CSV file" }));
    expect(await within(dialog).findByText("2 rows to import")).toBeInTheDocument();
    await user.click(within(dialog).getByRole("button", { name: "Import" }));
    const report = await screen.findByRole("dialog", { name: "Import finished" });
    expect(engine.db.importEmployeesCsv).toHaveBeenCalledWith("name,basicPay\nAchieng,50000\n,1\n");
    expect(engine.toasts).toEqual(["1 person imported, 101 rows not"]);
    const told = within(report).getAllByRole("listitem").map((item) => item.textContent);
    expect([told.length, told[0], told[99]]).toEqual([100, "Row 3: Enter the employee's name", "Row 102: Enter the employee's name"]);
    expect(within(report).getByText("and 1 more row not imported")).toBeInTheDocument();
    await user.click(within(report).getByRole("button", { name: "Done" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});

describe("hiring", () => {
  it("stands the engine's refusal of a nameless record at the Full name field", async () => {
    engine.db.hireEmployee = vi.fn().mockRejectedValue(new DbError("Enter the employee's name", "INVALID_INPUT"));
    open("/people?hire=1");
    const dialog = await screen.findByRole("dialog", { name: "Hire someone" });
    const user = userEvent.setup();
    await user.type(within(dialog).getByLabelText("Basic pay"), "50,000");
    await user.click(within(dialog).getByRole("button", { name: "Hire" }));
    const name = within(dialog).getByLabelText("Full name");
    await waitFor(() => expect(name).toHaveAttribute("aria-invalid", "true"));
    expect(name).toHaveAccessibleDescription("Enter the employee's name.");
    expect(dialog.querySelector("[data-slot=form-error-summary]")).toBeNull();
  });

  it("sends the whole record and its first contract; a refusal stays on the form with what was typed", async () => {
    engine.db.hireEmployee = vi
      .fn()
      .mockRejectedValueOnce(new DbError("Staff number S-001 is already used by another employee", "INVALID_INPUT"))
      .mockResolvedValueOnce(profile({ warnings: [{ code: "wiba_missing", text: "Record the WIBA work-injury cover. It is required from the first employee." }] }));
    const router = open("/people?hire=1");
    const dialog = await screen.findByRole("dialog", { name: "Hire someone" });
    const user = userEvent.setup();
    // Basic pay must read as money before anything is sent.
    await user.click(within(dialog).getByRole("button", { name: "Hire" }));
    expect(await within(dialog).findByText("Enter the basic pay.")).toBeInTheDocument();
    expect(engine.db.hireEmployee).not.toHaveBeenCalled();

    await user.type(within(dialog).getByLabelText("Full name"), " Achieng Otieno ");
    await user.type(within(dialog).getByLabelText(/KRA PIN/), "A123456789B");
    await user.type(within(dialog).getByLabelText(/Staff number/), "S-001");
    await user.type(within(dialog).getByLabelText(/Job title/), "Cashier");
    await user.type(within(dialog).getByLabelText(/Probation/), "6");
    await user.type(within(dialog).getByLabelText("Basic pay"), "50,000");
    await user.type(within(dialog).getByLabelText("M-PESA number"), "0712345678");
    await user.click(within(dialog).getByRole("button", { name: "Add next of kin" }));
    const kin = within(dialog.querySelector("[data-slot=kin-row]") as HTMLElement);
    await user.type(kin.getByLabelText("Name"), "Otieno Senior");
    await user.type(kin.getByLabelText("Relationship"), "Father");
    await user.type(kin.getByLabelText("Phone"), "0722000000");
    await user.click(within(dialog).getByRole("button", { name: "Add dependant" }));
    const dependant = within(dialog.querySelector("[data-slot=dependant-row]") as HTMLElement);
    await user.type(dependant.getByLabelText("Name"), "Baby Otieno");
    await user.type(dependant.getByLabelText("Relationship"), "Daughter");
    await user.click(dependant.getByRole("checkbox", { name: "Medical" }));
    // A dependant's date of birth is part of the record: without it nothing is sent.
    await user.click(within(dialog).getByRole("button", { name: "Hire" }));
    expect(await dependant.findByText("Choose a date.")).toBeInTheDocument();
    await user.click(dependant.getByRole("button", { name: "Date of birth" }));
    await user.click(await screen.findByRole("button", { name: "1 December 2026" }));
    await user.click(within(dialog).getByRole("button", { name: "Add a field" }));
    const custom = within(dialog.querySelector("[data-slot=custom-field-row]") as HTMLElement);
    await user.type(custom.getByLabelText("Field"), "Shoe size");
    await user.type(custom.getByLabelText("Value"), "42");

    await user.click(within(dialog).getByRole("button", { name: "Hire" }));
    // The engine's refusal stands at the field it is about, marked.
    expect(await within(dialog).findByText("Staff number S-001 is already used by another employee.")).toBeInTheDocument();
    expect(within(dialog).getByLabelText(/Staff number/)).toHaveAttribute("aria-invalid", "true");
    expect(dialog.querySelector("[data-slot=form-error-summary]")).toBeNull();
    expect(within(dialog).getByLabelText("Full name")).toHaveValue(" Achieng Otieno ");
    const [sent] = engine.db.hireEmployee.mock.calls[0]!;
    expect(sent.employee).toMatchObject({
      id: null, name: "Achieng Otieno", staffNumber: "S-001", jobTitle: "Cashier", kraPin: "A123456789B", basicPay: 5_000_000, startDate: TODAY,
      employmentType: "permanent", frequency: "monthly", paymentMethod: { kind: "mpesa", number: "0712345678" },
      nextOfKin: [{ name: "Otieno Senior", relationship: "Father", phone: "0722000000" }],
      dependants: [{ name: "Baby Otieno", relationship: "Daughter", dateOfBirth: "2026-12-01", beneficiaryFor: ["medical"] }],
      customFields: { "Shoe size": "42" },
    });
    // Members left blank are left out rather than sent empty.
    expect(sent.employee).not.toHaveProperty("nationality");
    expect(sent.contract).toMatchObject({ kind: "permanent", startDate: TODAY, endDate: null, probationMonths: 6, particulars: { employerName: "Duka", employerPostalAddress: "P.O. Box 1, Nairobi", employeeName: "Achieng Otieno", jobDescription: "Cashier", remuneration: 5_000_000, paymentInterval: "Monthly" } });

    await user.clear(within(dialog).getByLabelText(/Staff number/));
    await user.click(within(dialog).getByRole("button", { name: "Hire" }));
    await waitFor(() => expect(router.state.location.pathname).toBe("/people/e1"));
    expect(engine.db.hireEmployee.mock.calls[1]![0].employee).not.toHaveProperty("staffNumber");
    // The hire's own warning is told; the missing-number reminders stay on the profile.
    expect(engine.toasts).toEqual(["Achieng Otieno hired", "warning: Record the WIBA work-injury cover. It is required from the first employee."]);
  });
});

describe("the profile", () => {
  it("shows fields as the reply masks them and reveals one on request", async () => {
    engine.db.revealEmployeeField = vi.fn(async () => "A123456789B");
    open("/people/e1");
    const identity = await screen.findByRole("region", { name: "Identity" });
    expect(within(identity).getByText("Hidden")).toBeInTheDocument();
    const bank = screen.getByRole("region", { name: "Net pay" });
    expect(within(bank).getByText("\u2022\u2022\u2022 678")).toBeInTheDocument();
    expect(within(screen.getByRole("region", { name: "Personal" })).getByText("0712345678")).toBeInTheDocument();
    expect(within(screen.getByRole("region", { name: "Pay" })).getByText("KSh 50,000")).toBeInTheDocument();
    expect(within(screen.getByRole("region", { name: "Other details" })).getByText("42")).toBeInTheDocument();
    expect(screen.getByText("Missing NSSF number")).toBeInTheDocument();
    // A field shown in full offers nothing to reveal.
    expect(within(screen.getByRole("region", { name: "Personal" })).queryByRole("button", { name: /Show/ })).toBeNull();

    await userEvent.setup().click(within(identity).getByRole("button", { name: "Show KRA PIN" }));
    expect(await within(identity).findByText("A123456789B")).toBeInTheDocument();
    expect(engine.db.revealEmployeeField).toHaveBeenCalledWith({ employeeId: "e1", field: "kraPin" });
  });

  it.each([
    ["every hidden field to one with payroll access", ["hr.sensitive", "payroll.view"], ["Show KRA PIN", "Show Basic pay", "Show Pay net pay by"]],
    ["only what is not pay to HR without payroll access", ["hr.sensitive"], ["Show KRA PIN"]],
    ["nothing without access to sensitive fields", ["hr.view", "payroll.view"], []],
  ])("offers Show on %s", async (_, grants, offered) => {
    engine.db.employeeProfile = vi.fn(async () =>
      profile({ fields: { ...profile().fields, basicPay: { kind: "hidden" }, paymentMethod: { kind: "partial", value: "\u2022\u2022\u2022 678" } } as EmployeeProfile["fields"] }),
    );
    open("/people/e1", () => true, new Set(grants));
    await screen.findByRole("region", { name: "Identity" });
    expect(screen.queryAllByRole("button", { name: /^Show / }).map((button) => button.getAttribute("aria-label"))).toEqual(offered);
  });

  it.each([
    ["today's", "/people/e1", ["e1"]],
    ["a past day's", "/people/e1?asOf=2026-06-30", ["e1", "2026-06-30"]],
  ])("asks for %s profile", async (_, path, args) => {
    open(path);
    await screen.findByRole("heading", { name: "Achieng Otieno" });
    expect(engine.db.employeeProfile).toHaveBeenCalledWith(...args);
  });

  it("says so when the engine knows no such person", async () => {
    engine.db.employeeProfile = vi.fn(async () => Promise.reject(new DbError("Employee not found", "NOT_FOUND")));
    open("/people/nobody");
    expect(await screen.findByText("Employee not found")).toBeInTheDocument();
  });

  it("reverses a change with its note, and offers no reversal of a reversal or of what is reversed", async () => {
    let events = [event("h1", "hire"), event("p1", "pay", { input: { employeeId: "e1", kind: "pay", effectiveDate: "2026-06-01", data: {}, note: "Raise" } })];
    engine.db.employeeEvents = vi.fn(async () => events);
    engine.db.reverseEmployeeEvent = vi.fn(async ({ id, note }: { id: string; note: string }) => {
      const reversal = event("r1", "reversal", { reversesId: id, input: { employeeId: "e1", kind: "reversal", effectiveDate: "2026-06-01", data: {}, note } });
      events = [...events, reversal];
      return reversal;
    });
    open("/people/e1");
    const history = await screen.findByRole("region", { name: "History" });
    await within(history).findByText("Raise");
    expect(within(history).getAllByRole("button", { name: "Reverse" })).toHaveLength(2);
    const user = userEvent.setup();
    await user.click(within(history).getAllByRole("button", { name: "Reverse" })[1]!);
    const dialog = await screen.findByRole("dialog", { name: "Reverse this change?" });
    await user.click(within(dialog).getByRole("button", { name: "Reverse" }));
    expect(await within(dialog).findByText("Add a note saying why this is reversed.")).toBeInTheDocument();
    await user.type(within(dialog).getByLabelText("Why is it reversed?"), "Typed in the wrong month");
    await user.click(within(dialog).getByRole("button", { name: "Reverse" }));
    await within(history).findByText("Typed in the wrong month");
    expect(engine.db.reverseEmployeeEvent).toHaveBeenCalledWith({ id: "p1", note: "Typed in the wrong month" });
    expect(within(history).getByText("Reversed")).toBeInTheDocument();
    expect(within(history).getAllByRole("button", { name: "Reverse" })).toHaveLength(1);
    expect(engine.toasts).toContain("Change reversed");
  });

  it("leads an exit's own event to its exit instead of offering to reverse it", async () => {
    engine.db.employeeEvents = vi.fn(async () => [
      event("h1", "hire"),
      event("x1", "exit", { input: { employeeId: "e1", kind: "exit", effectiveDate: "2026-07-15", data: { exitId: "ex-9", reason: "resignation" }, note: "Approved exit" } }),
      event("x2", "exit", { input: { employeeId: "e1", kind: "exit", effectiveDate: "2026-08-31", data: {}, note: "Recorded by hand" } }),
    ]);
    open("/people/e1");
    const history = await screen.findByRole("region", { name: "History" });
    await within(history).findByText("Approved exit");
    expect(within(history).getAllByRole("button", { name: "Reverse" })).toHaveLength(2);
    const link = within(history).getByRole("link", { name: "Open the exit" });
    expect(link.getAttribute("href")).toContain("exit=ex-9");
    expect(link.getAttribute("title")).toBe("This event belongs to an exit. Cancel the exit to reverse it.");
  });

  it("changes pay from the Pay card with the recurring items as they are, and says overtime is paid from then", async () => {
    const items = [{ definition: { id: "d1", name: "House allowance" }, rate: 1_000_000, unitsMilli: 1000 }];
    engine.db.employeeProfile = vi.fn(async () => profile({ state: { employeeId: "e1", asOf: TODAY, status: "active", pay: { kind: "value", value: { basicPay: 5_000_000, recurringItems: items } } } }));
    engine.db.recordPayChange = vi.fn(async () => event("p2", "pay"));
    open("/people/e1");
    const user = userEvent.setup();
    await user.click(await within(await screen.findByRole("region", { name: "Pay" })).findByRole("button", { name: "Change pay" }));
    const dialog = await screen.findByRole("dialog", { name: "Change pay" });
    await user.clear(within(dialog).getByLabelText("New basic pay"));
    await user.type(within(dialog).getByLabelText("New basic pay"), "55,000");
    await user.type(within(dialog).getByLabelText("Reason"), "Annual review");
    const overtime = within(dialog).getByRole("switch", { name: "Paid overtime" });
    expect(overtime).not.toBeChecked();
    await user.click(overtime);
    await user.click(within(dialog).getByRole("button", { name: "Record pay change" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(engine.db.recordPayChange).toHaveBeenCalledWith({ employeeId: "e1", effectiveDate: TODAY, basicPay: 5_500_000, recurringItems: items, overtimeEligible: true, note: "Annual review" });
    expect(engine.toasts).toContain("Pay change recorded");
  });

  it("says a refused date at Effective from", async () => {
    engine.db.employeeProfile = vi.fn(async () => profile({ state: { employeeId: "e1", asOf: TODAY, status: "active", pay: { kind: "value", value: { basicPay: 5_000_000, recurringItems: [] } } } }));
    const user = userEvent.setup();
    for (const sentence of ["The employee is not employed on that date", "The final pay is settled. Reverse it to change this pay."]) {
      engine.db.recordPayChange = vi.fn(async () => {
        throw { code: "INVALID_INPUT", message: sentence };
      });
      open("/people/e1");
      await user.click(await within(await screen.findByRole("region", { name: "Pay" })).findByRole("button", { name: "Change pay" }));
      const dialog = await screen.findByRole("dialog", { name: "Change pay" });
      await user.type(within(dialog).getByLabelText("Reason"), "Annual review");
      await user.click(within(dialog).getByRole("button", { name: "Record pay change" }));
      const said = sentence.endsWith(".") ? sentence : `${sentence}.`;
      const date = within(dialog).getByLabelText("Effective from");
      await waitFor(() => expect(date).toHaveAccessibleDescription(expect.stringContaining(said)));
      expect(within(dialog).getAllByText(said)).toHaveLength(1);
      await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    }
  });

  it("offers no pay change where the reply keeps pay back", async () => {
    engine.db.employeeProfile = vi.fn(async () => profile({ state: { employeeId: "e1", asOf: TODAY, status: "active", pay: { kind: "hidden" } }, fields: { name: { kind: "value", value: "Achieng Otieno" }, basicPay: { kind: "hidden" } } }));
    open("/people/e1");
    const pay = await screen.findByRole("region", { name: "Pay" });
    expect(within(pay).getByText("Pay is shown to people with payroll access.")).toBeInTheDocument();
    expect(within(pay).queryByRole("button", { name: "Change pay" })).toBeNull();
  });
});

describe("editing details", () => {
  const listed = [{ id: "e1", data: { paymentMethod: { kind: "mpesa", number: "\u2022\u2022\u2022 678" } } }];

  it("saves the record as shown with only the edit changed; a refusal stays above the form with what was typed", async () => {
    engine.db.employees = vi.fn(async () => listed);
    engine.db.saveEmployee = vi.fn().mockRejectedValueOnce(new DbError("Enter a valid email address.", "INVALID_INPUT")).mockResolvedValueOnce({ id: "e1" });
    open("/people/e1");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Edit details" }));
    const dialog = await screen.findByRole("dialog", { name: "Edit details" });
    // Only what the viewer sees in full is offered: the hidden KRA PIN is not.
    expect(within(dialog).queryByLabelText(/KRA PIN/)).toBeNull();
    await user.clear(within(dialog).getByLabelText(/Personal phone/));
    await user.type(within(dialog).getByLabelText(/Personal phone/), "0799888777");
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    expect(await within(dialog).findByText("Enter a valid email address.")).toBeInTheDocument();
    expect(within(dialog).getByLabelText(/Personal phone/)).toHaveValue("0799888777");
    await user.type(within(dialog).getByLabelText(/Personal phone/), "{Backspace}6");
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(engine.db.saveEmployee).toHaveBeenLastCalledWith(
      {
        id: "e1",
        name: "Achieng Otieno",
        jobTitle: "Cashier",
        personalPhone: "0799888776",
        kraPin: "\u2022\u2022\u2022",
        basicPay: 5_000_000,
        paymentMethod: listed[0]!.data.paymentMethod,
        customFields: { "Shoe size": "42" },
      },
      null,
    );
    expect(engine.toasts).toContain("Details saved");
  });

  it.each([
    ["on a past day", "/people/e1?asOf=2026-06-30", () => true, {}],
    ["where saving is not offered", "/people/e1", (m: string) => m !== "saveEmployee", {}],
    ["where a member shown in part could not go back unchanged", "/people/e1", () => true, { personalPhone: { kind: "partial", value: "\u2022\u2022\u2022 678" } }],
  ])("is not offered %s", async (_, path, offered, fields) => {
    engine.db.employees = vi.fn(async () => listed);
    engine.db.employeeProfile = vi.fn(async () => profile({ fields: { ...profile().fields, ...fields } as EmployeeProfile["fields"] }));
    open(path, offered);
    await screen.findByRole("button", { name: "Record change" });
    expect(screen.queryByRole("button", { name: "Edit details" })).toBeNull();
  });
});

describe("editing details without payroll access", () => {
  it("leaves out the pay and payment the viewer is not shown, which the engine keeps as stored", async () => {
    engine.db.employeeProfile = vi.fn(async () =>
      profile({
        state: { employeeId: "e1", asOf: TODAY, status: "active", pay: { kind: "hidden" } },
        fields: { ...profile().fields, basicPay: { kind: "hidden" }, recurringItems: { kind: "hidden" }, paymentMethod: { kind: "hidden" } } as EmployeeProfile["fields"],
      }),
    );
    engine.db.saveEmployee = vi.fn(async () => ({ id: "e1" }));
    open("/people/e1");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Edit details" }));
    const dialog = await screen.findByRole("dialog", { name: "Edit details" });
    await user.clear(within(dialog).getByLabelText(/Personal phone/));
    await user.type(within(dialog).getByLabelText(/Personal phone/), "0799888776");
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(engine.db.saveEmployee).toHaveBeenLastCalledWith(
      { id: "e1", name: "Achieng Otieno", jobTitle: "Cashier", personalPhone: "0799888776", kraPin: "\u2022\u2022\u2022", customFields: { "Shoe size": "42" } },
      null,
    );
  });
});

describe("recording a change", () => {
  const blank = { effectiveDate: TODAY, jobTitle: " Head cashier ", employmentType: "", dims: { branch: "b1", department: null, project: null }, managerId: "", status: "suspended" as const, probationEnd: "2027-03-01", employeeAgreed: true, contractEnd: "", note: "" };
  it.each([
    ["job", { jobTitle: "Head cashier" }],
    ["transfer", { dims: { branch: "b1" } }],
    ["manager", {}],
    ["status", { status: "suspended" }],
    ["probation_confirm", {}],
    ["probation_extend", { probationEnd: "2027-03-01", employeeAgreed: true }],
    ["contract", {}],
  ] as const)("a %s change sends only what it sets", (kind, data) => {
    expect(changeData({ ...blank, kind })).toEqual(data);
  });

  it("offers the kinds of contract a job event names, as the engine reads them", async () => {
    engine.db.recordEmployeeEvent = vi.fn(async () => event("j1", "job"));
    open("/people/e1");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Record change" }));
    const dialog = await screen.findByRole("dialog", { name: "Record change" });
    await user.click(within(dialog).getByRole("combobox", { name: "Employment type" }));
    expect(screen.queryByRole("option", { name: "Contract" })).toBeNull();
    await user.click(await screen.findByRole("option", { name: "Fixed term" }));
    await user.click(within(dialog).getByRole("button", { name: "Record change" }));
    await waitFor(() => expect(engine.db.recordEmployeeEvent).toHaveBeenCalledWith(expect.objectContaining({ kind: "job", data: { employmentType: "fixed_term" } })));
  });

  it("records the change with its note; the engine's refusal stays on the form", async () => {
    engine.db.recordEmployeeEvent = vi
      .fn()
      .mockRejectedValueOnce(new DbError("Enter the new job title or employment type", "INVALID_INPUT"))
      .mockResolvedValueOnce(event("j1", "job", { pendingApproval: true }));
    open("/people/e1");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Record change" }));
    const dialog = await screen.findByRole("dialog", { name: "Record change" });
    await user.click(within(dialog).getByRole("button", { name: "Record change" }));
    expect(await within(dialog).findByText("Enter the new job title or employment type.")).toBeInTheDocument();
    await user.type(within(dialog).getByLabelText(/New job title/), "Head cashier");
    await user.type(within(dialog).getByLabelText(/Note/), "Promoted");
    await user.click(within(dialog).getByRole("button", { name: "Record change" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(engine.db.recordEmployeeEvent).toHaveBeenLastCalledWith({ employeeId: "e1", kind: "job", effectiveDate: TODAY, data: { jobTitle: "Head cashier" }, note: "Promoted" });
    expect(engine.toasts).toContain("Change sent for approval");
  });
});

describe("rehiring a leaver", () => {
  const leaver = () =>
    profile({
      directory: person("e1", "Achieng Otieno", { jobTitle: "Cashier", active: false }),
      state: { employeeId: "e1", asOf: TODAY, status: "exited", job: { title: "Cashier", employmentType: "permanent" }, pay: { kind: "value", value: { basicPay: 5_000_000, recurringItems: [] } } },
    });

  it("records the engine's rehire on the same record, its refusal at the first day", async () => {
    engine.db.employeeProfile = vi.fn(async () => leaver());
    engine.db.recordEmployeeEvent = vi
      .fn()
      .mockRejectedValueOnce(new DbError("Rehire is only for someone who has left. To correct a wrong exit, reverse the exit event.", "INVALID_INPUT"))
      .mockResolvedValueOnce(event("r1", "rehire"));
    open("/people/e1");
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Rehire" }));
    const dialog = await screen.findByRole("dialog", { name: "Rehire Achieng Otieno" });
    expect(within(dialog).getByLabelText(/Job title/)).toHaveValue("Cashier");
    await user.click(within(dialog).getByRole("button", { name: "Rehire" }));
    const refused = await within(dialog).findByText("Rehire is only for someone who has left. To correct a wrong exit, reverse the exit event.");
    expect(refused.closest("[data-slot=field]")?.textContent).toContain("First day back");
    // The refusal stays until the day it is about is changed.
    await user.click(within(dialog).getByRole("button", { name: "First day back" }));
    await user.click(await screen.findByRole("button", { name: "31 December 2026" }));
    await user.type(within(dialog).getByLabelText(/Note/), "Back for the season");
    await user.click(within(dialog).getByRole("button", { name: "Rehire" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(engine.db.recordEmployeeEvent).toHaveBeenLastCalledWith({
      employeeId: "e1", kind: "rehire", effectiveDate: "2026-12-31", data: { jobTitle: "Cashier", employmentType: "permanent", basicPay: 5_000_000, frequency: "monthly" }, note: "Back for the season",
    });
    expect(engine.toasts.at(-1)).toMatch(/^Achieng Otieno rehired from /);
  });

  it.each<[string, () => EmployeeProfile, string]>([
    ["to someone still employed", () => profile(), "/people/e1"],
    ["on a past day", () => leaver(), "/people/e1?asOf=2026-06-30"],
    ["while a rehire waits for its day", () => ({ ...leaver(), state: { ...leaver().state, pending: [{ id: "r1", kind: "rehire", effectiveDate: "2027-01-04", description: "Rehire" }] } }), "/people/e1"],
  ])("is not offered %s", async (_, reply, path) => {
    engine.db.employeeProfile = vi.fn(async () => reply());
    open(path);
    await screen.findByRole("button", { name: "Record change" });
    expect(screen.queryByRole("button", { name: "Rehire" })).toBeNull();
  });
});

describe("documents", () => {
  it("stores the file, then names it by the document with its class", async () => {
    engine.picked = new File([new Uint8Array([0x25, 0x50, 0x44, 0x46])], "id-front.pdf", { type: "application/pdf" });
    engine.db.addHrAttachment = vi.fn(async () => ({ id: "att-1" }));
    engine.db.saveEmployeeDocument = vi.fn(async () => ({}));
    open("/people/e1");
    const user = userEvent.setup();
    const documents = await screen.findByRole("region", { name: "Documents" });
    await user.click(within(documents).getByRole("button", { name: "Add document" }));
    const dialog = await screen.findByRole("dialog", { name: "Add document" });
    await user.click(within(dialog).getByRole("button", { name: "Add document" }));
    expect(await within(dialog).findByText("Choose the file first.")).toBeInTheDocument();
    await user.click(within(dialog).getByRole("button", { name: "Choose a file" }));
    expect(within(dialog).getByLabelText("Title")).toHaveValue("id-front");
    await user.click(within(dialog).getByRole("button", { name: "Add document" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(engine.db.addHrAttachment).toHaveBeenCalledWith({ mime: "application/pdf", bytes: new Uint8Array([0x25, 0x50, 0x44, 0x46]) });
    expect(engine.db.saveEmployeeDocument).toHaveBeenCalledWith({ id: null, employeeId: "e1", kind: "other", title: "id-front", attachmentId: "att-1", fieldClass: "general", expiresOn: null, employeeVisible: false });
  });
});

describe("the login", () => {
  it("on device books records an invitation saying nothing was sent, and unlinks a linked one", async () => {
    engine.db.inviteEmployee = vi.fn(async () => "e1");
    engine.db.unlinkEmployeeUser = vi.fn(async () => null);
    let linked: string | null = null;
    let invited: string | null = null;
    engine.db.employeeProfile = vi.fn(async () => profile({ userId: linked, invitedEmail: invited }));
    open("/people/e1");
    const user = userEvent.setup();
    const login = await screen.findByRole("region", { name: "Login" });
    within(login).getByText("These books are on this device, for one person. Move them to the cloud to invite people.");
    await user.click(within(login).getByRole("button", { name: "Invite" }));
    const invite = await screen.findByRole("dialog", { name: "Invite to Tavoro" });
    within(invite).getByText("Nothing is sent from books on this device: the address is kept with this person's record.");
    expect(within(invite).queryByRole("button", { name: "Send invite" })).toBeNull();
    await user.type(within(invite).getByLabelText("Email"), "achieng@duka.example");
    invited = "achieng@duka.example";
    await user.click(within(invite).getByRole("button", { name: "Record invitation" }));
    await waitFor(() => expect(engine.toasts).toContain("Invitation recorded for achieng@duka.example"));
    expect(engine.db.inviteEmployee).toHaveBeenCalledWith({ employeeId: "e1", email: "achieng@duka.example" });
    await within(login).findByText("Invitation recorded for achieng@duka.example, not sent.");
    expect(within(login).queryByText(/Invitation sent/)).toBeNull();

    // The book as a link elsewhere leaves it, read again.
    linked = "user-7";
    await queryClient.invalidateQueries();
    await within(await screen.findByRole("region", { name: "Login" })).findByText("Linked to the login user-7");
    await user.click(within(screen.getByRole("region", { name: "Login" })).getByRole("button", { name: "Unlink" }));
    await user.click(within(await screen.findByRole("dialog", { name: "Unlink this login?" })).getByRole("button", { name: "Unlink" }));
    await waitFor(() => expect(engine.toasts).toContain("Login unlinked"));
    expect(engine.db.unlinkEmployeeUser).toHaveBeenCalledWith({ id: "e1", note: "" });
  });
});

describe("the people settings", () => {
  const stored: HrSettings = {
    workPattern: [6, 7], weeklyHoursMilli: 45_000, leaveYear: "calendar", dayRateDivisor: 30, deductionDayBasis: "working_days_in_month", leavePayBasis: "working_days_per_year",
    severanceBasis: "basic", accrualPauseAfterDays: 0, retirementAge: 60, approvalEscalationDays: 3, anniversariesOnHome: true, retentionYears: 7, privacyNoticePolicyId: null,
    packOverrides: [{ field: "probationMonths", value: 3, note: "Our CBA" }],
  };

  it("goes back whole with what was changed; the engine's refusal shows above the form", async () => {
    engine.db.hrSettings = vi.fn(async () => stored);
    engine.db.leaveDefaults = vi.fn(async () => ({ noticeDays: 28, overtimeBps: { weekday: 15_000, weekdayVerified: true } }));
    engine.db.saveHrSettings = vi
      .fn()
      .mockRejectedValueOnce(new DbError("Weekly hours must be from 1 to 168", "INVALID_INPUT"))
      .mockImplementationOnce(async (settings: HrSettings) => settings);
    open("/people/settings");
    const user = userEvent.setup();
    const form = await screen.findByRole("form", { name: "People settings" });
    await user.click(within(form).getByRole("checkbox", { name: "Saturday" }));
    await user.clear(within(form).getByLabelText("Normal hours a week"));
    await user.type(within(form).getByLabelText("Normal hours a week"), "200");
    await user.click(within(form).getByRole("button", { name: "Save settings" }));
    expect(await within(form).findByText("Weekly hours must be from 1 to 168.")).toBeInTheDocument();
    await user.clear(within(form).getByLabelText("Normal hours a week"));
    await user.type(within(form).getByLabelText("Normal hours a week"), "42.5");
    // A documented departure: its value reads as JSON where it can.
    // The default is one of the pack's, offered with what it holds now; research flags are not.
    await user.click(within(form).getByRole("combobox", { name: "Default" }));
    expect(screen.queryByRole("option", { name: /Verified|verified/ })).toBeNull();
    await user.click(await screen.findByRole("option", { name: "Notice days: 28" }));
    await user.type(within(form).getByLabelText("Your value"), "30");
    await user.type(within(form).getByLabelText("Why it differs"), "Longer notice by contract");
    await user.click(within(form).getByRole("button", { name: "Add a departure" }));
    await user.click(within(form).getByRole("button", { name: "Save settings" }));
    await waitFor(() => expect(engine.toasts).toContain("People settings saved"));
    expect(engine.db.saveHrSettings).toHaveBeenLastCalledWith({
      ...stored,
      workPattern: [7],
      weeklyHoursMilli: 42_500,
      packOverrides: [...stored.packOverrides, { field: "noticeDays", value: 30, note: "Longer notice by contract" }],
    });
  });

  it("offers the departure's default only once the pack's defaults are read, so nothing typed into it is lost", async () => {
    let answer: (defaults: unknown) => void = () => {};
    engine.db.hrSettings = vi.fn(async () => stored);
    engine.db.leaveDefaults = vi.fn(() => new Promise((resolve) => (answer = resolve)));
    open("/people/settings");
    const form = await screen.findByRole("form", { name: "People settings" });
    expect(within(form).getByRole("combobox", { name: "Default" })).toBeDisabled();
    answer({ noticeDays: 28 });
    await waitFor(() => expect(within(form).getByRole("combobox", { name: "Default" })).toBeEnabled());
  });

  it("marks the departure a refused save names where it stands, and unmarks it once removed", async () => {
    const two = { ...stored, packOverrides: [...stored.packOverrides, { field: "holidays.fixed.0.monthDay", value: "02-30", note: "Our day" }] };
    engine.db.hrSettings = vi.fn(async () => two);
    engine.db.leaveDefaults = vi.fn(async () => ({}));
    const refusal = 'The country default override "holidays.fixed.0.monthDay" can\'t be used: a fixed holiday must use a valid MM-DD date.';
    engine.db.saveHrSettings = vi.fn().mockRejectedValue(new DbError(refusal, "INVALID_INPUT"));
    open("/people/settings");
    const user = userEvent.setup();
    const form = await screen.findByRole("form", { name: "People settings" });
    await user.click(within(form).getByRole("button", { name: "Save settings" }));
    const marked = await waitFor(() => {
      const row = form.querySelector("[data-slot=refused-override]");
      expect(row).not.toBeNull();
      return row as HTMLElement;
    });
    expect(marked).toHaveAttribute("aria-invalid", "true");
    // Named as the list names it, in words, not by its place in the pack.
    const inWords = "Holidays › Fixed › Number 1 › Month day";
    expect(within(marked).getByText(`The country default override "${inWords}" can't be used: a fixed holiday must use a valid MM-DD date.`)).toBeInTheDocument();
    expect(within(marked).getByText(new RegExp(`^${inWords}:`), { selector: ".font-medium" })).toBeInTheDocument();
    expect(form.textContent).not.toContain("holidays.fixed.0");
    await user.click(within(marked).getByRole("button", { name: `Remove ${inWords}` }));
    expect(form.querySelector("[data-slot=refused-override]")).toBeNull();
  });
});
