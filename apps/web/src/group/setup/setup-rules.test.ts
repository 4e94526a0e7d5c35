import { describe, expect, it } from "vitest";
import type { BusinessRecord } from "@/device/businesses";
import type { ChartAccount, GroupEntity, GroupSetup } from "../group-types";
import {
  acceptSuggestions,
  addSister,
  chartFromAccounts,
  companyId,
  defaultSetup,
  formatShare,
  guessSection,
  leftToMatch,
  newPair,
  parseShare,
  removeCompany,
  removeGroupAccount,
  setupProblems,
  sisterCandidates,
  suggestMapping,
  withSideCompany,
  withType,
} from "./setup-rules";

const account = (id: string, code: string, name: string, type: ChartAccount["type"], extra: Partial<ChartAccount> = {}): ChartAccount => ({ id, code, name, type, ...extra });

function entity(id: string, fields: Partial<GroupEntity> = {}): GroupEntity {
  return { id, name: id, currency: "KES", ownershipBps: 10_000, book: null, investmentAccountIds: [], capitalAccountIds: [], preAcquisitionEarnings: 0, ...fields };
}

function setupOf(fields: Partial<GroupSetup> = {}): GroupSetup {
  return { name: "Acme group", currency: "KES", entities: [entity("parent")], accounts: [], mappings: [], pairs: [], ...fields };
}

function business(id: string, fields: Partial<BusinessRecord> = {}): BusinessRecord {
  return { id, mode: "device", name: id, packId: "ke", createdAt: "", openedAt: "", lastBackupAt: null, ...fields };
}

describe("the cash-flow section guessed for an account", () => {
  it.each([
    ["Motor vehicles", "asset", null, "investing"],
    ["Accumulated depreciation - vehicles", "asset", null, "operating"],
    ["Bank loan", "liability", null, "financing"],
    ["Lease liabilities", "liability", null, "financing"],
    ["Trade payables", "liability", null, "operating"],
    ["KCB current", "asset", "bank", "cash"],
    ["M-Pesa", "asset", "mobileMoney", "cash"],
    ["Sales of equipment", "income", null, "operating"],
    ["Share capital", "equity", null, "financing"],
    ["Goodwill", "asset", null, "investing"],
    ["Trade receivables", "asset", null, "operating"],
  ] as const)("%s (%s, role %s) is %s", (name, type, role, section) => {
    expect(guessSection({ name, type, role })).toBe(section);
  });
});

describe("the default set-up and the chart it starts from", () => {
  const chart = [
    account("a3", "1200", "Motor vehicles", "asset"),
    account("a1", "1000", "  Cash at hand  ", "asset", { role: "cash" }),
    account("a2", "1000", "Second cash", "asset"),
    account("a4", "~sys", "Engine line", "asset"),
    account("a5", "4000", "Old sales", "income", { archived: true }),
    account("a6", " 4100 ", "", "income"),
  ];

  it("names the group after the parent and maps the parent's accounts to the chart taken from them", () => {
    const setup = defaultSetup("Acme Ltd", "KES", chart);
    expect(setup.name).toBe("Acme Ltd group");
    expect(setup.entities).toEqual([entity("parent", { name: "Acme Ltd" })]);
    // Ordered by code, a taken code, an engine code and an archived account skipped, blank names take the code.
    // (" 4100 " sorts first, by the code as the chart holds it.)
    expect(setup.accounts).toEqual([
      { code: "4100", name: "4100", type: "income", cashFlow: "operating" },
      { code: "1000", name: "Cash at hand", type: "asset", cashFlow: "cash" },
      { code: "1200", name: "Motor vehicles", type: "asset", cashFlow: "investing" },
    ]);
    expect(setup.mappings).toEqual([
      { entityId: "parent", accountId: "a3", groupCode: "1200" },
      { entityId: "parent", accountId: "a1", groupCode: "1000" },
      { entityId: "parent", accountId: "a2", groupCode: "1000" },
      { entityId: "parent", accountId: "a6", groupCode: "4100" },
    ]);
  });

  it("falls back to plain names when the parent has none", () => {
    const setup = defaultSetup("  ", "KES", []);
    expect(setup.name).toBe("Group");
    expect(setup.entities[0]!.name).toBe("Parent company");
  });

  it("cuts codes to 32 characters and names to 120", () => {
    const [only] = chartFromAccounts([account("x", "C".repeat(40), "N".repeat(130), "asset")]);
    expect(only!.code).toHaveLength(32);
    expect(only!.name).toHaveLength(120);
  });
});

