// What the readers of other products' export files give for one file (the
// importers module reads them on this device), and a chosen file's entry.
import type { SwitchDocument, SwitchFile } from "@/wasm/importers";

export type {
  Currency,
  SwitchAccount,
  SwitchAccountKind,
  SwitchAccountRole,
  SwitchAllocation,
  SwitchBalance,
  SwitchContact,
  SwitchDocument,
  SwitchFile,
  SwitchFileInput,
  SwitchKind,
  SwitchSystem,
  SwitchTransaction,
  SwitchTransactionLine,
} from "@/wasm/importers";
export type DocumentSide = SwitchDocument["side"];

/** One chosen file: the SHA-256 of its bytes, its name and what the reader found. */
export interface FileEntry {
  hash: string;
  name: string;
  file: SwitchFile;
}
