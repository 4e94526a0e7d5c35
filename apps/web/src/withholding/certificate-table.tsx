// One certificate tab: its rows with the counterparty and PIN, the type and rate, the
// amounts and the certificate number, or the button that records it. A row opens its
// bill or invoice where that screen exists.
import { Link } from "@tanstack/react-router";
import {
  Amount,
  Badge,
  BREAKPOINTS,
  Button,
  EmptyState,
  formatDay,
  Table,
  TableCell,
  TableHead,
  TableRow,
  useLinkShown,
  useMinWidth,
  type MoneyFormatter,
} from "@/kit";
import type { WhtCode, WithholdingCertificate } from "@/books/withholding/records";
import { certificateCell, EMPTY_TAB_TEXT, typeLabel } from "./rules";

export type CertificateTab = keyof typeof EMPTY_TAB_TEXT;

const LINK = "font-medium underline-offset-2 hover:underline";

function Counterparty({ row, supplier }: { row: WithholdingCertificate; supplier: boolean }) {
  const shown = useLinkShown();
  const name =
    row.billId && shown(`/bills/${row.billId}`) ? (
      <Link to="/bills/$id" params={{ id: row.billId }} className={LINK}>
        {row.supplierName}
      </Link>
    ) : row.invoiceId && shown(`/invoices/${row.invoiceId}`) ? (
      <Link to="/invoices/$id" params={{ id: row.invoiceId }} className={LINK}>
        {row.supplierName}
      </Link>
    ) : (
      <span className="font-medium">{row.supplierName}</span>
    );
  return (
    <div className="flex min-w-0 flex-col">
      {name}
      {row.supplierPin ? (
        <span className="font-mono text-xs text-muted-foreground">{row.supplierPin}</span>
      ) : (
        <>
          <span className="text-xs font-medium text-amber-700 dark:text-amber-400">No KRA PIN</span>
          {supplier && <span className="text-xs text-muted-foreground">Add the supplier's PIN before filing.</span>}
        </>
      )}
    </div>
  );
}

function CertificateNumber({ row, canFile, onFile }: { row: WithholdingCertificate; canFile: boolean; onFile: (row: WithholdingCertificate) => void }) {
  const cell = certificateCell(row);
  if (cell.kind === "reversed") return <Badge variant="secondary">Reversed</Badge>;
  if (cell.kind === "number") {
    return (
      <span className="flex flex-wrap items-center gap-2">
        <span className="font-mono text-xs">{cell.number}</span>
        {cell.reversed && <Badge variant="secondary">Reversed</Badge>}
      </span>
    );
  }
  if (!canFile) return <span className="text-muted-foreground">—</span>;
  return (
    <Button size="xs" variant="outline" aria-label={`Enter number for ${row.supplierName}`} onClick={() => onFile(row)}>
      Enter number
    </Button>
  );
}

export interface CertificateTableProps {
  tab: CertificateTab;
  rows: WithholdingCertificate[];
  codes: ReadonlyMap<string, WhtCode>;
  money: MoneyFormatter;
  today: string;
  locale: string;
  canFile: boolean;
  onFile: (row: WithholdingCertificate) => void;
}

// A phone has no room for six columns: each certificate reads as a short card instead.
function CertificateList({ tab, rows, codes, money, today, locale, canFile, onFile }: CertificateTableProps) {
  const supplier = tab !== "customers";
  return (
    <ul data-slot="withholding-certificates" className="flex flex-col divide-y rounded-lg border">
      {rows.map((row) => (
        <li key={row.id} className="flex flex-col gap-2 p-3">
          <div className="flex items-start justify-between gap-3">
            <Counterparty row={row} supplier={supplier} />
            <span className="shrink-0 text-sm text-muted-foreground">{formatDay(row.date, today, locale)}</span>
          </div>
          <span className="text-sm">{typeLabel(row, codes)}</span>
          <div className="flex flex-wrap items-center justify-between gap-2 text-sm">
            <span className="text-muted-foreground">
              Taxable <Amount value={row.taxable} money={money} /> · Withheld <Amount value={row.amount} money={money} className="text-foreground" />
            </span>
            <CertificateNumber row={row} canFile={canFile && supplier} onFile={onFile} />
          </div>
        </li>
      ))}
    </ul>
  );
}

export function CertificateTable(props: CertificateTableProps) {
  const { tab, rows, codes, money, today, locale, canFile, onFile } = props;
  const wide = useMinWidth(BREAKPOINTS.md);
  if (rows.length === 0) return <EmptyState bordered size="sm" title={EMPTY_TAB_TEXT[tab]} />;
  if (!wide) return <CertificateList {...props} />;
  const supplier = tab !== "customers";
  return (
    <Table data-slot="withholding-certificates">
      <thead>
        <TableRow>
          <TableHead>Date</TableHead>
          <TableHead>{supplier ? "Supplier" : "Customer"}</TableHead>
          <TableHead>Type</TableHead>
          <TableHead className="text-right">Taxable</TableHead>
          <TableHead className="text-right">Withheld</TableHead>
          <TableHead>Certificate</TableHead>
        </TableRow>
      </thead>
      <tbody>
        {rows.map((row) => (
          <TableRow key={row.id}>
            <TableCell className="whitespace-nowrap">{formatDay(row.date, today, locale)}</TableCell>
            <TableCell>
              <Counterparty row={row} supplier={supplier} />
            </TableCell>
            <TableCell className="min-w-40">{typeLabel(row, codes)}</TableCell>
            <TableCell className="text-right">
              <Amount value={row.taxable} money={money} />
            </TableCell>
            <TableCell className="text-right">
              <Amount value={row.amount} money={money} />
            </TableCell>
            <TableCell>
              <CertificateNumber row={row} canFile={canFile && supplier} onFile={onFile} />
            </TableCell>
          </TableRow>
        ))}
      </tbody>
    </Table>
  );
}
