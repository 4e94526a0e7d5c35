// The casual workers register: each casual's current run of continuous work, the days
// worked lately, when the law converts them to monthly terms and the warnings that come
// with it; converting records the new terms with a draft contract.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { AppFormDialog, Badge, Button, Card, CardContent, DatePicker, EmptyState, RetryAlert, Skeleton, useAppForm, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { useFrame } from "@/page/frame-context";
import { showRefusal } from "@/parties/refusals";
import { blankContractForm, contractInputOf } from "../contracts/contract-rules";
import { usePeopleFormat } from "../people-format";
import type { DirectoryEmployee } from "../people-types";
import { WarningList } from "../warning-list";
import { casualRegisterQuery } from "./attendance-reads";
import type { CasualRegisterRow } from "./attendance-types";
import { ATTENDANCE_WORDS as WORDS } from "./attendance-words";

interface ConvertForm {
  kind: "permanent" | "fixed_term";
  effectiveDate: string;
  endDate: string;
  note: string;
}

const KINDS = (["permanent", "fixed_term"] as const).map((value) => ({ value, label: WORDS.kinds[value] }));

function ConvertDialog({ employee, onClose }: { employee: DirectoryEmployee; onClose: () => void }) {
  const format = usePeopleFormat();
  const employerName = useFrame().status?.company?.name ?? "";
  const form = useAppForm({
    defaultValues: { kind: "permanent", effectiveDate: format.today, endDate: "", note: "" } as ConvertForm,
    validators: {
      onSubmit: ({ value }: { value: ConvertForm }) => {
        const fields: Record<string, string> = {};
        if (!value.note.trim()) fields.note = WORDS.convertNoteNeeded;
        if (value.kind === "fixed_term" && !value.endDate) fields.endDate = WORDS.endNeeded;
        return Object.keys(fields).length > 0 ? { fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      const terms = { ...blankContractForm({ today: value.effectiveDate, employeeName: employee.name, employerName, employerPostalAddress: "" }), kind: value.kind, endDate: value.kind === "fixed_term" ? value.endDate : "" };
      try {
        await db.convertCasual({ employeeId: employee.id, effectiveDate: value.effectiveDate, contract: contractInputOf(terms, employee.id, null), note: value.note.trim() });
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.converted(employee.name));
      void invalidateBooks();
      onClose();
    },
  });
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.convertTitle(employee.name)} submitLabel={WORDS.convert} pendingLabel={WORDS.converting} onClose={onClose}>
        <p className="text-sm text-muted-foreground">{WORDS.convertHint}</p>
        <form.AppField name="kind">{(field) => <field.ChoiceField label={WORDS.convertKind} options={KINDS} />}</form.AppField>
        <form.AppField name="effectiveDate">{(field) => <field.DateField label={WORDS.effectiveDate} formatDate={format.day} />}</form.AppField>
        <form.Subscribe selector={(state) => state.values.kind}>
          {(kind) => kind === "fixed_term" && <form.AppField name="endDate">{(field) => <field.DateField label={WORDS.contractEnd} formatDate={format.day} />}</form.AppField>}
        </form.Subscribe>
        <form.AppField name="note">{(field) => <field.TextareaField label={WORDS.convertNote} maxLength={1000} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}

function CasualRow({ row, onConvert }: { row: CasualRegisterRow; onConvert?: () => void }) {
  const format = usePeopleFormat();
  return (
    <li className="flex flex-col gap-2 py-3" data-slot="casual" aria-label={row.employee.name}>
      <div className="flex flex-wrap items-center justify-between gap-2">
        <span className="flex min-w-0 flex-col gap-1">
          <span className="font-medium">{row.employee.name}</span>
          <span className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
            <span>{WORDS.continuous(row.continuousDays)}</span>
            <span>{WORDS.lastThreeMonths(row.daysLastThreeMonthsMilli)}</span>
            {row.convertedByLaw ? <Badge variant="warning">{WORDS.convertedByLaw}</Badge> : row.convertsOn && <span>{WORDS.convertsOn(format.day(row.convertsOn))}</span>}
            {row.fullTermsOn && <span>{WORDS.fullTermsOn(format.day(row.fullTermsOn))}</span>}
          </span>
        </span>
        {onConvert && (
          <Button size="sm" variant={row.convertedByLaw ? "default" : "outline"} onClick={onConvert}>
            {WORDS.convert}
          </Button>
        )}
      </div>
      <WarningList warnings={row.warnings} />
    </li>
  );
}

export function CasualsTab() {
  const format = usePeopleFormat();
  const [asAt, setAsAt] = useState(format.today);
  const register = useQuery(casualRegisterQuery(asAt));
  const canConvert = useMethodsAllowed("convertCasual");
  const [converting, setConverting] = useState<DirectoryEmployee | null>(null);

  let body;
  if (register.isPending) body = <Skeleton className="h-40" />;
  else if (register.isError) body = <RetryAlert title={WORDS.casualsFailed} onRetry={() => void register.refetch()} error={register.error} />;
  else if (register.data.length === 0) body = <EmptyState size="sm" title={WORDS.noCasuals} description={WORDS.noCasualsHint} />;
  else
    body = (
      <ul className="flex flex-col divide-y" aria-label={WORDS.tabs.casuals}>
        {register.data.map((row) => (
          <CasualRow key={row.employee.id} row={row} onConvert={canConvert ? () => setConverting(row.employee) : undefined} />
        ))}
      </ul>
    );

  return (
    <Card>
      <CardContent className="flex flex-col gap-4">
        <div className="flex items-center gap-2">
          <DatePicker aria-label={WORDS.asAt} className="w-44" value={asAt} formatDate={format.day} onValueChange={(next) => next && setAsAt(next)} />
        </div>
        {body}
      </CardContent>
      {converting && <ConvertDialog employee={converting} onClose={() => setConverting(null)} />}
    </Card>
  );
}
