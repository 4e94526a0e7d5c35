// Filing a Kenyan return on iTax from under its working: TOT for a month, or a
// nil return for a tax the books show nothing for. It reads the gateway's
// status and the filings kept in the book itself; a return is sent once per
// ticked confirmation, and what iTax answers is shown as plain text.
import { useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { businessProfileQuery, metaQuery } from "@/books";
import { Badge, Button, buttonClass, Checkbox, FieldError, FieldLabel, formatLongDate, ResponsiveDialog } from "@/kit";
import { formMessage } from "@/notify/errors";
import { normalizePin } from "@/packs/kra-pin";
import { useBookText, type BookText } from "./book-text";
import {
  estimateDiffersText,
  filingOffer,
  filingPin,
  filingRecordOf,
  filingState,
  returnPeriod,
  STATE_TEXTS,
  totFigures,
  type FilingOffer,
  type TotFigures,
  type WorkingResultLike,
} from "./filing-rules";
import { isKraTestMode, KraError, kraGateway } from "./kra-gateway";
import { findFiling, KRA_FILINGS_META, readFilings, type FilingRecord } from "./kra-meta";
import { useKraStatus } from "./kra-status";
import { saveFiling } from "./kra-writes";

export interface FilingPanelProps {
  workingId: string;
  /** The working's name as the tax screen shows it ("VAT"). */
  workingName: string;
  periodLabel: string;
  period: { from: string; to: string };
  /** The last day of the whole period, also while it is still running. */
  fullTo: string;
  /** The working's result for the period; null when it could not be worked out. */
  result: WorkingResultLike | null;
  /** The period's total income from the profit and loss, for income tax. */
  periodIncome: number | null;
  /** The book's today. */
  today: string;
}

const NIL_NOTE = "Your books show no income for this tax in this period.";
const NIL_HELP = "Files a nil return on iTax for this period. Only if you had no income for this tax.";

export function FilingPanel(props: FilingPanelProps) {
  const { workingId, result, periodIncome, fullTo, today } = props;
  const status = useKraStatus();
  const profile = useQuery(businessProfileQuery).data;
  const filingsText = useQuery({ ...metaQuery(KRA_FILINGS_META), meta: { inlineError: true } }).data;
  const text = useBookText();
  const [filingOpen, setFilingOpen] = useState(false);
  const offer = filingOffer({ workingId, status, result, periodIncome });
  if (!status || !offer) return null;

  const choice = filingPin(status, profile?.taxId);
  const pin = choice.pin ?? (profile?.taxId ? normalizePin(profile.taxId) : "");
  const filed = findFiling(readFilings(filingsText), { workingId, period: returnPeriod(fullTo).period, pin });
  const state = filingState({ filed: filed !== null, fullTo, today, pin: choice });

  return (
    <section aria-label="Filing on iTax" data-slot="filing-panel" data-state={state} className="flex flex-col gap-3 rounded-lg border p-4 text-sm">
      {state === "filed" && filed && <FiledView filing={filed} text={text} dueDate={result?.dueDate ?? null} />}
      {(state === "not-ended" || state === "review") && <p className="text-muted-foreground">{STATE_TEXTS[state]}</p>}
      {state === "needs-pin" && (
        <p className="text-muted-foreground">
          {STATE_TEXTS["needs-pin"]}{" "}
          <Link to={"/settings/kra" as never} className={buttonClass("link", "sm")}>
            Set up
          </Link>
        </p>
      )}
      {state === "ready" && (
        <div className="flex flex-col items-start gap-2">
          {offer.kind === "nil" && <p>{NIL_NOTE}</p>}
          {offer.kind === "nil" && <p className="text-muted-foreground">{NIL_HELP}</p>}
          <Button onClick={() => setFilingOpen(true)}>{offer.kind === "tot" ? "File on iTax" : "File a nil return"}</Button>
        </div>
      )}
      {filingOpen && choice.pin && (
        <FilingDialog {...props} offer={offer} pin={choice.pin} sandbox={isKraTestMode(status)} text={text} onClose={() => setFilingOpen(false)} />
      )}
    </section>
  );
}

interface FilingDialogProps extends FilingPanelProps {
  offer: FilingOffer;
  pin: string;
  sandbox: boolean;
  text: BookText;
  onClose: () => void;
}

function FilingDialog({ workingId, workingName, periodLabel, fullTo, result, offer, pin, sandbox, text, onClose }: FilingDialogProps) {
  const [confirmed, setConfirmed] = useState(false);
  const [filing, setFiling] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Filed on iTax but not kept in the book: its acknowledgement stays in view.
  const [unkept, setUnkept] = useState<FilingRecord | null>(null);
  // A second click before React re-renders must not send the return again.
  const sending = useRef(false);
  const tot = offer.kind === "tot";
  const figures = totFigures(result);
  const problem = tot ? figures.problem : null;
  const title = tot ? `File TOT for ${periodLabel}` : `Nil return: ${workingName}, ${periodLabel}`;

  const file = async () => {
    if (!confirmed || problem || sending.current) return;
    sending.current = true;
    setFiling(true);
    setError(null);
    const { month, year } = returnPeriod(fullTo);
    let filed: FilingRecord;
    try {
      const answer =
        offer.kind === "tot"
          ? await kraGateway.fileTot({ pin, month, year, grossTurnover: figures.grossTurnover ?? 0 })
          : await kraGateway.fileNil({ pin, obligationCode: offer.obligationCode, month, year });
      filed = filingRecordOf({ workingId, offer, fullTo, pin, figures, answer, filedAt: new Date().toISOString(), sandbox });
    } catch (caught) {
      setError(caught instanceof KraError ? caught.message : formMessage(caught));
      // Filing again takes a fresh confirmation.
      setConfirmed(false);
      setFiling(false);
      sending.current = false;
      return;
    }
    try {
      await saveFiling(filed);
    } catch (caught) {
      // The return is on iTax: it is not sent again, and what iTax answered is not lost.
      setUnkept(filed);
      setError(formMessage(caught));
      setFiling(false);
      return;
    }
    onClose();
  };

  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && !filing && onClose()}
      dismissible={!filing}
      title={title}
      footer={
        <>
          <Button variant="outline" disabled={filing} onClick={onClose}>
            {unkept ? "Done" : "Cancel"}
          </Button>
          {!unkept && (
            <Button disabled={filing || !confirmed || problem !== null} aria-busy={filing || undefined} onClick={() => void file()}>
              {filing ? "Filing…" : "File on iTax"}
            </Button>
          )}
        </>
      }
    >
      <div className="flex flex-col gap-4 text-sm">
        {unkept ? (
          <FiledView filing={unkept} text={text} dueDate={result?.dueDate ?? null} />
        ) : (
          <FilingFacts pin={pin} periodLabel={periodLabel} tot={tot} figures={figures} text={text} />
        )}
        {problem && <p className="text-destructive">{problem}</p>}
        {!problem && !unkept && (
          <div className="flex items-start gap-2">
            <Checkbox id="filing-confirm" checked={confirmed} disabled={filing} onCheckedChange={setConfirmed} />
            <FieldLabel htmlFor="filing-confirm" className="font-normal">
              {tot ? "I confirm these figures and file this return myself." : "I confirm I had no income for this tax in this period."}
            </FieldLabel>
          </div>
        )}
        {error && <FieldError messages={[error]} />}
      </div>
    </ResponsiveDialog>
  );
}

