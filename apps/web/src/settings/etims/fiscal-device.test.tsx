// The set-up of this computer as the eTIMS device against reads that answer late:
// the business's PIN answering while the person is in its field, and a read of the
// device (the poll, a refetch on focus) finding the device set up before the person
// has checked KRA's answer. Through the page's own queries and agent client, with
// only the host's commands and the engine stood in for.
import { QueryClientProvider } from "@tanstack/react-query";
import { act, configure, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { EtimsDeviceStatus } from "@/etims/agent-records";
import { BOOK_ETIMS_KEY, deviceStatusQuery } from "@/etims/etims-services";
import { queryClient } from "@/engine/query-client";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const host = vi.hoisted(() => ({
  device: null as unknown,
  setup: null as null | { answer: (status: unknown) => void },
  profile: null as null | Promise<unknown>,
}));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/engine/client", () => ({
  db: { getMeta: async () => null, setMeta: async () => undefined, getBusinessProfile: () => host.profile ?? Promise.resolve({ taxId: "P051234567X", vatRegistered: true }) },
}));
vi.mock("@/host/desktop", async (original) => ({
  ...(await original<typeof import("@/host/desktop")>()),
  isDesktopHost: () => true,
  isMobileHost: () => false,
  invoke: async (command: string) => {
    if (command === "etims_status") return host.device;
    if (command === "etims_setup") return new Promise((answer) => (host.setup = { answer }));
    throw new Error(`unexpected ${command}`);
  },
}));

const { FiscalDevice } = await import("./etims-page");

const NOT_SET_UP: EtimsDeviceStatus = {
  configured: false,
  role: null,
  environment: null,
  tin: null,
  bhfId: null,
  serial: null,
  sdcId: null,
  mrcNo: null,
  taxpayerName: null,
  branchName: null,
  online: true,
  lease: { mine: false, holderName: null, blockLeft: 0 },
  outbox: { queued: 0, failed: 0, oldestQueuedAt: null },
  offline: { since: null, days: 0, daysLimit: 0, amountKes: 0, amountLimitKes: 0, warning: false, blocked: false },
  lastSyncAt: null,
  lastError: null,
  pendingSetup: null,
  keysMissing: false,
};
const SET_UP: EtimsDeviceStatus = { ...NOT_SET_UP, configured: true, role: "master", environment: "production", tin: "P051234567X", bhfId: "00", serial: "SN-200", sdcId: "KRACU0100000001", mrcNo: "WIS01000001", taxpayerName: "Test Traders Ltd", branchName: "Head office" };

// What the page's poll and its refetch on focus do: the device and the book's status read again.
async function theDeviceIsReadAgain() {
  await act(() => Promise.all([queryClient.refetchQueries({ queryKey: deviceStatusQuery.queryKey }), queryClient.refetchQueries({ queryKey: BOOK_ETIMS_KEY })]));
}

async function sendTheSetUp() {
  const user = userEvent.setup();
  const form = within(screen.getByRole("tabpanel"));
  await user.type(form.getByLabelText("Branch ID"), "00");
  await user.type(form.getByLabelText("Device serial"), "SN-200");
  await user.type(form.getByLabelText("Name of this computer"), "Front desk");
  await user.type(form.getByLabelText("Business mobile number"), "0712 345 678");
  await user.click(form.getByRole("button", { name: "Set up this computer" }));
  expect(host.setup).not.toBeNull();
}

const kraAnswers = () => act(() => host.setup!.answer(SET_UP));

beforeEach(() => {
  queryClient.clear();
  host.device = NOT_SET_UP;
  host.setup = null;
  host.profile = null;
});

const drawn = () =>
  render(
    <QueryClientProvider client={queryClient}>
      <FiscalDevice />
    </QueryClientProvider>,
  );

// The failure of a loaded two-core run: the business's PIN answered while the PIN
// was being typed into the empty field, went in under the caret, and the typing
// after it ("P051234567XP05", cut at the field's 14 characters) was refused.
it("keeps the business's PIN out of the field once the person is in it, when the profile answers late", async () => {
  let answer: (profile: unknown) => void = () => undefined;
  host.profile = new Promise((resolve) => (answer = resolve));
  // The book's eTIMS status was read already; the form's own read of the profile is out.
  queryClient.setQueryData(BOOK_ETIMS_KEY, { enabled: true, state: "off" });
  drawn();
  const user = userEvent.setup();
  const pin = await screen.findByLabelText("KRA PIN");
  await user.click(pin);
  await act(async () => answer({ taxId: "P051234567X", vatRegistered: true }));
  await user.type(pin, "P051234567X");
  expect(pin).toHaveValue("P051234567X");
});

describe.each([
  { when: "while the set-up is on its way", steps: [theDeviceIsReadAgain, kraAnswers] },
  { when: "after KRA answered, before the person checked", steps: [kraAnswers, theDeviceIsReadAgain] },
])("a read of the device that finds it set up $when", ({ steps }) => {
  it("leaves the person's set-up waiting for their check", async () => {
    drawn();
    // The PIN the business gave stands in its field once the profile answers.
    expect(await screen.findByDisplayValue("P051234567X")).toBeInTheDocument();
    await sendTheSetUp();
    host.device = SET_UP;
    for (const step of steps) await step();
    expect(await screen.findByText("Check these are yours")).toBeInTheDocument();
    expect(screen.getByText("Test Traders Ltd")).toBeInTheDocument();
  });
});
