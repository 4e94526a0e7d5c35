// @vitest-environment node
import { describe, expect, it } from "vitest";
import { readSpaceMembers, type MemberSource } from "./space-members";

const member = (userId: string, role: string, status = "active") => ({ _id: userId, userId, name: userId, email: "", role, status });

function source(pages: unknown[][], roles: unknown[] = []): MemberSource & { reads: (string | undefined)[] } {
  const reads: (string | undefined)[] = [];
  return {
    reads,
    members: async (_book, cursor) => {
      reads.push(cursor);
      const at = cursor === undefined ? 0 : Number(cursor);
      return { items: pages[at] ?? [], ...(at + 1 < pages.length ? { nextCursor: String(at + 1) } : {}) };
    },
    roles: async () => roles,
  };
}

describe("the space's members handed to the engine", () => {
  it("are the team's active members over every page, each with the grants of their role", async () => {
    const team = source(
      [[member("u-owner", "Owner"), member("u-gone", "Approver", "removed")], [member("u-amina", "Checkers")]],
      [{ name: "Checkers", permissions: ["approvals.approve", "hr.edit"], builtin: false }],
    );
    const members = await readSpaceMembers("bk_1", team);
    expect(team.reads).toEqual([undefined, "1"]);
    expect(members?.map((m) => m.id)).toEqual(["u-owner", "u-amina"]);
    expect(members?.[1]).toEqual({ id: "u-amina", role: "Checkers", grants: ["approvals.approve", "hr.edit"] });
    // A built-in role the service does not list takes the catalogue's grants.
    expect(members?.[0]?.grants.length).toBeGreaterThan(0);
  });

  it("are none on books of one device, and unknown when the team cannot be read", async () => {
    expect(await readSpaceMembers(null, source([]))).toEqual([]);
    const failing: MemberSource = { members: () => Promise.reject(new Error("offline")), roles: async () => [] };
    expect(await readSpaceMembers("bk_1", failing)).toBeUndefined();
  });
});