describe("mapping suggestions", () => {
  const accounts = [
    { code: "1000", name: "Cash", type: "asset" as const, cashFlow: "cash" as const },
    { code: "1100", name: "Bank accounts", type: "asset" as const, cashFlow: "cash" as const },
    { code: "4000", name: "Sales", type: "income" as const, cashFlow: "operating" as const },
  ];
  const parentChart = [account("p-bank", "1010", "KCB", "asset", { role: "bank" })];
  const charts = { parent: parentChart };
  const mappings = [{ entityId: "parent", accountId: "p-bank", groupCode: "1100" }];

  it.each([
    ["the same code and type", account("s1", "1000", "Petty cash", "asset"), { groupCode: "1000", reason: "code" }],
    ["a code of another type is no match", account("s2", "4000", "Sales ledger", "asset"), null],
    ["the same role as a mapped account", account("s3", "9", "Equity Bank", "asset", { role: "bank" }), { groupCode: "1100", reason: "role" }],
    ["the same name once normalised", account("s4", "77", "SALES (local)", "income"), { groupCode: "4000", reason: "name" }],
    ["nothing alike", account("s5", "88", "Rent", "expense"), null],
  ])("%s", (_, own, expected) => {
    expect(suggestMapping(own, { accounts }, mappings, charts)).toEqual(expected);
  });

  it("accepts one suggestion per unmapped open account, counting those accepted earlier in the run", () => {
    const sister = [
      account("b1", "1100", "Stanbic", "asset", { role: "bank" }),
      account("b2", "1011", "Equity", "asset", { role: "bank" }),
      account("b3", "4000", "Sales", "income", { archived: true }),
      account("b4", "5000", "Rent", "expense"),
    ];
    // b1 matches by its code; b2 only by the role of b1, accepted a moment before in the same run.
    const setup = setupOf({ accounts, mappings: [] });
    const run = acceptSuggestions(setup, "acme", { parent: [], acme: sister });
    expect(run.added).toBe(2);
    expect(run.setup.mappings).toEqual([
      { entityId: "acme", accountId: "b1", groupCode: "1100" },
      { entityId: "acme", accountId: "b2", groupCode: "1100" },
    ]);
    expect(leftToMatch(run.setup, "acme", sister)).toBe(1);
    expect(leftToMatch(run.setup, "acme", undefined)).toBeNull();
    // Accounts already mapped are left as they are.
    expect(acceptSuggestions(run.setup, "acme", { parent: [], acme: sister }).added).toBe(0);
  });
});

describe("company ids from names", () => {
  it.each([
    ["Acme", [], "acme"],
    ["Acme", ["parent", "acme"], "acme-2"],
    ["Acme", ["parent", "acme", "acme-2"], "acme-3"],
    ["Parent", ["parent"], "parent-2"],
    ["Parent", ["parent", "parent-2"], "parent-3"],
    ["***", [], "company"],
    ["  Mama Mboga & Sons Ltd. ", [], "mama-mboga-sons-ltd"],
    ["A".repeat(50), [], "a".repeat(40)],
  ])("%s among %j is %s", (name, taken, id) => {
    expect(companyId(name, taken.map((each) => ({ id: each })))).toBe(id);
  });
});

describe("the share owned", () => {
  it.each([
    ["12.5%", 1250],
    ["60", 6000],
    ["100%", 10_000],
    [" 60 ", 6000],
    ["0.01", 1],
    ["0", null],
    ["100.5", null],
    ["1000", null],
    ["12.345", null],
    ["abc", null],
    ["", null],
  ])("%j reads as %j", (text, bps) => {
    expect(parseShare(text)).toBe(bps);
  });

  it.each([
    [6000, "60%"],
    [1250, "12.5%"],
    [1, "0.01%"],
    [10_000, "100%"],
  ])("%d shows as %s", (bps, text) => {
    expect(formatShare(bps)).toBe(text);
  });
});

