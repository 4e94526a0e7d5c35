// The messages people send to bring others to the programme: the link card's
// share text and the invite dialog's three invitations, each with the sender's
// referral link when they have a code.
import { DOWNLOAD_URL, SITE_URL, WEB_APP_URL } from "@/base/constants";

export function referralLink(code: string, origin: string = WEB_APP_URL): string {
  return `${origin}/r/${encodeURIComponent(code)}`;
}

export function supplierLink(code: string, origin: string = WEB_APP_URL): string {
  return `${origin}/s/${encodeURIComponent(code)}`;
}

const SELLING_TRACKS: Record<string, string> = {
  ambassador: "Tavoro Ambassador",
  partner: "Tavoro Partner",
  dealer: "Tavoro Reseller",
};

/** The link card's WhatsApp message for the track. */
export function shareMessage(track: string, link: string): string {
  const name = SELLING_TRACKS[track];
  const join = "Join with my link and keep your invoices, eTIMS, M-PESA and payroll in one place.";
  if (name) return `I'm a ${name}. I can show you on my phone. ${join} I earn a reward if you join: ${link}`;
  return `I run my books and eTIMS on Tavoro. ${join} I get a reward if you join: ${link}`;
}

export type InviteKind = "business" | "accountant" | "supplier";

export const INVITE_TITLES: Record<InviteKind, string> = {
  business: "Invite a business",
  accountant: "Invite your accountant",
  supplier: "Ask your supplier for eTIMS invoices",
};

const REWARD_SENTENCE = " I get a reward if you join.";

export function inviteMessage(
  kind: InviteKind,
  { code, business, origin = WEB_APP_URL, site = SITE_URL, download = DOWNLOAD_URL }: { code?: string | null; business?: string | null; origin?: string; site?: string; download?: string },
): string {
  const at = business ? ` at ${business}` : "";
  const reward = code ? REWARD_SENTENCE : "";
  switch (kind) {
    case "accountant":
      return `I keep our books${at} on Tavoro: invoices, eTIMS, M-PESA and payroll in one place. Have a look.${reward} ${code ? referralLink(code, origin) : site}`;
    case "supplier":
      return `Please send our invoices as KRA eTIMS invoices so we can claim the VAT. Tavoro signs them from your phone.${reward} ${code ? supplierLink(code, origin) : download}`;
    case "business":
      return `I run my books and eTIMS on Tavoro${at}. Try it free: invoices, M-PESA and payroll sorted from your phone.${reward} ${code ? referralLink(code, origin) : site}`;
  }
}
