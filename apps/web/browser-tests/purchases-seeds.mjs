// What the purchase tests share: the book's purchase features switched on, the picks
// of the kit's pickers, and bills made through the engine for a full book.
export async function purchasesOn(call) {
  for (const module of ["purchases", "purchase_orders", "payment_runs", "withholding"]) await call("setModuleEnabled", [module, true]);
  await call("saveWithholdingSettings", [{ vatAgent: false, incomeCodes: ["professional_resident"] }]);
}

export async function choose(scope, page, name, option) {
  await scope.getByRole("combobox", { name }).click();
  await page.getByRole("option", { name: option }).click();
  await page.getByRole("listbox").waitFor({ state: "hidden" });
}

export async function pickAccount(page, line, search, option) {
  const picker = line.getByRole("combobox", { name: "Account" });
  await picker.click();
  await picker.fill(search);
  await page.getByRole("option", { name: option }).click();
}

export async function pickSupplier(page, name) {
  const picker = page.getByRole("combobox", { name: "Supplier" });
  await picker.click();
  await picker.fill(name);
  await page.getByRole("option", { name }).click();
}

/** `count` issued bills over `suppliers` suppliers, spread over Jan–Mar 2026; answers their ids. */
export async function manyBills(call, count, suppliers = 12) {
  const accounts = await call("listAccounts");
  const expense = accounts.find((each) => each.code === "6990").id;
  const contacts = [];
  for (let n = 0; n < suppliers; n += 1) contacts.push(await call("upsertContact", [{ name: `Supplier ${String(n + 1).padStart(2, "0")}`, kind: "supplier" }]));
  const ids = [];
  for (let n = 0; n < count; n += 1) {
    const day = String((n % 28) + 1).padStart(2, "0");
    const month = String((n % 3) + 1).padStart(2, "0");
    const bill = await call("createBill", [
      {
        contactId: contacts[n % suppliers].id,
        issueDate: `2026-${month}-${day}`,
        dueDate: `2026-${month}-${day}`,
        lines: [{ accountId: expense, description: `Supplies ${n + 1}`, quantity: 1 + (n % 4), unitPrice: 25_000 + n * 100, taxClass: "exempt", taxRateBps: 0 }],
      },
    ]);
    if (n % 5 !== 0) await call("issueBill", [bill.id]);
    ids.push(bill.id);
  }
  return ids;
}

/** Waits for the toast that says `text`. */
/** An order being drafted on screen, approved, marked sent and opened for receiving: its receive dialog. */
export async function approveSendAndReceive(page) {
  await page.getByRole("button", { name: "Approve" }).click();
  await toasted(page, "Order approved");
  await page.getByRole("button", { name: "Mark sent" }).click();
  await toasted(page, "Order marked sent");
  await page.getByRole("button", { name: "Receive goods" }).click();
  return page.getByRole("dialog", { name: /Receive goods on PO-/ });
}

export function toasted(page, text) {
  return page.getByRole("region", { name: "Notifications" }).getByText(text).first().waitFor();
}
