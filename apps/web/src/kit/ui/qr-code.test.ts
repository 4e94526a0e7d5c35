import { describe, expect, it } from "vitest";
import { qrPath } from "./qr-code";

// The three finder patterns sit at fixed places whatever the data; checking them
// and the border catches a wrong module count or an offset drawing.
describe("qrPath", () => {
  it("draws a version-5 code for an authenticator address with its border and finder corners", () => {
    const uri = "otpauth://totp/Tavoro:ann%40example.co.ke?secret=JBSWY3DPEHPK3PXPJBSWY3DP&issuer=Tavoro";
    const { d, side } = qrPath(uri, "M", 2);
    const modules = side - 4;
    expect((modules - 17) % 4).toBe(0);
    expect(modules).toBeGreaterThanOrEqual(33);
    const dark = new Set(d.split("z").filter(Boolean).map((cell) => cell.slice(1, cell.indexOf("h"))));
    const at = (col: number, row: number) => dark.has(`${col + 2} ${row + 2}`);
    const corners: [number, number][] = [
      [0, 0],
      [modules - 7, 0],
      [0, modules - 7],
    ];
    for (const [x, y] of corners) {
      for (let i = 0; i < 7; i += 1) {
        expect([at(x + i, y), at(x + i, y + 6), at(x, y + i), at(x + 6, y + i)]).toEqual([true, true, true, true]);
      }
      expect(at(x + 1, y + 1)).toBe(false);
      expect(at(x + 3, y + 3)).toBe(true);
    }
    expect([...dark].some((cell) => cell.startsWith("0 ") || cell.startsWith("1 "))).toBe(false);
  });
});
