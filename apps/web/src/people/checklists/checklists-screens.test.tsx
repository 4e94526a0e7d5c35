// The checklist screens on a scripted engine: the editor's draft goes to the engine as
// its template and refuses slips beside their fields first, a used checklist is saved
// as its next version, tasks move done, skipped with their reason and open again, and
// a person's profile starts a checklist for them.
import { configure, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createRoute } from "@tanstack/react-router";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import { openPages, testFrame } from "@/page/test/screens";
import { search } from "@/page/search";
import type { ChecklistTemplate, HrTask } from "./checklist-types";
import { checkDraft, draftOf, templateInput } from "./checklist-rules";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>>, toasts: [] as string[] }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] ?? (async () => null) }) }));
vi.mock("@/notify/notify", () => ({
  toast: { success: (title: string) => void engine.toasts.push(title), warning: () => undefined, error: (title: string) => void engine.toasts.push(`error: ${title}`) },
}));

const { DirectoryPage } = await import("../directory/directory-page");
const { ProfilePage } = await import("../profile/profile-page");

const TODAY = "2026-12-30";

function open(path: string) {
  const frame = testFrame(TODAY, () => true, { status: { company: { currency: "KES", packId: "ke", name: "Duka", address: "P.O. Box 1, Nairobi" } } as never });
  return openPages(frame, path, (root) => [
    createRoute({ getParentRoute: () => root, path: "/people", validateSearch: search.people, component: DirectoryPage }),
    createRoute({ getParentRoute: () => root, path: "/people/$id", validateSearch: search.person, component: ProfilePage }),
  ]);
}

const onboarding = (fields: Partial<ChecklistTemplate> = {}): ChecklistTemplate => ({
  id: "hrt:onboarding-default", kind: "onboarding", name: "Onboarding", version: 1, supersedesId: null,
  items: [{ title: "Give the privacy notice", assignee: { kind: "role", id: "HR" }, dueDays: 0 }], firstUsedAt: null, archived: false, ...fields,
});

const task = (id: string, fields: Partial<HrTask> = {}): HrTask => ({
  id, employeeId: "e1", source: "onboarding", sourceId: null, title: "Register with NSSF", assignee: { kind: "role", id: "HR" },
  dueOn: "2026-12-01", status: "open", note: "", doneBy: null, doneAt: null, ...fields,
});

beforeEach(() => {
  setWindowWidth(1280);
  queryClient.clear();
  engine.toasts = [];
  engine.db = {
    // The whole list for the pickers, a page of it for the directory.
    employeeDirectory: vi.fn(async (_query: unknown, page?: unknown) => {
      const people = [{ id: "e1", name: "Achieng Otieno", staffNumber: null, jobTitle: null, dims: {}, managerId: null, active: true, workEmail: null, workPhone: null, startDate: "2026-01-05" }];
      return page ? { rows: people, nextOffset: null } : people;
    }),
    hrTasks: vi.fn(async () => [task("t1")]),
    hrChecklistTemplates: vi.fn(async () => [onboarding({ id: "old", archived: true }), onboarding()]),
    completeHrTask: vi.fn(async (input: { id: string; status: HrTask["status"]; note: string }) => task(input.id, { status: input.status, note: input.note })),
    saveChecklistTemplate: vi.fn(async (input: ChecklistTemplate) => ({ ...input, version: 1 })),
  };
});

describe("the editor's draft", () => {
  it.each([
    ["a blank name, title and role", { name: " ", items: [{ title: "", kind: "role", who: " ", dueDays: "0" }] }, { name: "Name the checklist", "items.0.title": "Give every item a title", "items.0.who": "Choose who each item is for" }],
    ["days that are not whole", { items: [{ title: "Badge", kind: "manager", who: "", dueDays: "1.5" }] }, { "items.0.dueDays": "Enter a whole number of days" }],
    ["no items", { items: [] }, { items: "A checklist has 1 to 100 items" }],
    ["a manager with no one named, a year before the start", { items: [{ title: "Badge", kind: "manager", who: "", dueDays: "-365" }] }, {}],
  ] as const)("checks %s", (_, change, messages) => {
    expect(checkDraft({ ...draftOf(onboarding()), ...change } as never)).toEqual(messages);
  });

  it("sends the items trimmed, an id only for a role or a person, and the id it edits", () => {
    const draft = { ...draftOf(onboarding()), name: " Joining ", items: [{ title: " Badge ", kind: "role", who: " HR ", dueDays: " -3 " }, { title: "Laptop", kind: "employee", who: "HR", dueDays: "2" }] } as const;
    expect(templateInput(draft as never)).toEqual({
      id: "hrt:onboarding-default", kind: "onboarding", name: "Joining", version: 1, archived: false,
      items: [{ title: "Badge", assignee: { kind: "role", id: "HR" }, dueDays: -3 }, { title: "Laptop", assignee: { kind: "employee" }, dueDays: 2 }],
    });
  });
});

