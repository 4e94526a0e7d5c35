// The bill form's withholding editor on its own, over the real core module: the types it
// offers and their marks, the preview with what is left to pay, a different amount kept
// as an override, and the message when nothing is switched on.
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import "@/kit/test/setup";
import type { BillFormLine, ElectionDraft, WithholdingPreview } from "./bill-withholding";
import type { WhtCode, WithholdingSettings } from "./codes";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("@/wasm/core");
const { makeMoney } = await import("@/kit");
const { BillWithholdingEditor } = await import("./bill-withholding-editor");
const { billWithholdingProblem } = await import("./bill-withholding");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

const code = (id: string, kind: "income" | "vat", name: string, rateBps: number, verified = true): WhtCode => ({
  id,
  name,
  kind,
  resident: true,
  rateBps,
  verified,
  source: "",
  note: "",
});
const CODES = [
  code("vat", "vat", "VAT withheld by appointed agents", 200),
  code("professional_resident", "income", "Professional fees (resident)", 500),
  code("commercial_rent_resident", "income", "Commercial rent (resident)", 1000, false),
  code("contractual_resident", "income", "Contractual fees (resident)", 300),
];
const LINES: BillFormLine[] = [
  { key: "a", description: "Audit", net: 1_000_000, taxClass: "standard" },
  { key: "b", description: "Books", net: 200_000, taxClass: "zero_rated" },
];

// The engine's working of paying the bill whole: 2% VAT on the standard line, 5% on the audit line.
const deduction = (code: string, kind: string, rateBps: number, amount: number) => ({ billId: "b1", code, kind, taxable: 1_000_000, rateBps, amount, note: null });
const PREVIEW: WithholdingPreview = {
  gross: 1_360_000,
  cash: 1_290_000,
  withheld: 70_000,
  deductions: [deduction("vat", "vat", 200, 20_000), deduction("professional_resident", "income", 500, 50_000)],
  warnings: [],
};

let latest: ElectionDraft[] = [];
let made = 0;

function Harness({ settings, start = [] }: { settings: WithholdingSettings; start?: ElectionDraft[] }) {
  const [elections, setElections] = useState<ElectionDraft[]>(start);
  return (
    <BillWithholdingEditor
      codes={CODES}
      settings={settings}
      lines={LINES}
      preview={PREVIEW}
      elections={elections}
      onChange={(next) => {
        latest = next;
        setElections(next);
      }}
      money={makeMoney("KES", "en-KE")}
      newKey={() => `e${(made += 1)}`}
    />
  );
}

async function choose(user: ReturnType<typeof userEvent.setup>, row: HTMLElement, label: string, option: string | RegExp) {
  await user.click(within(row).getByRole("combobox", { name: label }));
  await user.click(within(await screen.findByRole("listbox")).getByRole("option", { name: option }));
}

describe("the bill's withholding editor", () => {
  it("offers the switched-on types, VAT first, previews per type and keeps a different amount as an override", async () => {
    const user = userEvent.setup();
    render(<Harness settings={{ vatAgent: true, incomeCodes: ["professional_resident", "contractual_resident"] }} />);
    await user.click(screen.getByRole("button", { name: "Add withholding" }));
    const first = screen.getByRole("listitem", { name: "Withholding 1" });
    await user.click(within(first).getByRole("combobox", { name: "Type" }));
    const offered = within(await screen.findByRole("listbox")).getAllByRole("option").map((option) => option.textContent);
    expect(offered).toEqual([
      "VAT withheld by appointed agents · 2%",
      "Contractual fees (resident) · 3%",
      "Professional fees (resident) · 5%",
    ]);
    await user.click(screen.getByRole("option", { name: /VAT withheld/ }));

    await user.click(screen.getByRole("button", { name: "Add withholding" }));
    const second = screen.getByRole("listitem", { name: "Withholding 2" });
    await choose(user, second, "Type", /Professional fees/);
    await choose(user, second, "Applies to", "Line 1 · Audit");

    const preview = screen.getByLabelText("Withholding preview");
    // VAT counts the standard line only: 2% of 10,000; 5% of the audit line.
    expect(preview).toHaveTextContent(/VAT withheld by appointed agents · 2%\s*KSh\s?10,000\s*KSh\s?200/);
    expect(preview).toHaveTextContent(/Professional fees \(resident\) · 5%\s*KSh\s?10,000\s*KSh\s?500/);
    expect(preview).toHaveTextContent(/Tax withheld\s*KSh\s?700/);
    expect(preview).toHaveTextContent(/Net to pay\s*KSh\s?12,900/);

    const amount = within(second).getByLabelText("Amount");
    await user.clear(amount);
    await user.type(amount, "450");
    expect(latest[1]).toMatchObject({ code: "professional_resident", lineKey: "a", amountOverride: 45_000 });
    expect(billWithholdingProblem(latest, LINES, CODES)).toBe("Withholding 2: explain the different amount");
    await user.type(within(second).getByLabelText("Why it differs"), "Agreed fee");
    expect(billWithholdingProblem(latest, LINES, CODES)).toBeNull();
    await user.clear(amount);
    await user.type(amount, "500");
    expect(latest[1]!.amountOverride).toBeNull();

    await user.click(within(first).getByRole("button", { name: "Remove withholding 1" }));
    expect(latest.map((each) => each.code)).toEqual(["professional_resident"]);
  });

  it("marks a chosen type that is not switched on, or whose rate is unconfirmed", () => {
    render(
      <Harness
        settings={{ vatAgent: false, incomeCodes: ["professional_resident"] }}
        start={[{ key: "x", code: "commercial_rent_resident", lineKey: "", amountOverride: null, note: "" }]}
      />,
    );
    const row = screen.getByRole("listitem", { name: "Withholding 1" });
    expect(within(row).getByText("Not switched on in settings")).toBeInTheDocument();
    expect(within(row).getByText("Confirm this rate")).toBeInTheDocument();
  });

  it("asks for the types to be switched on first when none are", () => {
    render(<Harness settings={{ vatAgent: false, incomeCodes: [] }} />);
    expect(screen.getByRole("button", { name: "Add withholding" })).toBeDisabled();
    expect(screen.getByText("Switch on the types you withhold in settings first.")).toBeInTheDocument();
  });
});
