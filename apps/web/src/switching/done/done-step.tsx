// The end: what came across, the reconciliation against the old trial balance,
// and the sign-off report.
import { Button, Card, cn, Table, TableCell, TableHead, TableRow } from "@/kit";
import type { SwitchAgeing, SwitchCounts, SwitchImportResult, SwitchReconciliation } from "../switch-records";
import { W } from "../words";

function countTexts(counts: SwitchCounts): string[] {
  const out: string[] = [];
  if (counts.added) out.push(W.counts.added(counts.added));
  if (counts.matched) out.push(W.counts.matched(counts.matched));
  if (counts.already) out.push(W.counts.already(counts.already));
  if (counts.changed) out.push(W.counts.changed(counts.changed));
  return out;
}

/** Nothing was added or matched and no opening entry was posted. */
export function nothingNew(result: SwitchImportResult): boolean {
  const all = [result.contacts, result.invoices, result.bills, result.journals];
  return result.opening !== "posted" && all.every((counts) => counts.added === 0 && counts.matched === 0);
}

function AgeingRow({ label, ageing, money }: { label: string; ageing: SwitchAgeing; money: (amount: number) => string }) {
  return (
    <TableRow>
      <TableCell>
        <span className="font-medium">{label}</span>
        <span className="block text-xs text-muted-foreground">{ageing.note}</span>
      </TableCell>
      <TableCell className="text-right whitespace-nowrap tabular-nums">{money(ageing.sourceDocuments)}</TableCell>
      <TableCell className="text-right whitespace-nowrap tabular-nums">{money(ageing.tavoroDocuments)}</TableCell>
      <TableCell className="text-right whitespace-nowrap tabular-nums">{money(ageing.difference)}</TableCell>
    </TableRow>
  );
}

export function DoneStep(props: {
  result: SwitchImportResult;
  reconciliation: SwitchReconciliation | null;
  money: (amount: number) => string;
  downloading: boolean;
  error: string | null;
  onMore: () => void;
  onTrialBalance: () => void;
  onDownload: () => void;
}) {
  const { result, reconciliation: recon } = props;
  const rows: [string, SwitchCounts][] = [
    [W.tiles.contacts, result.contacts],
    [W.tiles.invoices, result.invoices],
    [W.tiles.bills, result.bills],
    [W.tiles.months, result.journals],
  ];
  const unexplained = recon?.lines.filter((line) => line.state === "unexplained").length ?? 0;
  return (
    <div className="grid gap-6" data-slot="switch-done">
      <h2 className="text-xl font-semibold">{W.doneTitle}</h2>
      {nothingNew(result) ? (
        <p data-slot="switch-nothing-new">{W.nothingNew}</p>
      ) : (
        <dl className="grid gap-2 text-sm" data-slot="switch-counts">
          {rows.map(([label, counts]) => {
            const texts = countTexts(counts);
            return texts.length > 0 ? (
              <div key={label} className="flex flex-wrap gap-x-2">
                <dt className="font-medium">{label}:</dt>
                <dd>{texts.join(", ")}</dd>
              </div>
            ) : null;
          })}
        </dl>
      )}
      {recon && (
        <Card className="gap-3 p-4" data-slot="switch-reconciliation">
          <p className={cn("font-medium", unexplained > 0 && "text-destructive")}>{unexplained === 0 ? W.everyMatches : W.unexplained(unexplained)}</p>
          <div className="overflow-x-auto">
            <Table compact>
              <thead>
                <TableRow>
                  <TableHead>{W.columns.account}</TableHead>
                  <TableHead className="text-right">{W.columns.old}</TableHead>
                  <TableHead className="text-right">{W.columns.tavoro}</TableHead>
                  <TableHead className="text-right">{W.columns.difference}</TableHead>
                </TableRow>
              </thead>
              <tbody>
                {recon.lines.map((line) => (
                  <TableRow key={line.accountId} data-state={line.state}>
                    <TableCell>
                      <span>{[line.code, line.name].filter(Boolean).join(" ")}</span>
                      {line.state !== "matches" && <span className="block text-xs text-muted-foreground">{line.note}</span>}
                    </TableCell>
                    <TableCell className="text-right whitespace-nowrap tabular-nums">{props.money(line.sourceAmount)}</TableCell>
                    <TableCell className="text-right whitespace-nowrap tabular-nums">{props.money(line.tavoroAmount)}</TableCell>
                    <TableCell className="text-right whitespace-nowrap tabular-nums">{props.money(line.difference)}</TableCell>
                  </TableRow>
                ))}
                <AgeingRow label={W.receivables} ageing={recon.receivables} money={props.money} />
                <AgeingRow label={W.payables} ageing={recon.payables} money={props.money} />
              </tbody>
            </Table>
          </div>
        </Card>
      )}
      {props.error && <p className="text-sm text-destructive">{props.error}</p>}
      <div className="flex flex-wrap gap-2">
        <Button variant="outline" onClick={props.onMore}>
          {W.more}
        </Button>
        <Button variant="outline" onClick={props.onTrialBalance}>
          {W.seeTrialBalance}
        </Button>
        {recon && (
          <Button disabled={props.downloading} aria-busy={props.downloading || undefined} onClick={props.onDownload}>
            {W.download}
          </Button>
        )}
      </div>
    </div>
  );
}
