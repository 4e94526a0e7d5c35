// The purchases road on a Kenyan book in Chromium through the real engine: a bill with
// 5% withholding issued from the form, a purchase order approved, sent, received in part
// and billed, a payment run over both bills whose bank file is saved byte for byte as
// the engine makes it and then confirmed, the withholding certificate filed, and the
// bills exported as the engine writes them.
// Screenshots go to build/web-screenshots/purchases-*.png.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots, SHOTS, waitUntil } from "./helpers.mjs";
import { pdfText, savedFile } from "./sales-helpers.mjs";
import { approveSendAndReceive, choose, manyBills, pickAccount, pickSupplier, purchasesOn, toasted } from "./purchases-seeds.mjs";

const shot = screenshots("purchases");

// 09:00 in Nairobi on 16 March 2026: the book's today is 2026-03-16.
const harness = await harnessForFile({ clock: "2026-03-16T06:00:00Z" });

test("purchases: a withheld bill, an order received in part and billed, a payment run paid, the certificate filed", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/bills", { viewport: { width: 1280, height: 900 }, prepare: purchasesOn });
  await page.getByRole("heading", { level: 1, name: "Bills" }).waitFor({ timeout: 20_000 });
  await page.getByText("No bills here").waitFor();
  await shot(page, "empty");

  // A bill for professional fees with 5% withheld, its supplier added from the form.
  await page.getByRole("link", { name: "New bill" }).first().click();
  await page.getByRole("heading", { level: 1, name: "New bill" }).waitFor();
  await page.getByRole("button", { name: "New supplier" }).click();
  const added = page.getByRole("dialog", { name: "New supplier" });
  await added.getByRole("textbox", { name: "Name" }).fill("Acme Ltd");
  await added.getByRole("button", { name: "Save" }).click();
  await added.waitFor({ state: "detached" });
  await page.getByRole("combobox", { name: "Supplier" }).waitFor();
  const first = page.getByRole("listitem", { name: "Line 1" });
  await pickAccount(page, first, "6990", /6990/);
  await first.getByLabel("Description").fill("Audit fee");
  await first.getByLabel("Unit price").fill("10,000");
  await choose(first, page, "Tax", "Exempt");
  await page.getByRole("button", { name: "Add withholding" }).click();
  await choose(page.getByRole("listitem", { name: "Withholding 1" }), page, "Type", /Professional fees \(resident\)/);
  await page.getByRole("region", { name: "Withholding" }).getByText("Net to pay").waitFor();
  await shot(page, "bill-form");
  await page.getByRole("button", { name: "Issue bill" }).click();
  await toasted(page, "Bill issued");
  await page.getByRole("heading", { level: 1, name: /BILL-.* · Acme Ltd/ }).waitFor();
  const [feeBill] = await call("listBills");
  assert.equal(feeBill.status, "open");
  assert.deepEqual((await call("billWithholding", [feeBill.id])).elections.map((each) => each.code), ["professional_resident"]);
  const evidence = page.getByRole("form", { name: "Purchase evidence" });
  await evidence.getByLabel("eTIMS invoice number").fill("KRAMW0012026000123");
  await evidence.getByLabel("Supplier's KRA PIN").fill("P051234567X");
  await evidence.getByRole("button", { name: "Save evidence" }).click();
  await toasted(page, "Evidence saved");
  const kept = (await call("listPurchaseEvidence")).find((row) => row.entryId === feeBill.entryId);
  assert.deepEqual([kept.invoiceRef, kept.supplierTaxId], ["KRAMW0012026000123", "P051234567X"]);
  await shot(page, "bill");

  // An order for ten reams, four received, billed for what arrived.
  await page.goto("/bills/orders/new");
  await page.getByRole("heading", { level: 1, name: "New purchase order" }).waitFor();
  await pickSupplier(page, "Acme Ltd");
  const line = page.getByRole("listitem", { name: "Line 1" });
  await pickAccount(page, line, "6990", /6990/);
  await line.getByLabel("Description").fill("Paper ream");
  await line.getByLabel("Quantity").fill("10");
  await line.getByLabel("Unit price").fill("500");
  await choose(line, page, "Tax", "Exempt");
  const receive = await approveSendAndReceive(page);
  await receive.getByLabel(/Paper ream/).fill("4");
  await receive.getByRole("button", { name: "Receive", exact: true }).click();
  await toasted(page, "Goods received");
  await page.getByText("Part received").waitFor();
  // The order on paper, to send the supplier.
  const orderPaper = await savedFile(harness, page.getByRole("button", { name: "Download PDF" }), "purchase-order.pdf");
  mkdirSync(SHOTS, { recursive: true });
  writeFileSync(path.join(SHOTS, "purchases-order.pdf"), orderPaper);
  const orderText = pdfText(orderPaper);
  for (const text of ["PURCHASE ORDER", "Mama Mboga Stores", "Acme Ltd", "Paper ream", "5,000.00", "Total"]) assert.ok(orderText.includes(text), `the order says "${text}"`);
  assert.match(orderText, /PO-\d{4}/);
  await shot(page, "order");
  await page.getByRole("button", { name: "Bill from order" }).click();
  // Billing everything not yet billed takes the four received and the six still to come.
  await page.getByRole("dialog", { name: /Bill from PO-/ }).getByRole("button", { name: "Draft the bill" }).click();
  await page.getByRole("heading", { level: 1, name: /Draft BILL-/ }).waitFor();
  const quantities = await page.locator("[data-slot=purchase-lines] li").evaluateAll((items) => items.map((item) => item.querySelector("input[id$=-quantity]").value));
  assert.deepEqual(quantities, ["4", "6"]);
  await page.getByRole("button", { name: "Issue bill" }).click();
  const differences = page.locator("[data-slot=match-warnings]");
  await differences.getByText("Line 2: The billed quantity exceeds the unbilled received quantity (expected 4, billed 10)").waitFor();
  await page.locator("[data-slot=engine-refusal]").getByText("Review the purchase differences and give an override note to continue.").waitFor();
  assert.equal((await call("listBills")).filter((each) => each.status === "draft").length, 1, "kept as one draft");
  await shot(page, "match-warnings");
  await page.getByLabel("Override note").fill("The rest arrives on Friday; billed in full as agreed");
  await page.getByRole("button", { name: "Issue bill" }).click();
  await toasted(page, "Bill issued");
  const [order] = await call("listPurchaseOrders");
  assert.deepEqual([order.status, order.lines[0].receivedQuantity, order.lines[0].billedQuantity], ["billed", 10, 10], "the six billed without a receipt count as received");

  // A payment run over both bills, paid to the supplier's bank account.
  await call("saveSupplierPaymentDetails", [{ contactId: feeBill.input.contactId, method: "bank_transfer", bank: "KCB", account: "1234567890", accountName: "Acme Ltd" }]);
  await page.goto("/bills/runs/new");
  await page.getByRole("heading", { level: 1, name: "New payment run" }).waitFor();
  const due = page.getByRole("table", { name: "Bills due" }).locator("tbody tr");
  await waitUntil(async () => (await due.count()) === 2);
  await page.getByRole("button", { name: "Preview" }).click();
  const supplierRow = page.getByRole("table", { name: "Suppliers paid" }).locator("tbody tr");
  await supplierRow.first().waitFor();
  assert.match((await supplierRow.first().innerText()).replace(/\s+/g, " "), /Acme Ltd bank transfer KSh ?15,000 KSh ?500 KSh ?14,500/);
  await shot(page, "run-preview");
  await page.getByRole("button", { name: "Save run" }).click();
  await toasted(page, "Payment run saved");
  await page.getByRole("button", { name: "Submit" }).click();
  await toasted(page, "Payment run submitted");
  await page.getByRole("button", { name: "Download bank file" }).waitFor();
  await page.getByRole("button", { name: "Cancel run" }).waitFor();
  const unconfirmed = page.getByText("No published format confirms this layout: check it with your bank before you upload the file.");
  assert.equal(await unconfirmed.count(), 0, "the generic layout, the program's own, needs no check");
  await choose(page, page, "Bank file layout", "KCB");
  await unconfirmed.waitFor();
  const [run] = await call("listPaymentRuns");
  const fileName = `payment-run-2026-03-16-kcb.csv`;
  harness.host.files.nextChoice = { name: fileName };
  await page.getByRole("button", { name: "Download bank file" }).click();
  await toasted(page, "Bank file saved");
  await waitUntil(() => harness.host.files.written.has(fileName));
  const offered = harness.host.calls.findLast((each) => each.command === "choose_file");
  assert.equal(offered?.args?.suggestedName, fileName, "the save dialog is offered the run's file in the chosen layout");
  const engineFile = await call("producePaymentRunFile", [run.id, "kcb"]);
  assert.equal(engineFile.layout.id, "kcb");
  assert.deepEqual(Buffer.from(harness.host.files.written.get(fileName)), Buffer.from(engineFile.csv, "utf8"), "the saved file is the engine's, byte for byte");
  assert.match(engineFile.csv, /"14500\.00"/);
  await shot(page, "run-file");
  await page.getByRole("button", { name: "Confirm payment" }).click();
  const confirm = page.getByRole("dialog", { name: "Confirm what the bank paid" });
  await confirm.getByLabel("Bank confirmation reference").fill("KCB-2026-0316");
  await confirm.getByRole("button", { name: "Confirm payment" }).click();
  await toasted(page, "Payment run confirmed");
  await page.getByText(/Paid KSh ?14,500 to 1 supplier$/).waitFor();
  await page.getByRole("button", { name: "Undo payments" }).waitFor();
  assert.equal(await page.getByRole("button", { name: "Cancel run" }).count(), 0, "money the bank has sent is undone, not cancelled");
  await page.getByRole("button", { name: "Undo payments" }).click();
  const undo = page.getByRole("dialog", { name: "Undo this run's payments" });
  await undo.getByLabel("Undo its payments on").waitFor();
  await shot(page, "run-undo");
  await page.keyboard.press("Escape");
  await undo.waitFor({ state: "hidden" });
  assert.deepEqual(
    (await call("listBills")).map((bill) => bill.status),
    ["paid", "paid"],
  );
  await shot(page, "run-paid");

  // The certificate of the 500 withheld, filed on the withholding screen.
  await page.goto("/bills/withholding");
  await page.getByRole("button", { name: "Enter number for Acme Ltd" }).click();
  const dialog = page.getByRole("dialog", { name: "Certificate for Acme Ltd" });
  await dialog.getByLabel("Certificate number").fill("WHT2026030099");
  await dialog.getByRole("button", { name: "Save number" }).click();
  await toasted(page, "Certificate filed");
  const [certificate] = await call("withholdingCertificates");
  assert.deepEqual([certificate.amount, certificate.certificateNumber], [50_000, "WHT2026030099"]);

  // The supplier statement of what was billed and paid.
  await page.goto(`/bills/suppliers/${feeBill.input.contactId}`);
  await page.getByRole("heading", { level: 1, name: "Statement · Acme Ltd" }).waitFor();
  await page.getByText("Closing balance").waitFor();
  const payment = page.getByRole("row", { name: /Payment to Acme Ltd/ });
  assert.match((await payment.innerText()).replace(/\s+/g, " "), /\u2212KSh ?15,000 KSh ?0/, "a payment lowers what is owed");
  await shot(page, "statement");

  // The bills list's export is the engine's own file of the period's bills, recorded in the book.
  await page.goto("/bills?tab=all");
  await page.getByText("2 bills").waitFor();
  assert.equal(await page.locator('a[href*="/bills/capture"]').count(), 1, "the bills lead to bill capture");
  harness.host.files.nextChoice = { name: "bills.csv" };
  await page.getByRole("button", { name: "Export" }).click();
  await page.getByRole("dialog", { name: /^Export bills/ }).getByRole("button", { name: "Download" }).click();
  await waitUntil(() => harness.host.files.written.has("bills.csv"));
  const billsCsv = Buffer.from(harness.host.files.written.get("bills.csv")).toString("utf8");
  assert.equal(billsCsv, `\uFEFF${await call("billsExportCsv")}`, "the engine's file, both bills of March in it");
  assert.match(billsCsv, /\r\nBILL-\d+,Acme Ltd,,2026-03-16,2026-03-16,paid,1000000,1000000,0\r\n/);
  const recorded = harness.host.calls.findLast((each) => each.command === "db_request" && each.args?.method === "recordExport");
  assert.match(JSON.stringify(recorded?.args?.args ?? null), /"list\.bills"/, "the export is recorded in the book");
});