describe("the people page's checklists", () => {
  it("lists the current checklists only and saves a used one as its next version", async () => {
    engine.db.hrChecklistTemplates = vi.fn(async () => [onboarding({ id: "old", archived: true, name: "Old" }), onboarding({ firstUsedAt: "2026-12-01T08:00:00Z" })]);
    engine.db.saveChecklistTemplate = vi.fn(async (input: ChecklistTemplate) => ({ ...input, id: "new", version: 2, supersedesId: "hrt:onboarding-default" }));
    open("/people");
    const card = await screen.findByRole("region", { name: "Checklists" });
    await within(card).findByText("Onboarding");
    expect(within(card).queryByText("Old")).toBeNull();
    const user = userEvent.setup();
    await user.click(within(card).getByRole("button", { name: "Edit Onboarding" }));
    const dialog = await screen.findByRole("dialog", { name: "Edit Onboarding" });
    await user.click(within(dialog).getByRole("button", { name: "Add item" }));
    await user.click(within(dialog).getByRole("button", { name: "Save as version 2" }));
    expect(await within(dialog).findByText("Give every item a title.")).toBeInTheDocument();
    expect(engine.db.saveChecklistTemplate).not.toHaveBeenCalled();
    await user.type(within(dialog).getByRole("textbox", { name: "Item 2" }), "Issue the badge");
    await user.click(within(dialog).getByRole("button", { name: "Save as version 2" }));
    await waitFor(() => expect(engine.toasts).toEqual(["Saved as version 2. The earlier version is archived."]));
    expect(engine.db.saveChecklistTemplate!.mock.calls[0]![0].items.map((item: { title: string }) => item.title)).toEqual(["Give the privacy notice", "Issue the badge"]);
  });

  it("marks a task done, skips one with its reason and reopens a closed one", async () => {
    engine.db.hrTasks = vi.fn(async (query: { status?: string }) => (query.status === "open" ? [task("t1")] : [task("t1"), task("t2", { title: "Check the KRA PIN", status: "done" })]));
    open("/people");
    const card = await screen.findByRole("region", { name: "HR tasks" });
    expect(await within(card).findByText("Overdue")).toBeInTheDocument();
    expect(within(card).getByText(/Achieng Otieno · HR · Due/)).toBeInTheDocument();
    const user = userEvent.setup();
    await user.click(within(card).getByRole("button", { name: "Mark “Register with NSSF” done" }));
    await user.click(within(card).getByRole("button", { name: "Skip “Register with NSSF”" }));
    const skip = await screen.findByRole("dialog", { name: "Skip this task?" });
    await user.type(within(skip).getByRole("textbox", { name: "Why is it skipped?" }), "Registered by the agency");
    await user.click(within(skip).getByRole("button", { name: "Skip" }));
    await user.click(within(card).getByRole("radio", { name: "All" }));
    await user.click(await within(card).findByRole("button", { name: "Reopen “Check the KRA PIN”" }));
    await waitFor(() => expect(engine.db.completeHrTask).toHaveBeenCalledTimes(3));
    expect(engine.db.completeHrTask!.mock.calls.map(([input]) => input)).toEqual([
      { id: "t1", status: "done", note: "" },
      { id: "t1", status: "skipped", note: "Registered by the agency" },
      { id: "t2", status: "open", note: "" },
    ]);
    expect(engine.db.hrTasks).toHaveBeenCalledWith({ status: "open" });
  });
});
