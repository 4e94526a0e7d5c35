// Policies and change requests in Chromium through the real engine: a handbook drafted,
// issued and acknowledged from a signed paper copy; a privacy notice issued and named in
// the people settings; two changes people asked for, shown on
// the profile, one approved into the record, one the engine refuses to apply and HR
// then declines with a reason; both pages at 1360 and 390 px. Screenshots go to build/web-screenshots/people-policies-*.png.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";
import { engineCall, harnessForFile, receiptPng, screenshots, setUpDeviceBook } from "./helpers.mjs";
import { seedEmployees } from "./payroll-seeds.mjs";
import { dismissToasts } from "./sales-helpers.mjs";

const harness = await harnessForFile();
const shot = screenshots("people-policies");
const dialog = (page) => page.getByRole("dialog");

/** Requests as self-service stores them: nothing the engine serves writes one yet. */
function seedChangeRequests(businessId, requests) {
  const script = `
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=10)
for (id, employee, changes, note, at) in json.loads(sys.argv[2]):
    db.execute("INSERT INTO profile_change_requests(id,employee_id,user_id,changes_json,status,note,created_at) VALUES(?,?,?,?,'pending',?,?)", (id, employee, "u-" + employee, json.dumps(changes), note, at))
db.commit()
`;
  execFileSync("python3", ["-c", script, harness.books.bookPath(businessId), JSON.stringify(requests)]);
}