test("bills: a few hundred bills listed, filtered and shown on a phone", async () => {
  const { page } = await pageOnSetUpBook(harness, "/bills?tab=all", {
    viewport: { width: 1280, height: 900 },
    prepare: async (engine) => {
      await purchasesOn(engine);
      await manyBills(engine, 300);
    },
  });
  await page.getByText("300 bills").waitFor({ timeout: 20_000 });
  await shot(page, "many");
  await page.getByRole("button", { name: "Show more (50 of 300 shown)" }).click();
  await page.getByRole("button", { name: "Show more (100 of 300 shown)" }).waitFor();
  await page.getByRole("tab", { name: "Drafts" }).click();
  await page.getByText("60 bills").waitFor();
  await page.goto("/bills?due=week");
  await page.getByRole("heading", { level: 1, name: "Bills" }).waitFor();
  assert.equal(new URL(page.url()).searchParams.get("due"), "week");
  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto("/bills?tab=all");
  await page.getByText("300 bills").waitFor();
  await shot(page, "many-narrow");
  await page.goto("/bills/new");
  await page.getByRole("heading", { level: 1, name: "New bill" }).waitFor();
  await shot(page, "bill-form-narrow");
  await page.goto("/bills/pay");
  await page.getByRole("heading", { level: 1, name: "Pay bills" }).waitFor();
  await shot(page, "pay-narrow");
  await page.goto("/bills/runs/new?dueBy=2026-01-31");
  await page.getByRole("table", { name: "Bills due" }).waitFor();
  await shot(page, "run-new-narrow");
  await page.goto("/bills?tab=orders");
  await page.getByRole("button", { name: "Order matching" }).click();
  await page.getByRole("dialog", { name: "Order matching" }).getByRole("textbox", { name: "Price tolerance" }).waitFor();
  await shot(page, "matching-narrow");
  await page.keyboard.press("Escape");
  await page.getByRole("button", { name: "Import" }).click();
  await page.getByRole("dialog", { name: "Import purchase orders" }).getByRole("button", { name: "Choose a CSV file" }).waitFor();
  await shot(page, "import-narrow");
});
