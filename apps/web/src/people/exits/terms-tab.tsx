// The terms of an exit as entered: the notice, who is paid, and the procedure evidence
// the reason calls for, each fact shown as recorded or missing.
import { usePeopleFormat, type PeopleFormat } from "../people-format";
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

function Row({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex flex-col gap-0.5 py-2 sm:flex-row sm:gap-4">
      <dt className="text-sm text-muted-foreground sm:w-64 sm:shrink-0">{label}</dt>
      <dd className="text-sm break-words">{value}</dd>
    </div>
  );
}

export function TermsTab({ exit }: { exit: Exit }) {
  const format = usePeopleFormat();
  const { input } = exit;
  const payee = input.payee?.kind === "estate" ? W.payeeEstate(input.payee.representative) : null;
  return (
    <div className="flex flex-col gap-4" role="region" aria-label={W.tabs.terms}>
      <dl className="flex flex-col divide-y">
        <Row label={W.reason} value={W.reasons[input.reason]} />
        <Row label={W.lastDay} value={format.day(input.lastDay)} />
        <Row label={W.noticeGivenOn} value={input.noticeGivenOn ? format.day(input.noticeGivenOn) : W.noNoticeGiven} />
        <Row label={W.noticeMode} value={`${W.noticeModes[input.noticeMode]} · ${W.noticeDays(exit.noticeDays)}`} />
        {payee && <Row label={W.estate} value={payee} />}
        {input.payee?.kind === "estate" && <Row label={W.successionLabel} value={W.successionDocuments(input.payee.documents.length)} />}
        {input.procedure.recoveryContractClause && <Row label={W.recoveryClause} value={input.procedure.recoveryContractClause} />}
      </dl>
      <section aria-label={W.evidence} className="flex flex-col gap-1">
        <h2 className="text-sm font-medium">{W.evidence}</h2>
        {factsFor(input.reason).length === 0 ? (
          <p className="text-sm text-muted-foreground">{W.noEvidence}</p>
        ) : (
          <dl className="flex flex-col divide-y">
            {factsFor(input.reason).map((fact) => (
              <Row key={fact} label={W.facts[fact]} value={factValue(input.procedure, fact, format)} />
            ))}
          </dl>
        )}
      </section>
    </div>
  );
}
