// @vitest-environment node
import { describe, expect, it } from "vitest";
import { OPENED_BATCH_LIMIT, SyncCryptoError, makeSpaceKey, openBatch, sealBatch, splitParts } from "./sync-crypto";

const KEY = makeSpaceKey();
const CONTEXT = { businessId: "biz00001", spaceId: "sp_1", batchId: "batch-1" };

describe("sealed batches", () => {
  it("carry an attachment of the largest allowed size within the batch's eight parts, and open to the same payload", async () => {
    const bytes = Array.from({ length: 1_572_864 }, (_, at) => (at * 2_654_435_761) % 251);
    const payload = { v: 1, node: "node0001", ops: [{ tbl: "attachments", pk: ["a1"], op: "i", cols: { bytes } }] };
    const sealed = await sealBatch(KEY, CONTEXT, payload);
    expect(splitParts(sealed, 524_288).length).toBeLessThanOrEqual(8);
    expect(await openBatch(KEY, CONTEXT, sealed)).toEqual(payload);
    await expect(openBatch(KEY, { ...CONTEXT, batchId: "batch-2" }, sealed)).rejects.toBeInstanceOf(SyncCryptoError);
  });

  it("refuses a batch that would open past the limit", async () => {
    const sealed = await sealBatch(KEY, CONTEXT, { v: 1, node: "node0001", ops: [], pad: "0".repeat(OPENED_BATCH_LIMIT) });
    await expect(openBatch(KEY, CONTEXT, sealed)).rejects.toBeInstanceOf(SyncCryptoError);
  });
});
