// The contracts card on a person's profile, on a scripted engine: versions newest first
// with their warnings, a draft issued after a confirmation, an issued one marked signed
// with its uploaded copy, and a new version refused with the engine's words on the form.
import { configure, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createRoute } from "@tanstack/react-router";
import { DbError } from "@/base/db-error";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import { openPages, testFrame } from "@/page/test/screens";
import { search } from "@/page/search";
import { blankContractForm, contractInputOf } from "./contract-rules";
import type { EmployeeContract } from "./contract-types";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>>, toasts: [] as string[] }));
vi.mock("@/files/open", () => ({ pickFile: async () => new File(["%PDF"], "signed.pdf", { type: "application/pdf" }) }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] ?? (async () => null) }) }));
vi.mock("@/notify/notify", () => ({
  toast: { success: (title: string) => void engine.toasts.push(title), warning: (title: string) => void engine.toasts.push(`warning: ${title}`), error: (title: string) => void engine.toasts.push(`error: ${title}`) },
}));

const { ProfilePage } = await import("../profile/profile-page");

const TODAY = "2026-12-30";

function version(n: number, status: EmployeeContract["status"], warnings: EmployeeContract["warnings"] = []): EmployeeContract {
  const input = contractInputOf({ ...blankContractForm({ today: "2026-01-05", employeeName: "Achieng Otieno", employerName: "Duka", employerPostalAddress: "P.O. Box 1" }), probationMonths: "6" }, "e1", `c${n}`);
  return { id: `c${n}`, version: n, input, status, issuedAt: null, signedAt: null, signedAttachmentId: null, employeeAckAt: null, ackMethod: null, warnings };
}

function open() {
  const frame = testFrame(TODAY, () => true, { status: { company: { currency: "KES", packId: "ke", name: "Duka", address: "P.O. Box 1, Nairobi" } } as never });
  return openPages(frame, "/people/e1", (root) => [createRoute({ getParentRoute: () => root, path: "/people/$id", validateSearch: search.person, component: ProfilePage })]);
}

beforeEach(() => {
  setWindowWidth(1280);
  queryClient.clear();
  engine.toasts = [];
  engine.db = {
    employeeProfile: vi.fn(async () => ({
      directory: { id: "e1", name: "Achieng Otieno", staffNumber: null, jobTitle: null, dims: {}, managerId: null, active: true, workEmail: null, workPhone: null, startDate: "2026-01-05" },
      state: { employeeId: "e1", asOf: TODAY, status: "active", pay: { kind: "hidden" } },
      fields: { name: { kind: "value", value: "Achieng Otieno" } },
      userId: null,
      invitedEmail: null,
      warnings: [],
    })),
    employeeContracts: vi.fn(async () => [version(1, "issued"), version(2, "draft", [{ code: "probation_clause_missing", text: "Write the probation clause into the contract.", law: "Employment Act s.42", overridable: true }])]),
    issueContract: vi.fn(async () => version(2, "issued")),
    addHrAttachment: vi.fn(async () => ({ id: "a1" })),
    markContractSigned: vi.fn(async () => version(1, "signed")),
    saveContract: vi.fn(async () => Promise.reject(new DbError("This contract belongs to someone else", "INVALID_INPUT"))),
  };
});

it("lists the versions newest first, issues a draft and marks the issued one signed", async () => {
  const user = userEvent.setup();
  open();
  const card = await screen.findByRole("region", { name: "Contracts" });
  const rows = await within(card).findAllByRole("listitem", { name: /^Version/ });
  expect(rows.map((row) => row.getAttribute("aria-label"))).toEqual(["Version 2", "Version 1"]);
  within(rows[0]!).getByText(/Write the probation clause/);
  expect(within(rows[1]!).queryByRole("button", { name: "Issue" })).toBeNull();

  await user.click(within(rows[0]!).getByRole("button", { name: "Issue" }));
  const confirm = await screen.findByRole("dialog", { name: "Issue version 2?" });
  await user.click(within(confirm).getByRole("button", { name: "Issue" }));
  await waitFor(() => expect(engine.db.issueContract).toHaveBeenCalledWith("c2"));
  await waitFor(() => expect(engine.toasts).toContain("Contract version 2 issued"));

  await user.click(within(rows[1]!).getByRole("button", { name: "Mark signed" }));
  const dialog = await screen.findByRole("dialog", { name: "Mark signed · Version 1" });
  await user.click(within(dialog).getByRole("button", { name: "Choose the signed copy" }));
  await user.click(within(dialog).getByRole("button", { name: "Mark signed" }));
  await waitFor(() => expect(engine.db.markContractSigned).toHaveBeenCalledWith({ id: "c1", signedAttachmentId: "a1", ackMethod: "recorded_by_hr" }));
});

it("starts a new version from the newest terms and keeps the form open on a refusal", async () => {
  const user = userEvent.setup();
  open();
  const card = await screen.findByRole("region", { name: "Contracts" });
  await user.click(await within(card).findByRole("button", { name: "New version" }));
  const dialog = await screen.findByRole("dialog", { name: "New version" });
  expect(within(dialog).getByLabelText(/Probation \(months\)/)).toHaveValue("6");
  await user.click(within(dialog).getByRole("button", { name: "Save draft" }));
  await within(dialog).findByText(/This contract belongs to someone else/);
  expect(engine.db.saveContract).toHaveBeenCalledWith(expect.objectContaining({ id: null, employeeId: "e1", probationMonths: 6 }));
});
