// A stored receipt as a thumbnail that opens it. The engine says how its bytes may be
// shown: an image or PDF whose bytes match its type opens in a new tab under that type;
// anything else (SVG, HTML, a picture that is really a page) is only ever downloaded.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useMemo } from "react";
import { showsInline } from "@/books";
import { db } from "@/engine/client";
import { Skeleton } from "@/kit";

interface ServedAttachment {
  mime?: string;
  disposition?: string | null;
  contentType?: string | null;
  bytes?: Uint8Array | number[] | null;
}

const INLINE_TYPES = new Set(["image/jpeg", "image/png", "image/webp", "image/gif", "application/pdf"]);
const DOWNLOAD_TYPE = "application/octet-stream";

/** The type a file opens under in the page, or null when it may only be downloaded. */
export function inlineType(file: ServedAttachment | null | undefined): string | null {
  if (!file || !showsInline(file)) return null;
  const type = (file.contentType ?? "").toLowerCase();
  return INLINE_TYPES.has(type) ? type : null;
}

function bytesOf(file: ServedAttachment): Uint8Array {
  const bytes = file.bytes ?? [];
  return bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
}

function FileIcon() {
  return (
    <svg aria-hidden viewBox="0 0 24 24" className="size-8 text-muted-foreground" fill="none" stroke="currentColor" strokeWidth={1.5}>
      <path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z" />
      <path d="M14 3v5h5" />
    </svg>
  );
}

const TILE = "flex size-20 items-center justify-center overflow-hidden rounded-md border bg-muted focus-visible:ring-2 focus-visible:ring-ring";

export function AttachmentLink({ id, label }: { id: string; label: string }) {
  const file = useQuery({ queryKey: ["db", "attachment", id], queryFn: async () => (await db.getAttachment(id)) as ServedAttachment | null });
  const type = inlineType(file.data);
  const url = useMemo(() => (file.data ? URL.createObjectURL(new Blob([bytesOf(file.data) as BlobPart], { type: type ?? DOWNLOAD_TYPE })) : null), [file.data, type]);
  useEffect(() => () => void (url && URL.revokeObjectURL(url)), [url]);
  if (file.isPending) return <Skeleton className="size-20" />;
  if (!file.data || !url) return null;
  // A file that may not show in the page is saved, never navigated to.
  const opening = type ? { target: "_blank", rel: "noopener noreferrer" } : { download: "receipt", rel: "noopener" };
  return (
    <a href={url} {...opening} aria-label={label} className={TILE} data-slot="receipt-thumbnail" data-opens={type ? "inline" : "download"}>
      {type?.startsWith("image/") ? <img src={url} alt="" className="size-full object-cover" /> : <FileIcon />}
    </a>
  );
}
