import { describe, expect, it } from "vitest";
import { packById } from "@/packs/packs";
import { createBooks, creationPlan, OPENING_POSTED_META, TERMS_FIRST, type CreationClient } from "./create";
import { NOT_AN_INVITE, inviteTokenOf, readInviteLink, readJoinCode, stopTokenOf } from "./links";
import { appliedBlocks, pickedFor, switchPlan, toggleModule, toggleNote, type ChoiceContext } from "./modules";
import { parseMoneyInput } from "@/kit/money-input";
import {
  addBranch,
  balanceErrors,
  branchErrors,
  fitBranches,
  initialValues,
  removeBranch,
  phoneError,
  startDateError,
  taxIdError,
  type WizardValues,
} from "./wizard";
import { dates } from "./testing/wizard-dates";

const ke = packById("ke");
const za = packById("za");

function onIds(blocks: Record<string, boolean>): string[] {
  return Object.keys(blocks)
    .filter((id) => blocks[id])
    .sort();
}

describe("recommended features", () => {
  const cases: { name: string; ctx: ChoiceContext; on: string[] }[] = [
    {
      name: "a solo Kenyan shop on this device",
      ctx: { kind: "shop", size: "solo", branchCount: 1, packId: "ke", cloud: false },
      on: ["ai", "etims", "purchases", "reconciliation", "sales", "stock"],
    },
    {
      name: "a mid Kenyan wholesaler with 3 branches in the cloud",
      ctx: { kind: "wholesale", size: "mid", branchCount: 3, packId: "ke", cloud: true },
      on: [
        "ai", "approvals", "assets", "attendance", "budgets", "dimensions", "etims", "hr", "leave", "locations",
        "payment_runs", "payroll", "purchase_orders", "purchases", "quotes", "reconciliation", "requests", "sales",
        "self_service", "stock", "withholding",
      ],
    },
    {
      name: "the same wholesaler in South Africa: no payroll, eTIMS or withholding",
      ctx: { kind: "wholesale", size: "mid", branchCount: 3, packId: "za", cloud: true },
      on: [
        "ai", "approvals", "assets", "attendance", "budgets", "dimensions", "hr", "leave", "locations", "payment_runs",
        "purchase_orders", "purchases", "quotes", "reconciliation", "requests", "sales", "self_service", "stock",
      ],
    },
    {
      name: "a small Kenyan firm on this device: no cloud-only modules",
      ctx: { kind: "services", size: "small", branchCount: 1, packId: "ke", cloud: false },
      on: ["ai", "etims", "hr", "payroll", "purchases", "quotes", "reconciliation", "recurring", "sales"],
    },
  ];
  it.each(cases)("$name", ({ ctx, on }) => {
    expect(onIds(appliedBlocks(ctx, {}, []))).toEqual([...on].sort());
  });

  it("keeps the user's toggles, their requirements, and never an excluded module", () => {
    const ctx: ChoiceContext = { kind: "shop", size: "solo", branchCount: 1, packId: "za", cloud: false };
    const applied = appliedBlocks(ctx, { locations: true, payroll: true, leave: true, stock: true }, ["locations", "payroll", "leave"]);
    expect(applied.locations).toBe(true);
    expect(applied.stock).toBe(true);
    expect(applied.payroll).toBe(false);
    expect(applied.leave).toBe(false);
    expect(applied.approvals).toBe(false);
  });

  it("names the business it picked for", () => {
    expect(pickedFor("shop", "solo", 1)).toBe("Picked for a shop run by one person.");
    expect(pickedFor("nonprofit", "small", 2)).toBe("Picked for an organisation with 2–19 people and 2 branches.");
  });
});

describe("toggling a feature", () => {
  it("takes requirements along on and dependents along off, and says so", () => {
    const on = toggleModule({ hr: false, approvals: false, leave: false }, "leave", true);
    expect(on.blocks).toMatchObject({ leave: true, hr: true, approvals: true });
    expect(toggleNote(on, true)).toBe("Also switched on People and Approvals");

    const off = toggleModule({ hr: true, leave: true, payroll: true, self_service: true, approvals: true }, "hr", false);
    expect(off.blocks).toMatchObject({ hr: false, leave: false, payroll: false, self_service: false, approvals: true });
    expect(toggleNote(off, false)).toBe("Also switched off Self-service, Leave and Payroll");

    expect(toggleNote(toggleModule({ stock: true }, "locations", true), true)).toBeNull();
  });
});

