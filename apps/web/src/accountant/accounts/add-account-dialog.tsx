// "Add an account": type, whether an asset is a money account, code (the type's
// suggestion until one is typed), name and, where the pack tags its chart, a tax tag.
import { useState, type FormEvent } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Field, FieldDescription, FieldError, FieldLabel, FormDialog, Input, RadioGroup, Select } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import type { AccountType } from "@/wasm/core";
import { ACCOUNT_TYPE_LABELS, ACCOUNT_TYPES } from "../account-labels";
import {
  CODE_MAX,
  codeAfterTypeChange,
  codeProblem,
  createAccountArgs,
  MONEY_ACCOUNT_CHOICES,
  nameProblem,
  suggestedCode,
  type ChartAccount,
  type MoneyAccountChoice,
} from "./chart-rules";

const TITLE = "Add an account";
const NO_TAG = "__none__";
const CODE_HELP = "4 digits. 1xxx assets, 2xxx liabilities, 3xxx equity, 4xxx income, 5–6xxx expenses.";

export interface AddAccountDialogProps {
  accounts: readonly ChartAccount[];
  taxTags: readonly { value: string; label: string }[];
  onClose: () => void;
}

export function AddAccountDialog({ accounts, taxTags, onClose }: AddAccountDialogProps) {
  const [type, setType] = useState<AccountType>("expense");
  const [code, setCode] = useState(() => suggestedCode("expense", accounts) ?? "");
  const [name, setName] = useState("");
  const [taxTag, setTaxTag] = useState("");
  const [moneyAccount, setMoneyAccount] = useState<MoneyAccountChoice>("no");
  const [touched, setTouched] = useState({ code: false, name: false });
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);

  const codeError = tried || touched.code ? codeProblem(code, accounts) : null;
  const nameError = tried || touched.name ? nameProblem(name) : null;

  const changeType = (next: AccountType) => {
    setCode(codeAfterTypeChange(code, next, accounts));
    setType(next);
  };

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    setTried(true);
    if (saving || codeProblem(code, accounts) || nameProblem(name)) return;
    setSaving(true);
    try {
      await db.createAccount(createAccountArgs({ type, code, name, taxTag, moneyAccount }));
    } catch (error) {
      // The dialog keeps what was typed, to correct and add again.
      toast.error(formMessage(error));
      setSaving(false);
      return;
    }
    await invalidateBooks();
    onClose();
  };

  return (
    <FormDialog title={TITLE} submitLabel="Add account" savingLabel="Saving…" saving={saving} onSubmit={(event) => void submit(event)} onClose={onClose}>
      <Field>
        <FieldLabel id="account-type-label">Type</FieldLabel>
        <Select
          aria-labelledby="account-type-label"
          items={ACCOUNT_TYPES.map((value) => ({ value, label: ACCOUNT_TYPE_LABELS[value] }))}
          value={type}
          onValueChange={(value) => changeType(value as AccountType)}
        />
      </Field>
      {type === "asset" && (
        <Field>
          <FieldLabel id="account-money-label">Is this a money account?</FieldLabel>
          <RadioGroup
            aria-labelledby="account-money-label"
            className="flex flex-wrap gap-x-6 gap-y-2"
            options={[...MONEY_ACCOUNT_CHOICES]}
            value={moneyAccount}
            onValueChange={(value) => setMoneyAccount(value as MoneyAccountChoice)}
          />
          <FieldDescription>Money accounts show on Home and in Money, and can be paid from and reconciled.</FieldDescription>
        </Field>
      )}
      <Field>
        <FieldLabel htmlFor="account-code">Code</FieldLabel>
        <Input
          id="account-code"
          inputMode="numeric"
          maxLength={CODE_MAX}
          value={code}
          aria-invalid={!!codeError || undefined}
          aria-describedby={codeError ? "account-code-help account-code-error" : "account-code-help"}
          className="font-mono"
          onChange={(event) => {
            setCode(event.target.value);
            setTouched((was) => ({ ...was, code: true }));
          }}
        />
        <FieldDescription id="account-code-help">{CODE_HELP}</FieldDescription>
        <FieldError id="account-code-error" messages={codeError ? [codeError] : []} />
      </Field>
      <Field>
        <FieldLabel htmlFor="account-name">Name</FieldLabel>
        <Input
          id="account-name"
          value={name}
          autoFocus
          aria-invalid={!!nameError || undefined}
          aria-describedby={nameError ? "account-name-error" : undefined}
          onChange={(event) => {
            setName(event.target.value);
            setTouched((was) => ({ ...was, name: true }));
          }}
        />
        <FieldError id="account-name-error" messages={nameError ? [nameError] : []} />
      </Field>
      {taxTags.length > 0 && (
        <Field>
          <FieldLabel id="account-tax-label">
            <span>Tax tag</span>
            <span className="ml-auto text-xs font-normal text-muted-foreground">Optional</span>
          </FieldLabel>
          <Select
            aria-labelledby="account-tax-label"
            aria-describedby="account-tax-help"
            placeholder="None"
            items={[{ value: NO_TAG, label: "None" }, ...taxTags]}
            value={taxTag || NO_TAG}
            onValueChange={(value) => setTaxTag(value === NO_TAG ? "" : value)}
          />
          <FieldDescription id="account-tax-help">Only if this account feeds a tax working.</FieldDescription>
        </Field>
      )}
    </FormDialog>
  );
}
