// The contract records as the engine sends them: a version with its input read back,
// its status, the signing and acknowledgement, and the Employment Act warnings.
import type { ContractInput, Warning } from "../people-types";

export type ContractStatus = "draft" | "issued" | "signed" | "superseded";
export type AckMethod = "self" | "recorded_by_hr";

export interface EmployeeContract {
  id: string;
  version: number;
  input: ContractInput;
  status: ContractStatus;
  issuedAt: string | null;
  signedAt: string | null;
  signedAttachmentId: string | null;
  employeeAckAt: string | null;
  ackMethod: AckMethod | null;
  warnings: Warning[];
}

export interface ContractSignatureInput {
  id: string;
  signedAttachmentId: string;
  ackMethod: AckMethod;
}

export interface HrFile {
  name: string;
  mime: string;
  bytes: number[];
}
