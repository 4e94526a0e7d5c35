// The holidays of a year: the country's public holidays, gazetted days and the business's
// own days off. Adding one, taking one off or putting it back makes the engine count
// again the approved working-day leave that covers it; the screen says how many.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { AppFormDialog, Badge, Button, Card, CardContent, EmptyState, GatedConfirmDialog, RetryAlert, Skeleton, useAppForm, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { holidaysQuery } from "./leave-reads";
import type { Holiday, HolidayChange } from "./leave-types";
import { LEAVE_WORDS as WORDS } from "./leave-words";

const KINDS = (["company", "gazette"] as const).map((value) => ({ value, label: WORDS.sources[value] }));

/** What a change did to approved leave, told after the change itself. */
function tellChange(title: string, change: HolidayChange) {
  toast.success(title);
  if (change.adjustedRequests > 0) toast.success(WORDS.recounted(change.adjustedRequests));
  for (const warning of change.warnings) toast.warning(warning.text);
  void invalidateBooks();
}

interface HolidayForm {
  date: string;
  name: string;
  source: "company" | "gazette";
}

function HolidayDialog({ onClose }: { onClose: () => void }) {
  const format = usePeopleFormat();
  const form = useAppForm({
    defaultValues: { date: format.today, name: "", source: "company" } as HolidayForm,
    validators: { onSubmit: ({ value }: { value: HolidayForm }) => (value.name.trim() ? undefined : { fields: { name: WORDS.holidayNameRequired } }) },
    onSubmit: async ({ value, formApi }) => {
      let change: HolidayChange;
      try {
        change = (await db.saveHoliday({ date: value.date, name: value.name.trim(), source: value.source, archived: false })) as HolidayChange;
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      tellChange(WORDS.holidayAdded(change.holiday.name), change);
      onClose();
    },
  });
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.holidayTitle} submitLabel={WORDS.saveHoliday} pendingLabel={WORDS.savingHoliday} onClose={onClose}>
        <p className="text-sm text-muted-foreground">{WORDS.holidayHint}</p>
        <form.AppField name="date">{(field) => <field.DateField label={WORDS.holidayDate} formatDate={format.day} />}</form.AppField>
        <form.AppField name="name">{(field) => <field.TextField label={WORDS.holidayName} maxLength={80} />}</form.AppField>
        <form.AppField name="source">{(field) => <field.ChoiceField label={WORDS.holidayKind} options={KINDS} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}

export function HolidaysTab() {
  const format = usePeopleFormat();
  const [year, setYear] = useState(() => Number(format.today.slice(0, 4)));
  const holidays = useQuery(holidaysQuery(year));
  const canSave = useMethodsAllowed("saveHoliday");
  const canArchive = useMethodsAllowed("archiveHoliday");
  const [adding, setAdding] = useState(false);
  const [archiving, setArchiving] = useState<Holiday | null>(null);
  const restore = async (holiday: Holiday) => {
    const change = (await attempt(() => db.saveHoliday({ ...holiday, archived: false }))) as HolidayChange;
    tellChange(WORDS.holidayRestored(holiday.name), change);
  };

  let body;
  if (holidays.isPending) body = <Skeleton className="h-40" />;
  else if (holidays.isError) body = <RetryAlert title={WORDS.holidaysFailed} onRetry={() => void holidays.refetch()} error={holidays.error} />;
  else if (holidays.data.length === 0) body = <EmptyState size="sm" title={WORDS.noHolidays} />;
  else
    body = (
      <ul className="flex flex-col divide-y" aria-label={WORDS.tabs.holidays}>
        {holidays.data.map((holiday) => (
          <li key={`${holiday.date}-${holiday.name}`} className="flex flex-wrap items-center justify-between gap-2 py-2" data-slot="holiday" aria-label={holiday.name}>
            <span className="flex min-w-0 flex-col">
              <span className={holiday.archived ? "font-medium text-muted-foreground line-through" : "font-medium"}>{holiday.name}</span>
              <span className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
                {format.day(holiday.date)}
                <Badge variant={holiday.source === "company" ? "info" : "outline"}>{WORDS.sources[holiday.source]}</Badge>
                {holiday.archived && <Badge variant="secondary">{WORDS.offCalendar}</Badge>}
              </span>
            </span>
            {holiday.archived
              ? canSave && (
                  <Button size="sm" variant="outline" onClick={() => void restore(holiday).catch(() => undefined)}>
                    {WORDS.restoreHoliday}
                  </Button>
                )
              : canArchive && (
                  <Button size="sm" variant="ghost" onClick={() => setArchiving(holiday)}>
                    {WORDS.archiveHoliday}
                  </Button>
                )}
          </li>
        ))}
      </ul>
    );

  return (
    <Card>
      <CardContent className="flex flex-col gap-4">
        <div className="flex flex-wrap items-center justify-between gap-2">
          <div className="flex items-center gap-2">
            <Button variant="outline" size="sm" aria-label={WORDS.previousYear} onClick={() => setYear(year - 1)}>
              ‹
            </Button>
            <h2 className="font-semibold tabular-nums">{year}</h2>
            <Button variant="outline" size="sm" aria-label={WORDS.nextYear} onClick={() => setYear(year + 1)}>
              ›
            </Button>
          </div>
          {canSave && <Button onClick={() => setAdding(true)}>{WORDS.addHoliday}</Button>}
        </div>
        {body}
      </CardContent>
      {adding && <HolidayDialog onClose={() => setAdding(false)} />}
      <GatedConfirmDialog
        open={archiving !== null}
        onOpenChange={(open) => !open && setArchiving(null)}
        method="archiveHoliday"
        title={WORDS.archiveHolidayTitle(archiving?.name ?? "")}
        description={WORDS.archiveHolidayHint}
        confirmLabel={WORDS.archiveHoliday}
        onConfirm={async () => {
          if (!archiving) return;
          const change = (await attempt(() => db.archiveHoliday(archiving))) as HolidayChange;
          tellChange(WORDS.holidayArchived(archiving.name), change);
        }}
      />
    </Card>
  );
}
