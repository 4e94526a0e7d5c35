import { describe, expect, it } from "vitest";
import { BUILT_IN_ROLES } from "@/engine/catalogue";
import { CloudApiError } from "@/online/errors";
import {
  branchChoice,
  branchText,
  checkInviteEmail,
  checkRoleName,
  cloudMessage,
  copyName,
  downloadDays,
  downloadEarliest,
  downloadPresets,
  downloadSpan,
  expiresIn,
  hoursLabel,
  IDLE_MINUTES,
  inviteRequest,
  minutesLabel,
  resendPlan,
  roleLockReason,
  roleSummary,
  SESSION_HOURS,
  sortMembers,
  toggleGrant,
  visibleInvitations,
  withCurrent,
  type Invitation,
  type Member,
} from "./team-rules";

const member = (userId: string, role: string, extra: Partial<Member> = {}): Member => ({
  _id: userId,
  userId,
  name: userId,
  email: `${userId}@example.com`,
  role,
  status: "active",
  branchIds: null,
  ...extra,
});

describe("who may change an Owner's role", () => {
  const a = member("a", "Owner");
  const b = member("b", "Owner");
  const admin = member("c", "Admin");
  it.each([
    ["two Owners change each other", b, a, 2, null],
    ["nobody changes a sole Owner", a, a, 1, "Every team needs an Owner. Make someone else an Owner first."],
    ["not even an Admin", admin, a, 1, "Every team needs an Owner. Make someone else an Owner first."],
    ["an Admin can't change an Owner", admin, a, 2, "Only an Owner can change another Owner."],
    ["an Owner not their own", a, a, 2, "Another Owner changes your role."],
    ["a removed member", a, member("d", "Viewer", { status: "removed" }), 2, "No longer on the team."],
    ["an Admin changes a Viewer", admin, member("e", "Viewer"), 1, null],
  ])("%s", (_, me, target, owners, reason) => {
    expect(roleLockReason(target, me, owners)).toBe(reason);
  });
});

it("sorts Owners first, removed last, then by name or e-mail", () => {
  const list = [
    member("zed", "Viewer", { status: "removed" }),
    member("bo", "Viewer", { name: "" }),
    member("al", "Admin"),
    member("yu", "Owner"),
  ];
  expect(sortMembers(list).map((m) => m.userId)).toEqual(["yu", "al", "bo", "zed"]);
});

describe("invitations", () => {
  const now = Date.UTC(2026, 4, 20, 12);
  const invite = (email: string, createdAt: number, status = "pending"): Invitation => ({
    _id: `${email}-${createdAt}`,
    email,
    role: "Viewer",
    status,
    expiresAt: createdAt + 7 * 86_400_000,
    createdAt,
    branchIds: null,
  });
  it.each([
    [30 * 60_000 + 1, "31 min"],
    [59 * 60_000, "59 min"],
    [59 * 60_000 + 30_000, "60 min"],
    [60 * 60_000, "1 h"],
    [47 * 3_600_000 + 1, "48 h"],
    [48 * 3_600_000, "2 days"],
    [48 * 3_600_000 + 1, "3 days"],
    [3 * 86_400_000 - 1, "3 days"],
    [0, null],
  ])("%d ms left reads %s", (left, text) => {
    expect(expiresIn(now + left, now)).toBe(text);
  });
  it("keeps the newest per e-mail and none for members", () => {
    const older = invite("w@example.com", now - 9 * 86_400_000, "expired");
    const newer = invite("w@example.com", now - 86_400_000);
    const joined = invite("a@example.com", now);
    expect(visibleInvitations([older, newer, joined], [member("a", "Viewer")])).toEqual([newer]);
  });
  it.each([
    [" Wanjiru@Example.COM ", { email: "wanjiru@example.com" }],
    ["no at sign", { error: "Enter an email address" }],
    ["a@example.com", { error: "Already on the team" }],
    ["p@example.com", { error: "Already invited. Send it again from Pending invitations." }],
    ["x@example.com", { email: "x@example.com" }],
    ["w@example.com", { email: "w@example.com" }],
    ["u@example.com", { email: "u@example.com" }],
    ["late@example.com", { email: "late@example.com" }],
  ])("%s", (typed, outcome) => {
    const sent = [
      invite("p@example.com", now),
      invite("x@example.com", now - 9 * 86_400_000, "expired"),
      // Withdrawn and used ones whose week has not run out, and one the service has not marked expired yet.
      invite("w@example.com", now - 86_400_000, "revoked"),
      invite("u@example.com", now - 86_400_000, "accepted"),
      invite("late@example.com", now - 7 * 86_400_000),
    ];
    expect(checkInviteEmail(typed, [member("a", "Viewer")], sent, now)).toEqual(outcome);
  });
  it.each([
    ["a pending one is withdrawn", invite("p@example.com", now - 86_400_000), true],
    ["an expired one is left alone", invite("x@example.com", now - 9 * 86_400_000, "expired"), false],
    ["so is one whose week ran out before the service said so", invite("l@example.com", now - 7 * 86_400_000), false],
  ])("sending again: %s", (_, old, withdrawn) => {
    const plan = resendPlan({ ...old, role: "Sales", branchIds: ["nairobi"] }, now);
    expect(plan.request).toEqual({ email: old.email, role: "Sales", branchIds: ["nairobi"] });
    expect(plan.withdraw).toBe(withdrawn ? old._id : null);
  });
  it("sends branches only when limited, and never with the Owner role", () => {
    expect(inviteRequest("o@example.com", "Owner", ["nairobi"])).toEqual({ email: "o@example.com", role: "Owner" });
    expect(inviteRequest("v@example.com", "Viewer", null)).toEqual({ email: "v@example.com", role: "Viewer" });
  });
});

