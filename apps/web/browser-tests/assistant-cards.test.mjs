// The assistant's change cards in Chromium through the real engine: after a
// read of statement lines, a proposed invoice shows how the request was read,
// that its values came from outside the books and, applied, its receipt (the
// invoice with its number, status, total and balance, the entry posted, the
// balances after and the eTIMS state it waits in); a proposed withholding return shows the file it makes,
// opened to review before anything is applied, and what no undo takes back,
// which its undo lists as not undone. A payroll file's change opens the exact
// file to review and download, and names the automatic change the person has
// not looked at yet. A proposed invoice taken over as a draft
// is proposed again as "Draft to edit", the first turned down, the draft made
// by tap and opened, and issued from the form in one write; a proposed quote
// opens its draft on the quote screen.
// Screenshots go to build/web-screenshots/assistant-cards-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useScript } from "../../../tests/fakes/web-service/assistant.mjs";
import { harnessForFile, screenshots, waitUntil } from "./helpers.mjs";
import { accountsByCode, askInThread, assertResultsAsExpected, ownerPage } from "./assistant-helpers.mjs";
import { seedEmployees } from "./payroll-seeds.mjs";

const shot = screenshots("assistant-cards");
const harness = await harnessForFile({ webService: true });
const DAY = "2026-12-01";
const RETURN_NOT_UNDONE = "Not undone: a return file may have been downloaded. No filing is recorded.";

const invoiceCall = (id, title, issue) => ({
  id,
  name: "change.propose",
  arguments: {
    title,
    operations: [
      {
        op: "invoice.create",
        contactId: "{{customer}}",
        date: "{{date}}",
        amount_basis: "inclusive",
        issue,
        lines: [{ description: "Delivery to Thika", quantity: "1", unitPrice: "2500" }],
      },
    ],
  },
  expect: { ok: true },
});

// What the assistant read from a statement is outside content: its proposals then wait for a tap.
const readStatementLines = { calls: [{ id: "lines", name: "books.find", arguments: { entity: "statement_lines" }, expect: { ok: true } }] };

function addScripts(service) {
  service.scripts.push(
    {
      name: "sale-and-return",
      steps: [
        readStatementLines,
        {
          calls: [
            invoiceCall("sale", "Invoice Amani for the delivery", true),
            {
              id: "return",
              name: "change.propose",
              arguments: { title: "November withholding return", operations: [{ op: "wht.itax_csv", from: "2026-11-01", to: "2026-11-30", kind: "income" }] },
              expect: { ok: true },
            },
          ],
        },
      ],
      answer: "I've prepared the invoice and the withholding return. Check them, then apply.",
    },
    {
      name: "payroll-file",
      steps: [
        {
          calls: [
            {
              id: "file",
              name: "change.propose",
              arguments: { title: "November M-PESA pay file", operations: [{ op: "payroll.file", runId: "{{run}}", file: "mpesa" }] },
              expect: { ok: true },
            },
          ],
        },
      ],
      answer: "The M-PESA file for November is ready to review.",
    },
    {
      name: "invoice-to-edit",
      steps: [
        readStatementLines,
        {
          calls: [
            invoiceCall("sale", "Invoice Amani for the delivery", true),
            {
              id: "quote",
              name: "change.propose",
              arguments: {
                title: "Quote Amani for shelving",
                operations: [
                  { op: "quote.create", contactId: "{{customer}}", date: "{{date}}", amount_basis: "inclusive", lines: [{ description: "Shelving", quantity: "2", unitPrice: "4000" }] },
                ],
              },
              expect: { ok: true },
            },
          ],
        },
      ],
      answer: "Here are the invoice and the quote. Apply them, or take one over as a draft.",
    },
  );
}

async function bookWithCustomer(call) {
  await call("setModuleEnabled", ["withholding", true]);
  return call("upsertContact", [{ kind: "customer", name: "Amani Traders" }]);
}

const card = (page, name) => page.getByRole("article", { name, exact: true });

