// The record's lists as a form types them, the same in hiring and in editing a person:
// next of kin, dependants with the schemes they are named for, the business's own fields.
import { withForm } from "@/kit";
import { EntryList } from "./entry-list";
import type { PeopleFormat } from "./people-format";
import type { RelatedPerson } from "./people-types";
import { WORDS } from "./people-words";
import { blankCustomField, blankDependant, blankKin, SCHEMES, type CustomFieldRow, type DependantRow } from "./record-parts";

export interface RecordListsForm {
  nextOfKin: RelatedPerson[];
  dependants: DependantRow[];
  customFields: CustomFieldRow[];
}

const LISTS: RecordListsForm = { nextOfKin: [], dependants: [], customFields: [] };

export const KinList = withForm({
  defaultValues: LISTS,
  render: function Render({ form }) {
    return (
      <form.AppField name="nextOfKin" mode="array">
        {(list) => (
          <EntryList
            count={list.state.value.length}
            max={10}
            slot="kin-row"
            name={WORDS.kinItem}
            addLabel={WORDS.addNextOfKin}
            onAdd={() => list.pushValue(blankKin())}
            onRemove={(index) => list.removeValue(index)}
            entry={(index) => (
              <div className="grid gap-3 sm:grid-cols-3">
                <form.AppField name={`nextOfKin[${index}].name`}>{(field) => <field.TextField label={WORDS.name} maxLength={256} />}</form.AppField>
                <form.AppField name={`nextOfKin[${index}].relationship`}>{(field) => <field.TextField label={WORDS.relationship} maxLength={64} />}</form.AppField>
                <form.AppField name={`nextOfKin[${index}].phone`}>{(field) => <field.TextField label={WORDS.phone} type="tel" inputMode="tel" maxLength={32} />}</form.AppField>
              </div>
            )}
          />
        )}
      </form.AppField>
    );
  },
});

export const DependantList = withForm({
  defaultValues: LISTS,
  props: {} as { format: PeopleFormat },
  render: function Render({ form, format }) {
    return (
      <form.AppField name="dependants" mode="array">
        {(list) => (
          <EntryList
            count={list.state.value.length}
            max={30}
            slot="dependant-row"
            name={WORDS.dependantItem}
            addLabel={WORDS.addDependant}
            onAdd={() => list.pushValue(blankDependant())}
            onRemove={(index) => list.removeValue(index)}
            entry={(index) => (
              <div className="flex flex-col gap-3">
                <div className="grid gap-3 sm:grid-cols-3">
                  <form.AppField name={`dependants[${index}].name`}>{(field) => <field.TextField label={WORDS.name} maxLength={256} />}</form.AppField>
                  <form.AppField name={`dependants[${index}].relationship`}>{(field) => <field.TextField label={WORDS.relationship} maxLength={64} />}</form.AppField>
                  <form.AppField name={`dependants[${index}].dateOfBirth`}>{(field) => <field.DateField label={WORDS.dateOfBirth} formatDate={format.day} max={format.today} />}</form.AppField>
                </div>
                <fieldset className="grid gap-x-6 gap-y-2 sm:grid-cols-3">
                  <legend className="mb-1 text-sm text-muted-foreground">{WORDS.beneficiaryFor}</legend>
                  {SCHEMES.map((scheme) => (
                    <form.AppField key={scheme} name={`dependants[${index}].${scheme}`}>
                      {(field) => <field.CheckboxField label={WORDS.beneficiaries[scheme]} />}
                    </form.AppField>
                  ))}
                </fieldset>
              </div>
            )}
          />
        )}
      </form.AppField>
    );
  },
});

export const CustomFieldList = withForm({
  defaultValues: LISTS,
  render: function Render({ form }) {
    return (
      <form.AppField name="customFields" mode="array">
        {(list) => (
          <EntryList
            count={list.state.value.length}
            max={64}
            slot="custom-field-row"
            name={WORDS.fieldItem}
            addLabel={WORDS.addCustomField}
            onAdd={() => list.pushValue(blankCustomField())}
            onRemove={(index) => list.removeValue(index)}
            entry={(index) => (
              <div className="grid gap-3 sm:grid-cols-2">
                <form.AppField name={`customFields[${index}].name`}>{(field) => <field.TextField label={WORDS.fieldName} maxLength={128} />}</form.AppField>
                <form.AppField name={`customFields[${index}].value`}>{(field) => <field.TextField label={WORDS.fieldValue} maxLength={1024} />}</form.AppField>
              </div>
            )}
          />
        )}
      </form.AppField>
    );
  },
});

type ListsForm = Parameters<typeof KinList>[0]["form"];

/** A form whose values hold the record's lists, seen as only those lists: the lists
 *  above read and write nothing else, which the form library's types cannot tell. */
export function listsOf<F extends RecordListsForm>(form: { state: { values: F } }): ListsForm {
  return form as unknown as ListsForm;
}
