// The root guard's redirects and the root view's choice, as tables of cases.
import { guardRedirect, referralFrom, rootViewFor, type RootViewInput } from "@/app/guard";
import type { BookStatus } from "@/page/status";

const company = { name: "Duka", packId: "ke", currency: "KES" };
const base: BookStatus = {
  businessId: "abcdefgh23456777",
  ready: true,
  lockedByOtherTab: false,
  storage: "native",
  sqliteVersion: "3.40.1",
  company,
  error: null,
};
const fresh = { ...base, company: null };
const campaign = { utm_source: "radio", ref: "AB12", tab: "owed", q: "x", utm_term: "a".repeat(501) };

describe("root guard", () => {
  it.each<[string, string, Record<string, unknown>, BookStatus | undefined, ReturnType<typeof guardRedirect>]>([
    ["no company goes to set-up with the campaign keys", "/invoices/", campaign, fresh, { to: "/setup", search: { ref: "AB12", utm_source: "radio" } }],
    ["no company may sign in", "/signin", {}, fresh, null],
    ["no company may see rewards", "/settings/rewards/guardrails", {}, fresh, null],
    ["no company may open a supplier invitation", "/supplier/", { r: "S1" }, fresh, null],
    ["a set-up business leaves set-up", "/setup", { utm_source: "x" }, base, { to: "/", search: {} }],
    ["a set-up business may sign in", "/signin", {}, base, null],
    ["a public path is never checked", "/account", {}, fresh, null],
    ["no status stops", "/invoices", {}, undefined, null],
    ["books not ready stop", "/invoices", {}, { ...fresh, ready: false }, null],
    ["books with an error stop", "/invoices", {}, { ...fresh, error: "damaged" }, null],
    ["books locked elsewhere stop", "/invoices", {}, { ...fresh, lockedByOtherTab: true }, null],
    ["a numeric key is kept", "/", { pack: 12, fbclid: { a: 1 } }, fresh, { to: "/setup", search: { pack: 12 } }],
  ])("%s", (_, path, search, status, expected) => {
    expect(guardRedirect(path, search, status)).toEqual(expected);
  });

  it.each([
    ["/supplier", { r: "S1", ref: "L1" }, { code: "S1", kind: "supplier" }],
    ["/", { ref: "L1" }, { code: "L1", kind: "link" }],
    ["/", { r: 5 }, null],
  ])("takes a referral on %s from %o", (path, search, expected) => {
    expect(referralFrom(path, search)).toEqual(expected);
  });
});

describe("root view", () => {
  const view = (over: Partial<RootViewInput>) =>
    rootViewFor({ path: "/", search: {}, status: base, statusFailed: false, isCloud: false, moved: false, ...over });

  it.each<[string, Partial<RootViewInput>, string]>([
    ["a public path stands alone", { path: "/account", status: undefined }, "route"],
    ["rewards without a company run stand-alone", { path: "/settings/rewards/", status: fresh }, "standalone"],
    ["rewards of a set-up book sit in the frame", { path: "/settings/rewards/" }, "frame"],
    ["a window that gave its books away", { moved: true }, "moved"],
    ["a cloud book that could not be read", { isCloud: true, statusFailed: true, status: undefined }, "cloud-open"],
    ["a cloud book that could not be read, on set-up", { path: "/setup", isCloud: true, statusFailed: true, status: undefined }, "route"],
    ["damaged books", { status: { ...base, error: "bad" } }, "damaged"],
    ["damaged cloud books on set-up", { path: "/signin", isCloud: true, status: { ...base, error: "bad" } }, "route"],
    ["books open elsewhere", { status: { ...base, lockedByOtherTab: true } }, "locked"],
    ["no company", { status: fresh, path: "/setup" }, "route"],
    ["the full-screen till", { path: "/till/", search: { full: 1 } }, "route"],
    ["the till in the frame", { path: "/till/", search: { full: 0 } }, "frame"],
    ["no status yet", { status: undefined }, "pending"],
  ])("%s", (_, over, expected) => {
    expect(view(over)).toBe(expected);
  });
});
