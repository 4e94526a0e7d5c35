// The sheet of one day for a branch: each person employed that day with what was marked,
// what the engine already knows (leave, a holiday, a rest day) or a blank. Marks are typed
// in place and saved together; a CSV of many days comes in through the import, and the
// month's marks go out as one, fetched page by page.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Alert, AlertDescription, Badge, Button, Card, CardContent, DatePicker, EmptyState, Input, RetryAlert, Select, Skeleton, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { saveFile } from "@/files/save";
import { invalidateBooks } from "@/engine/query-client";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { BranchChoiceSelect, type BranchChoice } from "../branch-choice";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { directoryQuery } from "../people-reads";
import { ROW_IMPORT_WORDS, RowsImportDialog, type HrImportResult } from "../rows-import-dialog";
import { attendanceSheetQuery } from "./attendance-reads";
import { isSaved, markBlanksPresent, monthOfDay, pagedCsv, sheetInput, sheetLines, type CsvPage, type SheetLine } from "./attendance-rules";
import { ATTENDANCE_STATUSES, type AttendanceDay, type AttendanceStatus } from "./attendance-types";
import { ATTENDANCE_WORDS as WORDS } from "./attendance-words";

const NOT_MARKED = "none";
const STATUS_ITEMS = [{ value: NOT_MARKED, label: WORDS.notMarked }, ...ATTENDANCE_STATUSES.map((value) => ({ value, label: WORDS.statuses[value] }))];

const IMPORT_WORDS = {
  ...ROW_IMPORT_WORDS,
  title: WORDS.importTitle,
  intro: WORDS.importIntro,
  text: WORDS.importText,
  placeholder: WORDS.importPlaceholder,
  empty: WORDS.importEmpty,
  imported: WORDS.importedRows,
};

function SourceBadge({ day }: { day: AttendanceDay | null }) {
  if (!day) return null;
  if (!isSaved(day)) return <Badge variant="outline">{WORDS.suggested}</Badge>;
  if (day.source === "phone" || day.source === "kiosk") return <Badge variant="info">{WORDS.fromClock}</Badge>;
  if (day.source === "import") return <Badge variant="secondary">{WORDS.fromImport}</Badge>;
  return null;
}

function SheetRow({ line, bad, onChange }: { line: SheetLine; bad: boolean; onChange: (next: SheetLine) => void }) {
  const { employee } = line;
  return (
    <li className="grid gap-2 py-3 sm:grid-cols-[minmax(0,1fr)_13rem_6rem_minmax(0,1fr)] sm:items-center" data-slot="sheet-line" aria-label={employee.name}>
      <span className="flex min-w-0 flex-wrap items-center gap-2">
        <span className="truncate font-medium">{employee.name}</span>
        {employee.staffNumber && <span className="text-sm text-muted-foreground">{employee.staffNumber}</span>}
        <SourceBadge day={line.day} />
      </span>
      <Select
        aria-label={WORDS.statusOf(employee.name)}
        items={STATUS_ITEMS}
        value={line.status || NOT_MARKED}
        onValueChange={(value) => onChange({ ...line, status: value === NOT_MARKED ? "" : (value as AttendanceStatus) })}
      />
      <Input aria-label={WORDS.hoursOf(employee.name)} aria-invalid={bad || undefined} inputMode="decimal" placeholder={WORDS.hours} value={line.hours} onChange={(event) => onChange({ ...line, hours: event.target.value })} />
      <Input aria-label={WORDS.noteOf(employee.name)} maxLength={500} placeholder={WORDS.note} value={line.note} onChange={(event) => onChange({ ...line, note: event.target.value })} />
    </li>
  );
}

