// Step five: what is about to come across, what the files disagree on, and the
// button that brings it all across in one go.
import { Alert, AlertDescription, Button, Card, Checkbox } from "@/kit";
import type { CheckFigures, CheckNote } from "../rules/input";
import { StepActions } from "../step-bar";
import { W } from "../words";

export function noteText(note: CheckNote, money: (amount: number) => string, formatDate: (date: string) => string): string {
  switch (note.kind) {
    case "agree":
      return W.agree;
    case "differ":
      return W.differ(money(note.amount));
    case "printedTotals":
      return W.printedTotals;
    case "invoicesDiffer":
      return W.invoicesDiffer(money(note.documents), money(note.ledger));
    case "billsDiffer":
      return W.billsDiffer(money(note.documents), money(note.ledger));
    case "afterBalances":
      return W.afterBalances(note.numbers.join(", "));
    case "invoicesAsHistory":
      return W.invoicesAsHistory;
    case "broughtBefore":
      return W.broughtBefore(formatDate(note.date));
    case "handOpening":
      return W.handOpening(formatDate(note.date));
  }
}

export function CheckStep(props: {
  figures: CheckFigures;
  balancesDate: string;
  firstDay: string;
  saving: boolean;
  ticked: boolean;
  onTick: (ticked: boolean) => void;
  error: string | null;
  money: (amount: number) => string;
  formatDate: (date: string) => string;
  onBack: () => void;
  onBring: () => void;
}) {
  const { figures } = props;
  const tiles: [string, number][] = [
    [W.tiles.accounts, figures.accounts],
    [W.tiles.contacts, figures.contacts],
    [W.tiles.invoices, figures.invoices],
    [W.tiles.bills, figures.bills],
    [W.tiles.months, figures.months],
  ];
  const tone = (note: CheckNote) => (note.kind === "agree" || note.kind === "invoicesAsHistory" ? "text-muted-foreground" : "text-amber-800 dark:text-amber-300");
  return (
    <div className="grid gap-6" data-slot="switch-check">
      <div>
        <h2 className="font-semibold">{W.checkTitle}</h2>
        <p className="text-sm">
          {W.balancesAtEnd}
          <strong>{props.formatDate(props.balancesDate)}</strong>
        </p>
        <p className="text-sm">
          {W.firstDay}: <strong>{props.formatDate(props.firstDay)}</strong>
        </p>
      </div>
      <div className="grid grid-cols-2 gap-3 md:grid-cols-5" data-slot="switch-tiles">
        {tiles.map(([label, count]) => (
          <Card key={label} size="sm" className="gap-1 p-3">
            <p className="text-xs text-muted-foreground">{label}</p>
            <p className="text-xl font-semibold tabular-nums">{count}</p>
          </Card>
        ))}
      </div>
      <ul className="grid gap-2 text-sm" data-slot="switch-notes">
        {figures.notes.map((note) => (
          <li key={note.kind} className={tone(note)}>
            {noteText(note, props.money, props.formatDate)}
            {note.kind === "handOpening" && (
              <label className="mt-2 flex items-center gap-2 text-foreground">
                <Checkbox checked={props.ticked} onCheckedChange={props.onTick} />
                {W.replaceTick}
              </label>
            )}
          </li>
        ))}
      </ul>
      {props.error && (
        <Alert variant="destructive" data-slot="switch-error">
          <AlertDescription>{props.error}</AlertDescription>
        </Alert>
      )}
      <StepActions onBack={props.saving ? undefined : props.onBack}>
        <Button disabled={props.saving || (figures.needsReplaceTick && !props.ticked)} aria-busy={props.saving || undefined} onClick={props.onBring}>
          {props.saving ? W.bringing : W.bring}
        </Button>
      </StepActions>
    </div>
  );
}
