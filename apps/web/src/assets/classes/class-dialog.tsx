// Adding or editing an asset class: its method, life or rate, residual and four accounts.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { accountsQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import type { AssetClass, DepreciationMethod } from "../asset-types";
import { WORDS } from "../asset-words";
import { AssetDialog, SelectRow, TextRow } from "../fields";
import { ACCOUNT_ROLES, checkClassForm, classForm, classInput, type ClassErrors, type ClassForm, type RoleAccounts } from "./class-rules";
import { engineSentence } from "@/notify/engine-sentence";

export function ClassDialog({ existing, accounts: preset, onClose }: { existing: AssetClass | null; accounts?: Partial<RoleAccounts>; onClose: () => void }) {
  const chart = useQuery(accountsQuery);
  const [form, setForm] = useState<ClassForm>(() => classForm(existing, preset));
  const [errors, setErrors] = useState<ClassErrors>({});
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const accountItems = (chart.data ?? []).filter((a) => !a.archived || Object.values(form.accounts).includes(a.id)).map((a) => ({ value: a.id, label: `${a.code} ${a.name}` }));

  const update = (next: Partial<ClassForm>) => {
    const merged = { ...form, ...next };
    setForm(merged);
    if (tried) setErrors(checkClassForm(merged));
  };

  const save = async () => {
    setTried(true);
    const found = checkClassForm(form);
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    setSaving(true);
    setRefusal(null);
    try {
      await db.saveAssetClass(classInput(form, existing));
      toast.success(`${form.name.trim()} saved.`);
      void invalidateBooks();
      onClose();
    } catch (error) {
      setRefusal(engineSentence(error));
    } finally {
      setSaving(false);
    }
  };

  return (
    <AssetDialog title={existing ? WORDS.editClass : WORDS.addClass} submitLabel={WORDS.saveClass} savingLabel={WORDS.saving} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      <TextRow label={WORDS.name} value={form.name} maxLength={256} error={errors.name} onChange={(name) => update({ name })} />
      <SelectRow
        label={WORDS.method}
        value={form.method}
        items={(["straight_line", "reducing_balance"] as const).map((value) => ({ value, label: WORDS.methods[value] }))}
        onChange={(method) => update({ method: method as DepreciationMethod })}
      />
      {form.method === "straight_line" ? (
        <TextRow label={WORDS.lifeMonths} inputMode="numeric" value={form.life} error={errors.life} onChange={(life) => update({ life })} />
      ) : (
        <TextRow label={WORDS.ratePerYearLabel} inputMode="decimal" value={form.rate} error={errors.rate} onChange={(rate) => update({ rate })} />
      )}
      <TextRow label={WORDS.residualPercent} inputMode="decimal" value={form.residual} error={errors.residual} onChange={(residual) => update({ residual })} />
      {ACCOUNT_ROLES.map((role) => (
        <SelectRow key={role} label={WORDS.roles[role]} value={form.accounts[role]} items={accountItems} error={errors[role]} onChange={(id) => update({ accounts: { ...form.accounts, [role]: id } })} />
      ))}
    </AssetDialog>
  );
}
