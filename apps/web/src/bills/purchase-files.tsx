// The bills list's files: the engine's own CSV of the bills (or of the order lines) for a
// period, and purchase lines brought in from a CSV as draft bills or draft orders.
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { saveFile } from "@/files/save";
import { Button, CsvImportDialog, ExportDialog, exportFileName } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { csvHeader, csvWithin, linesSummary } from "./bill-files";

interface Side {
  orders: boolean;
}

const SHOWN_DOCUMENTS = 8;

function documentWord(orders: boolean, count: number): string {
  if (orders) return count === 1 ? "draft purchase order" : "draft purchase orders";
  return count === 1 ? "draft bill" : "draft bills";
}

/** "Export" on the bills tab (one row per bill) or the orders tab (one row per order line). */
export function PurchasesExport({ orders, today }: Side & { today: string }) {
  const what = orders ? "purchase orders" : "bills";
  return (
    <ExportDialog
      what={what}
      today={today}
      engineFile={{
        kind: orders ? "list.purchaseOrders" : "list.bills",
        file: async (range) => {
          const text = (await (orders ? db.exportPurchaseLines(true) : db.billsExportCsv())) as string;
          const kept = csvWithin(text, range);
          return { name: `${exportFileName(orders ? "purchase-order-lines" : "bills", `${range.from}-to-${range.to}`)}.csv`, text: kept.text, rows: kept.rows };
        },
      }}
    />
  );
}

function Summary({ text, orders }: Side & { text: string }) {
  const summary = linesSummary(text);
  const count = summary.documents.length;
  const shown = summary.documents.slice(0, SHOWN_DOCUMENTS);
  return (
    <>
      <p>
        {summary.rows.toLocaleString("en")} {summary.rows === 1 ? "row" : "rows"} for {count.toLocaleString("en")} {documentWord(orders, count)}.
      </p>
      {shown.length > 0 && (
        <ul className="ml-4 list-disc text-muted-foreground" aria-label="Documents in the file">
          {shown.map((document) => (
            <li key={document.reference}>
              {[document.reference || "(no reference)", document.supplier || "(no supplier)", `${document.lines} ${document.lines === 1 ? "line" : "lines"}`].join(" · ")}
            </li>
          ))}
          {count > shown.length && <li>and {(count - shown.length).toLocaleString("en")} more</li>}
        </ul>
      )}
    </>
  );
}

export function PurchaseImportDialog({ orders, today, onClose }: Side & { today: string; onClose: () => void }) {
  const saveLayout = async () => {
    try {
      const header = csvHeader((await db.exportPurchaseLines(orders)) as string);
      await saveFile(new Blob([header], { type: "text/csv" }), `${exportFileName(orders ? "purchase-order-lines-layout" : "bill-lines-layout", today)}.csv`, "csv");
    } catch (error) {
      toast.error(formMessage(error));
    }
  };
  const run = async (text: string) => {
    const made = (await db.importPurchaseLines(text, orders)) as { billIds: string[]; purchaseOrderIds: string[] };
    await invalidateBooks();
    const count = (orders ? made.purchaseOrderIds : made.billIds).length;
    return `${count.toLocaleString("en")} ${documentWord(orders, count)} imported`;
  };
  return (
    <CsvImportDialog
      title={orders ? "Import purchase orders" : "Import bills"}
      intro={
        <p>
          Use the 21 columns of the blank layout, one row per line. Rows with the same Document reference make one {orders ? "order" : "bill"}; suppliers are found by name, or added. Everything in
          the file is saved as drafts, or nothing is.
        </p>
      }
      extra={
        <Button variant="ghost" size="sm" onClick={() => void saveLayout()}>
          Download the blank layout
        </Button>
      }
      describe={(text) => <Summary text={text} orders={orders} />}
      run={run}
      onClose={onClose}
    />
  );
}
