import { describe, expect, it } from "vitest";
import { atKeyLimit, expiresAtFor, keyGrant, keyRowFacts, parseAddresses, rotatedToast, validKeyName } from "./key-rules";
import type { KeyStatus } from "@/developers/developer-api";
import { areaLabel, opsByArea, PUBLIC_OPS } from "./public-ops";
import { deliveryLabel, endpointStatus, endpointTypes, webhookUrlProblem } from "./webhook-rules";

describe("key names", () => {
  it.each([
    ["Till 2", true],
    ["  Till 2  ", true],
    ["a".repeat(40), true],
    ["a".repeat(41), false],
    ["Till-2", false],
    ["   ", false],
    ["Duka ya Mama 2", true],
  ])("%j → %s", (name, ok) => {
    expect(validKeyName(name)).toBe(ok);
  });
});

describe("allowed addresses", () => {
  it.each([
    ["", { ok: true, addresses: [] }],
    ["10.0.0.1, 10.0.0.1", { ok: true, addresses: ["10.0.0.1"] }],
    ["10.0.0.1,10.0.0.2\n2001:db8::1  ::1", { ok: true, addresses: ["10.0.0.1", "10.0.0.2", "2001:db8::1", "::1"] }],
    ["10.0.0.0/24", { ok: false, error: "10.0.0.0/24 is not an exact IP address." }],
    ["10.0.0.256", { ok: false, error: "10.0.0.256 is not an exact IP address." }],
    ["10.0.0.01", { ok: false, error: "10.0.0.01 is not an exact IP address." }],
    ["shop.example.com", { ok: false, error: "shop.example.com is not an exact IP address." }],
    ["2001:db8::/32", { ok: false, error: "2001:db8::/32 is not an exact IP address." }],
    ["[::1]", { ok: false, error: "[::1] is not an exact IP address." }],
  ])("%j", (text, expected) => {
    expect(parseAddresses(text)).toEqual(expected);
  });

  it("refuses a 21st address but not 21 copies of one", () => {
    const many = Array.from({ length: 21 }, (_, n) => `10.0.0.${n}`).join(" ");
    expect(parseAddresses(many)).toEqual({ ok: false, error: "List at most 20 addresses." });
    expect(parseAddresses(Array<string>(21).fill("10.0.0.1").join(","))).toEqual({ ok: true, addresses: ["10.0.0.1"] });
  });
});

describe("what a key is given", () => {
  it("sends the extra scopes and the chosen operations' grants, sorted and once each", () => {
    expect(keyGrant(["invoices.list@1", "accounts.list@1", "bills.get@1", "invoices.get@1", "invoices.list@1"], ["events.read"])).toEqual({
      ops: ["accounts.list@1", "bills.get@1", "invoices.get@1", "invoices.list@1"],
      scopes: ["events.read", "purchases.view", "sales.view"],
    });
  });

  it("expires 30, 90 or 365 days on, or never", () => {
    const now = Date.parse("2026-05-20T10:00:00Z");
    expect(expiresAtFor("30", now)).toBe("2026-06-19T10:00:00.000Z");
    expect(expiresAtFor("365", now)).toBe("2027-05-20T10:00:00.000Z");
    expect(expiresAtFor("never", now)).toBeNull();
  });

  it.each([
    [0, "New secret made. The old one has stopped."],
    [1, "New secret made. The old one works for 1 more day."],
    [7, "New secret made. The old one works for 7 more days."],
  ])("rotation with %d days of overlap", (days, text) => {
    expect(rotatedToast(days)).toBe(text);
  });
});

describe("the 25-key limit", () => {
  const keys = (counts: Partial<Record<KeyStatus, number>>) =>
    Object.entries(counts).flatMap(([status, n]) => Array.from({ length: n }, () => ({ status: status as KeyStatus })));
  it.each([
    ["24 active", { active: 24 }, false],
    ["25 active", { active: 25 }, true],
    ["25 held in every live state", { active: 22, pending: 2, suspended: 1 }, true],
    ["24 active beside revoked ones", { active: 24, revoked: 30 }, false],
  ] as const)("%s → %s", (_, counts, full) => {
    expect(atKeyLimit(keys(counts))).toBe(full);
  });
});

