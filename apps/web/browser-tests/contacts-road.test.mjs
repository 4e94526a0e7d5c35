// Contacts on a set-up Kenyan book, in Chromium through the real engine, clocks fixed:
// a customer and a supplier added (a refused email kept beside its field), edited,
// the supplier's terms and payment details (a refused bank detail in the engine's
// words), the payment details file out and back in (a refused method word shown in
// the import dialog, nothing stored), a spreadsheet of contacts imported with one row refused as the engine
// refuses it, the list exported, what is owed each way, and a few hundred contacts
// made through the engine, searched and shown 390 pixels wide.
// Screenshots go to build/web-screenshots/contacts-*.png.
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots, SHOTS, waitUntil } from "./helpers.mjs";

const shot = screenshots("contacts");
const harness = await harnessForFile({ clock: "2026-05-20T06:00:00Z" });

const count = (page) => page.locator("[data-slot=contacts-count]");

async function addContact(page, { kind, name, fields = {} }) {
  await page.getByRole("button", { name: "Add contact" }).first().click();
  const dialog = page.getByRole("dialog", { name: "Add a contact" });
  // The pill's label takes the click, as a finger would.
  await dialog.locator("label", { hasText: kind }).click();
  await dialog.getByRole("textbox", { name: "Name" }).fill(name);
  for (const [label, value] of Object.entries(fields)) await dialog.getByRole("textbox", { name: new RegExp(`^${label}`) }).fill(value);
  await dialog.getByRole("button", { name: "Save" }).click();
  return dialog;
}

async function openContact(page, name) {
  await page.getByRole("row", { name: new RegExp(name) }).click();
  const sheet = page.getByRole("dialog", { name });
  await sheet.waitFor();
  return sheet;
}

async function closeSheet(page, sheet) {
  await page.keyboard.press("Escape");
  await sheet.waitFor({ state: "detached" });
}

