// The withholding part of the bill form: one row per election (type, what it applies to,
// the amount and why it differs), the types the settings switch on, and the engine's
// preview of what is withheld per type and what is left to pay. The form holds the
// elections, checks them with `billWithholdingProblem` and stores them with
// `saveBillWithholding`.
import { Amount, Badge, Button, Field, FieldLabel, Input, Select, type MoneyFormatter } from "@/kit";
import { AmountInput } from "./amount-input";
import {
  appliesToItems,
  CONFIRM_RATE,
  electionFigures,
  NONE_SWITCHED_ON,
  NOT_SWITCHED_ON,
  offeredCodes,
  switchedOn,
  WHOLE_BILL,
  type BillFormLine,
  type ElectionDraft,
  type WithholdingPreview,
} from "./bill-withholding";
import type { WhtCode, WithholdingSettings } from "./codes";
import { ratePercent } from "./codes";

export interface BillWithholdingEditorProps {
  codes: readonly WhtCode[];
  settings: WithholdingSettings;
  lines: readonly BillFormLine[];
  /** The engine's working of paying the bill as typed in full; null while it has none. */
  preview: WithholdingPreview | null;
  elections: readonly ElectionDraft[];
  onChange: (elections: ElectionDraft[]) => void;
  money: MoneyFormatter;
  newKey?: () => string;
  /** The refusal of a typed amount that does not read, by the field's id (null once it reads). */
  onAmountProblem?: (id: string, problem: string | null) => void;
}

function ElectionRow({
  index,
  election,
  props,
  update,
  remove,
}: {
  index: number;
  election: ElectionDraft;
  props: BillWithholdingEditorProps;
  update: (change: Partial<ElectionDraft>) => void;
  remove: () => void;
}) {
  const { codes, settings, lines, money } = props;
  const code = codes.find((each) => each.id === election.code);
  const figures = code ? electionFigures(election, lines, code) : null;
  const offered = offeredCodes(codes, settings, props.elections.map((each) => each.code));
  const id = `withholding-${election.key}`;
  const name = `Withholding ${index + 1}`;
  return (
    <li className="grid gap-3 rounded-lg border p-3 sm:grid-cols-2" aria-label={name}>
      <Field>
        <FieldLabel id={`${id}-type-label`}>Type</FieldLabel>
        <Select
          aria-labelledby={`${id}-type-label`}
          placeholder="Choose a type"
          items={offered.map((each) => ({ value: each.id, label: `${each.name} · ${ratePercent(each.rateBps)}` }))}
          value={election.code}
          onValueChange={(value) => update({ code: value, amountOverride: null })}
        />
        {code && (!switchedOn(code, settings) || !code.verified) && (
          <span className="flex flex-wrap gap-1.5">
            {!switchedOn(code, settings) && <Badge variant="warning">{NOT_SWITCHED_ON}</Badge>}
            {!code.verified && <Badge variant="warning">{CONFIRM_RATE}</Badge>}
          </span>
        )}
      </Field>
      <Field>
        <FieldLabel id={`${id}-line-label`}>Applies to</FieldLabel>
        <Select
          aria-labelledby={`${id}-line-label`}
          items={appliesToItems(lines)}
          value={election.lineKey}
          onValueChange={(value) => update({ lineKey: value, amountOverride: null })}
        />
      </Field>
      <Field>
        <FieldLabel htmlFor={`${id}-amount`}>Amount</FieldLabel>
        {figures ? (
          <AmountInput
            id={`${id}-amount`}
            amount={figures.withheld}
            money={money}
            onAmount={(amount) => update({ amountOverride: amount === null || amount === figures.worked ? null : amount })}
            onProblem={(problem) => props.onAmountProblem?.(`${id}-amount`, problem)}
          />
        ) : (
          <Input id={`${id}-amount`} disabled value="" />
        )}
      </Field>
      <Field>
        <FieldLabel htmlFor={`${id}-note`}>Why it differs</FieldLabel>
        <Input id={`${id}-note`} value={election.note} maxLength={4096} onChange={(event) => update({ note: event.target.value })} />
      </Field>
      <div className="sm:col-span-2">
        <Button size="sm" variant="ghost" aria-label={`Remove ${name.toLowerCase()}`} onClick={remove}>
          Remove
        </Button>
      </div>
    </li>
  );
}

export function BillWithholdingEditor(props: BillWithholdingEditorProps) {
  const { codes, settings, preview, elections, onChange, money, newKey = () => crypto.randomUUID() } = props;
  const anySwitchedOn = codes.some((code) => switchedOn(code, settings));
  const add = () => onChange([...elections, { key: newKey(), code: "", lineKey: WHOLE_BILL, amountOverride: null, note: "" }]);
  return (
    <section className="flex flex-col gap-3" aria-label="Withholding" data-slot="bill-withholding">
      {elections.length > 0 && (
        <ul className="flex flex-col gap-3">
          {elections.map((election, index) => (
            <ElectionRow
              key={election.key}
              index={index}
              election={election}
              props={props}
              update={(change) => onChange(elections.map((each) => (each.key === election.key ? { ...each, ...change } : each)))}
              remove={() => onChange(elections.filter((each) => each.key !== election.key))}
            />
          ))}
        </ul>
      )}
      <div className="flex flex-wrap items-center gap-3">
        <Button size="sm" variant="outline" disabled={!anySwitchedOn} onClick={add}>
          Add withholding
        </Button>
        {!anySwitchedOn && <p className="text-sm text-muted-foreground">{NONE_SWITCHED_ON}</p>}
      </div>
      {elections.length > 0 && preview && <WithholdingPreviewList preview={preview} codes={codes} money={money} />}
    </section>
  );
}

/** What a settlement withholds per type, the tax withheld and the cash left to pay, as the engine works it. */
export function WithholdingPreviewList({ preview, codes, money }: { preview: WithholdingPreview; codes: readonly WhtCode[]; money: MoneyFormatter }) {
  if (preview.deductions.length === 0) return null;
  return (
    <dl className="grid grid-cols-[1fr_auto_auto] gap-x-4 gap-y-1 text-sm" aria-label="Withholding preview">
      {preview.deductions.map((row) => {
        const code = codes.find((each) => each.id === row.code);
        return (
          <div key={`${row.billId}-${row.code}`} className="contents">
            <dt>{`${code?.name ?? row.code} · ${ratePercent(row.rateBps)}`}</dt>
            <dd className="text-right text-muted-foreground">
              <Amount value={row.taxable} money={money} />
            </dd>
            <dd className="text-right">
              <Amount value={row.amount} money={money} />
            </dd>
          </div>
        );
      })}
      <div className="contents font-medium">
        <dt className="col-span-2 border-t pt-1">Tax withheld</dt>
        <dd className="border-t pt-1 text-right">
          <Amount value={preview.withheld} money={money} />
        </dd>
      </div>
      <div className="contents font-medium">
        <dt className="col-span-2">Net to pay</dt>
        <dd className="text-right">
          <Amount value={preview.cash} money={money} />
        </dd>
      </div>
    </dl>
  );
}
