// The compliance page: the duties the law attaches to the number of people employed
// today, each shown until its evidence is on file, and the employer's records (WIBA
// cover, DOSHS registration, others) with adding and editing where the save is served.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { Badge, Button, Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, RetryAlert, Skeleton, useMethodsAllowed } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import { usePeopleFormat, type PeopleFormat } from "../people-format";
import { WORDS } from "../people-words";
import { complianceQuery, complianceRecordsQuery } from "./compliance-reads";
import { coverText, recordsInOrder } from "./compliance-rules";
import type { ComplianceRecord } from "./compliance-types";
import { COMPLIANCE_WORDS } from "./compliance-words";
import { RecordDialog } from "./record-dialog";
import { ReminderList } from "./reminder-list";

export function CompliancePage() {
  const frame = useFrame();
  const back = (
    <Link to="/people" className="underline-offset-2 hover:underline">
      {COMPLIANCE_WORDS.backToPeople}
    </Link>
  );
  const off = frame.modulesReady && !moduleOn(frame.gate, "hr");
  return (
    <section className="mx-auto flex w-full max-w-4xl flex-col gap-4">
      <PageHeader title={COMPLIANCE_WORDS.title} breadcrumb={back} description={COMPLIANCE_WORDS.intro} />
      {off ? <EmptyState bordered title={WORDS.moduleOff} description={WORDS.moduleOffHint} /> : <ComplianceBody />}
    </section>
  );
}

function ComplianceBody() {
  const format = usePeopleFormat();
  return (
    <>
      <DutiesCard format={format} />
      <RecordsCard format={format} />
    </>
  );
}

function DutiesCard({ format }: { format: PeopleFormat }) {
  const duties = useQuery(complianceQuery(format.today));
  let body;
  if (duties.isPending) body = <Skeleton className="h-24" />;
  else if (duties.isError) body = <RetryAlert title={COMPLIANCE_WORDS.loadFailed} onRetry={() => void duties.refetch()} error={duties.error} />;
  else if (duties.data.prompts.length === 0) body = <EmptyState size="sm" title={COMPLIANCE_WORDS.allMet} description={COMPLIANCE_WORDS.allMetHint} />;
  else body = <ReminderList reminders={duties.data.prompts} format={format} dated={false} />;
  const summary = duties.data && (
    <CardDescription>
      {COMPLIANCE_WORDS.headcount(duties.data.headcount)}
      {duties.data.outstandingAcknowledgements > 0 && ` · ${COMPLIANCE_WORDS.acknowledgements(duties.data.outstandingAcknowledgements)}`}
    </CardDescription>
  );
  return (
    <Card size="sm" role="region" aria-label={COMPLIANCE_WORDS.duties}>
      <CardHeader>
        <CardTitle>{COMPLIANCE_WORDS.duties}</CardTitle>
        {summary}
      </CardHeader>
      <CardContent>{body}</CardContent>
    </Card>
  );
}

function RecordsCard({ format }: { format: PeopleFormat }) {
  const records = useQuery(complianceRecordsQuery);
  const canSave = useMethodsAllowed("saveComplianceRecord");
  const [editing, setEditing] = useState<ComplianceRecord | "new" | null>(null);
  let body;
  if (records.isPending) body = <Skeleton className="h-24" />;
  else if (records.isError) body = <RetryAlert title={COMPLIANCE_WORDS.loadFailed} onRetry={() => void records.refetch()} error={records.error} />;
  else if (records.data.length === 0) body = <EmptyState size="sm" title={COMPLIANCE_WORDS.noRecords} description={COMPLIANCE_WORDS.noRecordsHint} />;
  else
    body = (
      <ul className="flex flex-col divide-y">
        {recordsInOrder(records.data).map((record) => (
          <li key={record.id} className="flex flex-wrap items-center justify-between gap-2 py-2 text-sm" data-kind={record.kind}>
            <span className="flex min-w-0 flex-col">
              <span className="font-medium">{COMPLIANCE_WORDS.kinds[record.kind] ?? record.kind}</span>
              <span className="text-muted-foreground">{[record.provider, record.number].filter(Boolean).join(" · ")}</span>
            </span>
            <span className="flex flex-wrap items-center gap-2 text-muted-foreground">
              <span>{coverText(record, format.day)}</span>
              {record.archived && <Badge variant="secondary">{COMPLIANCE_WORDS.archived}</Badge>}
              {canSave && (
                <Button size="xs" variant="ghost" aria-label={COMPLIANCE_WORDS.editFor(COMPLIANCE_WORDS.kinds[record.kind] ?? record.kind)} onClick={() => setEditing(record)}>
                  {COMPLIANCE_WORDS.edit}
                </Button>
              )}
            </span>
          </li>
        ))}
      </ul>
    );
  return (
    <Card size="sm" role="region" aria-label={COMPLIANCE_WORDS.records}>
      <CardHeader>
        <CardTitle>{COMPLIANCE_WORDS.records}</CardTitle>
        {canSave && (
          <CardAction>
            <Button size="sm" variant="outline" onClick={() => setEditing("new")}>
              {COMPLIANCE_WORDS.addRecord}
            </Button>
          </CardAction>
        )}
      </CardHeader>
      <CardContent>{body}</CardContent>
      {editing && <RecordDialog record={editing === "new" ? null : editing} format={format} onClose={() => setEditing(null)} />}
    </Card>
  );
}
