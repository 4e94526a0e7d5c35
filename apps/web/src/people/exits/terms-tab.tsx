// The terms of an exit as entered: the notice, who is paid, and the procedure evidence
// the reason calls for, each fact shown as recorded or missing.
import { usePeopleFormat, type PeopleFormat } from "../people-format";
import { DetailRow } from "./detail-row";
import { factsFor, type Fact } from "./exit-rules";
import type { Exit, ProcedureRecord } from "./exit-types";
import { EXIT_WORDS as W } from "./exit-words";

function factValue(procedure: ProcedureRecord, fact: Fact, format: PeopleFormat): string {
  const value = procedure[fact];
  if (typeof value === "boolean") return value ? W.yes : W.no;
  if (Array.isArray(value)) return value.length > 0 ? value.join("; ") : W.notRecorded;
  if (!value) return W.notRecorded;
  return fact.endsWith("On") ? format.day(value) : value;
}

export function TermsTab({ exit }: { exit: Exit }) {
  const format = usePeopleFormat();
  const { input } = exit;
  const payee = input.payee?.kind === "estate" ? W.payeeEstate(input.payee.representative) : null;
  return (
    <div className="flex flex-col gap-4" role="region" aria-label={W.tabs.terms}>
      <dl className="flex flex-col divide-y">
        <DetailRow label={W.reason}>{W.reasons[input.reason]}</DetailRow>
        <DetailRow label={W.lastDay}>{format.day(input.lastDay)}</DetailRow>
        <DetailRow label={W.noticeGivenOn}>{input.noticeGivenOn ? format.day(input.noticeGivenOn) : W.noNoticeGiven}</DetailRow>
        <DetailRow label={W.noticeMode}>{`${W.noticeModes[input.noticeMode]} · ${W.noticeDays(exit.noticeDays)}`}</DetailRow>
        {payee && <DetailRow label={W.estate}>{payee}</DetailRow>}
        {input.payee?.kind === "estate" && <DetailRow label={W.successionLabel}>{W.successionDocuments(input.payee.documents.length)}</DetailRow>}
        {input.procedure.recoveryContractClause && <DetailRow label={W.recoveryClause}>{input.procedure.recoveryContractClause}</DetailRow>}
      </dl>
      <section aria-label={W.evidence} className="flex flex-col gap-1">
        <h2 className="text-sm font-medium">{W.evidence}</h2>
        {factsFor(input.reason).length === 0 ? (
          <p className="text-sm text-muted-foreground">{W.noEvidence}</p>
        ) : (
          <dl className="flex flex-col divide-y">
            {factsFor(input.reason).map((fact) => (
              <DetailRow key={fact} label={W.facts[fact]}>{factValue(input.procedure, fact, format)}</DetailRow>
            ))}
          </dl>
        )}
      </section>
    </div>
  );
}
