// The failure of the boot's parallel start: which stage failed and the cause.
export type StartupStage = "engine" | "desktop";

export class StartupFailure extends Error {
  readonly stage: StartupStage;
  readonly code: "ENGINE_LOAD" | "UNKNOWN";

  constructor(stage: StartupStage, cause: unknown) {
    super("Tavoro could not initialize.", { cause });
    this.name = "StartupFailure";
    this.stage = stage;
    this.code = stage === "engine" ? "ENGINE_LOAD" : "UNKNOWN";
  }
}
