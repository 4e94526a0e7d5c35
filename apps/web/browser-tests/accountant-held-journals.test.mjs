// Journals an approval rule holds, in Chromium through the real engine: an empty
// journal shows no card; a manual entry posted under the rule is sent for approval
// and waits to be recorded; rejected from the card, it is edited and sent again;
// withdrawn, it is sent again as it stands; discarded, it leaves the card; approved
// from the card, it is recorded; a refusal keeps the dialog open. Screenshots go to build/web-screenshots/accountant-held-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const shot = screenshots("accountant-held");
const harness = await harnessForFile({ clock: "2026-05-20T06:00:00Z" });

async function pickAccount(page, line, search, option) {
  const picker = line.getByRole("combobox", { name: "Account" });
  await picker.click();
  await picker.fill(search);
  await page.getByRole("option", { name: option }).click();
}

const card = (page) => page.locator('[data-slot="held-journals"]');

// A book whose rule holds every journal, with one held journal of 1,000 dated 19 May; `then` takes it further.
function heldBook(memo, then) {
  return pageOnSetUpBook(harness, "/accountant/journal", {
    prepare: async (engine) => {
      await engine("setModuleEnabled", ["leave", false]);
      await engine("setModuleEnabled", ["approvals", true]);
      await engine("saveApprovalPolicy", [{ docKind: "journal", minAmount: 0, steps: [{ kind: "role", id: "Owner" }] }]);
      const accounts = await engine("listAccounts");
      const id = (code) => accounts.find((account) => account.code === code).id;
      const held = await engine("postEntry", [{ date: "2026-05-19", memo, source: "manual", lines: [{ accountId: id("1000"), amount: 100_000 }, { accountId: id("3000"), amount: -100_000 }] }]);
      await then?.(engine, held);
    },
  });
}

test("a held journal is sent for approval, edited once rejected, sent again once withdrawn, and discarded", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/accountant/journal", {
    prepare: async (engine) => {
      await engine("setModuleEnabled", ["leave", false]);
      await engine("setModuleEnabled", ["approvals", true]);
    },
  });
  await page.setViewportSize({ width: 1280, height: 1000 });
  await page.getByRole("heading", { level: 1, name: "Journal" }).waitFor({ timeout: 20_000 });
  await page.getByText("No entries in this period").waitFor();
  assert.equal(await card(page).count(), 0, "nothing waits");
  await call("saveApprovalPolicy", [{ docKind: "journal", minAmount: 0, steps: [{ kind: "role", id: "Owner" }] }]);

  // Posted under the rule, the entry is held: the toast says so and the card lists it.
  await page.getByRole("button", { name: "New journal entry" }).click();
  const dialog = page.getByRole("dialog", { name: "New journal entry" });
  await dialog.getByRole("textbox", { name: "Description" }).fill("Owner's float");
  await pickAccount(page, dialog.getByRole("group", { name: "Line 1" }), "1000", "1000 Cash on hand");
  await dialog.getByRole("group", { name: "Line 1" }).getByRole("textbox", { name: "Debit" }).fill("2,500");
  await pickAccount(page, dialog.getByRole("group", { name: "Line 2" }), "3000", "3000 Owner's capital");
  await dialog.getByRole("group", { name: "Line 2" }).getByRole("textbox", { name: "Credit" }).fill("2,500");
  await dialog.getByRole("button", { name: "Post entry" }).click();
  await page.getByText("Sent for approval").waitFor();
  await page.getByText("Recorded once approved.").waitFor();
  await dialog.waitFor({ state: "hidden" });
  const row = card(page).getByRole("listitem", { name: "Owner's float" });
  await row.getByText("Waiting for approval").waitFor({ timeout: 20_000 });
  await row.getByText("Waiting for the Owner").waitFor();
  assert.match(await row.innerText(), /1000 Cash on hand Dr 2,500\.00 · 3000 Owner's capital Cr 2,500\.00/);
  await row.getByRole("button", { name: "Review" }).waitFor();
  await page.getByText("No entries in this period").waitFor();
  await shot(page, "waiting");

  // Rejected from the card with a reason: edited in the dialog and sent again.
  const [held] = await call("listApprovalJournals");
  await row.getByRole("button", { name: "Review" }).click();
  await page.getByRole("menuitem", { name: "Reject" }).click();
  const reject = page.getByRole("dialog", { name: "Reject Owner's float?" }).or(page.getByRole("alertdialog", { name: "Reject Owner's float?" }));
  await reject.getByRole("button", { name: "Reject" }).click();
  await reject.getByText("Add a reason for rejecting this document").waitFor();
  await reject.getByLabel("Reason").fill("Use the bank account");
  await reject.getByRole("button", { name: "Reject" }).click();
  await row.getByText("Rejected", { exact: true }).waitFor({ timeout: 20_000 });
  await row.getByText("“Use the bank account”").waitFor();
  await shot(page, "rejected");
  await row.getByRole("button", { name: "Edit" }).click();
  const edit = page.getByRole("dialog", { name: "Edit journal" });
  assert.equal(await edit.getByRole("group", { name: "Line 1" }).getByRole("textbox", { name: "Debit" }).inputValue(), "2,500.00");
  assert.equal(await edit.getByText("Track under").count(), 0, "a held journal keeps where it was tracked");
  await pickAccount(page, edit.getByRole("group", { name: "Line 1" }), "1020", "1020 Bank account");
  await shot(page, "edit");
  await edit.getByRole("button", { name: "Save and submit" }).click();
  await edit.waitFor({ state: "hidden" });
  await row.getByText("Waiting for approval").waitFor({ timeout: 20_000 });
  assert.match(await row.innerText(), /1020 Bank account Dr 2,500\.00/);
  assert.equal((await call("approvalJournal", [held.id])).approval.status, "pending_approval");

  // Taken out of approval by a change from elsewhere: sent again as it stands.
  await call("updateApprovalJournal", [held.id, { ...(await call("approvalJournal", [held.id])).draft, memo: "Owner's float, May" }]);
  await page.reload();
  const withdrawn = card(page).getByRole("listitem", { name: "Owner's float, May" });
  await withdrawn.getByText("Withdrawn").waitFor({ timeout: 20_000 });
  await shot(page, "withdrawn");
  await withdrawn.getByRole("button", { name: "Submit again" }).click();
  await withdrawn.getByText("Waiting for approval").waitFor({ timeout: 20_000 });

  // Discarded after asking.
  await withdrawn.getByRole("button", { name: "More for Owner's float, May" }).click();
  await page.getByRole("menuitem", { name: "Discard" }).click();
  const ask = page.getByRole("alertdialog", { name: "Discard this journal?" }).or(page.getByRole("dialog", { name: "Discard this journal?" }));
  await ask.getByRole("button", { name: "Discard" }).click();
  await page.getByText("Journal discarded").waitFor();
  await card(page).waitFor({ state: "detached", timeout: 20_000 });
  assert.deepEqual((await call("listApprovalJournals")).filter((journal) => !journal.entryId && journal.approval.status !== "approved" && !journal.discarded).length, 0);
  await shot(page, "discarded");
});

