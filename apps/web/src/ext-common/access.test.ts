import { describe, expect, it } from "vitest";
import { holdsPermission, type ExtCaller } from "./access";

const member = (role: string | null, grants: string[] = []): ExtCaller => ({ device: false, grants: new Set(grants), role });
const roles = { Owner: ["*"], Driver: ["x.fleet.view"] };

describe("holdsPermission", () => {
  it.each([
    ["the device itself", { device: true, grants: new Set<string>(), role: null }, "x.fleet.edit", true],
    ["a member's own grant", member("Viewer", ["x.fleet.edit"]), "x.fleet.edit", true],
    ["a role granted every permission", member("owner"), "x.fleet.edit", true],
    ["a role granted the permission, named in another case", member("driver"), "x.fleet.view", true],
    ["a role granted another permission", member("Driver"), "x.fleet.edit", false],
    ["a role the extension does not name", member("Viewer"), "x.fleet.view", false],
    ["a member without a role", member(null), "x.fleet.view", false],
  ] as const)("%s", (_, caller, permission, held) => {
    expect(holdsPermission(caller, roles, permission)).toBe(held);
  });
});
