// The files of recruitment: a CV chosen to attach, and a CV or offer letter the engine
// hands back, saved under its own name (never shown in the page).
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { attachmentBlob, attachmentBytes } from "@/files/attachment-view";
import { pickFile } from "@/files/open";
import { downloadFile } from "@/files/save";
import { toast } from "@/notify/notify";
import { attempt } from "../people-write";
import type { HrFile } from "./recruitment-types";
import { RECRUITMENT_WORDS as W } from "./recruitment-words";

/** The largest CV the engine keeps, in bytes. */
export const CV_LIMIT = 1_572_864;

/** A button's handler: the file is saved, or the refusal told in a toast. */
export const saveFileOf = (make: () => Promise<unknown>) => () =>
  void attempt(make)
    .then((file) => {
      const { name, bytes } = file as HrFile;
      downloadFile(attachmentBlob(attachmentBytes(bytes)).blob, name);
    })
    .catch(() => undefined);

/** Picks a CV and attaches it to the candidate, replacing any before it. */
export async function attachCv(candidateId: string): Promise<void> {
  const file = await pickFile(W.cvAccept);
  if (!file) return;
  if (file.size > CV_LIMIT) {
    toast.error(W.cvTooBig);
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  await attempt(() => db.attachCandidateCv({ candidateId, name: file.name, mime: file.type, bytes }));
  toast.success(W.cvAttached);
  void invalidateBooks();
}
