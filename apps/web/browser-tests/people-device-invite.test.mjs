// An invitation on books kept on this device, in Chromium through the real engine: the
// owner opens Kip's profile, whose Login card says what would let people be invited
// (moving the books to the cloud). Invite records the address and says plainly that
// nothing was sent, in the dialog, the toast and the card, which never says "sent";
// withdrawing it forgets the address. Pages at 1360 and 390 px; screenshots go to
// build/web-screenshots/people-device-invite-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import path from "node:path";
import { harnessForFile, pageOnSetUpBook, screenshots, SHOTS } from "./helpers.mjs";
import { atBothWidths, DESKTOP, hirer } from "./people-seeds.mjs";
import { dismissToasts } from "./sales-helpers.mjs";

const BOOK = "Duka la Kip";
const KIP = "kip@example.com";
const ON_DEVICE = "These books are on this device, for one person. Move them to the cloud to invite people.";
const shot = screenshots("people-device-invite");
const both = atBothWidths(shot);
const harness = await harnessForFile({ clock: "2026-05-20T07:00:00Z" });
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });

test("a device book's Invite records the address and says that nothing was sent", async () => {
  let kip = "";
  const { page, call } = await pageOnSetUpBook(harness, "/people", {
    name: BOOK,
    viewport: DESKTOP,
    prepare: async (engine) => {
      await engine("setModuleEnabled", ["hr", true]);
      kip = await hirer((_book, _owner, method, args) => engine(method, args), null, null, BOOK)("Kip Langat");
    },
  });
  await page.goto(`/people/${kip}`);
  await page.getByRole("heading", { level: 1, name: "Kip Langat" }).waitFor({ timeout: 20_000 });
  const login = page.getByRole("region", { name: "Login" });
  await login.getByText(ON_DEVICE).waitFor({ timeout: 20_000 });

  await login.getByRole("button", { name: "Invite" }).click();
  const inviting = dialog(page, "Invite to Tavoro");
  await inviting.getByText("Nothing is sent from books on this device: the address is kept with this person's record.").waitFor();
  assert.equal(await inviting.getByRole("button", { name: "Send invite" }).count(), 0, "nothing here sends");
  await inviting.getByLabel("Email").fill(KIP);
  await inviting.screenshot({ path: path.join(SHOTS, "people-device-invite-1-invite-dialog.png") });
  await inviting.getByRole("button", { name: "Record invitation" }).click();
  const toast = page.getByRole("region", { name: "Notifications" });
  await toast.getByText(`Invitation recorded for ${KIP}`, { exact: true }).waitFor({ timeout: 20_000 });
  await toast.getByText(`Nothing was sent. ${ON_DEVICE}`).waitFor();
  await login.getByText(`Invitation recorded for ${KIP}, not sent.`).waitFor({ timeout: 20_000 });
  assert.doesNotMatch(await login.innerText(), /Invitation sent/, "the card never says it was sent");
  assert.equal((await call("employeeProfile", [kip])).invitedEmail, KIP, "the books keep the address");
  await dismissToasts(page);
  await both(page, "2-recorded");

  await login.getByRole("button", { name: "Withdraw invitation" }).click();
  const withdrawing = dialog(page, "Withdraw this invitation?");
  await withdrawing.getByText("Signing in with that address no longer reaches this record.").waitFor();
  assert.doesNotMatch(await withdrawing.innerText(), /email stops working/, "no mail to stop");
  await withdrawing.getByRole("button", { name: "Withdraw invitation" }).click();
  await page.getByText("Invitation withdrawn").waitFor({ timeout: 20_000 });
  await login.getByRole("button", { name: "Invite" }).waitFor({ timeout: 20_000 });
  assert.equal((await call("employeeProfile", [kip])).invitedEmail, null);
  await shot(page, "3-withdrawn");
  await page.context().close();
});
