// The book's contacts as sales and purchases read them: the record the engine answers,
// the list query, the input a form's texts become, and which field a refusal of the
// engine is about, so the sentence can stand beside it.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import type { PickerOption } from "@/kit";

export type ContactKind = "customer" | "supplier" | "both";
/** The side of the business a picker serves: a `both` contact is offered on each. */
export type PartySide = "customer" | "supplier";

export interface Contact {
  origin: "manual" | "import";
  foreign: boolean;
  paymentTermsDays: number;
  id: string;
  kind: ContactKind;
  name: string;
  taxId: string | null;
  phone: string | null;
  email: string | null;
}

export interface ContactFilter {
  kind?: ContactKind;
  search?: string;
}

/** What `upsertContact` takes: an absent text keeps the stored one, null clears it. */
export interface ContactInput {
  paymentTermsDays?: number;
  id?: string;
  kind?: ContactKind;
  name?: string;
  taxId?: string | null;
  phone?: string | null;
  email?: string | null;
  externalRef?: string;
}

export const KIND_LABELS: Record<ContactKind, string> = {
  customer: "Customer",
  supplier: "Supplier",
  both: "Customer and supplier",
};

export const SIDE_NOUNS: Record<PartySide, string> = { customer: "customer", supplier: "supplier" };

export function contactsQuery(filter: ContactFilter = {}) {
  const search = filter.search?.trim() || undefined;
  const argument = { ...(filter.kind ? { kind: filter.kind } : {}), ...(search ? { search } : {}) };
  return queryOptions({
    queryKey: ["db", "listContacts", argument],
    queryFn: async () => ((await db.listContacts(argument)) ?? []) as Contact[],
  });
}

/** Saves through the engine, then every read is fetched again (lists, pickers, balances). */
export async function saveContact(input: ContactInput): Promise<Contact> {
  const saved = (await db.upsertContact(input)) as Contact;
  await invalidateBooks();
  return saved;
}

export interface ContactTexts {
  name: string;
  taxId: string;
  phone: string;
  email: string;
}

export const CONTACT_TEXT_KEYS = ["taxId", "phone", "email"] as const;

/**
 * The input of a save from what the form holds: a new contact sends the texts typed,
 * a changed one also sends null for a text emptied, so the engine clears it. The texts
 * go as typed; trimming and the tax PIN's spelling are the engine's.
 */
export function contactInput(texts: ContactTexts, kind: ContactKind, existing?: Contact): ContactInput {
  const input: ContactInput = existing ? { id: existing.id, kind, name: texts.name } : { kind, name: texts.name };
  for (const key of CONTACT_TEXT_KEYS) {
    const text = texts[key];
    if (text.trim() !== "") input[key] = text;
    else if (existing?.[key]) input[key] = null;
  }
  return input;
}

export type ContactFieldName = "name" | "kind" | "taxId" | "phone" | "email" | "paymentTermsDays";

// The engine's sentences that name one field; any other stands for the whole form.
const REFUSAL_FIELDS: readonly [string, ContactFieldName][] = [
  ["Enter the contact's name", "name"],
  ["Choose customer, supplier or both", "kind"],
  ["Enter a valid email address", "email"],
  ["Enter a phone number", "phone"],
  ["A KRA PIN looks like", "taxId"],
  ["Payment terms must be at most", "paymentTermsDays"],
];

export function refusalField(message: string): ContactFieldName | null {
  return REFUSAL_FIELDS.find(([start]) => message.startsWith(start))?.[1] ?? null;
}

export function servesSide(contact: Contact, side: PartySide): boolean {
  return contact.kind === side || contact.kind === "both";
}

/** Picker rows of one side, found by name, phone, email or PIN. */
export function contactOptions(contacts: readonly Contact[], side: PartySide): PickerOption[] {
  return contacts
    .filter((contact) => servesSide(contact, side))
    .map((contact) => {
      const words = [contact.phone, contact.email, contact.taxId].filter((word): word is string => !!word);
      return { value: contact.id, label: contact.name, description: words.slice(0, 2).join(" · ") || undefined, keywords: words };
    });
}