describe("switch order", () => {
  it("switches dependents off first (unoffered ones too) and requirements on first", () => {
    const book = [
      { id: "hr", requested: true },
      { id: "self_service", requested: true, depends: ["hr"] },
      { id: "final_dues", requested: true, depends: ["hr"] },
      { id: "approvals", requested: false },
      { id: "requests", requested: false, depends: ["approvals"] },
    ];
    const plan = switchPlan({ hr: false, self_service: false, requests: true, approvals: true }, book);
    expect(plan.off.at(-1)).toBe("hr");
    expect([...plan.off].sort()).toEqual(["final_dues", "hr", "self_service"]);
    expect(plan.on).toEqual(["approvals", "requests"]);
  });
});

describe("branches", () => {
  const ids = () => {
    let n = 0;
    return () => `b${++n}`;
  };

  it("removing the fifth of five keeps codes rising", () => {
    const makeId = ids();
    let state = fitBranches({ branches: [], branchSeq: 0 }, 5, makeId);
    expect(state.branches.map((b) => b.code)).toEqual(["BR01", "BR02", "BR03", "BR04", "BR05"]);
    expect(state.branches.map((b) => b.name).slice(0, 2)).toEqual(["Head office", "Branch 2"]);
    state = removeBranch(state, "b5");
    state = addBranch(state, makeId);
    expect(state.branches.map((b) => b.code)).toEqual(["BR01", "BR02", "BR03", "BR04", "BR06"]);
  });

  it("stops at ten", () => {
    const state = fitBranches({ branches: [], branchSeq: 0 }, 10, ids());
    expect(addBranch(state)).toBe(state);
  });

  it("wants every branch named, once, ignoring case", () => {
    const errors = branchErrors([
      { id: "a", code: "BR01", name: "Westlands" },
      { id: "b", code: "BR02", name: " westlands " },
      { id: "c", code: "BR03", name: "  " },
      { id: "d", code: "BR04", name: "x".repeat(61) },
      { id: "e", code: "BR05", name: "CBD" },
    ]);
    expect(errors).toEqual({
      a: "Two branches have this name",
      b: "Two branches have this name",
      c: "Name this branch",
      d: "Use at most 60 characters",
    });
  });
});

describe("start date and tax numbers", () => {
  it.each([
    ["", "Choose the day your books start"],
    ["2026-02-30", "That date doesn't look right"],
    ["17/12/2026", "That date doesn't look right"],
    ["2026-12-18", "Your books can't start in the future. Pick today or an earlier day"],
    ["2016-12-16", "Pick a day in the last 10 years"],
    ["2016-12-17", null],
    ["2026-12-17", null],
  ])("start %j → %j", (start, error) => {
    expect(startDateError(start, dates)).toBe(error);
  });

  it.each([
    ["ke", "p051 234 567x", null],
    ["ke", "A123456789Z", null],
    ["ke", "B051234567X", "A KRA PIN looks like P051234567X (letter, 9 digits, letter)"],
    ["ke", "P05123456X", "A KRA PIN looks like P051234567X (letter, 9 digits, letter)"],
    ["za", "4123456789", null],
    ["za", "5123456789", "A South African VAT number has 10 digits and starts with 4"],
    ["za", "412345678", "A South African VAT number has 10 digits and starts with 4"],
    ["ke", "", null],
  ])("%s tax id %j → %j", (packId, text, error) => {
    expect(taxIdError(packId, text)).toBe(error);
  });

  // The engine's own shape rule, said before the books are made.
  it.each([
    ["", null],
    ["0712 345 678", null],
    ["+254 (712) 345-678", null],
    ["07abc", "Enter a phone number, like 0712 345 678"],
    ["123456", "Enter a phone number, like 0712 345 678"],
    ["+254 712 345 678 9012", "Enter a phone number, like 0712 345 678"],
  ])("phone %j → %j", (text, error) => {
    expect(phoneError(text)).toBe(error);
  });
});