test("a policy issued and acknowledged, change requests approved, refused and declined, at 1360 and 390 px", async () => {
  const { page, businessId } = await setUpDeviceBook(harness, "Duka la Sera", "2026-01-01");
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  seedEmployees(harness, businessId, [
    ["e1", "Achieng Otieno", 5_000_000, "A123456789B"],
    ["e2", "Kamau Njoroge", 3_500_000, null],
  ]);
  seedChangeRequests(businessId, [
    ["r1", "e1", { personalPhone: "0722000111" }, "My new line", "2026-02-01T08:00:00.000Z"],
    ["r2", "e2", { personalEmail: "kamau at home" }, "", "2026-02-02T08:00:00.000Z"],
  ]);
  const origin = new URL(page.url()).origin;
  const go = async (path, heading) => {
    await page.goto(`${origin}${path}`, { waitUntil: "load" });
    await page.getByRole("heading", { level: 1, name: heading }).waitFor({ timeout: 20_000 });
  };

  // From the people home to the policies, none yet.
  await go("/people", "People");
  await page.getByRole("link", { name: "Policies" }).click();
  await page.getByRole("heading", { level: 1, name: "Policies" }).waitFor();
  await page.getByText("No policies yet").waitFor();

  // A handbook drafted: the form stops a policy with neither text nor file.
  await page.getByRole("button", { name: "New policy" }).click();
  const form = dialog(page).filter({ hasText: "New policy" });
  await form.getByLabel("Title").fill("Staff handbook");
  await form.getByRole("button", { name: "Save draft" }).click();
  await form.getByText("Write the policy or attach a file").waitFor();
  await form.getByLabel("Policy text").fill("# Hours\nWe open at eight and close at six.");
  await shot(page, "draft-form");
  await form.getByRole("button", { name: "Save draft" }).click();
  const row = page.locator("[data-slot=policy-row]").filter({ hasText: "Staff handbook" });
  await row.getByText("Draft", { exact: true }).waitFor();
  await dismissToasts(page);

  // Issued after its question: it stands as current and can no longer be edited.
  await row.getByRole("button", { name: "Issue" }).click();
  await dialog(page).filter({ hasText: "Issue Staff handbook?" }).getByRole("button", { name: "Issue" }).click();
  await row.getByText("Current", { exact: true }).waitFor();
  await dismissToasts(page);
  assert.equal(await row.getByRole("button", { name: "Edit draft" }).count(), 0);
  const [handbook] = await engine("hrPolicies");
  assert.match(handbook.issuedOn, /^\d{4}-\d{2}-\d{2}$/);

  // Achieng's signed paper copy recorded by HR.
  await row.getByRole("button", { name: "Acknowledgements" }).click();
  const acks = dialog(page).filter({ hasText: "Who has acknowledged Staff handbook" });
  await acks.getByText("Nobody has acknowledged this version yet.").waitFor();
  await acks.getByRole("combobox", { name: "Employee" }).click();
  await page.getByRole("option", { name: "Achieng Otieno" }).click();
  const chooser = page.waitForEvent("filechooser");
  await acks.getByRole("button", { name: "Choose the scanned copy" }).click();
  await (await chooser).setFiles({ name: "handbook-signed.png", mimeType: "image/png", buffer: receiptPng() });
  await acks.getByRole("button", { name: "Record a signed copy" }).click();
  await acks.getByRole("list", { name: "Acknowledgements" }).getByText("Achieng Otieno").waitFor();
  await acks.getByText(/Signed copy recorded by HR/).waitFor();
  await shot(page, "acknowledged");
  const recorded = await engine("hrPolicyAcks", [handbook.id]);
  assert.deepEqual(
    recorded.map((ack) => [ack.input.employeeId, ack.input.method, ack.input.version, ack.recordedBy]),
    [["e1", "recorded_by_hr", 1, "device-owner"]],
  );
  await acks.getByRole("button", { name: "Cancel" }).click();
  await dismissToasts(page);

  // A privacy notice issued and named in the people settings, which the engine checks.
  await page.getByRole("button", { name: "New policy" }).click();
  const notice = dialog(page).filter({ hasText: "New policy" });
  await notice.getByRole("combobox", { name: "Kind" }).click();
  await page.getByRole("option", { name: "Privacy notice" }).click();
  await notice.getByLabel("Title").fill("How we keep your data");
  await notice.getByLabel("Policy text").fill("We keep your records for five years after you leave.");
  await notice.getByRole("button", { name: "Save draft" }).click();
  const noticeRow = page.locator("[data-slot=policy-row]").filter({ hasText: "How we keep your data" });
  await noticeRow.getByRole("button", { name: "Issue" }).click();
  await dialog(page).filter({ hasText: "Issue How we keep your data?" }).getByRole("button", { name: "Issue" }).click();
  await noticeRow.getByText("Current", { exact: true }).waitFor();
  await dismissToasts(page);
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "list-390");
  await page.setViewportSize({ width: 1360, height: 900 });
  await go("/people/settings", "People settings");
  await page.getByRole("combobox", { name: "Privacy notice" }).click();
  await page.getByRole("option", { name: "How we keep your data, version 1" }).click();
  await shot(page, "settings-notice");
  await page.getByRole("button", { name: "Save settings" }).click();
  await page.getByText("People settings saved").waitFor();
  await dismissToasts(page);
  const noticeId = (await engine("hrPolicies")).find((policy) => policy.input.kind === "privacy_notice").id;
  assert.equal((await engine("seedHrDefaults")).privacyNoticePolicyId, noticeId);

  // The changes people asked for, waiting: Achieng's profile says so and leads to them.
  await go("/people/e1", "Achieng Otieno");
  await page.getByText("They asked for a change to their details.").waitFor();
  await shot(page, "profile-waiting");
  await page.getByRole("link", { name: "Review" }).click();
  await page.getByRole("heading", { level: 1, name: "Change requests" }).waitFor();
  const requests = page.locator("[data-slot=change-request]");
  await requests.filter({ hasText: "Kamau Njoroge" }).waitFor();
  await shot(page, "requests");

  // Achieng's new phone is approved into her record.
  await requests.filter({ hasText: "Achieng Otieno" }).getByRole("button", { name: "Approve" }).click();
  await dialog(page).filter({ hasText: "Approve Achieng Otieno's change?" }).getByRole("button", { name: "Approve" }).click();
  await page.getByText("Achieng Otieno's change approved").waitFor();
  await requests.filter({ hasText: "Achieng Otieno" }).waitFor({ state: "detached" });
  await dismissToasts(page);
  const profile = await engine("employeeProfile", ["e1"]);
  assert.deepEqual(profile.fields.personalPhone, { kind: "value", value: "0722000111" });

  // Kamau's address does not make a valid record: the engine refuses, the request waits.
  const kamau = requests.filter({ hasText: "Kamau Njoroge" });
  await kamau.getByRole("button", { name: "Approve" }).click();
  const approve = dialog(page).filter({ hasText: "Approve Kamau Njoroge's change?" });
  await approve.getByRole("button", { name: "Approve" }).click();
  await page.getByRole("region", { name: "Notifications" }).getByText(/valid email/).waitFor();
  await shot(page, "refused");
  await approve.getByRole("button", { name: "Go back" }).click();
  await dismissToasts(page);
  const [waiting] = await engine("profileChangeRequests", [{ status: "pending" }]);
  assert.equal(waiting.id, "r2");

  // Declined with a reason, which the engine keeps.
  await kamau.getByRole("button", { name: "Decline" }).click();
  const decline = dialog(page).filter({ hasText: "Decline Kamau Njoroge's change?" });
  await decline.getByRole("button", { name: "Decline" }).click();
  await decline.getByText("Add a reason for rejecting this request").waitFor();
  await decline.getByLabel("Reason").fill("Send a real email address");
  await decline.getByRole("button", { name: "Decline" }).click();
  await page.getByText("No change requests waiting").waitFor();
  await dismissToasts(page);
  const decided = await engine("profileChangeRequests", [null]);
  assert.deepEqual(
    decided.map((request) => [request.id, request.status, request.input.note]),
    [["r2", "rejected", "Send a real email address"], ["r1", "applied", ""]],
  );
  await page.getByRole("radio", { name: "All" }).click();
  await requests.filter({ hasText: "Declined" }).waitFor();
  await shot(page, "requests-all");
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "requests-390");
  await go("/people", "People");
  await page.getByRole("link", { name: "Change requests" }).waitFor();
  assert.deepEqual(page.problems, []);
});
