// A QR code drawn as one SVG path, so it stays sharp at any size and carries no
// markup of the encoder's own. Dark modules are squares of one unit each; the
// border is counted in modules, as scanners expect.
import qrcode from "qrcode-generator";
import { useMemo } from "react";
import { cn } from "../cn";

export interface QrCodeProps {
  value: string;
  /** How much of the code may be lost and still read. */
  level?: "L" | "M" | "Q" | "H";
  /** Light modules around the code. */
  border?: number;
  label: string;
  className?: string;
}

/** The dark modules of the code as SVG path data, and the size of its side with the border. */
export function qrPath(value: string, level: "L" | "M" | "Q" | "H", border: number): { d: string; side: number } {
  const code = qrcode(0, level);
  code.addData(value, "Byte");
  code.make();
  const count = code.getModuleCount();
  const parts: string[] = [];
  for (let row = 0; row < count; row += 1) {
    for (let col = 0; col < count; col += 1) {
      if (code.isDark(row, col)) parts.push(`M${col + border} ${row + border}h1v1h-1z`);
    }
  }
  return { d: parts.join(""), side: count + 2 * border };
}

export function QrCode({ value, level = "M", border = 2, label, className }: QrCodeProps) {
  const { d, side } = useMemo(() => qrPath(value, level, border), [value, level, border]);
  return (
    <svg
      role="img"
      aria-label={label}
      viewBox={`0 0 ${side} ${side}`}
      shapeRendering="crispEdges"
      className={cn("size-44 bg-white", className)}
    >
      <path d={d} fill="#000" />
    </svg>
  );
}