describe("the operations catalogue", () => {
  it("holds 44 operations and shows only those the user's grants allow", () => {
    expect(PUBLIC_OPS).toHaveLength(44);
    const areas = opsByArea(new Set(["sales.view"]));
    expect(areas.map((area) => area.label)).toEqual(["Accounts", "Invoices", "Credit notes", "Payments", "Reports", "Notify"]);
    expect(areas[1]!.ops.map((op) => op.name)).toEqual(["invoices.list", "invoices.get", "invoices.fiscal"]);
  });

  it.each([
    ["supplierPayments.record", "Supplier payments"],
    ["creditNotes.list", "Credit notes"],
    ["stock.reverseTransfer", "Stock"],
  ])("%s is in %s", (name, label) => {
    expect(areaLabel(name)).toBe(label);
  });
});

describe("webhook addresses", () => {
  it.each([
    ["https://hooks.example.com/tavoro", null],
    ["https://hooks.example.com:443/tavoro", null],
    ["hooks.example.com", "Enter a full https:// address."],
    ["http://hooks.example.com/", "Use an https:// address on port 443."],
    ["https://hooks.example.com:8443/", "Use an https:// address on port 443."],
    ["https://203.0.113.9/hook", "Use a host name, not an IP address."],
    ["https://[2001:db8::1]/hook", "Use a host name, not an IP address."],
    ["https://me:pw@hooks.example.com/", "Leave the user name and password out of the address."],
  ])("%j", (url, problem) => {
    expect(webhookUrlProblem(url)).toBe(problem);
  });

  it.each([
    [{ status: "active" }, "Active"],
    [{ status: "pending" }, "Challenge pending"],
    [{ status: "disabled", disabledReason: "failing" }, "Disabled after 3 days of failures"],
    [{ status: "disabled", disabledReason: "key_revoked" }, "Key revoked"],
    [{ status: "disabled" }, "Disabled"],
  ] as const)("status %j", (endpoint, text) => {
    expect(endpointStatus(endpoint)).toBe(text);
  });

  it.each([
    ["delivered", "Delivered"],
    ["failed", "Failed"],
    ["in_flight", "In flight"],
  ])("delivery state %s", (status, label) => {
    expect(deliveryLabel(status)).toBe(label);
  });

  it("names all events or the chosen types", () => {
    expect(endpointTypes(["*"])).toBe("All events");
    expect(endpointTypes(["invoice.paid", "bill.created"])).toBe("invoice.paid, bill.created");
  });
});

describe("a key's row", () => {
  const NOW = Date.parse("2026-05-20T10:00:00Z");
  const base = { status: "active", previousExpiresAt: null, expiresAt: null, lastUsedAt: null, ops: ["a@1"], ipAllow: [] } as const;

  it.each([
    ["a fresh key", {}, { badge: undefined, oldSecretValid: false, expired: false, used: "Never used", operations: "1 operation", expiry: "Never expires", addresses: null }],
    [
      "a key in its rotation overlap",
      { previousExpiresAt: "2026-05-27T10:00:00Z", ops: ["a@1", "b@1"], ipAllow: ["10.0.0.1"] },
      { oldSecretValid: true, operations: "2 operations", addresses: "1 address" },
    ],
    ["an expired key", { expiresAt: "2026-05-20T10:00:00Z", previousExpiresAt: "2026-05-19T10:00:00Z" }, { expired: true, expiry: "Expired", oldSecretValid: false }],
    ["a key waiting for approval", { status: "pending" }, { badge: "Waiting for a second person's OK" }],
    ["a suspended key", { status: "suspended", ipAllow: ["10.0.0.1", "::1"] }, { badge: "Suspended", addresses: "2 addresses" }],
  ] as const)("%s", (_, fields, expected) => {
    expect(keyRowFacts({ ...base, ...fields }, NOW, (at) => at)).toMatchObject(expected);
  });

  it("names the end day of a key that has not expired", () => {
    expect(keyRowFacts({ ...base, ops: [], expiresAt: "2027-05-20T10:00:00Z" }, NOW, (at) => at).expiry).toMatch(/^Expires .*2027$/);
  });
});