test("contacts: add, edit, terms, payment details, import, export", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/contacts");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByText("No contacts yet").waitFor({ timeout: 20_000 });
  await shot(page, "empty");

  // A customer whose email the engine refuses: the sentence stands at the field, what was typed stays.
  const added = await addContact(page, { kind: "Customer", name: "Wanjiku Stores", fields: { Phone: "0712 000111", Email: "wanjiku.example.com" } });
  const email = added.getByRole("textbox", { name: /^Email/ });
  await added.getByText("Enter a valid email address.").waitFor();
  assert.equal(await email.getAttribute("aria-invalid"), "true");
  assert.equal(await added.getByRole("textbox", { name: "Name" }).inputValue(), "Wanjiku Stores");
  assert.deepEqual(await call("listContacts"), [], "nothing was saved");
  await shot(page, "refused-email");
  await email.fill("wanjiku@example.com");
  await added.getByRole("button", { name: "Save" }).click();
  await page.getByText("Wanjiku Stores saved").waitFor();
  const opened = page.getByRole("dialog", { name: "Wanjiku Stores" });
  await opened.getByText("wanjiku@example.com").waitFor();
  await closeSheet(page, opened);

  // A supplier whose PIN is not a KRA PIN's shape, then spelt the engine's own way.
  const chuiForm = await addContact(page, { kind: "Supplier", name: "Chui Hardware Ltd", fields: { "KRA PIN": "A00", Phone: "07abc" } });
  await chuiForm.getByText("Enter a phone number, like 0712 345 678.").waitFor();
  await chuiForm.getByRole("textbox", { name: /^Phone/ }).fill("");
  await chuiForm.getByRole("button", { name: "Save" }).click();
  const pin = chuiForm.getByRole("textbox", { name: /^KRA PIN/ });
  await chuiForm.getByText("A KRA PIN looks like P051234567X (letter, 9 digits, letter).").waitFor();
  assert.equal(await pin.getAttribute("aria-invalid"), "true");
  assert.deepEqual((await call("listContacts", [{ kind: "supplier" }])).length, 0, "nothing was saved");
  await shot(page, "refused-pin");
  await pin.fill(" p051 234567x ");
  await chuiForm.getByRole("button", { name: "Save" }).click();
  await page.getByText("Chui Hardware Ltd saved").waitFor();
  await closeSheet(page, page.getByRole("dialog", { name: "Chui Hardware Ltd" }));
  await count(page).filter({ hasText: "2 contacts" }).waitFor();
  const [chui] = (await call("listContacts", [{ kind: "supplier" }])).filter((row) => row.name === "Chui Hardware Ltd");
  assert.equal(chui.taxId, "P051234567X");

  // Edit: a new phone, the email emptied and so cleared.
  let sheet = await openContact(page, "Wanjiku Stores");
  await sheet.getByRole("button", { name: "Edit" }).click();
  const edit = page.getByRole("dialog", { name: "Edit Wanjiku Stores" });
  await edit.getByRole("textbox", { name: /^Phone/ }).fill("0722 999888");
  await edit.getByRole("textbox", { name: /^Email/ }).fill("");
  await edit.getByRole("button", { name: "Save" }).click();
  await edit.waitFor({ state: "detached" });
  await sheet.getByText("0722 999888").waitFor();
  const [wanjiku] = await call("listContacts", [{ search: "Wanjiku" }]);
  assert.deepEqual([wanjiku.phone, wanjiku.email, wanjiku.kind], ["0722 999888", null, "customer"]);

  // Payment terms of a customer go through the contact itself.
  const customerTerms = sheet.getByRole("textbox", { name: "Payment terms" });
  await customerTerms.fill("14");
  await sheet.getByRole("button", { name: "Save terms" }).click();
  await page.getByText("Terms of Wanjiku Stores saved").waitFor();
  assert.equal((await call("listContacts", [{ search: "Wanjiku" }]))[0].paymentTermsDays, 14);
  await closeSheet(page, sheet);

  // Supplier terms: past the engine's limit refused at the field, then kept.
  sheet = await openContact(page, "Chui Hardware Ltd");
  const terms = sheet.getByRole("textbox", { name: "Supplier terms" });
  await terms.fill("3651");
  await sheet.getByRole("button", { name: "Save terms" }).click();
  await sheet.getByText("Payment terms must be at most 3,650 days.").waitFor();
  assert.equal(await call("supplierTerms", [chui.id]), 0);
  await terms.fill("30");
  await sheet.getByRole("button", { name: "Save terms" }).click();
  await page.getByText("Terms of Chui Hardware Ltd saved").waitFor();
  assert.equal(await call("supplierTerms", [chui.id]), 30);
  await sheet.getByText("Switch on Payment runs in Settings → Features to keep how this supplier is paid.").waitFor();
  await closeSheet(page, sheet);

  // Payment details, once payment runs are on: a bank name with a tab in it is refused in
  // the engine's words and nothing is stored; the corrected one is.
  await call("setModuleEnabled", ["payment_runs", true]);
  await page.reload();
  sheet = await openContact(page, "Chui Hardware Ltd");
  const details = sheet.getByRole("form", { name: "Payment details" });
  await details.getByRole("textbox", { name: "Bank" }).fill("Equity\tBank");
  await details.getByRole("textbox", { name: "Account number" }).fill("0123456789");
  await details.getByRole("textbox", { name: "Name on the account" }).fill("Chui Hardware Ltd");
  await details.getByRole("button", { name: "Save payment details" }).click();
  await details.getByText("Payment details cannot contain control characters.").waitFor();
  assert.equal((await call("supplierPaymentDetails", [chui.id])).bank, "", "nothing was stored");
  await shot(page, "refused-bank-detail");
  await details.getByRole("textbox", { name: "Bank" }).fill("Equity Bank");
  await details.getByRole("button", { name: "Save payment details" }).click();
  await page.getByText("Payment details of Chui Hardware Ltd saved").waitFor();
  assert.deepEqual(await call("supplierPaymentDetails", [chui.id]), {
    contactId: chui.id,
    method: "bank_transfer",
    bank: "Equity Bank",
    branch: "",
    account: "0123456789",
    accountName: "Chui Hardware Ltd",
    paybill: "",
    till: "",
    accountReference: "",
  });
  await closeSheet(page, sheet);

  // The engine's own file of payment details goes out and comes back; a method word it
  // does not know is refused in its words and the stored details stay.
  harness.host.files.nextChoice = { name: "payment-details.csv" };
  await page.getByRole("button", { name: "Export" }).click();
  await page.getByRole("menuitem", { name: "CSV · Supplier payment details" }).click();
  await waitUntil(() => harness.host.files.written.has("payment-details.csv"));
  const detailsCsv = Buffer.from(harness.host.files.written.get("payment-details.csv")).toString("utf8");
  assert.match(detailsCsv, new RegExp(`"${chui.id}","bank_transfer","Equity Bank","","0123456789","Chui Hardware Ltd"`));
  // The file is shown row by row with its supplier before it is sent; the engine saves
  // every row or none, and its refusal stays in the dialog with the file.
  await page.getByRole("button", { name: "Import" }).click();
  await page.getByRole("menuitem", { name: "Import supplier payment details" }).click();
  const detailsImport = page.getByRole("dialog", { name: "Import supplier payment details" });
  const sendDetails = async (button, text) => {
    const picked = page.waitForEvent("filechooser");
    await detailsImport.getByRole("button", { name: button }).click();
    await (await picked).setFiles({ name: "payment-details.csv", mimeType: "text/csv", buffer: Buffer.from(text) });
    await detailsImport.getByRole("table", { name: "Suppliers in the file" }).getByRole("cell", { name: "Chui Hardware Ltd" }).waitFor();
    await detailsImport.getByRole("button", { name: "Import", exact: true }).click();
  };
  await sendDetails("Choose a CSV file", detailsCsv.replace("bank_transfer", "Bank transfer"));
  await detailsImport.getByText("Choose a supported payment method.").waitFor();
  await detailsImport.getByText("Nothing was imported").waitFor();
  assert.equal(await detailsImport.getByRole("cell", { name: "Bank transfer" }).count(), 1, "the refused word is shown as the file has it");
  assert.equal((await call("supplierPaymentDetails", [chui.id])).method, "bank_transfer");
  await shot(page, "details-import-refused");
  await sendDetails("Choose another file", detailsCsv.replace('"bank_transfer","Equity Bank"', '"cheque","Equity Bank"'));
  await page.getByText("Payment details of 1 supplier imported").waitFor();
  await detailsImport.waitFor({ state: "detached" });
  assert.equal((await call("supplierPaymentDetails", [chui.id])).method, "cheque");

  // A spreadsheet of customers: the refused row is told in the engine's sentence, the others saved.
  await page.getByRole("tab", { name: "Customers" }).click();
  await page.waitForURL((url) => url.searchParams.get("tab") === "customers");
  await page.getByRole("button", { name: "Import" }).click();
  await page.getByRole("menuitem", { name: "Import customers" }).click();
  await page.waitForURL((url) => url.searchParams.get("import") === "true");
  const importing = page.getByRole("dialog", { name: "Import customers" });
  const chooser = page.waitForEvent("filechooser");
  await importing.getByRole("button", { name: "Choose a CSV file" }).click();
  const csv = ["Name,Phone,Email,KRA PIN", "Akinyi Traders,0711 111222,akinyi@example.com,", "Baraka Motors,,baraka-at-example,", "Duka la Mama,0733 444555,,A001234567Z"].join("\r\n");
  await (await chooser).setFiles({ name: "customers.csv", mimeType: "text/csv", buffer: Buffer.from(csv) });
  await importing.getByText("customers.csv: 3 rows to import.", { exact: false }).waitFor();
  await importing.getByRole("button", { name: "Import 3 rows" }).click();
  await importing.getByText("2 contacts imported; 1 row was not imported.").waitFor();
  await importing.getByText("Row 3 · Baraka Motors: Enter a valid email address.").waitFor();
  await shot(page, "import-refused-row");
  await importing.getByRole("button", { name: "Done" }).click();
  await page.waitForURL((url) => !url.searchParams.has("import"));
  await count(page).filter({ hasText: "3 contacts" }).waitFor();
  const names = (await call("listContacts", [{ kind: "customer" }])).map((row) => row.name);
  assert.deepEqual(names, ["Akinyi Traders", "Duka la Mama", "Wanjiku Stores"]);

  // The engine's search narrows the list; the export holds what is shown.
  await page.getByRole("searchbox", { name: "Search contacts" }).fill("a001234567");
  await count(page).filter({ hasText: "1 contact" }).waitFor();
  await page.getByRole("searchbox", { name: "Search contacts" }).fill("");
  await count(page).filter({ hasText: "3 contacts" }).waitFor();
  harness.host.files.nextChoice = { name: "contacts.csv" };
  await page.getByRole("button", { name: "Export" }).click();
  await page.getByRole("menuitem", { name: "CSV", exact: true }).click();
  await waitUntil(() => harness.host.files.written.has("contacts.csv"));
  const exported = Buffer.from(harness.host.files.written.get("contacts.csv")).toString("utf8");
  assert.match(exported, /Name,Kind,KRA PIN,Phone,Email,Payment terms \(days\),Contact id/);
  assert.match(exported, /Duka la Mama,Customer,A001234567Z,0733 444555,,0,/);
  assert.doesNotMatch(exported, /Chui Hardware/, "the supplier is not on the customers tab");
  const recorded = harness.host.calls.findLast((c) => c.command === "db_request" && c.args?.method === "recordExport");
  assert.equal(recorded?.args.args[0].kind, "list.contacts", "the export is recorded in the book");
  assert.deepEqual(page.problems, []);
});

