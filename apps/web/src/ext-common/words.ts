// The words the extension screens share: humanised keys, field labels, the names of
// link targets and the built-in roles offered for grants and role settings.
import type { Field, FieldType } from "./manifest";

/** Runs of underscores and dots as one space, trimmed, the first letter upper-cased. */
export function humanizeKey(key: string): string {
  const spaced = key.replace(/[_.]+/g, " ").trim();
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

export function fieldLabel(field: Pick<Field, "key" | "label">): string {
  return field.label || humanizeKey(field.key);
}

const LINK_NAMES: Record<string, string> = {
  "contacts.customer": "Customer",
  "contacts.supplier": "Supplier",
  "stock.item": "Item",
  "hr.employee": "Employee",
  "money.account": "Account",
  "sales.invoice": "Invoice",
  "purchases.bill": "Bill",
  location: "Location",
};

/** The name of a link target; another list's records go by the word "Link". */
export function linkTargetName(target: string): string {
  if (target.startsWith("dimension.")) return "Branch or project";
  return LINK_NAMES[target] ?? "Link";
}

/** What kind of entry a field takes, in the words the screens show it with. */
export const FIELD_KINDS: Record<FieldType, string> = {
  text: "Words",
  longtext: "Long notes",
  number: "Number",
  quantity: "Quantity",
  money: "Money",
  date: "Date",
  boolean: "Yes or no",
  choice: "Choice",
  link: "Link",
  attachment: "Photo or file",
  lines: "Lines",
};

export const OWNER = "Owner";

/** The roles "Add a role" offers in the add sheet's grants. */
export const GRANT_ROLES = ["Owner", "Admin", "Accountant", "Sales", "Purchasing", "Store", "HR and payroll", "Approver", "Viewer", "Setup helper"] as const;

/** The roles a setting of kind role offers. */
export const SETTING_ROLES = ["Owner", "Admin", "Accountant", "Sales", "Purchasing", "Store", "HR and payroll", "Approver", "Viewer", "Employee", "Setup helper"] as const;

export const EXT_TEXTS = {
  title: "Your own lists and tasks",
  description: "Lists and automatic tasks made for how you work",
  retry: "Try again",
  loadError: "Couldn't load this. Check your connection and try again.",
  waiting: "Waiting for a second person's OK",
  asked: "Sent for a second person's OK",
  turnedOn: (name: string) => `${name} switched on`,
  soleOwner: "You're the only one who can give the OK. Add a note.",
  noteLabel: "Note for the record",
  notePlaceholder: "For example: checked with the fleet manager",
  switchOn: "Switch on",
  pause: "Pause",
  moduleOff: "Your own lists and tasks is off. Switch it on in Settings → Features, or ask an Owner.",
} as const;
