// "By month": each month's withholding by type with its total and what is still to file,
// and the month's iTax worksheet of each kind, saved through the kit's engine-file export.
import { useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import {
  Amount,
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  EmptyState,
  exportEngineFile,
  formatMonth,
  NOTHING_TO_EXPORT,
  Spinner,
  Table,
  TableCell,
  TableHead,
  TableRow,
  useExportSettings,
  type MoneyFormatter,
} from "@/kit";
import { DownloadIcon } from "@/kit/icons";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { layoutVerifiedQuery, type BulkFile, type WhtCode, type WithholdingKind, type WithholdingReportRow } from "@/books/withholding/records";
import { itaxFileName, KIND_NAMES, LAYOUT_UNCONFIRMED, monthGroups, monthRange, savedToast, type MonthGroup } from "./rules";

const EXPORT_KIND = "report.withholding";
// A phone has room for the type and the two amounts that are filed.
const NARROW_HIDDEN = "hidden text-right sm:table-cell";

function ItaxButton({ kind, month }: { kind: WithholdingKind; month: string }) {
  const settings = useExportSettings();
  const verified = useQuery(layoutVerifiedQuery(kind));
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const label = `iTax CSV · ${KIND_NAMES[kind]}`;

  const download = async () => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    // The engine's reply, kept for its count and warnings once the file is saved.
    const made: { file?: BulkFile } = {};
    try {
      const saved = await exportEngineFile(
        {
          label,
          kind: EXPORT_KIND,
          range: monthRange(month),
          file: async (range) => {
            const file = (await db.withholdingItaxCsv({ ...range, kind })) as BulkFile;
            made.file = file;
            return { name: itaxFileName(kind, month), text: file.csv, rows: file.count };
          },
        },
        settings,
      );
      if (saved === null) toast.info(NOTHING_TO_EXPORT);
      else if (saved && made.file) {
        const { title, warnings } = savedToast(made.file);
        toast.success(title, warnings.length > 0 ? { description: warnings.join(" ") } : undefined);
      }
    } catch (error) {
      toast.error(formMessage(error));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return (
    <div className="flex flex-col items-start gap-1">
      <Button size="sm" variant="outline" aria-busy={busy || undefined} disabled={busy} onClick={() => void download()}>
        {busy ? <Spinner decorative /> : <DownloadIcon />}
        {label}
      </Button>
      {verified.data === false && <p className="max-w-xs text-xs text-muted-foreground">{LAYOUT_UNCONFIRMED}</p>}
    </div>
  );
}

function typeName(row: WithholdingReportRow, codes: ReadonlyMap<string, WhtCode>): string {
  return codes.get(row.code)?.name ?? row.code;
}

function MonthCard({ group, codes, money, locale }: { group: MonthGroup; codes: ReadonlyMap<string, WhtCode>; money: MoneyFormatter; locale: string }) {
  const title = formatMonth(group.month, locale);
  return (
    <Card role="region" aria-label={title}>
      <CardHeader className="max-sm:px-4">
        <CardTitle className="flex flex-wrap items-baseline gap-x-2 gap-y-1">
          <span>{title}</span>
          <Amount value={group.amount} money={money} />
          {group.toFile > 0 && (
            <span className="text-sm font-normal text-muted-foreground">
              · To file <Amount value={group.toFile} money={money} />
            </span>
          )}
        </CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4 max-sm:px-4">
        <Table compact>
          <thead>
            <TableRow>
              <TableHead>Type</TableHead>
              <TableHead className={NARROW_HIDDEN}>Taxable</TableHead>
              <TableHead className="text-right">Withheld</TableHead>
              <TableHead className="text-right">To file</TableHead>
            </TableRow>
          </thead>
          <tbody>
            {group.rows.map((row) => (
              <TableRow key={`${row.kind}:${row.code}`}>
                <TableCell>{typeName(row, codes)}</TableCell>
                <TableCell className={NARROW_HIDDEN}>
                  <Amount value={row.taxable} money={money} />
                </TableCell>
                <TableCell className="text-right">
                  <Amount value={row.amount} money={money} />
                </TableCell>
                <TableCell className="text-right">{row.toFile > 0 ? <Amount value={row.toFile} money={money} /> : "—"}</TableCell>
              </TableRow>
            ))}
          </tbody>
          {group.rows.length > 1 && (
            <tfoot>
              <TableRow className="font-medium">
                <TableCell>Total</TableCell>
                <TableCell className={NARROW_HIDDEN}>
                  <Amount value={group.rows.reduce((sum, row) => sum + row.taxable, 0)} money={money} />
                </TableCell>
                <TableCell className="text-right">
                  <Amount value={group.amount} money={money} />
                </TableCell>
                <TableCell className="text-right">{group.toFile > 0 ? <Amount value={group.toFile} money={money} /> : "—"}</TableCell>
              </TableRow>
            </tfoot>
          )}
        </Table>
        <div className="flex flex-wrap gap-3">
          {group.kinds.map((kind) => (
            <ItaxButton key={kind} kind={kind} month={group.month} />
          ))}
        </div>
      </CardContent>
    </Card>
  );
}

export function MonthsTab({ report, codes, money, locale }: { report: WithholdingReportRow[]; codes: ReadonlyMap<string, WhtCode>; money: MoneyFormatter; locale: string }) {
  const groups = monthGroups(report);
  if (groups.length === 0) return <EmptyState bordered size="sm" title="Nothing withheld yet" />;
  return (
    <div className="flex flex-col gap-4">
      {groups.map((group) => (
        <MonthCard key={group.month} group={group} codes={codes} money={money} locale={locale} />
      ))}
    </div>
  );
}
