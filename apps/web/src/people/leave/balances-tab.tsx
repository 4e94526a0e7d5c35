// One person's leave: the balance of each type as at a day (earned, taken, adjusted,
// what the carry-over cap stopped, what is left and what expires), and below it their
// leave ledger with what lapsed, where HR records an
// opening balance, an adjustment, a forfeit or a pay-out, or gives expired days a new
// expiry date. The opening balances of many people come in from a spreadsheet.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Button, Card, CardContent, CardHeader, CardTitle, ComboboxPicker, DatePicker, EmptyState, RetryAlert, Skeleton, Table, TableCell, TableHead, TableRow, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { saveFile } from "@/files/save";
import { toast } from "@/notify/notify";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { directoryQuery } from "../people-reads";
import { leaveBalancesQuery, leaveLedgerQuery, leaveTypesQuery } from "./leave-reads";
import { amountText, daysText, shownDays } from "@/kit/days";
import type { LeaveBalance, LeaveLedgerEntry, LeaveType, ManualMovement } from "./leave-types";
import { expiryOf } from "./leave-rules";
import { LEAVE_WORDS as WORDS } from "./leave-words";
import { ExtendDialog, type ExtendPreset } from "./extend-dialog";
import { MOVEMENT_METHODS, MovementDialog, type MovementPreset } from "./movement-dialog";
import { OpeningsImportDialog } from "./openings-import-dialog";

const MOVEMENTS = Object.keys(MOVEMENT_METHODS) as ManualMovement[];

export const typeNamed = (types: readonly LeaveType[] | undefined, id: string) => types?.find((type) => type.id === id);

/** Expired days still inside the available figure, brought to HR's decision: a forfeit or
 * a pay-out of them (use is drawn from the oldest days first, so either takes the expired
 * ones), or an extension, which finds them by the day they expired. */
export type ExpiredKind = "forfeit" | "encashment" | "extension";
export type ExpiredDecision = (kind: ExpiredKind, preset: MovementPreset & ExtendPreset) => void;

const EXPIRED_DECISIONS: readonly ExpiredKind[] = ["forfeit", "encashment", "extension"];

/** The balance table every leave screen shows: the employee's own and HR's. Days that
 * have expired stay in Available until someone decides them, and the row says so: shown
 * apart under the type, counted in Available, with HR's decisions at hand. */
export function BalanceTable({ balances, types, today, onExpired }: { balances: readonly LeaveBalance[]; types: readonly LeaveType[] | undefined; today: string; onExpired?: ExpiredDecision }) {
  const format = usePeopleFormat();
  return (
    <Table aria-label={WORDS.tabs.balances}>
      <thead>
        <TableRow>
          <TableHead>{WORDS.type}</TableHead>
          <TableHead className="hidden text-right sm:table-cell">{WORDS.earned}</TableHead>
          <TableHead className="hidden text-right sm:table-cell">{WORDS.taken}</TableHead>
          <TableHead className="hidden text-right sm:table-cell">{WORDS.adjusted}</TableHead>
          <TableHead className="hidden text-right sm:table-cell">{WORDS.lapsed}</TableHead>
          <TableHead className="text-right">{WORDS.available}</TableHead>
        </TableRow>
      </thead>
      <tbody>
        {balances.map((balance) => {
          const type = typeNamed(types, balance.typeId);
          const unit = type?.unit;
          const { expiring, expired, expiredMilli } = expiryOf(balance, today);
          return (
            <TableRow key={balance.typeId} data-slot="leave-balance">
              <TableCell>
                <span className="font-medium">{type?.name ?? WORDS.title}</span>
                {expired.map(([date, milli]) => (
                  <span key={date} className="block text-xs text-warning-foreground" data-slot="leave-expired">
                    {WORDS.expired(amountText(milli, unit), format.day(date))}
                    {onExpired && type?.id && (
                      <span className="ml-2 inline-flex gap-1">
                        {EXPIRED_DECISIONS.map((kind) => (
                          <Button key={kind} size="xs" variant="outline" onClick={() => onExpired(kind, { typeId: type.id!, days: kind === "extension" ? amountText(milli, unit) : daysText(milli), leaveYear: "", expiredOn: date })}>
                            {kind === "extension" ? WORDS.extend : WORDS.movements[kind]}
                          </Button>
                        ))}
                      </span>
                    )}
                  </span>
                ))}
                {expiring.map(([date, milli]) => (
                  <span key={date} className="block text-xs text-muted-foreground">
                    {WORDS.expiring(amountText(milli, unit), format.day(date))}
                  </span>
                ))}
              </TableCell>
              <TableCell className="hidden text-right tabular-nums sm:table-cell">{shownDays(balance.accruedMilli)}</TableCell>
              <TableCell className="hidden text-right tabular-nums sm:table-cell">{shownDays(balance.takenMilli)}</TableCell>
              <TableCell className="hidden text-right tabular-nums sm:table-cell">{shownDays(balance.adjustedMilli)}</TableCell>
              <TableCell className="hidden text-right tabular-nums sm:table-cell">{shownDays(balance.lapsedMilli)}</TableCell>
              <TableCell className="text-right font-medium tabular-nums">
                {amountText(balance.availableMilli, unit)}
                {expiredMilli > 0 && <span className="block text-xs font-normal text-muted-foreground">{WORDS.includesExpired(amountText(expiredMilli, unit))}</span>}
              </TableCell>
            </TableRow>
          );
        })}
      </tbody>
    </Table>
  );
}

