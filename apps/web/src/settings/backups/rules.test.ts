import {
  backoffMs,
  backupFileName,
  cloudCopyFileName,
  copiesToOffer,
  copyDue,
  formatCopySize,
  passphraseError,
  passphraseStrength,
  restoreSecret,
  type CloudCopy,
  type CopyDueInputs,
} from "./rules";

describe("passphrase strength", () => {
  it.each([
    ["short", "  abc12  ", "Too short"],
    ["three words of twelve", "cat dog fish", "Strong"],
    ["words split by dots and hyphens", "blue.tea-pots", "Strong"],
    ["a list entry", "Password", "Weak"],
    ["a keyboard run", "QWERTYUI", "Weak"],
    ["the product and digits", "tavoro2026", "Weak"],
    ["only digits, long", "9081726354918", "Weak"],
    ["one repeated character", "zzzzzzzzzzzzzzzzzz", "Weak"],
    ["twelve with three kinds", "Nairobi2026!", "Strong"],
    ["sixteen of one kind", "abcdefghijklmnop", "Strong"],
    ["two words of twelve", "mangoes rain", "Fair"],
    ["a word with a one-letter word", "a b mangoesxx", "Fair"],
  ])("%s → %s", (_case, passphrase, word) => {
    expect(passphraseStrength(passphrase).word).toBe(word);
  });

  it.each([
    ["abc", "abc", "Use at least 8 characters"],
    ["12345678", "12345678", "That passphrase is too easy to guess"],
    ["mangoes rain", "mangoes rian", "The two passphrases don't match"],
    ["mangoes rain", "mangoes rain", null],
  ])("Next with %j / %j", (passphrase, again, error) => {
    expect(passphraseError(passphrase, again)).toBe(error);
  });
});

describe("restore secret", () => {
  it.each([
    ["abcd-efgh-2345-6789-wxyz-k2m3-p4q5-r6s7", "ABCD-EFGH-2345-6789-WXYZ-K2M3-P4Q5-R6S7"],
    [" ABCD-EFGH-2345-6789-WXYZ-K2M3-P4Q5-R6S7 ", "ABCD-EFGH-2345-6789-WXYZ-K2M3-P4Q5-R6S7"],
    ["abcd-efgh-2345", "abcd-efgh-2345"],
    ["My Passphrase ", "My Passphrase "],
  ])("%j is used as %j", (typed, used) => {
    expect(restoreSecret(typed)).toBe(used);
  });
});

describe("backup file names", () => {
  it.each([
    ["Mama's Café & Co", "tavoro-mamas-cafe-co-2026-10-21.tavoro"],
    ["  --  ", "tavoro-books-2026-10-21.tavoro"],
    ["Duka la Mama’s Shop", "tavoro-duka-la-mamas-shop-2026-10-21.tavoro"],
    ["A".repeat(47) + " Bee", `tavoro-${"a".repeat(47)}-2026-10-21.tavoro`],
  ])("%j → %s", (company, name) => {
    expect(backupFileName(company, "2026-10-21T08:15:00.000Z")).toBe(name);
  });

  it("names a downloaded cloud copy without colons or dots", () => {
    expect(cloudCopyFileName("2026-10-21T08:15:00.000Z")).toBe("tavoro-2026-10-21T08-15-00-000Z.tavoro");
  });
});

describe("cloud copy timing", () => {
  const HOUR = 3_600_000;
  const now = Date.parse("2026-10-21T12:00:00Z");
  const base: CopyDueInputs = {
    now,
    online: true,
    lastAt: now - 30 * HOUR,
    lastFingerprint: "5:1:0",
    fingerprint: "5:1:0",
    imported: false,
    failures: 0,
    lastFailureAt: null,
  };

  it.each<[string, Partial<CopyDueInputs>, boolean]>([
    ["30 h old, unchanged", {}, false],
    ["just under 7 days, unchanged", { lastAt: now - 7 * 24 * HOUR + 1 }, false],
    ["7 days, unchanged", { lastAt: now - 7 * 24 * HOUR }, true],
    ["30 h old, changed", { fingerprint: "6:1:0" }, true],
    ["23 h old, changed", { lastAt: now - 23 * HOUR, fingerprint: "6:1:0" }, false],
    ["never copied", { lastAt: null }, true],
    ["never copied, offline", { lastAt: null, online: false }, false],
    ["imported 20 min after a copy", { lastAt: now - HOUR / 3, imported: true }, true],
    ["imported 10 min after a copy", { lastAt: now - HOUR / 6, imported: true }, false],
    ["3 failures, 59 min ago", { lastAt: null, failures: 3, lastFailureAt: now - 59 * 60_000 }, false],
    ["3 failures, 1 h ago", { lastAt: null, failures: 3, lastFailureAt: now - HOUR }, true],
    ["6 failures, 5 h ago", { lastAt: null, failures: 6, lastFailureAt: now - 5 * HOUR }, false],
    ["6 failures, 6 h ago", { lastAt: null, failures: 6, lastFailureAt: now - 6 * HOUR }, true],
  ])("%s → due %s", (_case, change, due) => {
    expect(copyDue({ ...base, ...change })).toBe(due);
  });

  it.each([
    [0, 0],
    [1, 15],
    [3, 60],
    [5, 240],
    [6, 360],
    [40, 360],
  ])("back-off after %i failures is %i minutes", (failures, minutes) => {
    expect(backoffMs(failures)).toBe(minutes * 60_000);
  });
});

describe("cloud copies offered", () => {
  const copy = (businessId: string, day: number): CloudCopy => ({
    businessId,
    name: `2026-10-${String(day).padStart(2, "0")}T08:00:00.000Z`,
    companyName: businessId,
    createdAt: `2026-10-${String(day).padStart(2, "0")}T08:00:00.000Z`,
    storedAt: "",
    size: 1,
  });
  const days = (list: CloudCopy[]) => list.map((c) => `${c.businessId}${Number(c.createdAt.slice(8, 10))}`);

  it("puts each business's newest first, then the rest, newest first, at least six", () => {
    const list = [copy("a", 1), copy("a", 9), copy("a", 8), copy("a", 7), copy("a", 6), copy("a", 5), copy("b", 2), copy("c", 3)];
    expect(days(copiesToOffer(list, null))).toEqual(["a9", "c3", "b2", "a8", "a7", "a6"]);
  });

  it("shows one copy of every business when there are more than six", () => {
    const list = "abcdefgh".split("").map((id, at) => copy(id, at + 1));
    expect(copiesToOffer([...list, copy("a", 20)], null)).toHaveLength(8);
  });

  it("offers only the replaced business's six newest", () => {
    const list = [copy("b", 30), ...Array.from({ length: 8 }, (_, at) => copy("a", at + 1))];
    expect(days(copiesToOffer(list, "a"))).toEqual(["a8", "a7", "a6", "a5", "a4", "a3"]);
  });

  it.each([
    [0, "1 KB"],
    [1, "1 KB"],
    [1025, "2 KB"],
    [1023 * 1024, "1023 KB"],
    [1024 * 1024, "1.0 MB"],
    [1_572_864, "1.5 MB"],
  ])("%i bytes read %s", (bytes, text) => {
    expect(formatCopySize(bytes)).toBe(text);
  });
});
