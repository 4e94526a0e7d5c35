// An HR officer without pay rights corrects a person's details in Chromium through the
// real engine, on Kenyan cloud books: the profile keeps pay and payment from her, still
// offers "Edit details", and saving a new phone and address leaves the pay,
// the allowance and the M-Pesa number as the owner stored them. Pages at 1360 px;
// screenshots go to build/web-screenshots/people-edit-hr-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { cloudCaller, DESKTOP, hirer, opener } from "./people-seeds.mjs";

const OWNER = "wanjiku@example.com";
const HR = "otieno@example.com";
const BOOK = "Duka la Watu";
const shot = screenshots("people-edit-hr");
const harness = await harnessForFile({ webService: true, clock: "2026-06-25T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);

test("HR without pay rights edits a person's details and the pay stays as stored", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  fake.addUser({ email: HR, name: "Otieno Ouma" });
  const book = fake.addBook({ owner: OWNER, name: BOOK, members: [{ email: HR, role: "custom", perms: ["hr.view", "hr.edit", "hr.sensitive", "people.view"] }] });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "payroll"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const achieng = await hirer(ok, book, OWNER, BOOK)("Achieng Otieno");
  const [listed] = (await ok(book, OWNER, "employees", [])).filter((row) => row.id === achieng);
  const house = { definition: { id: "house", name: "House allowance", kind: "earning", treatment: "ordinary", taxable: true, pensionable: true, shif: true, ahl: true, accountId: null, active: true }, rate: 500_000, unitsMilli: 1000 };
  await ok(book, OWNER, "saveEmployee", [{ ...listed.data, paymentMethod: { kind: "mpesa", number: "0712345678" } }, "Paid by M-Pesa"]);
  await ok(book, OWNER, "recordPayChange", [{ employeeId: achieng, effectiveDate: "2026-06-01", basicPay: 3_100_000, recurringItems: [house], note: "House allowance from June" }]);
  const before = (await ok(book, OWNER, "employees", [])).find((row) => row.id === achieng).data;

  const page = await opener(harness, fake, book, BOOK)(HR, `/people/${achieng}`, "Achieng Otieno", DESKTOP);
  await page.getByText("Pay is shown to people with payroll access.").waitFor();
  await page.getByRole("button", { name: "Edit details" }).click();
  const edit = page.getByRole("dialog").filter({ hasText: "Edit details" });
  await edit.getByLabel(/Personal phone/).fill("0799888777");
  await edit.getByLabel(/Address/).fill("Plot 12, Kisumu Road");
  await shot(page, "editing");
  await edit.getByRole("button", { name: "Save", exact: true }).click();
  await page.getByText("Details saved").waitFor();
  const personal = page.getByRole("region", { name: "Personal" });
  await personal.getByText("0799888777").waitFor();
  await personal.getByText("Plot 12, Kisumu Road").waitFor();
  await shot(page, "saved");

  const after = (await ok(book, OWNER, "employees", [])).find((row) => row.id === achieng).data;
  assert.equal(after.personalPhone, "0799888777");
  assert.equal(after.address, "Plot 12, Kisumu Road");
  for (const key of ["basicPay", "recurringItems", "paymentMethod", "frequency", "resident"]) assert.deepEqual(after[key], before[key], key);
});
