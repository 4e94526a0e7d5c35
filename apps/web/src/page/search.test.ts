// Route search validators: unknown keys and values dropped, defaults left out.
import { search } from "./search";

describe("search validators", () => {
  it.each<[keyof typeof search, Record<string, unknown>, Record<string, unknown>]>([
    ["assets", { view: "register" }, {}],
    ["assets", { view: "classes", extra: 1 }, { view: "classes" }],
    ["money", { period: "all", search: "  rent  ", dir: "sideways" }, { search: "rent" }],
    ["money", { account: "a".repeat(65), search: "x".repeat(150) }, { search: "x".repeat(100), account: "a".repeat(64) }],
    ["money", { search: "   ", account: "", dir: "out", period: "last-3-months" }, { dir: "out", period: "last-3-months" }],
    ["statement", { from: "2025-03-01", to: "2025-02-01" }, {}],
    ["statement", { from: "2025-02-01", to: "2025-03-01" }, { from: "2025-02-01", to: "2025-03-01" }],
    ["statement", { from: "1 March" }, {}],
    ["contacts", { tab: "owed", import: 1 }, { tab: "owed" }],
    ["contacts", { tab: "customers", import: "1" }, { tab: "customers", import: true }],
    ["group", { tab: "setup", view: "eliminations", preset: "custom", from: "2025-01-01", to: "2025-12-31" }, { tab: "setup", view: "eliminations", preset: "custom", from: "2025-01-01", to: "2025-12-31" }],
    ["group", { tab: "books", view: "months", preset: "custom", from: "2025-01-01" }, { preset: "custom" }],
    ["group", { preset: "custom", from: "2025-12-31", to: "2025-01-01" }, { preset: "custom" }],
    ["group", { preset: "this-year", from: "2025-01-01", to: "2025-12-31" }, { preset: "this-year" }],
    ["reports", { view: "profit", preset: "ytd", from: "2025-01-01" }, { view: "profit" }],
    ["reports", { preset: "custom", from: "2025-01-01", to: "2025-01-31" }, { preset: "custom", from: "2025-01-01", to: "2025-01-31" }],
    ["reports", { preset: "last-month", from: "2025-01-01", to: "2025-01-31" }, { preset: "last-month" }],
    ["reports", { view: "charts", preset: "custom", from: "2025-02-01", to: "2025-01-31" }, { preset: "custom" }],
    ["reports", { preset: "custom", from: "2024-02-30", to: "2024-03-31" }, { preset: "custom" }],
    ["reports", { preset: "custom", from: "2024-02-29" }, { preset: "custom" }],
    ["review", { show: "posted", rules: "1", account: "" }, { show: "posted", rules: true }],
    ["review", { show: "new", rules: "no" }, {}],
    ["till", { full: true }, { full: true }],
    ["till", { full: "yes" }, {}],
    ["assistant", { thread: "a-b_1" }, { thread: "a-b_1" }],
    ["assistant", { thread: "a b" }, {}],
    ["runs", { tab: "active" }, {}],
    ["withholding", { tab: "to_file" }, {}],
    ["withholding", { tab: "months", extra: 1 }, { tab: "months" }],
    ["withholding", { tab: "drafts" }, {}],
    ["invoiceNew", { contactId: 42, draft: "" }, { contactId: "42" }],
    ["tax", { open: "P051.2024-01" }, { open: "P051.2024-01" }],
    ["tax", { view: "shield", open: "ke.vat" }, { view: "shield", open: "ke.vat" }],
    ["tax", { view: "files", open: `ke.${"x".repeat(38)}` }, {}],
    ["setup", { utm_source: "sms", tab: "x" }, { utm_source: "sms" }],
    ["practice", { tab: "course", client: "pack:a1b2", extra: 1 }, { tab: "course", client: "pack:a1b2" }],
    ["practice", { tab: "clients", client: "cloud:a1b2" }, {}],
    ["practice", { tab: "leads", client: `pack:${"a".repeat(65)}` }, { tab: "leads" }],
    ["practice", { client: "pack:A1B2" }, {}],
  ])("%s reads %o as %o", (route, raw, expected) => {
    expect(search[route](raw)).toEqual(expected);
  });
});
