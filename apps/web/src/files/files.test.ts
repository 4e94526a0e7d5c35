import { invoke, isDesktopHost } from "@/host/desktop";
import { fileNameFor } from "./file-kinds";
import { FILE_UNREADABLE, openBackupFile } from "./open";
import { FILE_TOO_LARGE, MAX_SAVED_FILE_BYTES, saveFile } from "./save";

vi.mock("@/host/desktop", () => ({ isDesktopHost: vi.fn(), invoke: vi.fn() }));

const desktop = vi.mocked(isDesktopHost);
const host = vi.mocked(invoke);

// The shell's answers by command.
function shell(answers: Record<string, unknown>) {
  host.mockImplementation(async (command: string) => answers[command] ?? null);
}

beforeEach(() => {
  host.mockReset();
  desktop.mockReturnValue(true);
});

describe("file names", () => {
  it.each<[string, Parameters<typeof fileNameFor>[1], string]>([
    ["Sales March", "csv", "Sales March.csv"],
    ["A/B Traders: 2025?", "pdf", "A-B Traders- 2025-.pdf"],
    ["..hidden", "backup", "hidden.tavoro"],
    ["report.XLSX", "spreadsheet", "report.xlsx"],
    ["   ", "archive", "Tavoro.zip"],
    ["Duka\u0000la\nMama", "database", "Duka-la-Mama.sqlite"],
  ])("turns %j into a name the save dialog accepts", (suggested, kind, name) => {
    expect(fileNameFor(suggested, kind)).toBe(name);
  });

  it("keeps a long name within 180 bytes without splitting a character", () => {
    const name = fileNameFor("ñ".repeat(200), "pdf");
    expect(new TextEncoder().encode(name).length).toBeLessThanOrEqual(180);
    expect(name.endsWith("ñ.pdf")).toBe(true);
  });
});

describe("saving in the desktop program", () => {
  it("writes the bytes to the chosen file with its one-time token", async () => {
    shell({ choose_file: { token: "grant-1", name: "Sales.csv" } });
    expect(await saveFile("a,b\n", "Sales", "csv")).toBe(true);
    expect(host).toHaveBeenNthCalledWith(1, "choose_file", { kind: "csv", access: "write", suggestedName: "Sales.csv" });
    const [command, bytes, headers] = host.mock.calls[1]!;
    expect(command).toBe("write_selected_file");
    expect(new TextDecoder().decode(bytes as Uint8Array)).toBe("a,b\n");
    expect(headers).toEqual({ "x-file-token": "grant-1" });
  });

  it("writes nothing and answers false when the dialog is cancelled", async () => {
    shell({ choose_file: null });
    expect(await saveFile(new Uint8Array([1]), "Books", "backup")).toBe(false);
    expect(host).toHaveBeenCalledTimes(1);
  });

  it("refuses a file over 50 MiB before the dialog opens", async () => {
    const big = new Blob([new Uint8Array(MAX_SAVED_FILE_BYTES + 1)]);
    await expect(saveFile(big, "Books", "backup")).rejects.toMatchObject({ message: FILE_TOO_LARGE, code: "TOO_LARGE" });
    expect(host).not.toHaveBeenCalled();
  });
});

describe("saving in a browser", () => {
  it("offers a download under the cleaned name and releases its address after ten seconds", async () => {
    desktop.mockReturnValue(false);
    vi.useFakeTimers();
    const create = vi.fn(() => "blob:fake");
    const revoke = vi.fn();
    Object.assign(URL, { createObjectURL: create, revokeObjectURL: revoke });
    const clicked: HTMLAnchorElement[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });
    try {
      expect(await saveFile("%PDF-", "Invoice 7/2025", "pdf")).toBe(true);
      expect(clicked[0]!.download).toBe("Invoice 7-2025.pdf");
      expect((create.mock.calls[0] as unknown as [Blob])[0].type).toBe("application/pdf");
      vi.advanceTimersByTime(9_999);
      expect(revoke).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(revoke).toHaveBeenCalledWith("blob:fake");
      expect(host).not.toHaveBeenCalled();
    } finally {
      click.mockRestore();
      vi.useRealTimers();
    }
  });
});

describe("opening a backup in the desktop program", () => {
  it.each([
    ["bytes", new Uint8Array([7, 8, 9])],
    ["an array buffer", new Uint8Array([7, 8, 9]).buffer],
    ["base64 data", { data: "BwgJ" }],
  ])("reads a reply of %s", async (_case, reply) => {
    shell({ choose_file: { token: "grant-2", name: "Duka.tavoro" }, read_selected_file: reply });
    const file = await openBackupFile();
    expect(file?.name).toBe("Duka.tavoro");
    expect(file?.type).toBe("application/octet-stream");
    expect([...new Uint8Array(await file!.arrayBuffer())]).toEqual([7, 8, 9]);
    expect(host).toHaveBeenNthCalledWith(1, "choose_file", { kind: "backup", access: "read" });
    expect(host).toHaveBeenNthCalledWith(2, "read_selected_file", { token: "grant-2" });
  });

  it("answers nothing on cancel and fails on a reply without bytes", async () => {
    shell({ choose_file: null });
    expect(await openBackupFile()).toBeNull();
    shell({ choose_file: { token: "t", name: "x.tavoro" }, read_selected_file: { data: 42 } });
    await expect(openBackupFile()).rejects.toThrow(FILE_UNREADABLE);
  });

  it("uses the browser's file picker outside the desktop program", async () => {
    desktop.mockReturnValue(false);
    const click = vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(function (this: HTMLInputElement) {
      expect(this.accept).toBe(".tavoro");
      this.dispatchEvent(new Event("cancel"));
    });
    try {
      expect(await openBackupFile()).toBeNull();
      expect(host).not.toHaveBeenCalled();
    } finally {
      click.mockRestore();
    }
  });
});
