// "When your books start": the start date and the dialog that moves it, refused
// while an opening entry would no longer sit at the end of the day before.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { companyQuery, useBookToday } from "@/books";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import {
  Alert,
  AlertDescription,
  Button,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  FieldGroup,
  formatLongDate,
  OfflineReason,
  ResponsiveDialog,
  useAppForm,
  useWriteGate,
} from "@/kit";
import { reportError, toast } from "@/notify/notify";
import { core } from "@/wasm/core";
import { liveOpenings, startDateTools, startMoveProblem } from "@/onboarding/start-move";

const CHANGE_METHODS = ["updateCompany"] as const;

export function StartDateCard() {
  const company = useQuery(companyQuery);
  const gate = useWriteGate(CHANGE_METHODS);
  const [changing, setChanging] = useState(false);
  const start = company.data?.startDate ?? null;
  if (!company.data) return null;
  return (
    <Card data-slot="books-start">
      <CardHeader>
        <CardTitle>When your books start</CardTitle>
        <CardDescription>
          {start
            ? `Your books start on ${formatLongDate(start)}. Opening balances are what you had at the end of the day before.`
            : "Your books have no start date yet."}
        </CardDescription>
      </CardHeader>
      {gate !== "hidden" && (
        <CardContent>
          <OfflineReason gate={gate}>
            <Button variant="outline" disabled={gate !== "ready"} onClick={() => setChanging(true)}>
              Change start date
            </Button>
          </OfflineReason>
        </CardContent>
      )}
      {changing && <StartDateDialog start={start} fiscalYearStart={company.data.fiscalYearStart ?? "01-01"} onClose={() => setChanging(false)} />}
    </Card>
  );
}

function StartDateDialog({ start, fiscalYearStart, onClose }: { start: string | null; fiscalYearStart: string; onClose: () => void }) {
  const today = useBookToday();
  const presets = today
    ? [
        { label: "Start of this month", value: `${today.slice(0, 8)}01` },
        { label: "Start of this financial year", value: core.fiscalYearOf(today, fiscalYearStart).from },
      ]
    : undefined;
  const [problem, setProblem] = useState<string | null>(null);
  const form = useAppForm({
    defaultValues: { date: start ?? "" },
    onSubmit: async ({ value }) => {
      if (!today) return;
      try {
        const openings = start && value.date !== start ? await liveOpenings(start) : [];
        const refusal = startMoveProblem(value.date, start, openings, startDateTools(today));
        setProblem(refusal);
        if (refusal) return;
        if (value.date !== start) {
          await db.updateCompany!({ startDate: value.date });
          toast.success(`Your books now start on ${formatLongDate(value.date)}`);
          await invalidateBooks();
        }
      } catch (error) {
        reportError(error, { source: "operation", operation: "save" });
        return;
      }
      onClose();
    },
  });
  return (
    <form.AppForm>
      <ResponsiveDialog
        open
        onOpenChange={(open) => !open && onClose()}
        title="Change start date"
        description="Opening balances are what you had at the end of the day before."
        footer={
          <>
            <Button variant="outline" onClick={onClose}>
              Cancel
            </Button>
            {/* The checks need the book's today: until it answers, Save waits rather than take a click it would drop. */}
            <form.SubmitButton pendingLabel="Saving…" disabled={!today}>
              Save
            </form.SubmitButton>
          </>
        }
      >
        <form.Form aria-label="Change start date">
          <FieldGroup>
            <form.AppField name="date">{(field) => <field.DateField label="New start date" max={today} presets={presets} />}</form.AppField>
            {problem && (
              <Alert variant="destructive" data-slot="start-problem">
                <AlertDescription>{problem}</AlertDescription>
              </Alert>
            )}
          </FieldGroup>
        </form.Form>
      </ResponsiveDialog>
    </form.AppForm>
  );
}
