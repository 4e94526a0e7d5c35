// Which field an engine's refusal is about, read from its words: a refusal names what
// it refuses ("Enter a payment amount greater than zero", "Choose a payment date on or
// after 1 May"), and a field is known by its label's last word ("Amount", "Payment
// date"). The first field so named takes the refusal; none named, it stays the form's.

export interface LabelledField {
  label: string;
  id: string;
}

function lastWord(label: string): string {
  const words = label.toLowerCase().match(/[a-z]+/g) ?? [];
  return words.at(-1) ?? "";
}

/** The id of the field the refusal names, or undefined when it names none. */
export function fieldNamedIn(message: string, fields: readonly LabelledField[]): string | undefined {
  const words = new Set(message.toLowerCase().match(/[a-z]+/g) ?? []);
  return fields.find((field) => {
    const word = lastWord(field.label);
    return word.length > 2 && words.has(word);
  })?.id;
}