function Balances({ employeeId, asAt, types, onExpired }: { employeeId: string; asAt: string; types: readonly LeaveType[] | undefined; onExpired?: ExpiredDecision }) {
  const format = usePeopleFormat();
  const balances = useQuery(leaveBalancesQuery(employeeId, asAt));
  if (balances.isPending) return <Skeleton className="h-24" />;
  if (balances.isError) return <RetryAlert title={WORDS.balancesFailed} onRetry={() => void balances.refetch()} error={balances.error} />;
  if (balances.data.length === 0) return <EmptyState size="sm" title={WORDS.noBalances} description={WORDS.noBalancesHint} />;
  return <BalanceTable balances={balances.data} types={types} today={format.today} onExpired={onExpired} />;
}

interface LedgerLine {
  key: string;
  date: string;
  title: string;
  detail: string;
  daysMilli: number;
  unit: LeaveType["unit"] | undefined;
  /** False for an extension, whose days stay where they were. */
  moves: boolean;
  /** A health leave's row kept back from the reader: its type and its figure, which is in the type's unit. */
  withheld: boolean;
}

// The stored rows, and beside them what the carry-over cap stopped at the end of each
// leave year: no row holds it, yet without it the ledger would not add up to the balance.
function ledgerLines(rows: readonly LeaveLedgerEntry[], balances: readonly LeaveBalance[], types: readonly LeaveType[] | undefined, day: (date: string) => string): LedgerLine[] {
  const lines: LedgerLine[] = rows.map((row) => {
    const type = typeNamed(types, row.typeId);
    return {
      key: row.id,
      date: row.effectiveDate,
      title: `${WORDS.kinds[row.kind]} · ${type?.name ?? WORDS.title}`,
      detail: `${day(row.effectiveDate)} · ${WORDS.leaveYear} ${row.leaveYear}${row.expiresOn ? ` · ${WORDS.extendedUntil(day(row.expiresOn))}` : ""}${row.note ? ` · ${row.note}` : ""}`,
      daysMilli: row.daysMilli ?? 0,
      moves: row.kind !== "extension",
      unit: type?.unit,
      withheld: row.typeId === "" || row.daysMilli === null,
    };
  });
  for (const balance of balances) {
    const type = typeNamed(types, balance.typeId);
    for (const [date, milli] of balance.lapses) {
      lines.push({ key: `lapse:${balance.typeId}:${date}`, date, title: `${WORDS.lapsedRow} · ${type?.name ?? WORDS.title}`, detail: `${day(date)} · ${WORDS.lapsedHint}`, daysMilli: -milli, unit: type?.unit, moves: true, withheld: false });
    }
  }
  return lines.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

function Ledger({ employeeId, asAt, types }: { employeeId: string; asAt: string; types: readonly LeaveType[] | undefined }) {
  const format = usePeopleFormat();
  const ledger = useQuery(leaveLedgerQuery(employeeId));
  const balances = useQuery(leaveBalancesQuery(employeeId, asAt));
  if (ledger.isPending) return <Skeleton className="h-24" />;
  if (ledger.isError) return <RetryAlert title={WORDS.ledgerFailed} onRetry={() => void ledger.refetch()} error={ledger.error} />;
  const lines = ledgerLines(ledger.data, balances.data ?? [], types, format.day);
  if (lines.length === 0) return <EmptyState size="sm" title={WORDS.noLedger} />;
  return (
    <ul className="flex flex-col divide-y text-sm" aria-label={WORDS.ledger}>
      {lines.map((line) => (
        <li key={line.key} className="flex flex-wrap items-baseline justify-between gap-x-4 gap-y-1 py-2" data-slot="ledger-row">
          <span className="flex min-w-0 flex-col">
            <span className="font-medium">{line.title}</span>
            <span className="text-muted-foreground">{line.detail}</span>
          </span>
          {line.withheld ? null : <span className="font-medium tabular-nums">{(line.moves && line.daysMilli > 0 ? "+" : "") + amountText(line.daysMilli, line.unit)}</span>}
        </li>
      ))}
    </ul>
  );
}

export function BalancesTab({ employeeId, onEmployee }: { employeeId: string | undefined; onEmployee: (id: string | undefined) => void }) {
  const format = usePeopleFormat();
  const [asAt, setAsAt] = useState(format.today);
  const [moving, setMoving] = useState<{ kind: ManualMovement; preset?: MovementPreset } | null>(null);
  const [extending, setExtending] = useState<ExtendPreset | null>(null);
  const [importing, setImporting] = useState(false);
  const people = useQuery(directoryQuery("all", ""));
  const types = useQuery(leaveTypesQuery);
  const canImport = useMethodsAllowed("importOpeningLeaveCsv");
  const canExport = useMethodsAllowed("leaveBalancesCsv");
  // Everyone's balances on the day, in the columns the opening import reads back.
  const download = async () => {
    const text = (await attempt(() => db.leaveBalancesCsv({ asAt }))) as string;
    if (await saveFile(text, WORDS.balancesFile(asAt), "csv")) toast.success(WORDS.balancesSaved);
  };
  const allowed = { opening: useMethodsAllowed("setOpeningLeave"), adjustment: useMethodsAllowed("adjustLeave"), forfeit: useMethodsAllowed("forfeitLeave"), encashment: useMethodsAllowed("encashLeave"), extension: useMethodsAllowed("extendLeave") };
  const decide: ExpiredDecision = (kind, preset) => {
    if (!allowed[kind]) return;
    if (kind === "extension") setExtending(preset);
    else setMoving({ kind, preset });
  };
  const options = (people.data ?? []).map((person) => ({ value: person.id, label: person.name }));
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-col gap-2 sm:flex-row sm:items-center">
        <ComboboxPicker aria-label={WORDS.employee} title={WORDS.employee} placeholder={WORDS.chooseEmployee} options={options} value={employeeId ?? null} onValueChange={(next) => onEmployee(next ?? undefined)} className="sm:w-72" />
        <DatePicker aria-label={WORDS.asAt} value={asAt} formatDate={(date) => `${WORDS.asAt} ${format.day(date)}`} onValueChange={(next) => setAsAt(next ?? format.today)} className="sm:w-60" />
        <span className="flex flex-wrap gap-2 sm:ml-auto">
          {canExport && (
            <Button variant="outline" onClick={() => void download().catch(() => undefined)}>
              {WORDS.downloadBalances}
            </Button>
          )}
          {canImport && (
            <Button variant="outline" onClick={() => setImporting(true)}>
              {WORDS.importOpenings}
            </Button>
          )}
        </span>
      </div>
      {!employeeId ? (
        <EmptyState bordered title={WORDS.chooseEmployee} description={WORDS.pickPerson} />
      ) : (
        <>
          <Card>
            <CardContent>
              <Balances employeeId={employeeId} asAt={asAt} types={types.data} onExpired={allowed.forfeit || allowed.encashment || allowed.extension ? decide : undefined} />
            </CardContent>
          </Card>
          <Card>
            <CardHeader>
              <CardTitle>{WORDS.ledger}</CardTitle>
            </CardHeader>
            <CardContent className="flex flex-col gap-3">
              <div className="flex flex-wrap gap-2">
                {MOVEMENTS.filter((kind) => allowed[kind]).map((kind) => (
                  <Button key={kind} size="sm" variant="outline" disabled={!types.data} onClick={() => setMoving({ kind })}>
                    {WORDS.movements[kind]}
                  </Button>
                ))}
              </div>
              <Ledger employeeId={employeeId} asAt={asAt} types={types.data} />
            </CardContent>
          </Card>
        </>
      )}
      {moving && employeeId && types.data && <MovementDialog kind={moving.kind} preset={moving.preset} employeeId={employeeId} types={types.data} onClose={() => setMoving(null)} />}
      {extending && employeeId && <ExtendDialog employeeId={employeeId} preset={extending} onClose={() => setExtending(null)} />}
      {importing && <OpeningsImportDialog onClose={() => setImporting(false)} />}
    </div>
  );
}
