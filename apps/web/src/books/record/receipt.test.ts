import { encodeShrinking, prepareReceipt, RECEIPT_MESSAGES, scaledSize, showsInline } from "./receipt";

const blobOf = (size: number, type = "image/jpeg") => new Blob([new Uint8Array(size)], { type });

describe("receipt preparation", () => {
  it.each([
    [3000, 2000, 1600, 1067],
    [2000, 3000, 1067, 1600],
    [1600, 900, 1600, 900],
    [800, 600, 800, 600],
    [4000, 1, 1600, 1],
  ])("stores a %d×%d photo at %d×%d", (width, height, storedWidth, storedHeight) => {
    expect(scaledSize(width, height)).toEqual({ width: storedWidth, height: storedHeight });
  });

  it("encodes at lower qualities only while the photo is over 250 kB", async () => {
    const asked: number[] = [];
    const sizes: Record<number, number> = { 0.72: 400_000, 0.6: 260_000, 0.5: 240_000, 0.4: 1 };
    const result = await encodeShrinking(async (quality) => {
      asked.push(quality);
      return blobOf(sizes[quality]!);
    });
    expect(asked).toEqual([0.72, 0.6, 0.5]);
    expect(result.size).toBe(240_000);
  });

  it("refuses a photo still too large at the lowest quality, and a failed encoding", async () => {
    await expect(encodeShrinking(async () => blobOf(1_500_001))).rejects.toThrow(RECEIPT_MESSAGES.tooLarge);
    await expect(encodeShrinking(async () => null)).rejects.toThrow("Could not read this photo");
  });

  it("keeps a PDF up to 1.5 MB as it is and refuses a larger one or another kind of file", async () => {
    const kept = await prepareReceipt(blobOf(1_500_000, "application/pdf"));
    expect(kept).toMatchObject({ mime: "application/pdf", previewUrl: null });
    expect(kept.bytes.length).toBe(1_500_000);
    await expect(prepareReceipt(blobOf(1_600_000, "application/pdf"))).rejects.toThrow(
      "This PDF is larger than 1.5 MB. Take a photo of the receipt instead.",
    );
    await expect(prepareReceipt(blobOf(10, "text/html"))).rejects.toThrow("Choose a photo of the receipt (or a PDF).");
  });

  it("shows a stored receipt inside the page only when the engine says inline", () => {
    expect(showsInline({ disposition: "inline" })).toBe(true);
    expect(showsInline({ disposition: "attachment" })).toBe(false);
    expect(showsInline(null)).toBe(false);
  });
});
