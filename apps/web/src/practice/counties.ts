// Where a firm takes clients: anywhere in Kenya or by county, each county by a
// slug of its name (lower case, apostrophes dropped, other non-letters as hyphens).
export const ANYWHERE = { value: "kenya", label: "Anywhere in Kenya" } as const;

export const KENYAN_COUNTIES: readonly string[] = [
  "Mombasa", "Kwale", "Kilifi", "Tana River", "Lamu", "Taita-Taveta", "Garissa", "Wajir", "Mandera", "Marsabit",
  "Isiolo", "Meru", "Tharaka-Nithi", "Embu", "Kitui", "Machakos", "Makueni", "Nyandarua", "Nyeri", "Kirinyaga",
  "Murang'a", "Kiambu", "Turkana", "West Pokot", "Samburu", "Trans-Nzoia", "Uasin Gishu", "Elgeyo-Marakwet", "Nandi", "Baringo",
  "Laikipia", "Nakuru", "Narok", "Kajiado", "Kericho", "Bomet", "Kakamega", "Vihiga", "Bungoma", "Busia",
  "Siaya", "Kisumu", "Homa Bay", "Migori", "Kisii", "Nyamira", "Nairobi",
];

export function countySlug(name: string): string {
  return name
    .toLowerCase()
    .replace(/['\u2019]/g, "")
    .replace(/[^a-z]+/g, "-")
    .replace(/^-+|-+$/g, "");
}

export const AREA_CHOICES: readonly { value: string; label: string }[] = [
  ANYWHERE,
  ...KENYAN_COUNTIES.map((name) => ({ value: countySlug(name), label: name })),
];

export const SERVICES: readonly string[] = [
  "Monthly bookkeeping",
  "Bank matching and catch-up",
  "VAT returns",
  "Payroll and PAYE",
  "eTIMS set-up and invoicing",
  "Income tax returns",
  "Year-end accounts",
  "Setting up Tavoro",
];
