// Refusals at the field a person typed into, through the real engine: the set-up
// wizard stays on its money step while an opening balance is refused (M-PESA below
// zero, a cash figure that is no number) and keeps what was typed; an invoice price
// of "12,5oo" is kept and named at its field with every other refusal of the form; a
// bill without a supplier is refused at the supplier. Nothing is saved on a refusal.
// Then what is typed is kept: a bill's price typed over a pre-filled zero is the price
// typed, and a filled bill, invoice or hire form asks before it is left or closed; so
// does a supplier's payment details in the contact sheet, until they are saved, and a
// new category rule in the bank rules sheet, until it is added.
// Screenshots go to build/web-screenshots/form-refusals-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, next, pageOnSetUpBook, screenshots, soloShopAtMoney, styleAtRest } from "./helpers.mjs";
import { choose, pickAccount, pickSupplier, purchasesOn } from "./purchases-seeds.mjs";

const shot = screenshots("form-refusals");
const harness = await harnessForFile({ clock: "2026-05-20T07:00:00Z" });

/** The refusal shown for the control: the error its aria-describedby names. */
async function refusalOf(control) {
  const ids = ((await control.getAttribute("aria-describedby")) ?? "").split(" ").filter(Boolean);
  for (const id of ids) {
    const text = await control.page().evaluate((each) => globalThis.document.getElementById(each)?.getAttribute("role") === "alert" ? globalThis.document.getElementById(each).textContent : null, id);
    if (text) return text.trim();
  }
  return null;
}

test("opening balances, an invoice price and a bill's supplier are refused where they were typed", async () => {
  const page = await soloShopAtMoney(harness);

  // Both refusals at their fields; Next does not move on, and nothing typed is dropped.
  const cash = page.getByRole("textbox", { name: "Cash on hand" });
  const mpesa = page.getByRole("textbox", { name: "M-PESA" });
  await cash.fill("12,5oo");
  await mpesa.fill("-500");
  await page.getByRole("button", { name: "Next" }).click();
  assert.equal(await refusalOf(cash), "Enter an amount like 1,500 or 1,500.50.");
  assert.equal(await refusalOf(mpesa), "M-PESA can't be overdrawn: enter what it held, 0 or more.");
  assert.equal(await page.getByRole("heading", { level: 1 }).innerText(), "Your money");
  assert.deepEqual([await cash.inputValue(), await mpesa.inputValue()], ["12,5oo", "-500"]);
  await shot(page, "wizard-balances");
  await cash.fill("12,500");
  await mpesa.fill("500");
  await next(page, "Invoice and tax details");
  await page.getByRole("checkbox", { name: /I agree to the/ }).check();
  await page.getByRole("button", { name: "Create business" }).click();
  await page.waitForURL((url) => url.pathname === "/", { timeout: 20_000 });
  const businessId = await page.evaluate(() => globalThis.sessionStorage.getItem("tavoro.business"));
  const call = async (method, args = []) => (await harness.books.request(businessId, method, args)).result;
  const opening = (await call("listEntries", [{}])).filter((entry) => entry.source === "opening");
  assert.deepEqual(opening.map((entry) => entry.lines.map((each) => each.amount).sort((a, b) => a - b)), [[-1_300_000, 50_000, 1_250_000]]);

  // An invoice with no customer, a quantity and a price that are no numbers: all named on one press.
  await page.goto("/invoices/new");
  await page.getByRole("heading", { level: 1, name: "New invoice" }).waitFor({ timeout: 20_000 });
  const form = page.getByRole("form", { name: "New invoice" });
  const sale = form.locator("[data-slot=sale-line]").first();
  await sale.getByLabel(/what was sold/).fill("Sugar 2kg");
  const price = sale.getByRole("textbox", { name: "Price", exact: true });
  await price.fill("12,5oo");
  await sale.getByLabel("Quantity").fill("two");
  await form.getByRole("button", { name: "Issue invoice" }).click();
  await form.getByText("Enter the quantity as a number, like 2 or 1.5").waitFor();
  assert.equal(await refusalOf(price), "Enter an amount like 1,500 or 1,500.50.");
  assert.equal(await refusalOf(form.getByRole("combobox", { name: "Customer" })), "Choose a customer.");
  assert.equal(await price.inputValue(), "12,5oo", "the price is kept as typed");
  assert.deepEqual(await call("listInvoices", [{}]), []);
  await shot(page, "invoice-price");

  // A bill without a supplier: the refusal at the supplier, no bill made.
  await purchasesOn(call);
  await page.goto("/bills/new");
  await page.getByRole("heading", { level: 1, name: "New bill" }).waitFor({ timeout: 20_000 });
  const bill = page.getByRole("listitem", { name: "Line 1" });
  await pickAccount(page, bill, "6990", /6990/);
  await bill.getByLabel("Description").fill("Cleaning");
  await bill.getByLabel("Unit price").fill("1,500");
  await choose(bill, page, "Tax", "Exempt");
  await page.getByRole("button", { name: "Issue bill" }).click();
  await page.getByText("Choose a supplier").waitFor();
  const supplier = page.getByRole("combobox", { name: "Supplier" });
  assert.equal(await refusalOf(supplier), "Choose a supplier.");
  const border = (control) => styleAtRest(control, "borderTopColor");
  assert.notEqual(await border(supplier), await border(bill.getByLabel("Description")), "the supplier is outlined as refused");
  assert.equal(await page.locator("[data-slot=engine-refusal]").count(), 0, "nothing at the foot of the form");
  assert.deepEqual(await call("listBills"), []);
  await shot(page, "bill-supplier");
});

