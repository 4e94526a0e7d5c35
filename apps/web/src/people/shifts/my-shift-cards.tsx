// The employee's own published shifts of the next two weeks in /me, with a way to offer
// one to a colleague (a swap for one of theirs, or a give-away), and their swaps: the ones
// asked of them to agree or decline, and any open one to withdraw.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Alert, AlertDescription, AppFormDialog, Badge, Button, Card, CardContent, CardHeader, CardTitle, EmptyState, NoteDialog, RetryAlert, Skeleton, useAppForm, useAsked, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { useBookClock } from "@/page/book-today";
import { showRefusal } from "@/parties/refusals";
import { myClockQuery } from "../attendance/attendance-reads";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { ShiftChip } from "./rota-grid";
import { myShiftSwapsQuery, myShiftsQuery, swapOptionsQuery } from "./shift-reads";
import { shiftStarted, shortDay } from "./shift-rules";
import type { Shift, ShiftSwap, ShiftSwapInput, SwapColleague } from "./shift-types";
import { SHIFT_WORDS as WORDS } from "./shift-words";
import { shiftText, SwapSummary } from "./swaps-tab";

const OPEN = new Set(["asked", "accepted", "pendingApproval"]);

interface AskForm {
  kind: "swap" | "giveAway";
  colleagueId: string;
  colleagueShiftId: string;
  note: string;
}

/** The colleague choices of a kind: busy ones and ones with no fitting shift are named but not chosen. */
export function colleagueItems(colleagues: readonly SwapColleague[], kind: AskForm["kind"]) {
  return colleagues.map((colleague) => {
    const usable = kind === "giveAway" ? colleague.free : colleague.shifts.some((option) => option.fits);
    const why = kind === "giveAway" ? WORDS.notFree : WORDS.noneFits;
    return { value: colleague.id, label: usable ? colleague.name : `${colleague.name} · ${why}`, disabled: !usable };
  });
}

