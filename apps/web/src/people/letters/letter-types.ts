// An employment letter as the engine answers it: the request as the employee made it,
// and, once HR answers, when and by whom (by name).
export type LetterStatus = "requested" | "issued" | "declined" | "withdrawn";

export interface EmploymentLetter {
  id: string;
  employeeId: string;
  input: { addressee: string; purpose: string };
  status: LetterStatus;
  requestedAt: string;
  issuedOn: string | null;
  decidedBy: string | null;
  decidedAt: string | null;
  note: string;
}