test("a price typed over a zero is that price, and a filled form asks before it is left", async () => {
  const { page } = await pageOnSetUpBook(harness, "/bills/new", {
    viewport: { width: 1280, height: 900 },
    prepare: async (call) => {
      await purchasesOn(call);
      await call("saveStockItem", [{ name: "Bar soap", openingQuantity: 0, cost: 0, date: "2026-05-20" }]);
      await call("upsertContact", [{ name: "Sabuni Distributors", kind: "supplier" }]);
    },
  });
  await page.getByRole("heading", { level: 1, name: "New bill" }).waitFor({ timeout: 20_000 });
  await pickSupplier(page, "Sabuni Distributors");
  const line = page.getByRole("listitem", { name: "Line 1" });
  const picker = line.getByRole("combobox", { name: "Account or item" });
  await picker.click();
  await picker.fill("Bar soap");
  await page.getByRole("option", { name: /Bar soap/ }).click();
  const price = line.getByLabel("Unit price");
  assert.deepEqual([await price.inputValue(), await price.getAttribute("placeholder")], ["", "0.00"], "the zero waits as the placeholder");
  await price.click();
  await page.keyboard.type("200");
  await line.getByLabel("Quantity").click();
  await page.keyboard.type("3");
  await line.getByLabel("Description").click();
  assert.deepEqual([await price.inputValue(), await line.getByLabel("Quantity").inputValue()], ["200.00", "3"]);
  await shot(page, "price-over-zero");

  // Leaving through the sidebar asks; Stay keeps all that was typed.
  const sidebar = page.getByRole("navigation").first();
  await sidebar.getByRole("link", { name: "Invoices" }).click();
  const question = page.getByRole("dialog", { name: "Leave without saving?" });
  await question.getByText("What you typed here is lost.").waitFor();
  await shot(page, "bill-leave-question");
  await question.getByRole("button", { name: "Stay" }).click();
  assert.equal(new URL(page.url()).pathname, "/bills/new");
  assert.equal(await price.inputValue(), "200.00");
  await sidebar.getByRole("link", { name: "Invoices" }).click();
  await question.getByRole("button", { name: "Leave" }).click();
  await page.waitForURL((url) => url.pathname === "/invoices");

  // A filled new invoice left through the sidebar asks too.
  await page.getByRole("link", { name: "New invoice" }).first().click();
  const invoice = page.getByRole("form", { name: "New invoice" });
  await invoice.locator("[data-slot=sale-line]").first().getByLabel(/what was sold/).fill("Bar soap");
  await sidebar.getByRole("link", { name: "Bills" }).click();
  await question.waitFor();
  await question.getByRole("button", { name: "Leave" }).click();
  await page.waitForURL((url) => url.pathname === "/bills");

  // The hire form asks on Escape and on Cancel once a name is typed.
  await page.goto("/people");
  await page.getByRole("heading", { level: 1, name: "People" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Hire" }).first().click();
  const hire = page.getByRole("dialog").filter({ hasText: "Hire someone" });
  await hire.getByLabel("Full name").fill("Peter Otieno");
  await page.keyboard.press("Escape");
  const discard = page.getByRole("dialog", { name: "Leave without saving?" });
  await discard.getByRole("button", { name: "Stay" }).click();
  assert.equal(await hire.getByLabel("Full name").inputValue(), "Peter Otieno");
  await hire.getByRole("button", { name: "Cancel" }).click();
  await shot(page, "hire-discard-question");
  await discard.getByRole("button", { name: "Leave" }).click();
  await hire.waitFor({ state: "hidden" });
});

test("a supplier's payment details typed into the contact sheet ask before the sheet closes, and once saved do not", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/contacts", {
    viewport: { width: 1280, height: 900 },
    prepare: async (call) => {
      await call("setModuleEnabled", ["payment_runs", true]);
      await call("upsertContact", [{ name: "Sabuni Distributors", kind: "supplier" }]);
    },
  });
  const open = async () => {
    await page.getByRole("row", { name: /Sabuni Distributors/ }).click({ timeout: 20_000 });
    const sheet = page.getByRole("dialog", { name: "Sabuni Distributors" });
    const details = sheet.getByRole("form", { name: "Payment details" });
    await details.getByRole("textbox", { name: "Bank" }).waitFor();
    return { sheet, details };
  };
  const question = page.getByRole("dialog", { name: "Leave without saving?" });

  // Typed and not saved, Escape asks; Stay keeps it.
  let { sheet, details } = await open();
  await details.getByRole("textbox", { name: "Bank" }).fill("Equity Bank");
  await page.keyboard.press("Escape");
  await question.getByText("What you typed here is lost.").waitFor();
  await shot(page, "payment-details-leave-question");
  await question.getByRole("button", { name: "Stay" }).click();
  assert.equal(await details.getByRole("textbox", { name: "Bank" }).inputValue(), "Equity Bank");

  // Saved, the form stays open and Escape closes the sheet at once.
  await details.getByRole("textbox", { name: "Account number" }).fill("0123456789");
  await details.getByRole("textbox", { name: "Name on the account" }).fill("Sabuni Distributors");
  await details.getByRole("button", { name: "Save payment details" }).click();
  await page.getByText("Payment details of Sabuni Distributors saved").waitFor();
  await page.keyboard.press("Escape");
  await sheet.waitFor({ state: "detached" });
  assert.equal(await question.count(), 0);

  // Changed after the save, the close button asks; Leave keeps what was saved.
  // The form is drawn anew once the saved details are read back: typing waits for them.
  ({ sheet, details } = await open());
  const bank = details.getByRole("textbox", { name: "Bank" });
  await page.waitForFunction(() => [...globalThis.document.querySelectorAll("input")].some((input) => input.value === "Equity Bank"));
  await bank.fill("KCB");
  await sheet.getByRole("button", { name: "Close" }).click();
  await question.getByRole("button", { name: "Leave" }).click();
  await sheet.waitFor({ state: "detached" });
  const stored = await call("supplierPaymentDetails", [(await call("listContacts"))[0].id]);
  assert.deepEqual([stored.bank, stored.account], ["Equity Bank", "0123456789"]);
});