function AskDialog({ shift, onClose }: { shift: Shift; onClose: () => void }) {
  const options = useQuery(swapOptionsQuery(shift.id));
  const form = useAppForm({
    defaultValues: { kind: "swap", colleagueId: "", colleagueShiftId: "", note: "" } as AskForm,
    validators: {
      onSubmit: ({ value }: { value: AskForm }) => {
        const fields: Record<string, string> = {};
        if (!value.colleagueId) fields.colleagueId = WORDS.chooseColleague;
        if (value.kind === "swap" && !value.colleagueShiftId) fields.colleagueShiftId = WORDS.chooseTheirShift;
        return Object.keys(fields).length > 0 ? { fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      const input: ShiftSwapInput = { shiftId: shift.id, kind: value.kind, colleagueId: value.colleagueId, colleagueShiftId: value.kind === "swap" ? value.colleagueShiftId : null, note: value.note };
      try {
        await db.requestShiftSwap(input);
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.asked(options.data?.find((colleague) => colleague.id === value.colleagueId)?.name ?? ""));
      void invalidateBooks();
      onClose();
    },
  });
  const kinds = (["swap", "giveAway"] as const).map((value) => ({ value, label: WORDS.kinds[value] }));
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.askTitle} submitLabel={WORDS.ask} pendingLabel={WORDS.asking} onClose={onClose}>
        <p className="text-sm font-medium">{shiftText(shift)}</p>
        {options.isError && (
          <Alert variant="destructive">
            <AlertDescription>{WORDS.optionsFailed}</AlertDescription>
          </Alert>
        )}
        <form.AppField name="kind">{(field) => <field.ChoiceField label={WORDS.askKind} options={kinds} />}</form.AppField>
        <form.Subscribe selector={(state) => [state.values.kind, state.values.colleagueId] as const}>
          {([kind, colleagueId]) => {
            const colleagues = options.data ?? [];
            const theirs = colleagues.find((colleague) => colleague.id === colleagueId)?.shifts.filter((option) => option.fits) ?? [];
            return (
              <>
                <form.AppField name="colleagueId">{(field) => <field.SelectField label={WORDS.colleague} options={colleagueItems(colleagues, kind)} placeholder={WORDS.chooseColleague} />}</form.AppField>
                {kind === "swap" && colleagueId && (
                  <form.AppField name="colleagueShiftId">
                    {(field) => <field.SelectField label={WORDS.theirShift} options={theirs.map((option) => ({ value: option.shift.id, label: shiftText(option.shift) }))} placeholder={WORDS.chooseTheirShift} />}
                  </form.AppField>
                )}
              </>
            );
          }}
        </form.Subscribe>
        <form.AppField name="note">{(field) => <field.TextareaField label={WORDS.askNote} maxLength={500} optional />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}

export function MyShiftsCard() {
  const format = usePeopleFormat();
  const clock = useBookClock();
  const now = clock.time(new Date().toISOString());
  const shifts = useQuery(myShiftsQuery);
  const canAsk = useMethodsAllowed(["requestShiftSwap", "shiftSwapOptions"]);
  const [offering, setOffering] = useState<Shift | null>(null);

  let body;
  if (shifts.isPending) body = <Skeleton className="h-20" />;
  else if (shifts.isError) body = <RetryAlert title={WORDS.myShiftsFailed} onRetry={() => void shifts.refetch()} error={shifts.error} />;
  else if (shifts.data.length === 0) body = <EmptyState size="sm" title={WORDS.noMyShifts} />;
  else
    body = (
      <ul className="flex flex-col divide-y" aria-label={WORDS.myShifts}>
        {shifts.data.map((shift) => (
          <li key={shift.id} className="flex items-center justify-between gap-2 py-2" data-slot="my-shift" aria-label={shiftText(shift)}>
            <span className="flex min-w-0 items-center gap-3">
              <span className="w-24 shrink-0 text-sm whitespace-nowrap">{shortDay(shift.date)}</span>
              <span className="w-28 shrink-0">
                <ShiftChip shift={shift} />
              </span>
              {shift.state === "removed" ? <Badge variant="destructive">{WORDS.removed}</Badge> : shift.changedAfterPublish && <Badge variant="warning">{WORDS.changed}</Badge>}
            </span>
            {canAsk && shift.state === "active" && !shiftStarted(shift, format.today, now) && (
              <Button size="sm" variant="outline" onClick={() => setOffering(shift)}>
                {WORDS.offerShift}
              </Button>
            )}
          </li>
        ))}
      </ul>
    );

  return (
    <Card>
      <CardHeader>
        <CardTitle>{WORDS.myShifts}</CardTitle>
      </CardHeader>
      <CardContent>{body}</CardContent>
      {offering && <AskDialog shift={offering} onClose={() => setOffering(null)} />}
    </Card>
  );
}

function MySwap({ swap, me }: { swap: ShiftSwap; me: string | null }) {
  const canRespond = useMethodsAllowed("respondShiftSwap");
  const canWithdraw = useMethodsAllowed("withdrawShiftSwap");
  const { asked: asking, shown, ask: setAsking, close: closeAsking } = useAsked<"decline" | "withdraw">("withdraw");
  const askedOfMe = swap.status === "asked" && (me === null || swap.colleagueEmployeeId === me);
  const respond = async (accept: boolean, note: string) => {
    await attempt(() => db.respondShiftSwap({ id: swap.id, accept, note }));
    toast.success(accept ? WORDS.accepted : WORDS.declined);
    void invalidateBooks();
  };
  return (
    <li className="flex flex-col gap-2 py-3" data-slot="my-swap">
      <span className="text-sm text-muted-foreground">{me === swap.requesterEmployeeId ? WORDS.youAsked(swap.colleagueName) : WORDS.askedYou(swap.requesterName)}</span>
      <SwapSummary swap={swap} />
      <span className="flex flex-wrap gap-2">
        {askedOfMe && canRespond && (
          <>
            <Button size="sm" onClick={() => void respond(true, "").catch(() => undefined)}>
              {WORDS.accept}
            </Button>
            <Button size="sm" variant="outline" onClick={() => setAsking("decline")}>
              {WORDS.decline}
            </Button>
          </>
        )}
        {OPEN.has(swap.status) && canWithdraw && (
          <Button size="sm" variant="ghost" onClick={() => setAsking("withdraw")}>
            {WORDS.withdraw}
          </Button>
        )}
      </span>
      <NoteDialog
        open={asking !== null}
        onOpenChange={(open) => !open && closeAsking()}
        method={shown === "decline" ? "respondShiftSwap" : "withdrawShiftSwap"}
        title={shown === "decline" ? WORDS.decline : WORDS.withdrawTitle}
        label={WORDS.askNote}
        noteOptional
        confirmLabel={shown === "decline" ? WORDS.decline : WORDS.withdraw}
        cancelLabel={WORDS.keep}
        destructive
        onConfirm={async (note) => {
          if (asking === "decline") return respond(false, note);
          await attempt(() => db.withdrawShiftSwap({ id: swap.id, note }));
          toast.success(WORDS.withdrawn);
          void invalidateBooks();
        }}
      />
    </li>
  );
}

export function MySwapsCard() {
  const swaps = useQuery(myShiftSwapsQuery);
  const shifts = useQuery(myShiftsQuery);
  const clock = useQuery(myClockQuery);
  // The swap record does not say which side the reader is on: their own shifts or punch do.
  const me = shifts.data?.[0]?.employeeId ?? clock.data?.employeeId ?? null;
  if (swaps.isPending) return <Skeleton className="h-20" />;
  if (swaps.isError) return <RetryAlert title={WORDS.mySwapsFailed} onRetry={() => void swaps.refetch()} error={swaps.error} />;
  if (swaps.data.length === 0) return null;
  return (
    <Card>
      <CardHeader>
        <CardTitle>{WORDS.mySwaps}</CardTitle>
      </CardHeader>
      <CardContent>
        <ul className="flex flex-col divide-y" aria-label={WORDS.mySwaps}>
          {swaps.data.map((swap) => (
            <MySwap key={swap.id} swap={swap} me={me} />
          ))}
        </ul>
      </CardContent>
    </Card>
  );
}