test("contacts: what is owed each way, a few hundred contacts, 390 pixels wide, an engine that refuses", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/contacts");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByText("No contacts yet").waitFor({ timeout: 20_000 });
  const steps = Array.from({ length: 300 }, (_, n) => ({
    method: "upsertContact",
    args: [{ kind: n % 3 === 0 ? "supplier" : n % 7 === 0 ? "both" : "customer", name: `Mteja ${String(n + 1).padStart(3, "0")}`, phone: `07${String(10_000_000 + n)}` }],
  }));
  const made = await call("batch", [steps, "Contacts for the test"]);
  assert.equal(made.length, 300);

  // What the business owes a supplier: a bill's worth on the payables account under that supplier.
  const accounts = await call("listAccounts");
  const role = (name) => accounts.find((account) => account.role === name).id;
  const supplier = made[0];
  await call("postEntry", [
    {
      date: "2026-05-04",
      memo: "Timber on credit",
      source: "manual",
      lines: [
        { accountId: role("payables"), amount: -1_250_000, contactId: supplier.id },
        { accountId: accounts.find((account) => account.type === "expense").id, amount: 1_250_000 },
      ],
    },
  ]);

  // What a customer owes: an issued invoice of KSh 10,000 and its VAT.
  const customer = made[1];
  const draft = await call("createInvoice", [
    { contactId: customer.id, issueDate: "2026-05-05", dueDate: "2026-06-04", lines: [{ description: "Maize flour", quantity: 1, unitPrice: 1_000_000, taxRateBps: 1_600 }] },
  ]);
  await call("issueInvoice", [draft.id]);

  await page.reload();
  await count(page).filter({ hasText: "300 contacts" }).waitFor({ timeout: 20_000 });
  await page.getByRole("row", { name: new RegExp(`${customer.name}.*KSh 11,600`) }).waitFor();
  await shot(page, "many");
  await page.getByRole("tab", { name: "Owed to you" }).click();
  await count(page).filter({ hasText: "1 contact" }).waitFor();
  await page.getByRole("row", { name: new RegExp(`${customer.name}.*KSh 11,600`) }).waitFor();
  await page.getByRole("tab", { name: "You owe" }).click();
  await count(page).filter({ hasText: "1 contact" }).waitFor();
  await page.getByRole("row", { name: new RegExp(`${supplier.name}.*KSh 12,500`) }).waitFor();
  await shot(page, "you-owe");

  await page.getByRole("tab", { name: "Suppliers" }).click();
  const found = await call("listContacts", [{ kind: "supplier", search: "Mteja 01" }]);
  assert.ok(found.length > 1 && found.length < 10);
  await page.getByRole("searchbox", { name: "Search contacts" }).fill("Mteja 01");
  await count(page).filter({ hasText: `${found.length} contacts` }).waitFor();
  assert.deepEqual(await page.getByRole("row").filter({ hasText: "Mteja" }).allInnerTexts().then((rows) => rows.map((row) => row.split("\n")[0])), found.map((row) => row.name));

  // 390 pixels wide: cards, and the sheet over the whole width.
  const suppliers = (await call("listContacts", [{ kind: "supplier" }])).length;
  await page.getByRole("searchbox", { name: "Search contacts" }).fill("");
  await page.setViewportSize({ width: 390, height: 844 });
  await count(page).filter({ hasText: `${suppliers} contacts` }).waitFor();
  await page.getByRole("button", { name: supplier.name }).waitFor();
  // The cards run the length of the list; the phone's screen is what counts.
  await page.screenshot({ path: path.join(SHOTS, "contacts-narrow.png") });
  await page.getByRole("button", { name: supplier.name }).click();
  const sheet = page.getByRole("dialog", { name: supplier.name });
  await sheet.getByText("KSh 12,500").waitFor();
  await page.screenshot({ path: path.join(SHOTS, "contacts-narrow-sheet.png") });
  await closeSheet(page, sheet);

  // A list the engine fails to read: the failure is told, and the list does not claim to be empty.
  await page.setViewportSize({ width: 1280, height: 900 });
  let failures = 1;
  await page.route("**/ipc/db_request", (route) => {
    const envelope = route.request().postDataJSON();
    if (envelope?.method !== "listContacts" || failures === 0) return route.fallback();
    failures -= 1;
    return route.fulfill({ status: 400, contentType: "application/json", body: JSON.stringify({ code: "STORAGE_ERROR", message: "disk I/O error" }) });
  });
  await page.getByRole("tab", { name: "Customers" }).click();
  await page.getByRole("searchbox", { name: "Search contacts" }).fill("Mteja 2");
  await page.getByText("Your books couldn't be read or saved.", { exact: false }).first().waitFor();
  assert.equal(await page.getByText("Nothing matches").count(), 0);
  await shot(page, "error");
});
