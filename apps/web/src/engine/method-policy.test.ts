// Which calls read, and which methods a user is offered.
// @vitest-environment node
import { isReadMethod, methodAvailable, type MethodContext } from "./method-policy";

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
  ])("%s", (_case, method, args, read) => {
    expect(isReadMethod(method, args as unknown[])).toBe(read);
  });
});

describe("methodAvailable", () => {
  const ctx = (over: Partial<MethodContext>): MethodContext => ({
    modules: {},
    grants: new Set(),
    branchRestricted: false,
    ...over,
  });

  const viewer = new Set(["purchases.view"]);
  const editor = new Set(["purchases.edit"]);
  const off = { purchases: false };

  it.each([
    ["an unknown method", "noSuchMethod", ctx({ branchRestricted: true }), true],
    ["a branch-scoped read with its grant", "listBills", ctx({ branchRestricted: true, grants: viewer, modules: off }), true],
    ["a method outside the branch scope", "listPurchaseOrders", ctx({ branchRestricted: true, grants: viewer }), false],
    ["a method without its grant", "listBills", ctx({}), false],
    ["a write whose module is off", "createBill", ctx({ grants: editor, modules: off }), false],
    ["a write whose module is missing from the list", "createBill", ctx({ grants: editor }), true],
    ["a method with neither grant nor module", "status", ctx({}), true],
  ])("%s", (_case, method, context, available) => {
    expect(methodAvailable(method, context)).toBe(available);
  });
});