describe("opening balances", () => {
  const reader = { read: (text: string) => parseMoneyInput(text, { allowNegative: true }), unreadable: (text: string) => `not ${text}` };
  const asTyped = (balanceTexts: WizardValues["balanceTexts"], change: Partial<WizardValues> = {}) =>
    balanceErrors({ ...initialValues("ke"), moneyPlaces: ["cash", "mobileMoney", "bank"], balanceTexts, ...change }, ke, reader);

  it.each<[string, WizardValues["balanceTexts"], Partial<WizardValues>, Record<string, string>]>([
    ["an overdrawn bank and cash below zero are kept", { bank: "-1,500", cash: "-20" }, {}, {}],
    ["M-PESA below zero is refused", { mobileMoney: "-1" }, {}, { "balance.mobileMoney": "M-PESA can't be overdrawn: enter what it held, 0 or more" }],
    ["text that is no amount is refused where it was typed", { cash: "12,5oo", mobileMoney: "2,000" }, {}, { "balance.cash": "not 12,5oo" }],
    ["M-PESA imported from its statement is not asked", { mobileMoney: "-1" }, { importMpesa: true }, {}],
    ["a place not chosen is not asked", { bank: "abc" }, { moneyPlaces: ["cash"] }, {}],
  ])("%s", (_case, texts, change, errors) => {
    expect(asTyped(texts, change)).toEqual(errors);
  });
});

describe("joining links and codes", () => {
  it("reads a lower-case recovery key as a key sent upper-cased", () => {
    expect(readJoinCode("abcd-efgh-ijkl-mnop-qrst-uvwx-yz12-3456")).toEqual({
      kind: "recoveryKey",
      key: "ABCD-EFGH-IJKL-MNOP-QRST-UVWX-YZ12-3456",
    });
    expect(readJoinCode(" 482-913 ")).toEqual({ kind: "pairing", code: "482-913" });
    expect(readJoinCode("  ")).toBeNull();
  });

  const token = "a".repeat(32) + "B".repeat(32);
  const origins = ["https://app.tavoro.example", "https://auth.tavoro.example"];
  it.each([
    [`https://app.tavoro.example/cloud/invite#${token}`, `/cloud/invite#${token.toLowerCase()}`],
    [`https://auth.tavoro.example/cloud/invite/#${token}`, `/cloud/invite#${token.toLowerCase()}`],
    [`https://evil.example/cloud/invite#${token}`, null],
    [`https://app.tavoro.example.evil.example/cloud/invite#${token}`, null],
    [`https://app.tavoro.example/cloud/other#${token}`, null],
    [`https://app.tavoro.example/cloud/invite#${token.slice(1)}`, null],
    [`javascript:alert(1)//https://app.tavoro.example/cloud/invite#${token}`, null],
    ["not a link", null],
  ])("invite link %s → %j", (text, opened) => {
    expect(readInviteLink(text, origins)).toBe(opened);
  });

  it("takes fragment tokens only in their exact form", () => {
    expect(inviteTokenOf(`#${"F".repeat(64)}`)).toBe("f".repeat(64));
    expect(inviteTokenOf(`##${"f".repeat(64)}`)).toBe("f".repeat(64));
    expect(inviteTokenOf(`#${"g".repeat(64)}`)).toBeNull();
    expect(stopTokenOf(`#${"a_-".repeat(14)}a`)).toBe(`${"a_-".repeat(14)}a`);
    expect(stopTokenOf(`#${"a".repeat(42)}`)).toBeNull();
    expect(NOT_AN_INVITE).toBe("That isn't a Tavoro invite link");
  });
});

// ---- Creation against a small stand-in of the engine

interface FakeBook {
  company: unknown;
  modules: Map<string, { requested: boolean; depends: string[] }>;
  meta: Map<string, string>;
  entries: unknown[];
  dimensions: Map<string, unknown>;
  profile: unknown;
  calls: string[];
}