test("a held journal the engine refuses to update keeps the dialog open with its words", async () => {
  const { page, call } = await heldBook("Float", (engine, held) => engine("decideApproval", ["journal", held.docId, false, "No"]));
  await page.setViewportSize({ width: 390, height: 844 });
  const row = card(page).getByRole("listitem", { name: "Float" });
  await row.getByRole("button", { name: "Edit" }).click({ timeout: 20_000 });
  const edit = page.getByRole("dialog", { name: "Edit journal" });
  // The journal's date is now in a locked period: the engine refuses and the dialog stays.
  await call("setLockDate", ["2026-05-19", "Closed"]);
  await edit.getByRole("button", { name: "Save and submit" }).click();
  const toast = page.locator("[data-toaster] [data-toast-id]").first();
  await toast.waitFor({ timeout: 20_000 });
  await toast.getByText("Your books are closed up to 19 May 2026. Use a later date, or reopen them in Settings → Business.").waitFor();
  await edit.waitFor();
  assert.equal((await call("approvalJournal", [(await call("listApprovalJournals"))[0].id])).approval.status, "rejected", "nothing changed");
  await shot(page, "refused-390");
});

test("a held journal approved from the card is recorded and leaves it", async () => {
  const { page, call } = await heldBook("Till float");
  await page.setViewportSize({ width: 1280, height: 900 });
  const row = card(page).getByRole("listitem", { name: "Till float" });
  await row.getByRole("button", { name: "Review" }).click({ timeout: 20_000 });
  await page.getByRole("menuitem", { name: "Approve" }).click();
  const approve = page.getByRole("dialog", { name: "Approve Till float?" }).or(page.getByRole("alertdialog", { name: "Approve Till float?" }));
  await shot(page, "approve");
  await approve.getByRole("button", { name: "Approve" }).click();
  await card(page).waitFor({ state: "detached", timeout: 20_000 });
  await page.getByRole("row").filter({ hasText: "Till float" }).waitFor({ timeout: 20_000 });
  const [journal] = await call("listApprovalJournals");
  assert.ok(journal.entryId, "recorded once approved");
});