test("a card tells how the request was read, its file, what stays, outside values and, applied, its receipt", async () => {
  const { page, service, call, fake } = await ownerPage(harness, "/assistant");
  const customer = await bookWithCustomer(call);
  // Invoices of this book go to KRA: what follows the apply is the invoice's signing.
  await call("setMeta", ["etims.status", JSON.stringify({ enabled: true })]);
  addScripts(service);
  useScript(fake.state, "sale-and-return", { customer: customer.id, date: DAY });
  await askInThread(page, "Invoice Amani Traders 2,500 for the delivery to Thika and prepare November's withholding return");
  await page.getByText("I've prepared the invoice and the withholding return. Check them, then apply.").waitFor();
  assertResultsAsExpected(service);

  const sale = card(page, "Invoice Amani for the delivery");
  const filing = card(page, "November withholding return");
  await sale.getByText("Waiting for your tap").waitFor();
  // How the due date the request left out was read.
  assert.match(await sale.getByRole("region", { name: "How the request was read" }).innerText(), /Due date: \d{4}-\d{2}-\d{2}/);
  // The statement lines read earlier mark what follows as coming from outside the books.
  await sale.getByText("This conversation read a bank or M-PESA statement. Check the values against the source before applying.").waitFor();
  assert.match(await sale.getByRole("region", { name: "Where the values came from" }).innerText(), /Customer or supplier[\s\S]*Untrusted thread content; check against the source document/);

  const files = filing.getByRole("region", { name: "Files it makes" });
  assert.match(await files.innerText(), /Withholding return\s+0 rows · KSh 0\.00/);
  assert.equal(await filing.getByRole("region", { name: "Can't be undone" }).getByRole("listitem").innerText(), RETURN_NOT_UNDONE);
  await shot(page, "proposed");

  // The exact file, as the preview computed it, before anything is applied.
  await files.getByRole("button", { name: "Review file" }).click();
  const review = page.getByRole("dialog", { name: "Withholding return" });
  const contents = review.getByLabel("File contents");
  await contents.waitFor();
  assert.ok((await contents.innerText()).trim().length > 0, "the file's header row shows");
  await shot(page, "file-review");
  await review.getByRole("button", { name: "Close" }).last().click();
  await review.waitFor({ state: "detached" });

  await sale.getByRole("button", { name: "Apply" }).click();
  await sale.getByText("Applied", { exact: true }).waitFor({ timeout: 20_000 });
  const [invoice] = await call("listInvoices", [{}]);
  assert.deepEqual([invoice.status, invoice.total], ["issued", 250_000]);
  const done = sale.getByRole("region", { name: "What was done" });
  await done.getByRole("list", { name: "Documents" }).getByText(`Invoice ${invoice.number}`).waitFor();
  assert.match(await done.getByRole("list", { name: "Documents" }).innerText(), /Unpaid · KSh 2,500\.00 · KSh 2,500\.00 owed/);
  await done.getByText("1 entry posted to the books.").waitFor();
  assert.match(await done.getByRole("list", { name: "What happens next" }).innerText(), new RegExp(`^eTIMS · Invoice ${invoice.number}: Waiting for this computer's eTIMS device$`));
  const balances = await done.getByRole("term").allInnerTexts();
  assert.ok(balances.length >= 2 && !balances.includes("Account"), `the balances after are named by their accounts: ${balances}`);
  // Applied, the card no longer asks for a second look.
  assert.equal(await sale.getByText("This conversation read a bank or M-PESA statement.", { exact: false }).count(), 0);
  await shot(page, "receipt");

  // A return applied and undone: the undo says what it cannot take back.
  await filing.getByRole("button", { name: "Apply" }).click();
  await filing.getByText("Applied", { exact: true }).waitFor({ timeout: 20_000 });
  await filing.getByRole("button", { name: "Undo" }).click();
  const undo = page.getByRole("article").filter({ hasText: "Undoes an earlier change." });
  await undo.getByText("No records will change. See Not undone for the reasons.").waitFor({ timeout: 20_000 });
  assert.equal(await undo.getByRole("region", { name: "Not undone" }).getByRole("listitem").innerText(), RETURN_NOT_UNDONE);
  // An undo is never applied by itself.
  await undo.getByText("Needs approval before it takes effect.").waitFor();
  await undo.scrollIntoViewIfNeeded();
  await shot(page, "not-undone");
});