function fakeBook(failAt?: { method: string; times: number }): { book: FakeBook; db: CreationClient } {
  const book: FakeBook = {
    company: null,
    modules: new Map([
      ["hr", { requested: true, depends: [] }],
      ["self_service", { requested: true, depends: ["hr"] }],
      ["final_dues", { requested: true, depends: ["hr"] }],
      ["payroll", { requested: true, depends: ["hr"] }],
      ["stock", { requested: true, depends: [] }],
      ["locations", { requested: false, depends: ["stock"] }],
      ["dimensions", { requested: false, depends: [] }],
      ["etims", { requested: true, depends: [] }],
      ["sales", { requested: true, depends: [] }],
    ]),
    meta: new Map(),
    entries: [],
    dimensions: new Map(),
    profile: null,
    calls: [],
  };
  let failures = failAt?.times ?? 0;
  const methods: Record<string, (...args: unknown[]) => unknown> = {
    status: () => ({ company: book.company }),
    setupCompany: (input) => {
      if (book.company) throw new Error("This database already has a company");
      book.company = input;
      return input;
    },
    listModules: () =>
      [...book.modules].map(([id, m]) => ({ id, requestedEnabled: m.requested, enabled: m.requested, depends: m.depends })),
    setModuleEnabled: (id, on) => {
      const row = book.modules.get(id as string);
      if (!row) throw new Error("Unknown module");
      if (!on) {
        for (const [other, m] of book.modules) {
          if (m.requested && m.depends.includes(id as string)) throw new Error(`Switch off ${other} first`);
        }
      } else if (row.depends.some((need) => !book.modules.get(need)?.requested)) {
        throw new Error("Switch on what it needs first");
      }
      row.requested = on as boolean;
    },
    listAccounts: () => [
      { id: "acc-cash", role: "cash" },
      { id: "acc-mpesa", role: "mobileMoney" },
      { id: "acc-bank", role: "bank" },
      { id: "acc-open", role: "openingBalances" },
    ],
    getMeta: (key) => book.meta.get(key as string) ?? null,
    listEntries: () => book.entries,
    setMeta: (key, value) => void book.meta.set(key as string, value as string),
    setBusinessProfile: (input) => void (book.profile = input),
    batch: (steps) => {
      for (const step of steps as { method: string; args: unknown[] }[]) {
        if (step.method === "saveDimension") {
          const dim = step.args[0] as { id: string };
          book.dimensions.set(dim.id, dim);
        } else if (step.method === "postEntry") book.entries.push(step.args[0]);
        else if (step.method === "setMeta") book.meta.set(step.args[0] as string, step.args[1] as string);
      }
    },
  };
  const db = new Proxy({} as CreationClient, {
    get: (_t, name: string) => async (...args: unknown[]) => {
      book.calls.push(name);
      if (failAt?.method === name && failures > 0) {
        failures -= 1;
        throw new Error("The engine refused");
      }
      return methods[name]!(...args);
    },
  });
  return { book, db };
}

function shopValues(): WizardValues {
  const values = initialValues("ke");
  const branches = fitBranches({ branches: [], branchSeq: 0 }, 2, (() => {
    let n = 0;
    return () => `br-${++n}`;
  })());
  return {
    ...values,
    name: "  Mama Njeri Shop ",
    kind: "shop",
    size: "small",
    branchCount: "2",
    ...branches,
    moneyPlaces: ["cash", "mobileMoney"],
    balances: { cash: 150_000, mobileMoney: 42_050 },
    taxId: "p051234567x",
    termsAccepted: true,
  };
}

const planCtx = { pack: ke, dates, now: Date.UTC(2026, 11, 17, 10) };

