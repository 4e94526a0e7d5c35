// "Your taxes on KRA": the taxes KRA has registered on the business's PIN,
// fetched on request and listed with plain labels; "Use these" hands them to
// the caller (settings keep them in the book, set-up keeps them for the new
// book). What KRA names is shown as text.
import { useState } from "react";
import { Button, cn, FieldError } from "@/kit";
import { formMessage } from "@/notify/errors";
import { KRA_PIN, normalizePin } from "@/packs/kra-pin";
import { useBookText } from "./book-text";
import { isKraOffline, KraError, kraGateway, type KraObligation } from "./kra-gateway";
import type { SavedObligations } from "./kra-meta";
import { obligationLabel, obligationsCountText } from "./obligations";

export const NO_PIN_YET = "Enter your KRA PIN first.";
export const KRA_OFFLINE_TAXES = "Couldn't reach KRA, offline. Set them yourself, or try later in Settings.";

export interface TaxesOnPinPanelProps {
  /** The business's KRA PIN as typed or kept in the profile. */
  pin: string | null | undefined;
  /** The taxes already kept, shown until KRA is asked again. */
  saved?: SavedObligations | null;
  onUse: (taxes: SavedObligations) => Promise<void> | void;
  /** Set-up's "Set them myself". */
  onSkip?: () => void;
  className?: string;
}

type Asked = { kind: "idle" } | { kind: "asking" } | { kind: "answer"; taxes: SavedObligations } | { kind: "failed"; message: string };

export function TaxesOnPinPanel({ pin: typed, saved = null, onUse, onSkip, className }: TaxesOnPinPanelProps) {
  const text = useBookText();
  const pin = normalizePin(typed ?? "");
  const [asked, setAsked] = useState<Asked>({ kind: "idle" });
  const [using, setUsing] = useState(false);
  const [applied, setApplied] = useState(false);
  const [useError, setUseError] = useState<string | null>(null);
  const keptForPin = saved && saved.pin === pin ? saved : null;

  const ask = async () => {
    setAsked({ kind: "asking" });
    setApplied(false);
    setUseError(null);
    try {
      const answer = await kraGateway.obligations(pin);
      setAsked({ kind: "answer", taxes: { pin, fetchedAt: new Date().toISOString(), obligations: answer.obligations } });
    } catch (error) {
      setAsked({ kind: "failed", message: isKraOffline(error) ? KRA_OFFLINE_TAXES : error instanceof KraError ? error.message : formMessage(error) });
    }
  };

  const use = async (taxes: SavedObligations) => {
    setUsing(true);
    setUseError(null);
    try {
      await onUse(taxes);
      setApplied(true);
    } catch (error) {
      setUseError(formMessage(error));
    } finally {
      setUsing(false);
    }
  };

  if (!KRA_PIN.test(pin)) return <p className={cn("text-sm text-muted-foreground", className)}>{NO_PIN_YET}</p>;

  const fresh = asked.kind === "answer" ? asked.taxes : null;
  const shown = fresh ?? keptForPin;
  return (
    <div data-slot="kra-taxes" className={cn("flex flex-col gap-3 text-sm", className)}>
      {shown && <TaxList obligations={shown.obligations} />}
      {!fresh && keptForPin?.fetchedAt && <p className="text-muted-foreground">From KRA on {text.dayOf(keptForPin.fetchedAt)}.</p>}
      {asked.kind === "failed" && <FieldError messages={[asked.message]} />}
      {useError && <FieldError messages={[useError]} />}
      <div className="flex flex-wrap items-center gap-2">
        {fresh && !applied && (
          <Button disabled={using} aria-busy={using || undefined} onClick={() => void use(fresh)}>
            Use these
          </Button>
        )}
        {applied && <span className="font-medium">Applied</span>}
        <Button variant={fresh ? "outline" : "default"} disabled={asked.kind === "asking" || using} onClick={() => void ask()}>
          {asked.kind === "asking" ? "Asking KRA…" : shown ? "Ask KRA again" : "Get them from KRA"}
        </Button>
        {onSkip && (
          <Button variant="ghost" disabled={using} onClick={onSkip}>
            Set them myself
          </Button>
        )}
      </div>
    </div>
  );
}

function TaxList({ obligations }: { obligations: readonly KraObligation[] }) {
  return (
    <div className="flex flex-col gap-1">
      <p>{obligationsCountText(obligations.length)}</p>
      {obligations.length > 0 && (
        <ul aria-label="Taxes on your PIN" className="list-disc pl-5">
          {obligations.map((obligation) => (
            <li key={obligation.id}>{obligationLabel(obligation)}</li>
          ))}
        </ul>
      )}
    </div>
  );
}