function FilingFacts({ pin, periodLabel, tot, figures, text }: { pin: string; periodLabel: string; tot: boolean; figures: TotFigures; text: BookText }) {
  return (
    <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1">
      <Fact label="KRA PIN" value={pin} />
      <Fact label="Period" value={periodLabel} />
      {tot && <Fact label="Gross turnover (from your books)" value={figures.grossTurnover === null ? "–" : text.money(figures.grossTurnover)} />}
      {tot && <Fact label="Our estimate of the tax" value={figures.estimate === null ? "–" : text.money(figures.estimate)} />}
    </dl>
  );
}

function Fact({ label, value }: { label: string; value: string }) {
  return (
    <>
      <dt className="text-muted-foreground">{label}</dt>
      <dd className="min-w-0 break-all font-medium tabular-nums">{value}</dd>
    </>
  );
}

function FiledView({ filing, text, dueDate }: { filing: FilingRecord; text: BookText; dueDate: string | null }) {
  const tot = filing.kind === "tot";
  const differs = tot ? estimateDiffersText(filing.estimate, filing.computedTax, text.money) : null;
  const toPay = filing.taxPayable ?? 0;
  return (
    <div className="flex flex-col gap-3">
      <p className="flex items-center gap-2 font-medium">
        Filed on {text.dayOf(filing.filedAt)}
        {filing.sandbox && <Badge variant="warning">Test</Badge>}
      </p>
      <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1">
        <Fact label="Acknowledgement no." value={filing.ackNumber} />
        {filing.prn && <Fact label="Payment number (PRN)" value={filing.prn} />}
        {filing.computedTax !== null && <Fact label="iTax's tax" value={text.money(filing.computedTax)} />}
        {filing.utilizedCredit !== null && filing.utilizedCredit > 0 && <Fact label="Credit used" value={text.money(filing.utilizedCredit)} />}
        {tot && filing.taxPayable !== null && <Fact label="To pay" value={text.money(filing.taxPayable)} />}
      </dl>
      {differs && <p>{differs}</p>}
      {tot && filing.prn && toPay > 0 && (
        <div className="flex flex-col gap-1">
          <p className="font-medium">How to pay</p>
          <ol className="list-decimal pl-5">
            <li>M-PESA → Lipa na M-PESA → Pay Bill</li>
            <li>Business number 222222</li>
            <li>Account number: the PRN above</li>
            <li>Amount: the amount to pay, then your M-PESA PIN</li>
          </ol>
          <p className="text-muted-foreground">Or pay the PRN through iTax or your bank.</p>
          {dueDate && <p>Pay by {formatLongDate(dueDate)} to avoid penalties.</p>}
        </div>
      )}
      {tot && toPay <= 0 && <p>Nothing to pay.</p>}
    </div>
  );
}