describe("creating the books", () => {
  it("refuses without the terms box", () => {
    expect(() => creationPlan({ ...shopValues(), termsAccepted: false }, planCtx)).toThrow(TERMS_FIRST);
  });

  it("writes company, switches, branches, opening entry, profile and meta in order", async () => {
    const { book, db } = fakeBook();
    await createBooks(db, creationPlan(shopValues(), planCtx));
    expect(book.calls.filter((c) => c !== "setModuleEnabled" && c !== "setMeta")).toEqual([
      "status", "setupCompany", "listModules", "listModules", "batch", "listAccounts", "getMeta", "batch",
      "setBusinessProfile",
    ]);
    expect(book.company).toMatchObject({ name: "Mama Njeri Shop", packId: "ke", currency: "KES", startDate: "2026-12-01" });
    expect(book.modules.get("dimensions")?.requested).toBe(true);
    expect(book.modules.get("locations")?.requested).toBe(true);
    expect([...book.dimensions.values()]).toEqual([
      { id: "br-1", kind: "branch", code: "BR01", name: "Head office", isDefault: true },
      { id: "br-2", kind: "branch", code: "BR02", name: "Branch 2", isDefault: false },
    ]);
    expect(book.entries).toEqual([
      {
        date: "2026-11-30",
        memo: "Opening balances",
        source: "opening",
        lines: [
          { accountId: "acc-cash", amount: 150_000 },
          { accountId: "acc-mpesa", amount: 42_050 },
          { accountId: "acc-open", amount: -192_050 },
        ],
      },
    ]);
    expect(book.profile).toMatchObject({ taxId: "P051234567X", phone: null, vatRegistered: false });
    expect(book.meta.get("business.type")).toBe("shop");
    expect(JSON.parse(book.meta.get("setup.profile") as string)).toEqual({
      kind: "shop", size: "small", staff: null, branches: 2, switching: false,
    });
    expect(JSON.parse(book.meta.get("setup.moneyRoles") as string)).toEqual(["cash", "mobileMoney"]);
  });

  it("a solo shop switches People off after what depends on it, unoffered modules included", async () => {
    const { book, db } = fakeBook();
    const values = { ...shopValues(), size: "solo" as const, balances: {} };
    await createBooks(db, creationPlan(values, planCtx));
    expect(book.modules.get("hr")?.requested).toBe(false);
    expect(book.modules.get("final_dues")?.requested).toBe(false);
    expect(book.dimensions.size).toBe(0);
    expect(book.entries).toEqual([]);
    expect(book.calls).not.toContain("listAccounts");
  });

  it.each(["setModuleEnabled", "batch", "setMeta", "setBusinessProfile"])(
    "a failure at %s, run again, finishes with one company and one opening entry",
    async (method) => {
      const { book, db } = fakeBook({ method, times: 1 });
      const plan = creationPlan(shopValues(), planCtx);
      await expect(createBooks(db, plan)).rejects.toThrow("The engine refused");
      await createBooks(db, plan);
      expect(book.calls.filter((c) => c === "setupCompany")).toHaveLength(1);
      expect(book.entries).toHaveLength(1);
      expect(book.dimensions.size).toBe(2);
      expect(book.meta.get(OPENING_POSTED_META)).toBe("1");
      await createBooks(db, plan);
      expect(book.entries).toHaveLength(1);
    },
  );

  it("posts no entry for zero balances, and skips M-PESA when its statement is imported instead", async () => {
    const zero = fakeBook();
    await createBooks(zero.db, creationPlan({ ...shopValues(), balances: { cash: 0, mobileMoney: 0 } }, planCtx));
    expect(zero.book.entries).toEqual([]);

    const imported = fakeBook();
    await createBooks(imported.db, creationPlan({ ...shopValues(), importMpesa: true }, planCtx));
    expect((imported.book.entries[0] as { lines: unknown[] }).lines).toEqual([
      { accountId: "acc-cash", amount: 150_000 },
      { accountId: "acc-open", amount: -150_000 },
    ]);
  });

  it("cloud books write only the meta keys a member may, and the opening entry guards itself", async () => {
    const { book, db } = fakeBook({ method: "setBusinessProfile", times: 1 });
    const plan = creationPlan(shopValues(), { ...planCtx, remote: true });
    expect(plan.meta.map(([key]) => key)).toEqual(["setup.moneyRoles", "terms.accepted", "business.type"]);
    await expect(createBooks(db, plan)).rejects.toThrow("The engine refused");
    await createBooks(db, plan);
    expect(book.entries).toHaveLength(1);
    expect(book.meta.has(OPENING_POSTED_META)).toBe(false);
  });

  it("South African books keep only the pack's places and send a VAT number", () => {
    const plan = creationPlan(
      { ...shopValues(), packId: "za", taxId: "4123 456 789", moneyPlaces: ["cash", "mobileMoney", "bank"] },
      { ...planCtx, pack: za },
    );
    expect(plan.setup.currency).toBe("ZAR");
    expect(plan.profile?.taxId).toBe("4123456789");
    expect(plan.profile?.tillNumber).toBeNull();
    expect(plan.blocks.etims).toBe(false);
    expect(plan.blocks.payroll).toBe(false);
  });
});
