// Presentational parts with behaviour of their own: trends coloured by good news, copying
// with and without the clipboard, amounts that read as money in or out, the export menu.
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { toast } from "@/notify/notify";
import { Amount, DirectionAmount } from "../amount";
import { ExportMenu } from "../export/export-menu";
import { ExportSettingsProvider } from "../export/export-settings";
import { makeMoney } from "../format";
import "../test/setup";
import { COPY_FAILED, CopyField } from "./copy-field";
import { StatCard } from "./stats";

vi.mock("@/wasm/core", () => import("../test/fake-core"));
vi.mock("@/notify/notify", () => ({ toast: { info: vi.fn(), success: vi.fn(), error: vi.fn(), dismiss: vi.fn() }, reportError: vi.fn() }));

const money = makeMoney("KES", "en-KE");

afterEach(() => vi.clearAllMocks());

describe("StatCard", () => {
  it("colours a fall marked positive as good news and names the direction", () => {
    render(<StatCard label="Spent" value="KSh 1,000" trend={{ value: "12%", direction: "down", positive: true }} />);
    const trend = screen.getByText("12%").parentElement!;
    expect(trend).toHaveAttribute("data-good", "true");
    expect(trend).toHaveTextContent("(down)");
    // A card's title reads as the words it is, not as a code between brackets.
    expect(screen.getByText("Spent").closest("[data-slot=bracket-label]")).toBeNull();
    expect(screen.getByText("Spent").closest("[data-slot=stat-card]")).not.toHaveTextContent("[");
  });
});

describe("CopyField", () => {
  it("copies through the clipboard and says so", async () => {
    const user = userEvent.setup();
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText } });
    render(<CopyField label="Key" value="tav_123" />);
    await user.click(screen.getByRole("button", { name: "Copy" }));
    expect(writeText).toHaveBeenCalledWith("tav_123");
    expect(await screen.findByRole("button", { name: "Copied" })).toBeInTheDocument();
    expect(toast.success).toHaveBeenCalledWith("Copied");
  });

  it("falls back to the selection, and when that fails too reveals and selects the text", async () => {
    const user = userEvent.setup();
    Object.defineProperty(navigator, "clipboard", { configurable: true, value: undefined });
    const execCommand = vi.fn().mockReturnValue(false);
    Object.defineProperty(document, "execCommand", { configurable: true, value: execCommand });
    render(<CopyField label="Secret" value="s3cret" secret />);
    const input = screen.getByLabelText("Secret");
    expect(input).toHaveAttribute("type", "password");
    await user.click(screen.getByRole("button", { name: "Copy" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(COPY_FAILED);
    expect(input).toHaveAttribute("type", "text");
    await waitFor(() => expect(input).toHaveFocus());
    expect((input as HTMLInputElement).selectionEnd).toBe(6);
  });
});

describe("amounts", () => {
  it("shows the symbol apart, a space after it, and a minus sign when signed", () => {
    const { container } = render(<Amount value={-150_050} money={money} signed />);
    expect(container.textContent).toBe("\u2212KSh 1,500.50");
    expect(render(<Amount value={20_000} money={money} />).container.textContent).toBe("KSh 200");
  });

  it.each([
    [1500, "auto", "money in: +15.00"],
    [-1500, "auto", "money out: \u221215.00"],
    [-1500, "neutral", "\u221215.00"],
    [0, "auto", "0.00"],
  ] as const)("%i with tone %s reads %s", (value, tone, text) => {
    const { container } = render(<DirectionAmount value={value} tone={tone} format={(minor) => money.plain(minor)} />);
    expect(container).toHaveTextContent(text);
  });
});

describe("ExportMenu", () => {
  it("says there is nothing to export for a document without data rows", async () => {
    const user = userEvent.setup();
    const build = vi.fn(() => ({ kind: "report.tax", title: "Tax", tables: [{ title: "Tax", columns: [], rows: [{ cells: ["Note"], style: "note" as const }] }] }));
    render(
      <ExportSettingsProvider value={{ business: "Duka", money }}>
        <ExportMenu build={build} onPrint={() => {}} />
      </ExportSettingsProvider>,
    );
    await user.click(screen.getByRole("button", { name: "Export" }));
    expect(screen.getByRole("menuitem", { name: "Print" })).toBeInTheDocument();
    await user.click(screen.getByRole("menuitem", { name: "CSV" }));
    await waitFor(() => expect(toast.info).toHaveBeenCalledWith("Nothing to export."));
  });
});
