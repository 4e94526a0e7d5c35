// Adding an employee or editing one's pay record: names and statutory numbers (KRA PIN,
// NSSF, SHA), employment, pay frequency, basic pay and how net pay is paid. The save is
// the employee save; its refusal shows above the form and what was typed stays.
import { useStore } from "@tanstack/react-form";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { AppFormDialog, FieldSeparator, useAppForm } from "@/kit";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import { checkEmployeeForm, employeeForm, employeeInput, type EmployeeForm } from "../payroll-rules";
import type { Employee } from "../payroll-types";
import { WORDS } from "../payroll-words";
import { usePayrollFormat } from "../page/payroll-format";

const TYPES = (["permanent", "contract", "casual"] as const).map((value) => ({ value, label: WORDS.employmentTypes[value] }));
const FREQUENCIES = (["monthly", "weekly", "daily", "adHoc"] as const).map((value) => ({ value, label: WORDS.frequencies[value] }));
const METHODS = (["mpesa", "bank", "cash"] as const).map((value) => ({ value, label: WORDS.paymentMethods[value] }));

export function EmployeeDialog({ employee, onClose }: { employee: Employee | null; onClose: () => void }) {
  const format = usePayrollFormat();
  const title = employee ? WORDS.editEmployee(employee.data.name) : WORDS.addEmployee;
  const form = useAppForm({
    defaultValues: employeeForm(employee, format.today),
    validators: {
      onSubmit: ({ value }: { value: EmployeeForm }) => {
        const errors = checkEmployeeForm(value);
        return Object.keys(errors).length > 0 ? { fields: errors } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      try {
        await db.saveEmployee(employeeInput(value, employee), null);
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.employeeSaved(value.name.trim()));
      void invalidateBooks();
      onClose();
    },
  });
  const method = useStore(form.store, (state) => state.values.method);

  return (
    <form.AppForm>
      <AppFormDialog title={title} submitLabel={WORDS.save} pendingLabel={WORDS.saving} onClose={onClose}>
        <form.AppField name="name">{(field) => <field.TextField label={WORDS.name} autoFocus maxLength={256} />}</form.AppField>
        <form.AppField name="jobTitle">{(field) => <field.TextField label={WORDS.jobTitle} optional maxLength={256} />}</form.AppField>
        <FieldSeparator>{WORDS.statutory}</FieldSeparator>
        <form.AppField name="kraPin">{(field) => <field.TextField label={WORDS.kraPin} optional autoComplete="off" maxLength={256} />}</form.AppField>
        <form.AppField name="identityNumber">{(field) => <field.TextField label={WORDS.identityNumber} optional autoComplete="off" maxLength={256} />}</form.AppField>
        <form.AppField name="nssfNumber">{(field) => <field.TextField label={WORDS.nssfNumber} optional autoComplete="off" maxLength={256} />}</form.AppField>
        <form.AppField name="shaNumber">{(field) => <field.TextField label={WORDS.shaNumber} optional autoComplete="off" maxLength={256} />}</form.AppField>
        <FieldSeparator>{WORDS.pay}</FieldSeparator>
        <form.AppField name="employmentType">{(field) => <field.SelectField label={WORDS.employmentType} options={TYPES} />}</form.AppField>
        <form.AppField name="frequency">{(field) => <field.SelectField label={WORDS.frequency} options={FREQUENCIES} />}</form.AppField>
        <form.AppField name="startDate">{(field) => <field.DateField label={WORDS.startDate} formatDate={format.day} />}</form.AppField>
        <form.AppField name="basicPay">
          {(field) => <field.MoneyField label={WORDS.basicPay} description={WORDS.basicPayHint} parse={(text) => format.codec.parse(text)} format={(minor) => format.codec.format(minor)} currency={format.codec.currency.symbol} />}
        </form.AppField>
        <form.AppField name="method">{(field) => <field.ChoiceField label={WORDS.paymentMethod} options={METHODS} />}</form.AppField>
        {method === "mpesa" && <form.AppField name="mpesaNumber">{(field) => <field.TextField label={WORDS.mpesaNumber} type="tel" inputMode="tel" maxLength={32} />}</form.AppField>}
        {method === "bank" && (
          <>
            <form.AppField name="bank">{(field) => <field.TextField label={WORDS.bank} maxLength={128} />}</form.AppField>
            <form.AppField name="bankBranch">{(field) => <field.TextField label={WORDS.bankBranch} maxLength={128} />}</form.AppField>
            <form.AppField name="bankAccount">{(field) => <field.TextField label={WORDS.bankAccount} maxLength={64} />}</form.AppField>
          </>
        )}
        <form.AppField name="phone">{(field) => <field.TextField label={WORDS.phone} optional type="tel" inputMode="tel" maxLength={256} />}</form.AppField>
        <form.AppField name="email">{(field) => <field.TextField label={WORDS.email} optional type="email" inputMode="email" maxLength={256} />}</form.AppField>
        <form.AppField name="resident">{(field) => <field.SwitchField label={WORDS.resident} />}</form.AppField>
        <form.AppField name="disabilityExemption">{(field) => <field.SwitchField label={WORDS.disability} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