describe("changes that reach other parts of the set-up", () => {
  const base = setupOf({
    entities: [entity("parent", { name: "Acme" }), entity("duka", { name: "Duka" }), entity("shamba", { name: "Shamba" })],
    accounts: [
      { code: "1000", name: "Cash", type: "asset", cashFlow: "cash" },
      { code: "9999", name: "Differences", type: "income", cashFlow: "operating" },
    ],
    mappings: [
      { entityId: "parent", accountId: "p1", groupCode: "1000" },
      { entityId: "duka", accountId: "d1", groupCode: "9999" },
      { entityId: "shamba", accountId: "s1", groupCode: "1000" },
    ],
    pairs: [
      { id: "pair-1", name: "One", kind: "loan", a: { entityId: "parent", accountIds: ["p1"] }, b: { entityId: "duka", accountIds: ["d1"] }, differenceCode: "9999" },
      { id: "pair-2", name: "Two", kind: "balances", a: { entityId: "parent", accountIds: ["p1"] }, b: { entityId: "shamba", accountIds: ["s1"] }, differenceCode: null },
    ],
  });

  it("removing a group account drops its mappings and leaves pairs without it as their difference account", () => {
    const next = removeGroupAccount(base, 1);
    expect(next.accounts.map((each) => each.code)).toEqual(["1000"]);
    expect(next.mappings.map((each) => each.accountId)).toEqual(["p1", "s1"]);
    expect(next.pairs.map((each) => each.differenceCode)).toEqual([null, null]);
  });

  it("removing a sister drops its mappings and its pairs; the parent cannot be removed", () => {
    const next = removeCompany(base, "duka");
    expect(next.entities.map((each) => each.id)).toEqual(["parent", "shamba"]);
    expect(next.mappings.map((each) => each.entityId)).toEqual(["parent", "shamba"]);
    expect(next.pairs.map((each) => each.id)).toEqual(["pair-2"]);
    expect(removeCompany(base, "parent")).toBe(base);
  });

  it("a new pair takes the next free id, the parent against the second company, and a name from both", () => {
    const next = newPair({ ...base, pairs: [base.pairs[1]!] });
    expect(next.pairs[1]).toEqual({
      id: "pair-3",
      name: "Owed between companies: Acme and Duka",
      kind: "balances",
      a: { entityId: "parent", accountIds: [] },
      b: { entityId: "duka", accountIds: [] },
      differenceCode: null,
    });
    expect(newPair(setupOf())).toEqual(setupOf());
  });

  it("another company on a side empties its accounts; a type of profit moves the section to operating", () => {
    expect(withSideCompany({ entityId: "duka", accountIds: ["d1"] }, "shamba")).toEqual({ entityId: "shamba", accountIds: [] });
    expect(withSideCompany({ entityId: "duka", accountIds: ["d1"] }, "duka")).toEqual({ entityId: "duka", accountIds: ["d1"] });
    const loan = { code: "2", name: "Loan", type: "liability" as const, cashFlow: "financing" as const };
    expect(withType(loan, "expense").cashFlow).toBe("operating");
    expect(withType(loan, "equity").cashFlow).toBe("financing");
  });
});

describe("sister companies to add", () => {
  it("offers set-up businesses the user reaches whose books the group does not name yet", () => {
    const list = [
      business("openbook"),
      business("fresh", { packId: null }),
      business("gone", { noAccess: true }),
      business("moved", { movedTo: "cloud-1" }),
      business("taken"),
      business("cloudy", { mode: "cloud", bookId: "bk-1" }),
      business("free"),
    ];
    const setup = setupOf({ entities: [entity("parent"), entity("t", { book: { mode: "device", id: "taken" } })] });
    expect(sisterCandidates(list, "openbook", setup).map((each) => each.id)).toEqual(["cloudy", "free"]);
    const added = addSister(setup, business("cloudy", { mode: "cloud", bookId: "bk-1", name: "  Duka Ltd  " }), "UGX");
    expect(added.entities[2]).toEqual(entity("duka-ltd", { name: "Duka Ltd", currency: "UGX", book: { mode: "cloud", id: "bk-1" } }));
    expect(sisterCandidates([...list], "openbook", added).map((each) => each.id)).toEqual(["free"]);
  });
});

describe("problems that block saving", () => {
  it.each<[string, Partial<GroupSetup>, string[]]>([
    ["none in a sound set-up", {}, []],
    ["a blank group name", { name: "   " }, ["Enter a group name."]],
    ["a share out of range", { entities: [entity("parent"), entity("duka", { name: "Duka", ownershipBps: 0 })] }, ["Enter the share of Duka the parent owns."]],
    [
      "codes equal once trimmed, and a blank code, reported once",
      { accounts: [
        { code: "1000", name: "A", type: "asset", cashFlow: "cash" },
        { code: " 1000 ", name: "B", type: "asset", cashFlow: "cash" },
        { code: "", name: "C", type: "asset", cashFlow: "cash" },
      ] },
      ["Each group account needs its own code."],
    ],
    [
      "a pair without accounts, and a dividend the parent does not receive",
      {
        entities: [entity("parent"), entity("duka")],
        pairs: [{ id: "p", name: "Dividend: Duka", kind: "dividend", a: { entityId: "duka", accountIds: ["x"] }, b: { entityId: "parent", accountIds: [] }, differenceCode: null }],
      },
      ["Choose the accounts on both sides of Dividend: Duka.", "In Dividend: Duka, the parent receives the dividend."],
    ],
  ])("%s", (_, fields, problems) => {
    expect(setupProblems(setupOf(fields))).toEqual(problems);
  });
});