describe("roles", () => {
  it.each([
    ["owner", "Choose a name that isn't a built-in role"],
    ["  HR AND PAYROLL ", "Choose a name that isn't a built-in role"],
    ["clerk", "A role with this name exists"],
    ["", "Enter a role name"],
    ["Cashier", null],
  ])("name %j", (name, error) => {
    expect(checkRoleName(name, [{ name: "Clerk", permissions: [], builtin: false }])).toBe(error);
  });
  it("copies until a name is free", () => {
    const roles = ["Sales", "sales (COPY)", "Sales (copy 2)"].map((name) => ({ name, permissions: [], builtin: false }));
    expect(copyName("Sales", roles)).toBe("Sales (copy 3)");
  });
  it.each([
    [[], "No access"],
    [BUILT_IN_ROLES.Owner!, "Everything, including the team"],
    [["sales.view", "sales.edit", "stock.view", "money.view"], "Edit sales · view money and stock"],
    [["reports.view", "approvals.approve", "requests.create"], "View reports · Approve documents and Create requests"],
    [["hr.edit", "hr.view", "sales.view"], "Edit people records · view sales"],
  ])("summary of %j", (grants, text) => {
    expect(roleSummary(grants)).toBe(text);
  });
  it("ticks view with edit and drops edit with view", () => {
    expect(toggleGrant([], "sales.edit", true).sort()).toEqual(["sales.edit", "sales.view"]);
    expect(toggleGrant(["sales.edit", "sales.view"], "sales.view", false)).toEqual([]);
  });
});

describe("branches", () => {
  const branches = ["Nairobi", "Mombasa", "Kisumu"].map((name) => ({ id: name.toLowerCase(), name }));
  it.each([
    [null, "Every branch"],
    [["nairobi", "mombasa", "kisumu"], "Every branch"],
    [["mombasa"], "Mombasa"],
    [["nairobi", "kisumu", "gone"], "Nairobi, Kisumu"],
  ])("%j reads %s", (ids, text) => {
    expect(branchText(ids, branches.slice(0, 3))).toBe(text);
  });
  it("reads more than two as a count, and sends every branch as null", () => {
    const more = [...branches, { id: "eldoret", name: "Eldoret" }];
    expect(branchText(["nairobi", "mombasa", "kisumu"], more)).toBe("3 branches");
    expect(branchChoice(["kisumu", "mombasa", "nairobi"], branches)).toBeNull();
    expect(branchChoice(["kisumu"], branches)).toEqual(["kisumu"]);
  });
});

describe("sign-in rules", () => {
  it("places 45 minutes stored elsewhere between 30 minutes and 1 hour", () => {
    const choices = withCurrent(IDLE_MINUTES, 45);
    expect(choices.map(minutesLabel).slice(3, 6)).toEqual(["30 minutes", "45 minutes", "1 hour"]);
  });
  it("reads hours as days at whole days", () => {
    expect(withCurrent(SESSION_HOURS, 36).map(hoursLabel)).toEqual([
      "12 hours", "1 day", "36 hours", "3 days", "7 days", "14 days", "30 days",
    ]);
  });
});

it.each([
  ["year", {}],
  ["30d", { from: "2026-04-21", to: "2026-05-20" }],
  ["3m", { from: "2026-02-20", to: "2026-05-20" }],
  ["12m", { from: "2025-05-20", to: "2026-05-20" }],
] as const)("downloads %s", (range, days) => {
  expect(downloadDays(range, "2026-05-20")).toEqual(days);
});

it("never asks for more than the year the service keeps, even across a leap day", () => {
  expect(downloadDays("12m", "2024-03-01")).toEqual({ from: "2023-03-02", to: "2024-03-01" });
  expect(downloadEarliest("2024-03-01")).toBe("2023-03-02");
});

it("offers the three presets ending on the book's day, the empty picker standing for the whole year", () => {
  expect(downloadPresets("2026-05-20")).toEqual([
    { label: "Last 30 days", from: "2026-04-21", to: "2026-05-20" },
    { label: "Last 3 months", from: "2026-02-20", to: "2026-05-20" },
    { label: "Last 12 months", from: "2025-05-20", to: "2026-05-20" },
  ]);
});

it.each([
  ["nothing picked: the whole year", { from: null, to: null }, {}],
  ["a range", { from: "2026-03-01", to: "2026-03-31" }, { from: "2026-03-01", to: "2026-03-31" }],
  ["a lone start is that day", { from: "2026-03-01", to: null }, { from: "2026-03-01", to: "2026-03-01" }],
  ["a start before the kept year", { from: "2025-01-01", to: "2025-06-30" }, { from: "2025-05-20", to: "2025-06-30" }],
  ["an end after today", { from: "2026-05-01", to: "2026-06-30" }, { from: "2026-05-01", to: "2026-05-20" }],
])("downloads picked dates: %s", (_, picked, days) => {
  expect(downloadSpan(picked, "2026-05-20")).toEqual(days);
});

it("maps cloud failures through one table", () => {
  expect(cloudMessage(new CloudApiError("UNAUTHORIZED", "", 401))).toBe("Sign in again to keep working on these books.");
  expect(cloudMessage(new CloudApiError("WHATEVER", "", 500))).toBe("Tavoro Cloud is not answering. Try again in a moment.");
  expect(cloudMessage(new CloudApiError("RATE_LIMITED", "", 429), { RATE_LIMITED: "five" })).toBe("five");
});
