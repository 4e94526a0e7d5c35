// The leaver's certificate of service: the particulars the engine gathers (with the wages
// at exit only for those who may see pay, and only when asked), whether the law requires
// one for this length of service, the PDF, and marking the day it was given.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Alert, AlertDescription, Button, NoteDialog, RetryAlert, Skeleton, SwitchRow, useMethodsAllowed, useMethodsGranted } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { saveQuietly } from "../me/me-files";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { DetailRow } from "./detail-row";
import { certificateQuery } from "./exit-reads";
import { actionsFor } from "./exit-rules";
import type { Exit } from "./exit-types";
import { EXIT_WORDS as W } from "./exit-words";

export function CertificateTab({ exit }: { exit: Exit }) {
  const format = usePeopleFormat();
  const paySeen = useMethodsGranted("previewFinalDues");
  const [includeWages, setIncludeWages] = useState(false);
  const wages = paySeen && includeWages;
  const read = useQuery(certificateQuery(exit.id, wages));
  const pdf = useMethodsGranted("certificateOfServicePdf");
  const canIssue = useMethodsAllowed("issueCertificate");
  const [issuing, setIssuing] = useState(false);
  const offered = actionsFor(exit);
  let body;
  if (read.isPending) body = <Skeleton className="h-48" />;
  else if (read.isError) body = <RetryAlert title={W.certificateFailed} description={formMessage(read.error)} onRetry={() => void read.refetch()} error={read.error} />;
  else {
    const data = read.data;
    body = (
      <>
        {!data.required && (
          <Alert variant="info">
            <AlertDescription>
              {data.note ? `${data.note}: ` : ""}
              {W.notRequired}
            </AlertDescription>
          </Alert>
        )}
        <dl className="flex flex-col divide-y" data-slot="certificate">
          <DetailRow label={W.employer}>{data.employerName}</DetailRow>
          <DetailRow label={W.postalAddress}>{data.employerPostalAddress || W.notRecorded}</DetailRow>
          <DetailRow label={W.employee}>{data.employeeName}</DetailRow>
          <DetailRow label={W.began}>{format.day(data.startDate)}</DetailRow>
          <DetailRow label={W.ended}>{format.day(data.endDate)}</DetailRow>
          <DetailRow label={W.placeOfWork}>{data.usualPlaceOfWork || W.notRecorded}</DetailRow>
          <DetailRow label={W.jobs}>
            <ul>
              {data.jobs.map((job, index) => (
                <li key={index}>
                  {job.title || W.notRecorded} · {format.day(job.from)} – {format.day(job.to)}
                </li>
              ))}
            </ul>
          </DetailRow>
          {data.wages !== null && <DetailRow label={W.wages}>{format.money(data.wages)}</DetailRow>}
        </dl>
      </>
    );
  }
  return (
    <section className="flex flex-col gap-3" aria-label={W.certificate}>
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 className="text-sm font-medium">{W.certificate}</h2>
        <span className="flex flex-wrap gap-2">
          {pdf && (
            <Button size="sm" variant="outline" onClick={saveQuietly(() => db.certificateOfServicePdf({ exitId: exit.id, includeWages: wages }))}>
              {W.certificatePdf}
            </Button>
          )}
          {canIssue && offered.issue && (
            <Button size="sm" onClick={() => setIssuing(true)}>
              {W.issue}
            </Button>
          )}
        </span>
      </div>
      {exit.certificateIssuedOn ? (
        <p className="text-sm font-medium">{W.issuedOn(format.day(exit.certificateIssuedOn))}</p>
      ) : (
        !offered.issue && exit.status === "draft" && <p className="text-sm text-muted-foreground">{W.issueAfterSubmit}</p>
      )}
      {paySeen && <SwitchRow label={W.includeWages} checked={includeWages} onChange={setIncludeWages} />}
      {body}
      <NoteDialog
        open={issuing}
        onOpenChange={setIssuing}
        method="issueCertificate"
        title={W.issueTitle}
        description={W.issueHint}
        confirmLabel={W.issue}
        label={W.issueNote}
        noteOptional
        onConfirm={async (note) => {
          await attempt(() => db.issueCertificate({ id: exit.id, note: note || null }));
          toast.success(W.issued);
          void invalidateBooks();
        }}
      />
    </section>
  );
}
