import { describe, expect, it } from "vitest";
import { entry } from "./fixtures";
import { mergeSwitchFiles } from "./merge";

describe("merging the files of one product", () => {
  it("takes a file once per hash, lists unknown files, and keeps the latest trial balance", () => {
    const march = entry("tb-march.csv", {
      kinds: ["trialBalance"],
      asAt: "2026-03-31",
      balances: [{ key: "Bank", name: "Bank", amount: 500 }, { key: "Sales", name: "Sales", amount: -500 }],
      printedTotals: [500, 500],
    });
    const feb = entry("tb-feb.csv", { kinds: ["trialBalance"], asAt: "2026-02-28", balances: [{ key: "Bank", name: "Bank", amount: 100 }] });
    const masters = entry("a-masters.xml", { kinds: ["openingBalances"], opening: true, asAt: "2026-04-30", balances: [{ key: "Cash", name: "Cash", amount: 1 }] });
    const book = mergeSwitchFiles("quickbooks", [march, { ...march, name: "copy of march.csv" }, feb, entry("statement.csv", { kinds: [] })]);
    expect(book.unknown).toEqual(["statement.csv"]);
    expect(book.asAt).toBe("2026-03-31");
    expect(book.opening).toBe(false);
    expect(book.balances.map((b) => b.amount)).toEqual([500, -500]);
    expect(book.printedTotals).toEqual([500, 500]);
    // Accounts only the balances name are added.
    expect(book.accounts.map((a) => a.key)).toEqual(["Bank", "Sales"]);

    // Opening balances rank after trial balances, so the masters stand.
    const withMasters = mergeSwitchFiles("tally", [march, masters]);
    expect([withMasters.opening, withMasters.asAt, withMasters.balances.length, withMasters.printedTotals]).toEqual([true, "2026-04-30", 1, undefined]);
  });

  it("merges accounts by key: a later one with a type replaces, the longer name and known fields stay", () => {
    const book = mergeSwitchFiles("quickbooks", [
      entry("1.csv", { accounts: [{ key: "rent", code: "6100", name: "Expenses:Office Rent" }, { key: "bank", name: "Bank", kind: "asset", role: "bank" }] }),
      entry("2.csv", { accounts: [{ key: "rent", name: "Office Rent", kind: "expense", typeLabel: "Expenses" }, { key: "bank", name: "Bank account" }] }),
    ]);
    expect(book.accounts).toEqual([
      { key: "rent", code: "6100", name: "Expenses:Office Rent", kind: "expense", role: undefined, typeLabel: "Expenses", parent: undefined },
      // Without a kind or type label to bring, the later account changes nothing.
      { key: "bank", name: "Bank", kind: "asset", role: "bank" },
    ]);
  });

  it("merges contacts by tax number, else by name, and finds a contact met by name again by its tax number", () => {
    const book = mergeSwitchFiles("quickbooks", [
      entry("1.csv", { contacts: [{ side: "customer", name: "Amani  Traders" }, { side: "supplier", name: "Amani Traders" }] }),
      entry("2.csv", { contacts: [{ side: "customer", name: "amani traders", taxId: "P051", email: "a@x.ke" }] }),
      entry("3.csv", { contacts: [{ side: "customer", name: "Amani Traders Ltd", taxId: "P051", phone: "0700" }] }),
    ]);
    expect(book.contacts).toEqual([
      { side: "customer", name: "Amani  Traders", taxId: "P051", email: "a@x.ke", phone: "0700" },
      { side: "supplier", name: "Amani Traders" },
    ]);
  });

  it("keys documents by side, number and contact (the last wins) and drops repeated journals", () => {
    const journal = { date: "2026-01-05", number: "J1", lines: [{ account: "Bank", amount: 10 }, { account: "Sales", amount: -10 }] };
    const book = mergeSwitchFiles("quickbooks", [
      entry("1.csv", {
        kinds: ["openInvoices"],
        asAt: "2026-03-31",
        documents: [{ side: "invoice", number: "INV-1", contact: "Amani", date: "2026-03-01", total: 100, outstanding: 100 }],
        transactions: [journal],
      }),
      entry("2.csv", {
        documents: [
          { side: "invoice", number: "inv 1", contact: "AMANI", date: "2026-03-01", total: 100, outstanding: 40 },
          { side: "bill", number: "INV-1", contact: "Amani", date: "2026-02-01", total: 70, outstanding: 70 },
        ],
        transactions: [{ ...journal, lines: [...journal.lines].reverse() }, { ...journal, number: "J2" }],
      }),
    ]);
    expect(book.documents.map((d) => [d.side, d.outstanding])).toEqual([["bill", 70], ["invoice", 40]]);
    expect(book.transactions.map((t) => t.number)).toEqual(["J1", "J2"]);
    expect(book.asAt).toBe("2026-03-31");
  });
});
