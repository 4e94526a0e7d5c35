// The enrolment form: what it refuses before anything is sent, and what it
// sends once every answer holds.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { setWindowWidth } from "@/kit/test/setup";
import { EnrolDialog } from "./enrol-dialog";
import type { RewardsTerms } from "./rules";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
const enrol = vi.fn(async (_enrolment: unknown) => ({}));
vi.mock("@/rewards-common/rewards-api", async (original) => ({ ...(await original<typeof import("@/rewards-common/rewards-api")>()), enrol: (e: unknown) => enrol(e) }));

const TERMS: RewardsTerms = {
  payoutMin: 500, payoutDay: 5, cutoffDay: 3, minimumAge: 18, termsVersion: "2026-10", partnerRate: 0.2, partnerMonths: 12, smallestReward: 150,
};

function open() {
  const onClose = vi.fn();
  render(
    <QueryClientProvider client={new QueryClient()}>
      <EnrolDialog terms={TERMS} defaultName="Wanjiku Kamau" onClose={onClose} />
    </QueryClientProvider>,
  );
  return { user: userEvent.setup(), onClose };
}

async function fillValid(user: ReturnType<typeof userEvent.setup>) {
  await user.type(screen.getByRole("textbox", { name: "Town" }), "Nakuru");
  await user.type(screen.getByRole("textbox", { name: "Age" }), "18");
  await user.type(screen.getByRole("textbox", { name: "KRA PIN" }), "p051 234 567x");
  await user.type(screen.getByRole("textbox", { name: "M-PESA number" }), "0712 345 678");
  for (const name of ["I live in Kenya", "The M-PESA line is mine", "I accept the Rewards terms"]) {
    await user.click(screen.getByRole("checkbox", { name }));
  }
}

describe("enrolment", () => {
  beforeEach(() => {
    setWindowWidth(1024);
    enrol.mockClear();
  });

  it("sends the normalised PIN and number of an adult living in Kenya", async () => {
    const { user, onClose } = open();
    await fillValid(user);
    await user.click(screen.getByRole("button", { name: "Get my link" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(enrol.mock.calls[0]?.[0]).toMatchObject({
      name: "Wanjiku Kamau", town: "Nakuru", pin: "P051234567X", phone: "254712345678", age: 18,
      track: "ambassador", firm: false, termsVersion: "2026-10", publicOfficer: false, excludedStaffOrHousehold: false,
    });
  });

  it.each([
    ["a public officer", async (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole("checkbox", { name: "I work for a public body" })), "Public officers and Morvanta staff households can't join Rewards."],
    ["a PIN starting with B", async (user: ReturnType<typeof userEvent.setup>) => {
      await user.clear(screen.getByRole("textbox", { name: "KRA PIN" }));
      await user.type(screen.getByRole("textbox", { name: "KRA PIN" }), "B012345678C");
    }, "Enter a PIN like A012345678B."],
    ["a minor", async (user: ReturnType<typeof userEvent.setup>) => {
      await user.clear(screen.getByRole("textbox", { name: "Age" }));
      await user.type(screen.getByRole("textbox", { name: "Age" }), "17");
    }, "You need to be 18 or older."],
  ])("refuses %s without a call", async (_case, spoil, message) => {
    const { user } = open();
    await fillValid(user);
    await spoil(user);
    await user.click(screen.getByRole("button", { name: "Get my link" }));
    expect((await screen.findAllByText(message)).length).toBeGreaterThan(0);
    expect(enrol).not.toHaveBeenCalled();
  });
});
