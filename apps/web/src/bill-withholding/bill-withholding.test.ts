// @vitest-environment node
// The bill form's withholding rules over the real core module's rate rule: the codes
// offered, the preview per code, the three refusals and the elections sent to the engine.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import type { WhtCode } from "./codes";
import type { BillFormLine, ElectionDraft } from "./bill-withholding";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);
vi.mock("@/engine/client", () => ({ db: { setBillWithholding: vi.fn() } }));

const { loadCoreModule } = await import("@/wasm/core");
const { db } = await import("@/engine/client");
const bill = await import("./bill-withholding");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());
afterEach(() => vi.mocked(db.setBillWithholding).mockReset());

const code = (id: string, kind: "income" | "vat", name: string, rateBps: number): WhtCode => ({
  id,
  name,
  kind,
  resident: true,
  rateBps,
  verified: true,
  source: "",
  note: "",
});
const VAT = code("vat", "vat", "VAT withheld by appointed agents", 200);
const PROFESSIONAL = code("professional_resident", "income", "Professional fees (resident)", 500);
const CONTRACTUAL = code("contractual_resident", "income", "Contractual fees (resident)", 300);
const MANAGEMENT = code("management_resident", "income", "Management fees (resident)", 500);
const CODES = [VAT, PROFESSIONAL, MANAGEMENT, CONTRACTUAL];

const line = (key: string, net: number, taxClass: string | null = "standard", fields: Partial<BillFormLine> = {}): BillFormLine => ({
  key,
  description: `Item ${key}`,
  net,
  taxClass,
  ...fields,
});
const election = (fields: Partial<ElectionDraft>): ElectionDraft => ({ key: "e", code: "", lineKey: "", amountOverride: null, note: "", ...fields });

describe("the codes offered", () => {
  it("offers those switched on and those already chosen, VAT first, then by name", () => {
    const offered = bill.offeredCodes(CODES, { vatAgent: true, incomeCodes: ["professional_resident"] }, ["management_resident"]);
    expect(offered.map((each) => each.id)).toEqual(["vat", "management_resident", "professional_resident"]);
    expect(bill.offeredCodes(CODES, { vatAgent: false, incomeCodes: [] }, [])).toEqual([]);
  });

  it("names each line by its place among the saved lines", () => {
    const lines = [line("a", 100), line("blank", 0, null, { blank: true, description: "" }), line("b", 200, "standard", { description: "  " })];
    expect(bill.appliesToItems(lines)).toEqual([
      { value: "", label: "Whole bill" },
      { value: "a", label: "Line 1 · Item a" },
      { value: "b", label: "Line 2" },
    ]);
  });
});

describe("an election's own figures", () => {
  it("rounds half away from zero as the engine does", () => {
    expect(bill.electionFigures(election({ code: "vat" }), [line("a", 25)], VAT)).toEqual({ taxable: 25, worked: 1, withheld: 1 });
    expect(bill.electionFigures(election({ code: "vat" }), [line("a", 24)], VAT).worked).toBe(0);
  });
});

describe("the refusals on saving", () => {
  const lines = [line("a", 100_000), line("b", 20_000)];
  it.each<[string, ElectionDraft[], string | null]>([
    ["a row without a type", [election({ code: "vat" }), election({ code: "" })], "Choose a type"],
    [
      "a whole-bill income election with a line income election",
      [election({ code: "professional_resident" }), election({ code: "contractual_resident", lineKey: "b" })],
      "Only one income and one VAT type per line",
    ],
    ["two income codes on one line", [election({ code: "professional_resident", lineKey: "a" }), election({ code: "management_resident", lineKey: "a" })], "Only one income and one VAT type per line"],
    ["a whole-bill income election with a line VAT election", [election({ code: "professional_resident" }), election({ code: "vat", lineKey: "a" })], null],
    ["income codes on different lines", [election({ code: "professional_resident", lineKey: "a" }), election({ code: "contractual_resident", lineKey: "b" })], null],
    [
      "a different amount without a note",
      [election({ code: "vat" }), election({ code: "professional_resident", amountOverride: 100, note: "  " })],
      "Withholding 2: explain the different amount",
    ],
    ["an amount equal to the worked one needs no note", [election({ code: "professional_resident", amountOverride: 6_000 })], null],
    ["a zero amount with a note", [election({ code: "professional_resident", amountOverride: 0, note: "Exempt supplier" })], null],
  ])("%s", (_case, elections, problem) => {
    expect(bill.billWithholdingProblem(elections, lines, CODES)).toBe(problem);
  });

  it("does not hold a removed line's election against the others", () => {
    const elections = [election({ code: "professional_resident" }), election({ code: "contractual_resident", lineKey: "gone" })];
    expect(bill.billWithholdingProblem(elections, lines, CODES)).toBeNull();
  });
});

describe("the elections sent", () => {
  const lines = [line("a", 100_000), line("blank", 0, null, { blank: true }), line("b", 20_000)];

  it("gives lines by index among the saved lines, drops typeless and removed ones, and sends an override only when it differs", async () => {
    const elections = [
      election({ code: "vat", lineKey: "b", amountOverride: 400, note: " same as worked " }),
      election({ code: "" }),
      election({ code: "professional_resident", lineKey: "gone" }),
      election({ code: "professional_resident", amountOverride: 5_500, note: "  Agreed with the supplier  " }),
    ];
    await expect(bill.saveBillWithholding("bill-1", { elections, lines, codes: CODES, hadElections: false })).resolves.toBe(true);
    expect(db.setBillWithholding).toHaveBeenCalledWith({
      billId: "bill-1",
      elections: [
        { code: "vat", lineIndex: 1, amountOverride: null, note: null },
        { code: "professional_resident", lineIndex: null, amountOverride: 5_500, note: "Agreed with the supplier" },
      ],
    });
  });

  it("clears the elections a bill had, and calls nothing for a bill that never had any", async () => {
    await expect(bill.saveBillWithholding("bill-1", { elections: [], lines, codes: CODES, hadElections: false })).resolves.toBe(false);
    expect(db.setBillWithholding).not.toHaveBeenCalled();
    await bill.saveBillWithholding("bill-1", { elections: [election({ code: "" })], lines, codes: CODES, hadElections: true });
    expect(db.setBillWithholding).toHaveBeenCalledWith({ billId: "bill-1", elections: [] });
  });
});
