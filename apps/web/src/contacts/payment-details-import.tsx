// "Import supplier payment details": the engine's own CSV of how suppliers are paid, sent
// whole to `importSupplierPaymentDetailsCsv`. The rows are shown with their supplier
// before they are sent; the engine saves every row or none, and its refusal is shown here.
import { useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { CsvImportDialog, Table, TableCell, TableHead, TableRow } from "@/kit";
import { contactsQuery } from "@/parties";
import { detailsRows } from "./contacts-rules";

const SHOWN_ROWS = 8;

function suppliersWord(count: number): string {
  return count === 1 ? "supplier" : "suppliers";
}

export function PaymentDetailsImportDialog({ locale, onClose }: { locale: string; onClose: () => void }) {
  const contacts = useQuery(contactsQuery());
  const names = new Map((contacts.data ?? []).map((contact) => [contact.id, contact.name]));
  const describe = (text: string) => {
    const rows = detailsRows(text, names);
    return (
      <>
        <p>
          {rows.length.toLocaleString(locale)} {suppliersWord(rows.length)} in the file.
        </p>
        {rows.length > 0 && (
          <div className="overflow-x-auto">
            <Table aria-label="Suppliers in the file">
              <thead>
                <TableRow>
                  <TableHead>Row</TableHead>
                  <TableHead>Supplier</TableHead>
                  <TableHead>Method</TableHead>
                </TableRow>
              </thead>
              <tbody>
                {rows.slice(0, SHOWN_ROWS).map((row) => (
                  <TableRow key={row.row}>
                    <TableCell>{row.row}</TableCell>
                    <TableCell>{row.supplier}</TableCell>
                    <TableCell>{row.method}</TableCell>
                  </TableRow>
                ))}
              </tbody>
            </Table>
            {rows.length > SHOWN_ROWS && <p className="mt-1 text-muted-foreground">and {(rows.length - SHOWN_ROWS).toLocaleString(locale)} more</p>}
          </div>
        )}
      </>
    );
  };
  const run = async (text: string) => {
    const count = (await db.importSupplierPaymentDetailsCsv(text)) as number;
    await invalidateBooks();
    return `Payment details of ${count.toLocaleString(locale)} ${suppliersWord(count)} imported`;
  };
  return (
    <CsvImportDialog
      title="Import supplier payment details"
      intro={<p>Use the file that Export → CSV · Supplier payment details makes, changed where needed. A supplier in the file has its details replaced whole.</p>}
      describe={describe}
      run={run}
      onClose={onClose}
    />
  );
}
