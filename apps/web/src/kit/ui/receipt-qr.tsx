// A fiscal receipt's link as a QR code, black on white with crisp edges, for a
// customer to check the receipt with KRA; a link too long to encode draws nothing.
import { useMemo } from "react";
import { cn } from "../cn";
import { qrPath } from "./qr-code";

export function ReceiptQr({ url, label, className }: { url: string; label: string; className?: string }) {
  const path = useMemo(() => {
    try {
      return qrPath(url, "M", 2);
    } catch {
      return null;
    }
  }, [url]);
  if (!path) return null;
  return (
    <svg role="img" aria-label={label} viewBox={`0 0 ${path.side} ${path.side}`} shapeRendering="crispEdges" className={cn("size-32 bg-white", className)}>
      <path d={path.d} fill="#000" />
    </svg>
  );
}
