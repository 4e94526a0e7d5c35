// The bank match's record and its unmatching in Chromium through the real engine, on
// fixed clocks: the balance note kept with the statement balance; a journal line taken
// out of its match with the difference entry kept, and a statement line with it
// reversed; a match signed in steps, each with its device, the books changed since so
// that the next step needs a note; and the next month counting what was ticked before.
// Screenshots go to build/web-screenshots/bank-unmatch-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const harness = await harnessForFile({ clock: "2026-04-05T07:00:00Z" });
const shot = screenshots("bank-unmatch");
const row = (page, text) => page.getByRole("row").filter({ hasText: text });

async function open() {
  const opened = await pageOnSetUpBook(harness, "/money/reconcile");
  await opened.page.setViewportSize({ width: 1280, height: 1000 });
  const accounts = await opened.call("listAccounts");
  const id = (code) => accounts.find((account) => account.code === code).id;
  return { ...opened, id, bank: id("1020") };
}

async function cardSales(call, id, bank) {
  await call("importStatement", [{ moneyAccountId: bank, sourceFileName: "cards.csv", lines: [{ date: "2026-03-20", description: "Card settlement", amount: 1_005_000, source: "bank.csv" }] }]);
  for (const [memo, amount] of [
    ["Card sales morning", 600_000],
    ["Card sales evening", 400_000],
  ]) {
    await call("postEntry", [{ date: "2026-03-20", memo, source: "manual", lines: [{ accountId: bank, amount }, { accountId: id("4000"), amount: -amount }] }, null]);
  }
}

async function matchAll(call, recon, id) {
  const allocations = recon.items.map((item) => {
    if (item.side === "statement") return { statementLineId: item.id, amount: item.amount };
    const cut = item.id.lastIndexOf(":");
    return { entryId: item.id.slice(0, cut), lineNo: Number(item.id.slice(cut + 1)), amount: item.amount };
  });
  await call("createMatchGroup", [{ items: allocations, adjustmentAccountId: id("4000"), note: "Card scheme rounding" }]);
}

// The difference entries of the matches still standing: neither a reversal nor reversed.
async function liveDifference(call) {
  const reply = await call("listEntries", [{ from: "2026-03-01", to: "2026-03-31" }]);
  const entries = Array.isArray(reply) ? reply : reply.entries;
  const reversed = new Set(entries.map((entry) => entry.reversesId).filter(Boolean));
  return entries.filter((entry) => !entry.reversesId && !reversed.has(entry.id) && entry.lines.some((line) => Math.abs(line.amount) === 5_000));
}

test("a journal line is unmatched keeping the difference, a statement line reversing it; the balance note shows", async () => {
  const { page, call, id, bank } = await open();
  await cardSales(call, id, bank);
  const recon = await call("saveReconciliation", [{ moneyAccountId: bank, asAt: "2026-03-31", statementBalance: 1_005_000, note: "As printed on the KCB statement" }]);
  await matchAll(call, recon, id);
  await page.goto(`/money/reconcile?account=${bank}&asAt=2026-03-31`);
  await page.locator('[data-slot="recon-notes"]').getByText("As printed on the KCB statement").waitFor({ timeout: 20_000 });
  await row(page, "Card sales morning").getByText("· matched").waitFor();
  assert.equal((await liveDifference(call)).length, 1, "the match booked its difference");
  await shot(page, "matched");

  // A journal line out of its match, its difference entry kept.
  await row(page, "Card sales morning").getByRole("button", { name: "Unmatch Card sales morning" }).click();
  const dialog = page.getByRole("dialog", { name: "Unmatch this entry?" });
  await dialog.getByText("The entry stays in your books and can be matched again.", { exact: false }).waitFor();
  await dialog.getByRole("checkbox", { name: "Keep the difference entries" }).check();
  await shot(page, "unmatch-book-line");
  await dialog.getByRole("button", { name: "Unmatch" }).click();
  await dialog.waitFor({ state: "detached", timeout: 10_000 });
  await row(page, "Card sales morning").getByRole("button", { name: /^Unmatch/ }).waitFor({ state: "detached", timeout: 10_000 });
  assert.equal(await row(page, "Card settlement").getByText("· matched").count(), 0, "the group let go of every item");
  assert.equal((await call("listStatementLines", ["new"])).length, 1, "the statement line is back in review");
  assert.equal((await liveDifference(call)).length, 1, "the difference entry was kept");

  // Matched again and unmatched from the statement line: the difference is reversed.
  await matchAll(call, await call("getReconciliation", [recon.id]), id);
  await page.reload();
  await row(page, "Card settlement").getByRole("button", { name: "Unmatch Card settlement" }).click({ timeout: 20_000 });
  const line = page.getByRole("dialog", { name: "Unmatch this line?" });
  assert.equal(await line.getByRole("checkbox", { name: "Keep the difference entries" }).isChecked(), false);
  await line.getByLabel("Reason").fill("Matched to the wrong day");
  await line.getByRole("button", { name: "Unmatch" }).click();
  await line.waitFor({ state: "detached", timeout: 10_000 });
  await row(page, "Card settlement").getByRole("button", { name: /^Unmatch/ }).waitFor({ state: "detached", timeout: 10_000 });
  assert.equal((await liveDifference(call)).length, 1, "only the first match's kept difference is left live");
  await shot(page, "unmatched");
});