test("a new category rule typed into the rules sheet asks before Escape drops it, and once added does not", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money/review?rules=true", { viewport: { width: 1280, height: 900 } });
  const sheet = page.getByRole("dialog", { name: "Category rules" });
  await sheet.getByRole("button", { name: "Add a rule" }).click({ timeout: 20_000 });
  const form = sheet.getByRole("form", { name: "New rule" });
  await form.getByLabel("Text has any of").fill("matatu");
  await page.keyboard.press("Escape");
  const question = page.getByRole("dialog", { name: "Leave without saving?" });
  await question.getByRole("button", { name: "Stay" }).click();
  assert.equal(await form.getByLabel("Text has any of").inputValue(), "matatu");

  const before = (await call("listRules")).length;
  const picker = form.getByRole("combobox", { name: "Suggest the category" });
  await picker.click();
  await picker.fill("transport");
  await page.getByRole("option", { name: /Transport/ }).first().click();
  await form.getByRole("button", { name: "Add rule" }).click();
  await sheet.getByText("Rule added. Apply the rules to use it on the waiting lines.").waitFor({ timeout: 10_000 });
  assert.equal((await call("listRules")).length, before + 1);
  await page.keyboard.press("Escape");
  await sheet.waitFor({ state: "detached" });
  assert.equal(await question.count(), 0);
});
