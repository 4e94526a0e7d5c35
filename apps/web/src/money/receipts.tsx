// A stored receipt as a thumbnail that opens it. Receipts come from other devices
// too, with a type they declare that is never trusted: only bytes that are really a
// picture show, as a picture of the type sniffed from them; anything else (SVG,
// HTML, a PDF, a "picture" that is really a page) is only ever downloaded.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useMemo } from "react";
import { db } from "@/engine/client";
import { attachmentBlob, attachmentBytes } from "@/files/attachment-view";
import { Skeleton } from "@/kit";

interface ServedAttachment {
  mime?: string;
  bytes?: Uint8Array | number[] | null;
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
  const shown = useMemo(() => {
    if (!file.data) return null;
    const { view, blob } = attachmentBlob(attachmentBytes(file.data.bytes));
    return { image: view.opens === "image", url: URL.createObjectURL(blob) };
  }, [file.data]);
  useEffect(() => () => void (shown && URL.revokeObjectURL(shown.url)), [shown]);
  if (file.isPending) return <Skeleton className="size-20" />;
  if (!file.data || !shown) return null;
  // A file that may not show in the page is saved, never navigated to.
  const opening = shown.image ? { target: "_blank", rel: "noopener noreferrer" } : { download: "receipt", rel: "noopener" };
  return (
    <a href={shown.url} {...opening} aria-label={label} className={TILE} data-slot="receipt-thumbnail" data-opens={shown.image ? "inline" : "download"}>
      {shown.image ? <img src={shown.url} alt="" className="size-full object-cover" /> : <FileIcon />}
    </a>
  );
}
