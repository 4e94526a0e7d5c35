// An invitation from the profile, over scripted books and a scripted team: on cloud books
// the team mails it; when the team's call fails, the books forget the address again, so
// nothing says it was sent. Books on this device record the address and send nothing.
import { beforeEach, expect, it, vi } from "vitest";

const calls = vi.hoisted(() => ({ books: [] as [string, unknown][], team: vi.fn(), cloud: true }));
vi.mock("@/engine/client", () => ({
  db: new Proxy({}, { get: (_, method: string) => async (argument: unknown) => void calls.books.push([method, argument]) }),
}));
vi.mock("@/page/book-context", () => ({ bookContext: () => ({ isCloud: calls.cloud }) }));
vi.mock("@/device/businesses", () => ({ activeBusiness: () => ({ mode: calls.cloud ? "cloud" : "device", bookId: "bk-1" }) }));
vi.mock("@/online/cloud-api", () => ({ cloudApi: { invite: calls.team } }));
vi.mock("@/signin/step-up", () => ({ guarded: (call: () => Promise<unknown>) => call(), isStepUpCancelled: () => false }));

const { invitePerson, invitationsSent, TeamInviteFailed } = await import("./invite-person");

beforeEach(() => {
  calls.books = [];
  calls.team.mockReset();
  calls.cloud = true;
});

it("on cloud books records the address and has the team mail it", async () => {
  calls.team.mockResolvedValue({});
  expect(invitationsSent()).toBe(true);
  expect((await invitePerson("e1", "amina@example.com")).title).toBe("Invitation sent to amina@example.com");
  expect(calls.books).toEqual([["inviteEmployee", { employeeId: "e1", email: "amina@example.com" }]]);
  expect(calls.team).toHaveBeenCalledWith("bk-1", { email: "amina@example.com", role: "Employee" });
});

it("forgets the address again when the team's invitation fails, so the card says nothing was sent", async () => {
  calls.team.mockRejectedValue(new Error("offline"));
  await expect(invitePerson("e1", "amina@example.com")).rejects.toBeInstanceOf(TeamInviteFailed);
  expect(calls.books).toEqual([
    ["inviteEmployee", { employeeId: "e1", email: "amina@example.com" }],
    ["withdrawEmployeeInvite", { id: "e1", note: "" }],
  ]);
});

it("on device books records the address and says nothing was sent", async () => {
  calls.cloud = false;
  expect(invitationsSent()).toBe(false);
  expect(await invitePerson("e1", "kip@example.com")).toEqual({
    title: "Invitation recorded for kip@example.com",
    description: "Nothing was sent. These books are on this device, for one person. Move them to the cloud to invite people.",
  });
  expect(calls.team).not.toHaveBeenCalled();
});
