// Who the money came from or went to: the customers or suppliers a direction offers, and
// the contact writes a save makes first (a new contact, or a PIN added to one).
import type { PickerOption } from "@/kit";
import type { Direction } from "./categories";

export interface Contact {
  id: string;
  kind: "customer" | "supplier" | "both";
  name: string;
  phone?: string | null;
  email?: string | null;
  taxId?: string | null;
}

export const contactKind = (direction: Direction) => (direction === "in" ? "customer" : "supplier");

/** The contacts of the direction's kind (or of both kinds), found by name, phone or tax id. */
export function contactOptions(contacts: readonly Contact[], direction: Direction): PickerOption[] {
  const kind = contactKind(direction);
  return contacts
    .filter((contact) => contact.kind === kind || contact.kind === "both")
    .map((contact) => ({
      value: contact.id,
      label: contact.name,
      description: contact.phone ?? undefined,
      keywords: [contact.phone, contact.taxId].filter((word): word is string => !!word),
    }));
}

export type ContactWrite =
  | { kind: "customer" | "supplier"; name: string; phone: string | null; taxId?: string }
  | { id: string; kind: Contact["kind"]; name: string; taxId: string };

/**
 * What the save writes before recording: a new contact with its name (and the PIN typed),
 * or the PIN added to an existing contact that has none; nothing otherwise.
 */
export function contactWrite(
  direction: Direction,
  { newName, newPhone, existing, pin }: { newName: string | null; newPhone: string; existing: Contact | undefined; pin: string },
): ContactWrite | null {
  if (newName !== null) {
    const name = newName.trim();
    if (!name) return null;
    return { kind: contactKind(direction), name, phone: newPhone.trim() || null, ...(pin ? { taxId: pin } : {}) };
  }
  if (existing && !existing.taxId && pin) return { id: existing.id, kind: existing.kind, name: existing.name, taxId: pin };
  return null;
}
