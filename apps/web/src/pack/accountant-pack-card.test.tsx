// The pack card: last month to start with, the button's words for sharing or saving,
// the period refused past 12 months, one pack at a time, and a failure's toast.
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { PeriodValue } from "@/kit";
import { toast } from "@/notify/notify";
import "@/kit/test/setup";
import { AccountantPackCard } from "./accountant-pack-card";
import { buildAccountantPack } from "./build-pack";
import { canSharePack, deliverPack } from "./deliver-pack";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/notify/notify", () => ({ toast: { success: vi.fn(), error: vi.fn(), info: vi.fn(), dismiss: vi.fn() } }));
vi.mock("@/page/book-today", () => ({ useBookToday: () => "2024-03-15" }));
vi.mock("@/page/frame-context", () => ({
  useFrame: () => ({ status: { company: { name: "Duka", packId: "ke", currency: "KES", fiscalYearStart: "01-01" } }, offers: () => true }),
}));
vi.mock("./build-pack", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./build-pack")>()),
  buildAccountantPack: vi.fn(),
}));
vi.mock("./deliver-pack", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./deliver-pack")>()),
  canSharePack: vi.fn(() => false),
  deliverPack: vi.fn(),
}));
// The picker's calendar is the kit's; here a long period is simply chosen.
vi.mock("@/kit", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/kit")>()),
  PeriodPicker: ({ value, onChange }: { value: PeriodValue; onChange: (value: PeriodValue) => void }) => (
    <div>
      <output aria-label="Chosen period">{`${value.preset} ${value.from} ${value.to}`}</output>
      <button type="button" onClick={() => onChange({ preset: "custom", from: "2023-03-01", to: "2024-03-01" })}>
        Thirteen months
      </button>
      <button type="button" onClick={() => onChange({ preset: "custom", from: "2023-03-02", to: "2024-03-01" })}>
        Twelve months
      </button>
    </div>
  ),
}));

const pack = new File([new Uint8Array(4)], "tavoro-duka-for-accountant-2024-02-29.zip");

beforeEach(() => {
  vi.mocked(buildAccountantPack).mockReset();
  vi.mocked(deliverPack).mockReset();
  vi.mocked(toast.error).mockClear();
  vi.mocked(canSharePack).mockReturnValue(false);
});

describe("the Send to my accountant card", () => {
  it("starts on last month, makes its pack with the month's label and saves it", async () => {
    let finish: (file: File) => void = () => {};
    vi.mocked(buildAccountantPack).mockReturnValue(new Promise((resolve) => (finish = resolve)));
    vi.mocked(deliverPack).mockResolvedValue("downloaded");
    render(<AccountantPackCard />);
    expect(screen.getByText("The period's reports as PDF and Excel, with the general ledger, in one zip.")).toBeInTheDocument();
    expect(screen.getByRole("status", { name: "Chosen period" })).toHaveTextContent("last-month 2024-02-01 2024-02-29");
    await userEvent.click(screen.getByRole("button", { name: "Download the pack" }));
    const busy = await screen.findByRole("button", { name: "Making the pack…" });
    expect(busy).toBeDisabled();
    await userEvent.click(busy);
    expect(buildAccountantPack).toHaveBeenCalledTimes(1);
    expect(vi.mocked(buildAccountantPack).mock.calls[0]![0]).toEqual({ label: "February 2024", from: "2024-02-01", to: "2024-02-29" });
    finish(pack);
    await waitFor(() => expect(screen.getByRole("button", { name: "Download the pack" })).toBeEnabled());
    expect(deliverPack).toHaveBeenCalledWith(pack, false);
  });

  it("offers the share sheet where the device shares files", async () => {
    vi.mocked(canSharePack).mockReturnValue(true);
    vi.mocked(buildAccountantPack).mockResolvedValue(pack);
    vi.mocked(deliverPack).mockResolvedValue("shared");
    render(<AccountantPackCard />);
    await userEvent.click(screen.getByRole("button", { name: "Share with my accountant" }));
    await waitFor(() => expect(deliverPack).toHaveBeenCalledWith(pack, true));
  });

  it("refuses a period of a full year or more, and takes one day less", async () => {
    render(<AccountantPackCard />);
    await userEvent.click(screen.getByRole("button", { name: "Thirteen months" }));
    expect(screen.getByText("Choose up to 12 months.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Download the pack" })).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "Twelve months" }));
    expect(screen.queryByText("Choose up to 12 months.")).toBeNull();
    expect(screen.getByRole("button", { name: "Download the pack" })).toBeEnabled();
  });

  it("shows a failure as one error toast and is ready again", async () => {
    vi.mocked(buildAccountantPack).mockRejectedValue(new Error("t is undefined"));
    render(<AccountantPackCard />);
    await userEvent.click(screen.getByRole("button", { name: "Download the pack" }));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith("Couldn't make the pack. Try again."));
    expect(deliverPack).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Download the pack" })).toBeEnabled();
  });
});
