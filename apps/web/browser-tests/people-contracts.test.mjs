// A person's contracts in Chromium through the real engine: the hire leaves its first
// contract as a draft with the particulars still missing; the engine refuses a duration
// too long for it (counted in bytes) and the form keeps what was typed; the completed
// draft is issued (recording the contract in the history), marked signed with its
// uploaded copy and printed; all at 1360 and 390 px. Screenshots go to
// build/web-screenshots/people-contracts-*.png.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { engineCall, harnessForFile, receiptPng, screenshots, setUpDeviceBook, SHOTS } from "./helpers.mjs";
import { dismissToasts, pdfText } from "./sales-helpers.mjs";

const harness = await harnessForFile();
const shot = screenshots("people-contracts");
const dialog = (page, title) => page.getByRole("dialog").filter({ hasText: title });

test("a hired person's draft contract is refused, completed, issued, signed and printed, at 1360 and 390 px", async () => {
  const { page, businessId } = await setUpDeviceBook(harness, "Kazi Bora", "2026-01-01");
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  const origin = new URL(page.url()).origin;
  await page.goto(`${origin}/people`, { waitUntil: "load" });
  await page.getByRole("heading", { level: 1, name: "People" }).waitFor({ timeout: 20_000 });

  await page.getByRole("button", { name: "Hire" }).first().click();
  const hire = dialog(page, "Hire someone");
  await hire.getByLabel("Full name").fill("Achieng Otieno");
  await hire.getByLabel("Basic pay").fill("40,000");
  await hire.getByLabel("M-PESA number").fill("0712345678");
  await hire.getByLabel(/Probation/).fill("6");
  await hire.getByRole("button", { name: "Hire", exact: true }).click();
  await page.getByRole("heading", { level: 1, name: "Achieng Otieno" }).waitFor({ timeout: 20_000 });
  await dismissToasts(page);
  const [{ id: employeeId }] = await engine("employeeDirectory");

  // The hire's contract waits as a draft, its missing particulars told.
  const card = page.getByRole("region", { name: "Contracts" });
  const first = card.getByRole("listitem", { name: "Version 1" });
  await first.getByText("Draft").waitFor();
  await first.getByText(/Add the missing particulars: .*permanent address, job description/).waitFor();
  await card.scrollIntoViewIfNeeded();
  await shot(page, "draft");

  // A duration of 300 two-byte letters fits the box but not the engine's 512 bytes.
  await first.getByRole("button", { name: "Edit" }).click();
  const edit = dialog(page, "Version 1");
  await edit.getByLabel("Duration").fill("é".repeat(300));
  await edit.getByLabel("Permanent address").fill("Thika");
  await edit.getByRole("button", { name: "Save draft" }).click();
  await edit.getByText(/This text is too long/).waitFor();
  await shot(page, "refused");
  const [kept] = await engine("employeeContracts", [employeeId]);
  assert.equal(kept.input.particulars.permanentAddress, "", "the refused save changed nothing");

  await edit.getByLabel("Duration").fill("Permanent");
  for (const [label, text] of [
    ["Employer's postal address", "P.O. Box 1, Nairobi"],
    ["Job description", "Cashier"],
    ["Place of work", "Nairobi shop"],
    ["Hours of work", "45 hours a week"],
    ["Leave", "21 working days a year"],
    ["Sickness", "As the Employment Act provides"],
    ["Pension", "NSSF"],
    ["Notice terms", "One month either way"],
  ]) {
    await edit.getByLabel(label, { exact: true }).fill(text);
  }
  await edit.getByRole("button", { name: "Save draft" }).click();
  await page.getByText("Contract version 1 saved").waitFor();
  await dismissToasts(page);
  await first.getByText(/Add the missing particulars/).waitFor({ state: "detached" });

  await first.getByRole("button", { name: "Issue" }).click();
  await dialog(page, "Issue version 1?").getByRole("button", { name: "Issue" }).click();
  await first.getByText("Issued").waitFor();
  await dismissToasts(page);
  const events = await engine("employeeEvents", [employeeId]);
  assert.deepEqual(
    events.filter((event) => event.input.kind === "contract").map((event) => event.input.note),
    ["Contract version 1 issued"],
  );

  await first.getByRole("button", { name: "Mark signed" }).click();
  const sign = dialog(page, "Mark signed");
  const chooser = page.waitForEvent("filechooser");
  await sign.getByRole("button", { name: "Choose the signed copy" }).click();
  await (await chooser).setFiles({ name: "signed.png", mimeType: "image/png", buffer: receiptPng() });
  await shot(page, "sign");
  await sign.getByRole("button", { name: "Mark signed" }).click();
  await first.getByText("Signed", { exact: true }).waitFor();
  await dismissToasts(page);
  const [signed] = await engine("employeeContracts", [employeeId]);
  assert.deepEqual([signed.status, signed.ackMethod], ["signed", "recorded_by_hr"]);
  await shot(page, "signed");

  const downloading = page.waitForEvent("download");
  await first.getByRole("button", { name: "PDF Version 1" }).click();
  const pdf = await downloading;
  assert.equal(pdf.suggestedFilename(), "contract-v1.pdf");
  const text = pdfText(readFileSync(await pdf.path()));
  assert.match(text, /Version 1 \(Signed\)/);
  assert.match(text, /Remuneration: KSh 40,000\.00 paid Monthly/);
  // The hire wrote the probation clause from its months.
  assert.match(text, /Probation: Probation of 6 months from/);

  // 390 px: the card's rows wrap, and the draft form fits the phone.
  await page.setViewportSize({ width: 390, height: 844 });
  await card.scrollIntoViewIfNeeded();
  await shot(page, "signed-390");
  await card.getByRole("button", { name: "New version" }).click();
  const next = dialog(page, "New version");
  await next.getByLabel("Duration").waitFor();
  // The dialog scrolls inside itself: the view as the phone shows it.
  await page.screenshot({ path: path.join(SHOTS, "people-contracts-new-version-390.png") });
  await next.getByRole("button", { name: "Save draft" }).click();
  await card.getByRole("listitem", { name: "Version 2" }).getByText("Draft").waitFor();
  await shot(page, "two-versions-390");
  await page.setViewportSize({ width: 1360, height: 900 });
});

