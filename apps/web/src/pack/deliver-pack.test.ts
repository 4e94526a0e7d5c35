// Handing the pack over: the share sheet and its outcomes, the fall back to saving, the
// toast after a download, and the words of a failure.
import { DbError } from "@/base/db-error";
import { saveFile } from "@/files/save";
import { toast } from "@/notify/notify";
import { TOO_MANY_ROWS } from "@/kit/export/run-export";
import { deliverPack, PACK_FAILED, packFailureMessage, SHARE_TITLE } from "./deliver-pack";

vi.mock("@/files/save", () => ({ saveFile: vi.fn() }));
vi.mock("@/notify/notify", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

const file = new File([new Uint8Array([80, 75, 5, 6])], "tavoro-duka-for-accountant-2024-01-31.zip", { type: "application/zip" });
const share = vi.fn();

beforeEach(() => {
  vi.mocked(saveFile).mockReset();
  vi.mocked(toast.success).mockClear();
  share.mockReset();
  Object.defineProperty(navigator, "share", { value: share, configurable: true });
});

const failure = (name: string) => Object.assign(new Error(name), { name });

describe("delivering the pack", () => {
  it("offers the file to the share sheet under its title", async () => {
    share.mockResolvedValue(undefined);
    expect(await deliverPack(file, true)).toBe("shared");
    expect(share).toHaveBeenCalledWith({ files: [file], title: SHARE_TITLE });
    expect(saveFile).not.toHaveBeenCalled();
  });

  it.each([
    ["a share the person cancels", failure("AbortError"), null, "cancelled"],
    ["a share the device refuses, then saved", failure("NotAllowedError"), true, "downloaded"],
    ["a share that fails otherwise, then the dialog closed", failure("DataError"), false, "cancelled"],
  ])("%s", async (_, error, saved, outcome) => {
    share.mockRejectedValue(error);
    vi.mocked(saveFile).mockResolvedValue(saved ?? false);
    expect(await deliverPack(file, true)).toBe(outcome);
    expect(vi.mocked(saveFile).mock.calls.length).toBe(saved === null ? 0 : 1);
  });

  it("saves through the files module when the device cannot share, and says so once saved", async () => {
    vi.mocked(saveFile).mockResolvedValue(true);
    expect(await deliverPack(file, false)).toBe("downloaded");
    expect(share).not.toHaveBeenCalled();
    expect(saveFile).toHaveBeenCalledWith(file, file.name, "archive");
    expect(toast.success).toHaveBeenCalledWith("Saved tavoro-duka-for-accountant-2024-01-31.zip");
  });

  it("says nothing when the save dialog is closed", async () => {
    vi.mocked(saveFile).mockResolvedValue(false);
    expect(await deliverPack(file, false)).toBe("cancelled");
    expect(toast.success).not.toHaveBeenCalled();
  });
});

describe("the words of a failed pack", () => {
  it.each([
    [new Error(TOO_MANY_ROWS), TOO_MANY_ROWS],
    [new Error("File too large for a zip"), "File too large for a zip"],
    [new DbError("No books are open", "INVALID_INPUT"), "No books are open"],
    [new DbError("Choose up to 12 months per file.", "INVALID_INPUT"), "Choose up to 12 months per file."],
    [new DbError("You've reached today's 50 exports. More are available tomorrow.", "EXPORT_LIMIT"), "You've reached today's export limit. More are available tomorrow."],
    [new Error("t.map is not a function"), PACK_FAILED],
    [new DbError("disk I/O error", "STORAGE_IO"), PACK_FAILED],
  ])("%s → %j", (error, words) => {
    expect(packFailureMessage(error)).toBe(words);
  });
});
