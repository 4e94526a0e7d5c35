// Every file the assistant may ask for by name: the reports screen's reports and
// the lists of the invoices, bills, money and contacts screens, each built from
// the same reads and documents as its screen. The lists of invoices, bills and
// transactions keep to the 12 months of a transaction export.
import type { Account } from "@/books";
import { billsDocument } from "@/bills/bill-rules";
import type { Bill } from "@/bills/records";
import { contactsDocument } from "@/contacts/contacts-rules";
import type { DbClient } from "@/engine/client";
import { invoicesDocument } from "@/invoices/sales-rules";
import type { Invoice } from "@/invoices/sales-types";
import type { ExportDocument } from "@/kit";
import { initialExportRange } from "@/kit/export/document";
import { readAllPages, transactionsDocument, type HistoryPage } from "@/money/money-rules";
import { taxIdLabel } from "@/packs/kra-pin";
import type { Contact } from "@/parties";
import { buildReportExport, isReportExport, REPORT_EXPORTS } from "@/reports/catalogue";

export const AI_EXPORTS = {
  ...REPORT_EXPORTS,
  invoices: "list.invoices",
  bills: "list.bills",
  transactions: "list.transactions",
  customers: "list.contacts",
  suppliers: "list.contacts",
} as const;

export type AiExportId = keyof typeof AI_EXPORTS;

export function isAiExport(id: unknown): id is AiExportId {
  return typeof id === "string" && Object.hasOwn(AI_EXPORTS, id);
}

type Client = Pick<DbClient, string>;
type FormatDate = (date: string) => string;

const HISTORY_PAGE = 500;

async function contactsFile(client: Client, kind: "customer" | "supplier"): Promise<ExportDocument> {
  const [contacts, company] = (await Promise.all([client.listContacts!({ kind }), client.company!()])) as [Contact[] | null, { packId?: string | null } | null];
  return contactsDocument(contacts ?? [], kind === "customer" ? "Customers" : "Suppliers", taxIdLabel(company?.packId));
}

/** The named file over the period (the whole book up to `to` without a start), as an export document. */
export async function buildExport(client: Client, id: AiExportId, period: { from?: string; to: string }, formatDate: FormatDate, today = period.to): Promise<ExportDocument> {
  if (isReportExport(id)) return buildReportExport(client, id, period, formatDate, today);
  if (id === "customers" || id === "suppliers") return contactsFile(client, id === "customers" ? "customer" : "supplier");
  const range = initialExportRange(period, period.to);
  switch (id) {
    case "invoices": {
      const invoices = ((await client.listInvoices!({ today, ...range })) ?? []) as Invoice[];
      return invoicesDocument(
        invoices.filter((invoice) => invoice.issueDate >= range.from && invoice.issueDate <= range.to),
        range,
      );
    }
    case "bills": {
      const [bills, suppliers] = (await Promise.all([client.listBills!(range), client.listContacts!({ kind: "supplier" })])) as [Bill[] | null, Contact[] | null];
      return billsDocument(bills ?? [], suppliers ?? [], range);
    }
    case "transactions": {
      const [accounts, rows] = await Promise.all([
        client.listAccounts!() as Promise<Account[]>,
        readAllPages((offset) => client.moneyHistory!({ limit: HISTORY_PAGE, offset, ...range }) as Promise<HistoryPage>),
      ]);
      return transactionsDocument(rows, { ...range, filters: "", byId: new Map(accounts.map((account) => [account.id, account])) });
    }
  }
}
