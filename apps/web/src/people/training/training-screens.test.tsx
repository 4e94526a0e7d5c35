// The training screen on a scripted engine: a session marked attended and completed with
// its certificates, certificates narrowed to those expiring soon, one recorded by hand with
// its file, and a tab the engine
// does not serve left out.
import { configure, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createRoute } from "@tanstack/react-router";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import { search } from "@/page/search";
import { openPages, testFrame } from "@/page/test/screens";
import type { TrainingSession } from "./training-types";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>>, toasts: [] as string[] }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/files/open", () => ({ pickFile: async () => new File(["%PDF"], "forklift.pdf", { type: "application/pdf" }) }));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] ?? (async () => null) }) }));
vi.mock("@/notify/notify", () => ({ toast: { success: (title: string) => void engine.toasts.push(title), error: (title: string) => void engine.toasts.push(`error: ${title}`) } }));

const { TrainingPage } = await import("./training-page");

const TODAY = "2026-06-15";
const session: TrainingSession = {
  id: "s1",
  courseId: "c1",
  courseTitle: "First aid",
  startsOn: TODAY,
  endsOn: TODAY,
  place: "Shop floor",
  trainer: "Red Cross",
  cost: 300_00,
  note: "",
  status: "planned",
  attendees: [
    { employeeId: "e1", name: "Achieng Otieno", status: "invited" },
    { employeeId: "e2", name: "Brian Kamau", status: "attended" },
  ],
};

function open(path: string, served: (method: string) => boolean = () => true) {
  const frame = testFrame(TODAY, served);
  return openPages(frame, path, (root) => [createRoute({ getParentRoute: () => root, path: "/people/training", validateSearch: search.training, component: TrainingPage })]);
}

beforeEach(() => {
  setWindowWidth(1280);
  queryClient.clear();
  engine.toasts = [];
  engine.db = {
    trainingCourses: vi.fn(async () => [{ id: "c1", title: "First aid", provider: "Red Cross", detail: "", validityMonths: 24, archived: false, sessions: 1 }]),
    trainingSessions: vi.fn(async () => [session]),
    getTrainingSession: vi.fn(async () => session),
    setTrainingAttendance: vi.fn(async () => session),
    completeTrainingSession: vi.fn(async () => ({ ...session, status: "completed" })),
    trainingCertificates: vi.fn(async () => [
      { id: "s1:e2", employeeId: "e2", employeeName: "Brian Kamau", courseId: "c1", sessionId: "s1", title: "First aid", issuedOn: "2024-07-01", expiresOn: "2026-07-01", documentId: null, attachmentId: null, archived: false, superseded: false },
    ]),
  };
});

it("marks a person attended on a session begun today and completes it, issuing certificates", async () => {
  const user = userEvent.setup();
  open("/people/training?tab=sessions");
  const card = await screen.findByRole("region", { name: "Sessions" });
  await user.click(await within(card).findByRole("button", { name: /^Open First aid/ }));
  const sheet = await screen.findByRole("dialog", { name: /First aid/ });
  const row = await within(sheet).findByRole("listitem", { name: "Achieng Otieno" });
  expect(within(row).queryByRole("button", { name: /Invite again/ })).toBeNull();
  await user.click(within(row).getByRole("button", { name: "Mark attended · Achieng Otieno" }));
  await waitFor(() => expect(engine.db.setTrainingAttendance).toHaveBeenCalledWith({ sessionId: "s1", employeeIds: ["e1"], status: "attended" }));

  await user.click(within(sheet).getByRole("button", { name: "Complete" }));
  const confirm = await screen.findByRole("dialog", { name: "Complete the session?" });
  await user.click(within(confirm).getByRole("button", { name: "Complete" }));
  await waitFor(() => expect(engine.db.completeTrainingSession).toHaveBeenCalledWith({ id: "s1", issueCertificates: true }));
  await waitFor(() => expect(engine.toasts).toContain("Session completed"));
});

it("narrows the certificates to those expiring within 60 days and shows where each stands", async () => {
  const user = userEvent.setup();
  open("/people/training?tab=certificates");
  const card = await screen.findByRole("region", { name: "Certificates" });
  const row = await within(card).findByRole("listitem", { name: "First aid · Brian Kamau" });
  within(row).getByText("Expiring soon");
  await user.click(within(card).getByRole("radio", { name: "Expiring within 60 days" }));
  await waitFor(() => expect(engine.db.trainingCertificates).toHaveBeenLastCalledWith({ expiringBy: "2026-08-14" }));
});

it("records a certificate someone holds, named after its course, with its file", async () => {
  const user = userEvent.setup();
  engine.db.employeeDirectory = vi.fn(async () => [{ id: "e1", name: "Achieng Otieno", staffNumber: null, jobTitle: null, dims: {}, managerId: null, active: true }]);
  engine.db.addHrAttachment = vi.fn(async () => ({ id: "att-1" }));
  engine.db.saveTrainingCertificate = vi.fn(async () => null);
  open("/people/training?tab=certificates");
  const card = await screen.findByRole("region", { name: "Certificates" });
  await user.click(within(card).getByRole("button", { name: "Record certificate" }));
  const dialog = await screen.findByRole("dialog", { name: "Record certificate" });
  await user.click(within(dialog).getByRole("button", { name: "Save" }));
  await waitFor(() => expect(dialog.querySelector("[id$='-error']")?.textContent).toBe("Choose the person."));
  expect(engine.db.saveTrainingCertificate).not.toHaveBeenCalled();
  await user.click(within(dialog).getByRole("combobox", { name: "Person" }));
  await user.click(await screen.findByRole("option", { name: "Achieng Otieno" }));
  await user.click(within(dialog).getByRole("combobox", { name: "Course" }));
  await user.click(await screen.findByRole("option", { name: "First aid" }));
  expect(within(dialog).getByRole("textbox", { name: "Certificate" })).toHaveValue("First aid");
  await user.click(within(dialog).getByRole("button", { name: "Choose the file" }));
  await within(dialog).findByText("forklift.pdf");
  await user.click(within(dialog).getByRole("button", { name: "Save" }));
  await waitFor(() =>
    expect(engine.db.saveTrainingCertificate).toHaveBeenCalledWith({ id: null, employeeId: "e1", courseId: "c1", title: "First aid", issuedOn: TODAY, expiresOn: null, attachmentId: "att-1" }),
  );
  expect(engine.db.addHrAttachment).toHaveBeenCalledWith({ mime: "application/pdf", bytes: new Uint8Array([0x25, 0x50, 0x44, 0x46]) });
});

it("leaves out a tab whose read the engine does not serve", async () => {
  open("/people/training", (method) => method !== "trainingCostReport");
  await screen.findByRole("region", { name: "Courses" });
  expect(screen.getAllByRole("tab").map((tab) => tab.textContent)).toEqual(["Courses", "Sessions", "Certificates"]);
});
