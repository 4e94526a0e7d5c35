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

/** The code's modules, row by row from the top, true where dark, with `border` light modules all round. */
export function qrModules(value: string, level: "L" | "M" | "Q" | "H", border: number): boolean[][] {
  const code = qrcode(0, level);
  code.addData(value, "Byte");
  code.make();
  const count = code.getModuleCount();
  const side = count + 2 * border;
  return Array.from({ length: side }, (_, row) =>
    Array.from({ length: side }, (_, col) => {
      const r = row - border;
      const c = col - border;
      return r >= 0 && c >= 0 && r < count && c < count && code.isDark(r, c);
    }),
  );
}

/** The dark modules of the code as SVG path data, and the size of its side with the border. */
export function qrPath(value: string, level: "L" | "M" | "Q" | "H", border: number): { d: string; side: number } {
  const modules = qrModules(value, level, border);
  const parts: string[] = [];
  for (const [row, cells] of modules.entries()) {
    for (const [col, dark] of cells.entries()) if (dark) parts.push(`M${col} ${row}h1v1h-1z`);
  }
  return { d: parts.join(""), side: modules.length };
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
