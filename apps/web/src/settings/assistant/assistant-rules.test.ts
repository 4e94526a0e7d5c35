import { describe, expect, it } from "vitest";
import { aliasProblem, modeSummary, newRoleDraft, policyDraft, readPolicyDraft, type AiModePolicy, type AiOwnerPolicy } from "./assistant-rules";

const format = (minor: number) => (minor / 100).toLocaleString("en-KE", { minimumFractionDigits: 2 });
const read = (text: string) => (/^\d[\d,]*(\.\d{1,2})?$/.test(text) ? Math.round(Number(text.replace(/,/g, "")) * 100) : null);
const BLOCKS = ["payroll", "payment_runs", "etims"];

const mode = (name: AiModePolicy["mode"], autoClasses: string[]): AiModePolicy => ({ mode: name, autoClasses, amountThreshold: 5_000_000, neverAutomaticBlocks: BLOCKS });

const DEFAULT: AiOwnerPolicy = {
  defaultRole: {
    role: "*",
    allowedModes: ["ask", "auto", "autonomous"],
    modes: [mode("ask", []), mode("auto", ["Draft", "Post"]), mode("autonomous", ["Draft", "Post", "Setup", "MoneyOut", "Send", "Critical", "Irreversible"])],
  },
  roles: [],
};

describe("what a mode lets the assistant do by itself", () => {
  it.each([
    ["autonomous", 2, "Below 50,000.00, outside payroll, payment runs and eTIMS, the assistant applies drafts, postings, set-up changes, money-out, sending, critical and irreversible changes by itself. Everything else waits for your tap."],
    ["auto", 1, "Below 50,000.00, outside payroll, payment runs and eTIMS, the assistant applies drafts and postings by itself. Everything else waits for your tap."],
    ["ask", 0, "The assistant proposes every change and waits for your tap."],
  ])("%s under the default policy", (_, index, sentence) => {
    expect(modeSummary(DEFAULT.defaultRole.modes[index], format)).toBe(sentence);
  });

  it("a mode with no classes, or none configured, applies nothing by itself; no blocks leaves out the areas", () => {
    expect(modeSummary({ ...mode("autonomous", []) }, format)).toBe("The assistant proposes every change and waits for your tap.");
    expect(modeSummary(undefined, format)).toBe("The assistant proposes every change and waits for your tap.");
    expect(modeSummary({ ...mode("auto", ["Post"]), neverAutomaticBlocks: [] }, format)).toBe("Below 50,000.00, the assistant applies postings by itself. Everything else waits for your tap.");
  });
});

describe("the policy an owner edits and what the engine is sent", () => {
  it("a saved policy comes back unchanged through its draft", () => {
    expect(readPolicyDraft(policyDraft(DEFAULT, format), read, (role) => role)).toEqual({ policy: DEFAULT });
  });

  it("a new role starts with the default limits; Ask stays allowed and modes are sent once, in order", () => {
    const draft = policyDraft(DEFAULT, format);
    const sales = newRoleDraft("Sales", draft.defaultRole);
    sales.allowedModes = ["autonomous", "autonomous"];
    const reading = readPolicyDraft({ ...draft, roles: [sales] }, read, (role) => role);
    expect(reading).toEqual({ policy: { ...DEFAULT, roles: [{ ...DEFAULT.defaultRole, role: "Sales", allowedModes: ["ask", "autonomous"] }] } });
    expect(draft.defaultRole.allowedModes).toEqual(["ask", "auto", "autonomous"]);
  });

  it("an unreadable limit names the mode and the role, and nothing is sent", () => {
    const draft = policyDraft(DEFAULT, format);
    const sales = newRoleDraft("Sales", draft.defaultRole);
    sales.modes[2] = { ...sales.modes[2]!, amountText: "lots" };
    expect(readPolicyDraft({ ...draft, roles: [sales] }, read, (role) => role)).toEqual({ error: "Enter the Autonomous limit for Sales as an amount, like 50,000." });
  });
});

describe("a new name for the assistant", () => {
  const aliases = [{ kind: "contact", realId: "c-1", alias: "Supplier A" }];
  it.each([
    [{ kind: "contact", realId: null, alias: "X" }, "Choose the contact to name."],
    [{ kind: "employee", realId: null, alias: "X" }, "Choose the employee to name."],
    [{ kind: "contact", realId: "c-2", alias: "   " }, "Enter the name the assistant should see."],
    [{ kind: "contact", realId: "c-2", alias: "é".repeat(51) }, "Use a name of at most 100 characters."],
    [{ kind: "contact", realId: "c-2", alias: " Supplier A " }, "Someone else already goes by Supplier A. Choose another name."],
    [{ kind: "employee", realId: "e-1", alias: "Supplier A" }, null],
    [{ kind: "contact", realId: "c-2", alias: "e".repeat(100) }, null],
  ])("%o: %s", (entry, problem) => {
    expect(aliasProblem(aliases, entry)).toBe(problem);
  });
});
