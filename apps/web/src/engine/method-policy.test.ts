// Which calls read, which methods the engine serves, and which a user is offered.
// @vitest-environment node
import { DbError } from "@/base/db-error";
import { METHOD_POLICIES } from "./catalogue";
import {
  isReadMethod,
  isUnservedError,
  methodAvailable,
  methodServed,
  policyAllows,
  type MethodContext,
} from "./method-policy";

describe("isReadMethod", () => {
  const step = (method: string) => ({ method, args: [] });

  it.each([
    ["a plain read", "listBills", [], true],
    ["a plain write", "createBill", [], false],
    ["an unknown method", "noSuchMethod", [], false],
    ["a batch of reads", "batch", [[step("listBills"), step("balances")], "Reports"], true],
    ["a batch with a write", "batch", [[step("listBills"), step("createBill")]], false],
    ["a nested batch", "batch", [[step("listBills"), { method: "batch", args: [[step("balances")]] }]], false],
    ["a batch without a step list", "batch", [], false],
    ["a batch whose step has no method", "batch", [[{ args: [] }]], false],
    ["the assistant's read", "aiExecute", ["listInvoices", [null], { cursor: "200" }], true],
    ["the assistant's change", "aiExecute", ["aiChangeSave", [{}]], false],
    ["the assistant's call naming itself", "aiExecute", ["aiExecute", ["listBills", []]], false],
    ["the assistant's call naming nothing", "aiExecute", [], false],
  ])("%s", (_case, method, args, read) => {
    expect(isReadMethod(method, args as unknown[])).toBe(read);
  });
});

const ctx = (over: Partial<MethodContext>): MethodContext => ({
  modules: {},
  grants: new Set(),
  branchRestricted: false,
  ...over,
});

describe("policyAllows", () => {
  const viewer = new Set(["purchases.view"]);
  const editor = new Set(["purchases.edit"]);
  const off = { purchases: false };

  it.each([
    ["a branch-scoped read with its grant", "listBills", ctx({ branchRestricted: true, grants: viewer, modules: off }), true],
    ["a method outside the branch scope", "listPurchaseOrders", ctx({ branchRestricted: true, grants: viewer }), false],
    ["a method without its grant", "listBills", ctx({}), false],
    ["a write whose module is off", "createBill", ctx({ grants: editor, modules: off }), false],
    ["a write whose module is missing from the list", "createBill", ctx({ grants: editor }), true],
    ["a method with neither grant nor module", "status", ctx({}), true],
  ])("%s", (_case, method, context, allowed) => {
    const policy = METHOD_POLICIES[method];
    expect(policy).toBeDefined();
    if (policy) expect(policyAllows(method, policy, context)).toBe(allowed);
  });
});

describe("methodAvailable", () => {
  it.each([
    ["an unknown method", "noSuchMethod", ctx({ branchRestricted: true }), true],
    ["a served branch-scoped read with its grant", "balances", ctx({ branchRestricted: true, grants: new Set(["reports.view"]) }), true],
    ["a served read outside the branch scope", "agedPayables", ctx({ branchRestricted: true, grants: new Set(["purchases.view"]) }), false],
    ["a served read without its grant", "agedPayables", ctx({}), false],
    ["a served read whose module is off", "agedPayables", ctx({ grants: new Set(["purchases.view"]), modules: { purchases: false } }), true],
    ["a host-served method", "exportDatabase", ctx({}), true],
    ["an unserved method the user may use", "wfUndoRun", ctx({ grants: new Set(["ext.use"]) }), false],
  ])("%s", (_case, method, context, available) => {
    expect(methodAvailable(method, context)).toBe(available);
  });

  it("never offers a registry method the engine does not serve, whatever the user holds", () => {
    const everything = ctx({ grants: new Set(Object.values(METHOD_POLICIES).map((policy) => policy.permission)) });
    const unserved = unservedMethods();
    expect(unserved.length).toBeGreaterThan(0);
    expect(unserved.filter((method) => methodAvailable(method, everything))).toEqual([]);
    expect(methodAvailable("listModules", everything)).toBe(true);
  });
});

function unservedMethods(): string[] {
  return Object.entries(METHOD_POLICIES)
    .filter(([, policy]) => !policy.served)
    .map(([name]) => name);
}

describe("methodServed", () => {
  it.each([
    ["a method with an engine body", "company", true],
    ["a method the books host answers itself", "status", true],
    ["an attachment sent as a raw body", "addAttachment", true],
    ["a whole-book import", "importDatabase", true],
    ["a registry row nothing serves yet", unservedMethods()[0] ?? "", false],
    ["a name outside the catalogue", "noSuchMethod", true],
  ])("%s", (_case, method, served) => {
    expect(methodServed(method)).toBe(served);
  });
});

describe("isUnservedError", () => {
  it.each([
    ["the engine's answer as a DbError", new DbError("Unknown database request", "INVALID_INPUT"), true],
    ["the engine's payload as it arrives", { code: "INVALID_INPUT", message: "Unknown database request" }, true],
    ["another refusal of the input", new DbError("Invalid database request", "INVALID_INPUT"), false],
    ["the same words under another code", new DbError("Unknown database request", "STORAGE_ERROR"), false],
    ["a plain error", new Error("Unknown database request"), false],
    ["nothing", null, false],
  ])("%s", (_case, error, unserved) => {
    expect(isUnservedError(error)).toBe(unserved);
  });
});
