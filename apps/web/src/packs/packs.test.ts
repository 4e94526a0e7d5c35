import { availablePacks, currencyOf, packById, PACKS, setupInputFor, type CountryPack } from "./packs";

const TYPE_BY_FIRST_DIGIT: Record<string, string> = {
  "1": "asset",
  "2": "liability",
  "3": "equity",
  "4": "income",
  "5": "expense",
  "6": "expense",
};

const ids = (packs: readonly CountryPack[]) => packs.map((pack) => pack.id);

describe("the pack list", () => {
  it("lists Kenya, South Africa and Nigeria in that order", () => {
    expect(ids(PACKS)).toEqual(["ke", "za", "ng"]);
  });

  it.each([
    ["", ["ke", "za"]],
    ["?add=true", ["ke", "za"]],
    ["?preview", ["ke", "za", "ng"]],
    ["?add=true&preview=0", ["ke", "za", "ng"]],
  ])("offers with the address search %j: %j", (search, expected) => {
    expect(ids(availablePacks(search))).toEqual(expected);
  });

  it("reads the page address when given none", () => {
    window.history.replaceState(null, "", "/setup?preview");
    try {
      expect(ids(availablePacks())).toEqual(["ke", "za", "ng"]);
    } finally {
      window.history.replaceState(null, "", "/");
    }
  });

  it("finds a pack by id and names an unknown one", () => {
    expect(packById("za").country).toBe("South Africa");
    expect(() => packById("ug")).toThrow(new Error("Unknown country pack ug"));
    expect(() => packById("constructor")).toThrow("Unknown country pack constructor");
  });
});

describe("currencyOf", () => {
  it.each([
    ["KES", { code: "KES", exponent: 2, symbol: "KSh" }],
    ["NGN", { code: "NGN", exponent: 2, symbol: "\u20a6" }],
    ["USD", { code: "USD", exponent: 2, symbol: "$" }],
    ["ZAR", { code: "ZAR", exponent: 2, symbol: "R" }],
    ["GBP", { code: "GBP", exponent: 2, symbol: "GBP" }],
    ["toString", { code: "toString", exponent: 2, symbol: "toString" }],
  ])("%s shows as %o", (code, currency) => {
    expect(currencyOf(code)).toEqual(currency);
  });

  it("agrees with every pack's own currency", () => {
    for (const pack of PACKS) expect(currencyOf(pack.currency.code)).toEqual(pack.currency);
  });
});

// The files are data the engine also reads; the module trusts their shape, so the
// rules a new book relies on are checked here.
describe.each(PACKS.map((pack) => [pack.id, pack] as const))("the %s template", (id, pack) => {
  it("has unique four-digit codes whose first digit gives the type", () => {
    const codes = pack.chartOfAccounts.map((row) => row.code);
    expect(new Set(codes).size).toBe(codes.length);
    for (const row of pack.chartOfAccounts) {
      expect(row.code).toMatch(/^\d{4}$/);
      expect([row.code, row.type]).toEqual([row.code, TYPE_BY_FIRST_DIGIT[row.code[0]!]]);
      expect(row.parent).toBeUndefined();
    }
  });

  it("gives each role to one row only", () => {
    const roles = pack.chartOfAccounts.flatMap((row) => (row.role ? [row.role] : []));
    expect(new Set(roles).size).toBe(roles.length);
  });

  it("ends with the shared payroll block", () => {
    expect(pack.chartOfAccounts.slice(-9)).toEqual(PACKS[0]!.chartOfAccounts.slice(-9));
    expect(pack.chartOfAccounts.at(-1)).toMatchObject({ code: "6110", role: "employerStatutoryCosts" });
  });

  it("aims every rule at a code of its own chart, under the pack's id", () => {
    const codes = new Set(pack.chartOfAccounts.map((row) => row.code));
    for (const rule of pack.defaultRules) {
      expect(rule.id.startsWith(`${id}.`)).toBe(true);
      expect("accountCode" in rule.target && codes.has(rule.target.accountCode)).toBe(true);
      if (rule.match.descriptionRegex !== undefined) expect(() => new RegExp(rule.match.descriptionRegex!)).not.toThrow();
    }
  });
});

describe("setupInputFor", () => {
  it("sends the pack's template unchanged with the person's trimmed name", () => {
    const pack = packById("ke");
    const input = setupInputFor(pack, "  Duka Bora ", "2025-01-01");
    expect(input).toEqual({
      name: "Duka Bora",
      packId: "ke",
      packVersion: "2026.10.1",
      currency: "KES",
      fiscalYearStart: "01-01",
      startDate: "2025-01-01",
      accounts: pack.chartOfAccounts,
      rules: pack.defaultRules,
    });
    expect(input.accounts).toBe(pack.chartOfAccounts);
  });
});
