// Which card of the profile each member of the employee record belongs to, by the
// record's sensitivity classes, and what the screens call it. The engine decides what
// each viewer sees; the screens only group and label what the profile gives.
import { WORDS } from "./people-words";

export type FieldClass = "directory" | "personal" | "sensitive_personal" | "identity" | "pay" | "bank" | "general";

// Each class's members in the order its card lists them.
const LISTS: [FieldClass, string[]][] = [
  ["directory", ["name", "jobTitle", "staffNumber", "startDate", "managerId", "workEmail", "workPhone", "workPhoneInDirectory", "dims", "active"]],
  ["personal", ["dateOfBirth", "nationality", "personalPhone", "personalEmail", "address", "educationLevel", "usualPlaceOfWork", "phone", "email"]],
  ["sensitive_personal", ["sex", "maritalStatus", "nextOfKin", "dependants"]],
  ["identity", ["identityNumber", "kraPin", "nssfNumber", "shaNumber", "workPermit"]],
  ["pay", ["basicPay", "frequency", "recurringItems", "overtimeEligible", "resident", "disabilityExemption", "disabilityExpiry"]],
  ["bank", ["paymentMethod"]],
];
// General members have no list of their own: this is the order their card shows them in.
const GENERAL = ["surname", "otherNames", "employmentType", "contractEnd", "probationEnd", "endDate", "weeklyHours", "workPattern", "housing", "continuousServiceFrom", "retirementAge", "occupationCode", "wageArea", "birthdayOnHome"];
const CLASS_OF: Record<string, FieldClass> = {};
const ORDER: Record<string, number> = {};
for (const [klass, keys] of LISTS) for (const key of keys) CLASS_OF[key] = klass;
for (const keys of [...LISTS.map(([, keys]) => keys), GENERAL]) keys.forEach((key, index) => (ORDER[key] = index));

/** Where a member stands on its card; members the screens do not know come last. */
export function fieldOrder(key: string): number {
  return ORDER[key] ?? Number.MAX_SAFE_INTEGER;
}

/** The class of a record member: every member no list names is general. */
export function fieldClass(key: string): FieldClass {
  return CLASS_OF[key] ?? "general";
}

// The grants the engine asks of an audited reveal, by class: pay and how it is paid
// are payroll's as well as sensitive. A class not named is never revealed.
const REVEAL_GRANTS: Partial<Record<FieldClass, readonly string[]>> = {
  sensitive_personal: ["hr.sensitive"],
  identity: ["hr.sensitive"],
  pay: ["hr.sensitive", "payroll.view"],
  bank: ["hr.sensitive", "payroll.view"],
};

/** Whether a member of this class, masked, would be shown in full to a holder of these grants. */
export function mayReveal(klass: FieldClass, grants: ReadonlySet<string>): boolean {
  const needed = REVEAL_GRANTS[klass];
  return needed !== undefined && needed.every((grant) => grants.has(grant));
}

/** The order of the profile's cards. */
export const CARD_ORDER: readonly FieldClass[] = ["directory", "personal", "sensitive_personal", "identity", "pay", "bank", "general"];

// The record's members the profile does not list: the id is the page's own, and the
// engine keeps these in step with the history shown beside the cards.
export const NOT_LISTED: ReadonlySet<string> = new Set(["id", "name", "dims", "active", "customFields"]);

const LABELS: Record<string, string> = {
  staffNumber: WORDS.staffNumber,
  jobTitle: WORDS.jobTitle,
  managerId: "Manager",
  workEmail: WORDS.workEmail,
  workPhone: WORDS.workPhone,
  workPhoneInDirectory: WORDS.workPhoneInDirectory,
  startDate: WORDS.startDate,
  dateOfBirth: WORDS.dateOfBirth,
  nationality: WORDS.nationality,
  personalPhone: WORDS.personalPhone,
  personalEmail: WORDS.personalEmail,
  address: WORDS.address,
  educationLevel: "Education",
  usualPlaceOfWork: WORDS.usualPlaceOfWork,
  phone: "Phone for payroll",
  email: "Email for payslips",
  sex: WORDS.sex,
  maritalStatus: WORDS.maritalStatus,
  nextOfKin: WORDS.nextOfKin,
  dependants: WORDS.dependants,
  identityNumber: WORDS.identityNumber,
  kraPin: WORDS.kraPin,
  nssfNumber: WORDS.nssfNumber,
  shaNumber: WORDS.shaNumber,
  workPermit: "Work permit",
  basicPay: WORDS.basicPay,
  recurringItems: WORDS.recurringItems,
  frequency: WORDS.frequency,
  overtimeEligible: "Paid overtime",
  resident: WORDS.resident,
  disabilityExemption: WORDS.disability,
  disabilityExpiry: "Disability exemption expires",
  paymentMethod: WORDS.paymentMethod,
  surname: WORDS.surname,
  otherNames: WORDS.otherNames,
  employmentType: "Employment type",
  endDate: "Last day",
  housing: "Housing",
  weeklyHours: WORDS.weeklyHours,
  workPattern: "Rest days",
  continuousServiceFrom: "Continuous service from",
  birthdayOnHome: "Birthday on Home",
  occupationCode: "Occupation code",
  wageArea: "Wage area",
  probationEnd: "Probation ends",
  contractEnd: WORDS.contractEnd,
  retirementAge: WORDS.retirementAge,
};

/** What the screens call a record member; a member they do not know keeps its own name. */
export function fieldLabel(key: string): string {
  return LABELS[key] ?? key;
}
