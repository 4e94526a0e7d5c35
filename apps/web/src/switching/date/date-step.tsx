// Step three: the day of the balances (fixed by a trial balance, else picked),
// and whether history comes across as monthly summaries from a chosen month.
import { Alert, AlertDescription, Button, Card, Checkbox, DatePicker, FieldLabel, Select } from "@/kit";
import { StepActions } from "../step-bar";
import { W } from "../words";

export function DateStep(props: {
  fixedDate: string | null;
  pickedDate: string;
  today: string;
  onPick: (date: string) => void;
  months: string[];
  history: boolean;
  onHistory: (on: boolean) => void;
  month: string;
  onMonth: (month: string) => void;
  firstDay: string | null;
  locked: string | null;
  unbalanced: string[];
  formatDate: (date: string) => string;
  formatMonth: (month: string) => string;
  onBack: () => void;
  onContinue: () => void;
}) {
  const date = props.fixedDate ?? props.pickedDate;
  return (
    <div className="grid gap-6" data-slot="switch-date">
      <Card className="grid gap-3 p-4">
        {props.fixedDate ? (
          <p className="font-medium">{W.fixedDate(props.formatDate(props.fixedDate))}</p>
        ) : (
          <div className="grid gap-2">
            <FieldLabel id="switch-balances-date">{W.pickDate}</FieldLabel>
            <DatePicker aria-labelledby="switch-balances-date" value={props.pickedDate} max={props.today} formatDate={props.formatDate} onValueChange={(value) => value && props.onPick(value)} />
          </div>
        )}
        {props.months.length > 0 && date && (
          <div className="grid gap-2">
            <label className="flex items-center gap-2 text-sm">
              <Checkbox checked={props.history} onCheckedChange={props.onHistory} />
              {W.alsoHistory}
            </label>
            {props.history && (
              <div className="grid max-w-xs gap-1">
                <FieldLabel id="switch-history-month">{W.historyFrom}</FieldLabel>
                <Select aria-labelledby="switch-history-month" value={props.month} onValueChange={props.onMonth} items={props.months.map((month) => ({ value: month, label: props.formatMonth(month) }))} />
              </div>
            )}
          </div>
        )}
        {props.firstDay && (
          <div className="text-sm" data-slot="switch-first-day">
            <p className="font-medium">{W.firstDayIs(props.formatDate(props.firstDay))}</p>
            {!props.history && <p className="text-muted-foreground">{W.dayBefore}</p>}
          </div>
        )}
        {props.history && props.unbalanced.length > 0 && <p className="text-sm text-amber-700 dark:text-amber-300">{W.unbalancedMonths(props.unbalanced.join(", "))}</p>}
      </Card>
      {props.locked && (
        <Alert variant="destructive" data-slot="switch-locked">
          <AlertDescription>{props.locked}</AlertDescription>
        </Alert>
      )}
      <StepActions onBack={props.onBack}>
        <Button disabled={!date || !!props.locked} onClick={props.onContinue}>
          {W.continue}
        </Button>
      </StepActions>
    </div>
  );
}
