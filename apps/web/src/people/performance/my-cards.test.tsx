// The employee's reviews and case letters on /me: a part the engine does not serve is
// neither shown nor asked for, and someone with nothing of it sees nothing of it.
import { screen, waitFor } from "@testing-library/react";
import { createRoute } from "@tanstack/react-router";
import { queryClient } from "@/engine/query-client";
import { openPages, testFrame } from "@/page/test/screens";

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>> }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] ?? (async () => null) }) }));

const { MyReviewsCard } = await import("./my-reviews");
const { MyCaseLettersCard } = await import("../discipline/my-case-letters");

function MyCards() {
  return (
    <>
      <MyReviewsCard readOnly={false} />
      <MyCaseLettersCard />
      <p>Below</p>
    </>
  );
}

function open(offered: (method: string) => boolean) {
  openPages(testFrame("2026-05-20", offered), "/me", (root) => [createRoute({ getParentRoute: () => root, path: "/me", component: MyCards })]);
}

const step = { caseId: "c1", kind: "decision", onDate: "2026-05-20", data: { outcome: "written_warning", reasons: "Late thrice" }, attachmentId: null, employeeVisible: true };

beforeEach(() => {
  queryClient.clear();
  engine.db = { myGoals: vi.fn(async () => []), myCaseLetters: vi.fn(async () => [step]) };
});

it("leaves out a part the engine does not serve, without asking for it", async () => {
  open((method) => method !== "myGoals" && method !== "myCaseLetters");
  await screen.findByText("Below");
  expect(engine.db.myGoals).not.toHaveBeenCalled();
  expect(engine.db.myCaseLetters).not.toHaveBeenCalled();
  expect(screen.queryByRole("heading", { name: /My performance reviews|Case letters/ })).toBeNull();
});

it("shows the case letters of one with a case, and nothing of reviews to one never reviewed", async () => {
  open(() => true);
  await screen.findByText("Outcome: Written warning");
  expect(screen.getByText("Reasons: Late thrice")).toBeTruthy();
  await waitFor(() => expect(engine.db.myGoals).toHaveBeenCalled());
  expect(screen.queryByText("My performance reviews")).toBeNull();
});