test("a payroll file's change opens the exact file and names the automatic change not yet reviewed", async () => {
  const { page, service, call, fake, businessId } = await ownerPage(harness, "/assistant");
  const codes = await accountsByCode(call);
  seedEmployees(harness, businessId, [["emp-achieng", "Achieng Otieno", 5_000_000, "A123456789B", { identityNumber: "22334455" }]]);
  const run = await call("createPayrollRun", [{ period: "2026-11", frequency: "monthly", payDate: "2026-11-28", kind: "regular" }]);
  await call("approvePayrollRun", [run.id, null]);
  // A change the owner's policy let through by itself, which no card has shown yet.
  const airtime = await call("aiChangeSave", [
    {
      callId: "auto-airtime",
      title: "Airtime for the shop",
      typedMessages: ["Record 300 for airtime for the shop, paid in cash"],
      operations: [
        { op: "transaction.create", date: "2026-11-29", accountId: codes["1000"], amount: "300", direction: "out", categoryId: codes["6230"], details: "Airtime for the shop", amount_basis: "inclusive" },
      ],
    },
  ]);
  assert.equal(airtime.autoAllowed, true, JSON.stringify(airtime.preview));
  const applied = await call("aiChangeApply", [airtime.id, airtime.previewHash, "auto"]);
  assert.deepEqual([(applied.change ?? applied).status, (applied.change ?? applied).auto], ["applied", true]);

  addScripts(service);
  useScript(fake.state, "payroll-file", { run: run.id });
  await askInThread(page, "Make November's M-PESA pay file");
  const file = card(page, "November M-PESA pay file");
  await file.getByText("Waiting for your tap").waitFor({ timeout: 20_000 });
  await file.getByText("Review the exact file before downloading").waitFor();
  const files = file.getByRole("region", { name: "Files it makes" });
  assert.match(await files.innerText(), /Payroll file\s+1 row · KSh [\d,]+\.\d\d/);
  assert.equal(
    await file.getByRole("region", { name: "Can't be undone" }).getByRole("listitem").innerText(),
    "Not undone: a payroll file may have been downloaded. File production does not record a payment or filing.",
  );
  assert.equal(await file.getByRole("region", { name: "Automatic changes you haven't reviewed" }).getByRole("listitem").innerText(), "Airtime for the shop");
  await shot(page, "payroll-file");

  await files.getByRole("button", { name: "Review file" }).click();
  const review = page.getByRole("dialog", { name: "Payroll file" });
  const contents = review.getByLabel("File contents");
  await contents.waitFor({ timeout: 20_000 });
  // Its total in the book's own money, as the card above writes it.
  await review.getByText(/^1 row · KSh [\d,]+\.\d\d$/).waitFor();
  const shown = await contents.innerText();
  assert.ok(shown.split("\n").length >= 2 && shown.includes("254712345678"), `the employee's line shows: ${shown}`);
  await shot(page, "payroll-file-review");
  harness.host.files.nextChoice = { name: "november-mpesa.csv" };
  await review.getByRole("button", { name: "Download" }).click();
  await waitUntil(() => harness.host.files.written.has("november-mpesa.csv"));
  assert.ok(Buffer.from(harness.host.files.written.get("november-mpesa.csv")).toString("utf8").includes("254712345678"));
  // Reviewing the file wrote nothing: the change still waits, and no payment was recorded.
  assert.equal((await call("aiChangeGet", [(await call("aiBookContext", [[...service.threads.keys()][0]])).facts.changes[0].id])).status, "proposed");
});

test("a proposed invoice taken over as a draft: proposed again, the first turned down, the draft made and opened", async () => {
  const { page, service, call, fake } = await ownerPage(harness, "/assistant");
  const customer = await bookWithCustomer(call);
  addScripts(service);
  useScript(fake.state, "invoice-to-edit", { customer: customer.id, date: DAY });
  await askInThread(page, "Invoice Amani Traders 2,500 for the delivery to Thika");
  const sale = card(page, "Invoice Amani for the delivery");
  await sale.getByText("Waiting for your tap").waitFor();
  await shot(page, "edit-offered");

  await sale.getByRole("button", { name: "Edit as a draft" }).click();
  await page.waitForURL((url) => /^\/invoices\/[^/]+$/.test(url.pathname), { timeout: 20_000 });
  const [draft] = await call("listInvoices", [{}]);
  assert.equal(draft.status, "draft", "the draft, not the issued invoice the assistant proposed");
  assert.ok(page.url().endsWith(`/invoices/${draft.id}`));
  await page.getByRole("heading", { level: 1, name: `Draft ${draft.number}` }).waitFor({ timeout: 20_000 });
  const [threadId] = service.threads.keys();
  const changes = (await call("aiBookContext", [threadId])).facts.changes;
  const statuses = await Promise.all(changes.map(async ({ id }) => {
    const change = await call("aiChangeGet", [id]);
    return [change.request.title, change.status, change.auto];
  }));
  assert.deepEqual(statuses.sort(), [
    ["Draft to edit", "applied", false],
    ["Invoice Amani for the delivery", "rejected", false],
    ["Quote Amani for shelving", "proposed", false],
  ]);
  await shot(page, "draft-opened");

  // The draft's edits and its issue go to the engine in one write.
  const form = page.getByRole("form", { name: `Draft ${draft.number}` });
  await form.getByRole("button", { name: "Issue invoice" }).click();
  await waitUntil(async () => (await call("getInvoice", [draft.id])).status === "issued");

  // Back in the conversation: the first turned down, the draft applied.
  await page.goto(`/assistant?thread=${threadId}`);
  await card(page, "Invoice Amani for the delivery").getByText("Turned down").waitFor({ timeout: 20_000 });
  await card(page, "Draft to edit").getByText("Applied", { exact: true }).waitFor();
  await shot(page, "edited");

  // A quote the same way: its draft opens on the quote screen.
  await card(page, "Quote Amani for shelving").getByRole("button", { name: "Edit as a draft" }).click();
  await page.waitForURL((url) => /^\/invoices\/quotes\/[^/]+$/.test(url.pathname), { timeout: 20_000 });
  const [quote] = await call("listQuotes", [{}]);
  assert.ok(page.url().endsWith(`/invoices/quotes/${quote.id}`));
  assert.equal(quote.total, 800_000);
  await page.getByRole("heading", { level: 1, name: `Quote ${quote.number}` }).waitFor({ timeout: 20_000 });
});
