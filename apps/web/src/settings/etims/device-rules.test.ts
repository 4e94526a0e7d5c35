import { describe, expect, it } from "vitest";
import type { EtimsJournalRow, EtimsXReport } from "@/etims/agent-records";
import { BRANCH_MESSAGE, checkImport, checkJoin, checkSetup, CODE_MESSAGE, CONSENT_MESSAGE, countdown, groupCode, lastSent, offlineGauge, PHONE_MESSAGE, PIN_MESSAGE, seenAgo, updatedAgo } from "./device-rules";
import { csvCell, dayWords, journalCsv, journalQuery, kenyaToday, matchesZ, receiptWhen, showDay } from "./report-rules";

const WHERE = { apiBase: "https://api.tavoro.example", environment: "production" };
const GOOD = { pin: "p051 234 567x", branch: " 00 ", serial: " SN-123 ", name: " Front desk ", phone: "0712 345 678" };

describe("the set-up forms", () => {
  it("send the prepared record of a good set-up", () => {
    expect(checkSetup(GOOD, WHERE)).toEqual({ ok: true, record: { ...WHERE, tin: "P051234567X", bhfId: "00", serial: "SN-123", deviceName: "Front desk", phone: "254712345678" } });
  });

  it.each<[string, Partial<typeof GOOD>, string, string]>([
    ["a PIN without its check letter", { pin: "P051234567" }, "pin", PIN_MESSAGE],
    ["a branch of one digit", { branch: "7" }, "branch", BRANCH_MESSAGE],
    ["a branch of three digits", { branch: "001" }, "branch", BRANCH_MESSAGE],
    ["a number that is not a Kenyan mobile", { phone: "020 123 4567" }, "phone", "Type a Kenyan mobile number, like 0712 345 678"],
  ])("refuse %s before any call", (_name, change, field, message) => {
    const checked = checkSetup({ ...GOOD, ...change }, WHERE);
    expect(checked.ok ? null : checked.errors[field]).toBe(message);
  });

  it("join with a code typed in groups, refuse one of 39 characters, and import only with consent", () => {
    const code = "ABCD".repeat(10);
    expect(checkJoin({ code: "ABCD ABCD-ABCD ABCD ABCD ABCD ABCD ABCD ABCD ABCD", name: "Till 2" }, WHERE.apiBase)).toEqual({ ok: true, record: { apiBase: WHERE.apiBase, code, deviceName: "Till 2" } });
    expect(checkJoin({ code: code.slice(1), name: "Till 2" }, WHERE.apiBase)).toEqual({ ok: false, errors: { code: CODE_MESSAGE } });
    expect(checkImport({ name: "PC", phone: "0712345678", consent: false }, WHERE.apiBase)).toEqual({ ok: false, errors: { consent: CONSENT_MESSAGE } });
    expect(checkImport({ name: "PC", phone: "12", consent: true }, WHERE.apiBase)).toEqual({ ok: false, errors: { phone: PHONE_MESSAGE } });
  });
});

const NOW = Date.parse("2026-05-20T12:00:00Z");
const MIN = 60_000;

describe("the device card's words", () => {
  it.each<[number, string]>([
    [MIN, "updated just now"],
    [2 * MIN, "updated 2 minutes ago"],
    [59 * MIN, "updated 59 minutes ago"],
    [60 * MIN, "updated an hour ago"],
    [150 * MIN, "updated 3 hours ago"],
    [25 * 60 * MIN, "updated yesterday"],
    [80 * 60 * MIN, "updated 3 days ago"],
  ])("%i ms ago reads %s", (ago, words) => {
    expect(updatedAgo(NOW - ago, NOW)).toBe(words);
  });

  it("capitalises the last send, says Never without one, and drops the first word for a till", () => {
    expect(lastSent(new Date(NOW - 5 * MIN).toISOString(), NOW)).toBe("Updated 5 minutes ago");
    expect(lastSent(null, NOW)).toBe("Never");
    expect(seenAgo(NOW, NOW)).toBe("Seen just now");
  });

  it.each<[string, Partial<{ days: number; daysLimit: number; amountKes: number; amountLimitKes: number; warning: boolean; blocked: boolean }>, number, string]>([
    ["4 of 5 days warns at 80 %", { days: 4, daysLimit: 5 }, 80, "warn"],
    ["the larger part fills the gauge", { days: 1, daysLimit: 10, amountKes: 19_000_000 }, 95, "warn"],
    ["a limit of 0 counts as nothing", { days: 3, daysLimit: 0 }, 0, "ok"],
    ["a full gauge blocks", { days: 12, daysLimit: 10 }, 100, "blocked"],
    ["the agent's own blocking blocks", { blocked: true }, 0, "blocked"],
  ])("%s", (_name, change, percent, level) => {
    const gauge = offlineGauge({ since: null, days: 0, daysLimit: 10, amountKes: 0, amountLimitKes: 20_000_000, warning: false, blocked: false, ...change });
    expect([gauge.percent, gauge.level]).toEqual([percent, level]);
  });

  it("shows the pairing code in fours and counts down to the second it lapses", () => {
    expect(groupCode("ABCDEFGHIJ")).toBe("ABCD EFGH IJ");
    expect(groupCode("ABCD-EFGH-IJ")).toBe("ABCD EFGH IJ");
    expect(countdown(NOW + 125_000, NOW)).toBe("2:05");
    expect(countdown(NOW + 1, NOW)).toBe("0:01");
    expect(countdown(NOW, NOW)).toBeNull();
  });
});