test("a match signed in steps shows each step's device; changed since, the next step needs a note; the next month brings it forward", async () => {
  const { page, call, id, bank } = await open();
  await call("setReconSettings", [{ ...(await call("getReconSettings")), signOff: true }]);
  await call("postEntry", [{ date: "2026-02-10", memo: "February deposit", source: "manual", lines: [{ accountId: bank, amount: 800_000 }, { accountId: id("4000"), amount: -800_000 }] }, null]);
  const feb = await call("saveReconciliation", [{ moneyAccountId: bank, asAt: "2026-02-28", statementBalance: 800_000 }]);
  await call("clearReconItems", [{ reconciliationId: feb.id, items: feb.items.map((item) => ({ side: item.side, itemId: item.id, cleared: true })) }]);
  await call("signReconciliation", [{ reconciliationId: feb.id, status: "prepared", name: "Amina Otieno" }]);
  // A payment dated inside the prepared month: the books no longer agree with what was signed.
  await call("postEntry", [{ date: "2026-02-20", memo: "Late bank charge", source: "manual", lines: [{ accountId: bank, amount: -5_000 }, { accountId: id("6900"), amount: 5_000 }] }, null]);

  await page.goto(`/money/reconcile?account=${bank}&asAt=2026-02-28`);
  await page.getByText("The books have changed since this bank match was signed.").waitFor({ timeout: 20_000 });
  const signed = page.locator('[data-slot="recon-signed"]');
  await signed.getByText(/Prepared by Amina Otieno on 5 Apr 2026 · device \S+/).waitFor();
  await page.getByRole("button", { name: "Review", exact: true }).click();
  const review = page.getByRole("dialog", { name: "Review this bank match" });
  await review.getByLabel("Your name").fill("Baraka Mwangi");
  await review.getByRole("button", { name: "Review", exact: true }).click();
  await review.getByText("Say what changed since it was signed.").waitFor();
  await shot(page, "note-needed");
  assert.equal((await call("getReconciliation", [feb.id])).status, "prepared", "nothing signed without the note");
  await review.getByRole("textbox", { name: /^Note/ }).fill("A bank charge posted after preparing");
  await review.getByRole("button", { name: "Review", exact: true }).click();
  await review.waitFor({ state: "detached", timeout: 10_000 });
  await signed.getByText(/Reviewed by Baraka Mwangi on 5 Apr 2026 · device \S+/).waitFor({ timeout: 10_000 });

  // Signed off, February's ticked items count in March without being listed.
  await call("clearReconItems", [{ reconciliationId: feb.id, items: (await call("getReconciliation", [feb.id])).items.map((item) => ({ side: item.side, itemId: item.id, cleared: true })) }]).catch(() => undefined);
  await call("signReconciliation", [{ reconciliationId: feb.id, status: "locked", name: "Baraka Mwangi", note: "Closed" }]);
  await call("saveReconciliation", [{ moneyAccountId: bank, asAt: "2026-03-31", statementBalance: 795_000 }]);
  await page.goto(`/money/reconcile?account=${bank}&asAt=2026-03-31`);
  const forward = page.locator('[data-slot="brought-forward"]');
  await forward.waitFor({ timeout: 20_000 });
  assert.match(await forward.innerText(), /^\d+ items? ticked in an earlier sign-off, KSh [\d,.]+, counts? here without being listed\.$/);
  await shot(page, "brought-forward");
});