/** The marks being typed over what the engine holds; a new day, branch or read starts it again. */
function SheetForm({ day, base }: { day: string; base: SheetLine[] }) {
  const canRecord = useMethodsAllowed("recordAttendance");
  const [lines, setLines] = useState(base);
  const [bad, setBad] = useState<ReadonlySet<string>>(new Set());
  const [refusal, setRefusal] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const save = async () => {
    const check = sheetInput(day, lines);
    if ("nothing" in check) return setRefusal(WORDS.nothingToSave);
    if ("badHours" in check) {
      setBad(new Set(check.badHours));
      return setRefusal(WORDS.badHours);
    }
    setBad(new Set());
    setRefusal(null);
    setSaving(true);
    try {
      const saved = (await db.recordAttendance(check.input)) as AttendanceDay[];
      toast.success(WORDS.daySaved(saved.length));
      void invalidateBooks();
    } catch (error) {
      setRefusal(formMessage(error));
    } finally {
      setSaving(false);
    }
  };

  if (lines.length === 0) return <EmptyState size="sm" title={WORDS.noPeople} description={WORDS.noPeopleHint} />;
  const marked = lines.filter((line) => line.status !== "").length;
  return (
    <>
      <span className="text-sm text-muted-foreground" data-slot="sheet-count">
        {WORDS.counts(marked, lines.length)}
      </span>
      <ul className="flex flex-col divide-y" aria-label={WORDS.tabs.sheet}>
        {lines.map((line, index) => (
          <SheetRow key={line.employee.id} line={line} bad={bad.has(line.employee.id)} onChange={(next) => setLines(lines.map((old, at) => (at === index ? next : old)))} />
        ))}
      </ul>
      {refusal && (
        <Alert variant="destructive">
          <AlertDescription>{refusal}</AlertDescription>
        </Alert>
      )}
      {canRecord && (
        <div className="flex flex-wrap justify-end gap-2">
          <Button variant="outline" disabled={saving || marked === lines.length} onClick={() => setLines(markBlanksPresent(lines))}>
            {WORDS.markPresent}
          </Button>
          <Button disabled={saving} aria-busy={saving || undefined} onClick={() => void save()}>
            {saving ? WORDS.savingDay : WORDS.saveDay}
          </Button>
        </div>
      )}
    </>
  );
}

export function DaySheetTab({ day, branch, onDay, onBranch }: { day: string; branch: BranchChoice; onDay: (day: string) => void; onBranch: (branch: BranchChoice) => void }) {
  const format = usePeopleFormat();
  const sheet = useQuery(attendanceSheetQuery(day, branch));
  const people = useQuery(directoryQuery("active", ""));
  const canImport = useMethodsAllowed("importAttendanceCsv");
  const canExport = useMethodsAllowed("attendanceCsv");
  const [importing, setImporting] = useState(false);
  // The month of the day shown, for the branch chosen, in the columns the import reads back.
  const download = async () => {
    const query = { ...monthOfDay(day), ...(branch ? { dims: { branch } } : {}) };
    const text = await attempt(() => pagedCsv(async (fromRow) => (await db.attendanceCsv(query, { fromRow })) as CsvPage));
    if (await saveFile(text, WORDS.monthFile(day.slice(0, 7)), "csv")) toast.success(WORDS.monthSaved);
  };

  let body;
  if (sheet.isPending || people.isPending) body = <Skeleton className="h-64" />;
  else if (sheet.isError || people.isError) body = <RetryAlert title={WORDS.sheetFailed} onRetry={() => void Promise.all([sheet.refetch(), people.refetch()])} error={sheet.error ?? people.error} />;
  else body = <SheetForm key={`${day}|${branch}|${sheet.dataUpdatedAt}|${people.dataUpdatedAt}`} day={day} base={sheetLines(sheet.data, people.data, day, branch)} />;

  return (
    <Card>
      <CardContent className="flex flex-col gap-4">
        <div className="flex flex-wrap items-center justify-between gap-2">
          <div className="flex flex-wrap items-center gap-2">
            <DatePicker aria-label={WORDS.day} value={day} max={format.today} formatDate={format.day} onValueChange={(next) => next && onDay(next)} />
            <BranchChoiceSelect value={branch} onChange={onBranch} words={WORDS} />
          </div>
          <span className="flex flex-wrap gap-2">
            {canExport && (
              <Button variant="outline" onClick={() => void download().catch(() => undefined)}>
                {WORDS.downloadMonth}
              </Button>
            )}
            {canImport && (
              <Button variant="outline" onClick={() => setImporting(true)}>
                {WORDS.importSheet}
              </Button>
            )}
          </span>
        </div>
        {body}
      </CardContent>
      {importing && <RowsImportDialog words={IMPORT_WORDS} onClose={() => setImporting(false)} run={async (text) => (await db.importAttendanceCsv({ text })) as HrImportResult} />}
    </Card>
  );
}