describe("the daily close, reports and journal", () => {
  const x = (over: Partial<EtimsXReport> = {}): EtimsXReport => ({ date: "2026-05-19", generatedAt: "", zReportNo: 4, receipts: 3, firstRcptNo: 1, lastRcptNo: 3, sales: { count: 2, amountCents: 50_000, taxCents: 0 }, returns: { count: 1, amountCents: 1_000, taxCents: 0 }, netCents: 49_000, taxes: [], ...over });
  const z = { date: "20260519", rptNo: 4, state: "sent", receipts: 3, salesCents: 50_000, returnsCents: 1_000 };

  it("matches an X report with its Z report, and tells one cent of difference", () => {
    expect(matchesZ(x(), z)).toBe(true);
    expect(matchesZ(x({ sales: { count: 2, amountCents: 50_001, taxCents: 0 } }), z)).toBe(false);
  });

  it("reads days at UTC+03:00 and shows eight digits with hyphens", () => {
    expect(kenyaToday(Date.parse("2026-05-19T21:00:00Z"))).toBe("2026-05-20");
    expect(kenyaToday(Date.parse("2026-05-19T20:59:59Z"))).toBe("2026-05-19");
    expect(showDay("20260519")).toBe("2026-05-19");
  });

  it.each([
    ["eight digits", dayWords("20260519"), "19 May 2026"],
    ["a day", dayWords("2026-05-19"), "19 May 2026"],
    ["text it cannot read", dayWords("next week"), "next week"],
    ["a receipt's time", receiptWhen("2026-05-19T16:20:05"), "19 May 2026 16:20"],
  ])("writes %s as the screens write days", (_case, shown, expected) => {
    expect(shown).toBe(expected);
  });

  it("sends no search for an empty or blank one, and follows a page with before", () => {
    expect(journalQuery("2026-04-20", "2026-05-20", "   ", 100)).toEqual({ from: "2026-04-20", to: "2026-05-20", limit: 100 });
    expect(journalQuery("2026-04-20", "2026-05-20", " KRACU ", 500, 41)).toEqual({ from: "2026-04-20", to: "2026-05-20", search: "KRACU", limit: 500, before: 41 });
  });

  it("writes the CSV with formulas defused and commas quoted, every row ending in CRLF", () => {
    expect([csvCell("=SUM(A1)"), csvCell("Flour, 2kg"), csvCell('say "hi"'), csvCell(null), csvCell(12)]).toEqual(["'=SUM(A1)", '"Flour, 2kg"', '"say ""hi"""', "", "12"]);
    const row: EtimsJournalRow = { ref: "INV-1", kind: "credit_note", originalRef: null, cuInvoiceNumber: "KRACU/7", invcNo: 7, curRcptNo: 7, totRcptNo: 9, receiptDateTime: "2026-05-19T10:00:00", amountCents: 123456, taxCents: 17027, delivery: "sent", items: ["Flour", "Soap"] };
    expect(journalCsv([row])).toBe("Receipt no.,CU invoice no.,Date and time,Kind,Reference,Original,Amount,VAT,KRA,Items\r\n7,KRACU/7,2026-05-19T10:00:00,Credit note,INV-1,,1234.56,170.27,With KRA,Flour; Soap\r\n");
  });
});
