// The set-up wizard: what the business is, where its books live, which
// features it uses, where its money is, and its invoice and tax details; then
// the books are created in one run that can be repeated after a failure.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { SITE_URL } from "@/base/constants";
import { storedReferralKind } from "@/base/telemetry";
import { bookToday } from "@/books";
import { db } from "@/engine/client";
import { methodServed } from "@/engine/method-policy";
import { invalidateBooks } from "@/engine/query-client";
import { fieldMoney, unreadableAmountMessage } from "@/kit/field-money";
import { formatLongDate } from "@/kit/format";
import { useRouteBuilt } from "@/kit/route-built";
import { DatePicker } from "@/kit/pickers/date-picker";
import { DisabledReason } from "@/kit/overlays/tooltip";
import { Button } from "@/kit/ui/button";
import { Checkbox, Collapsible, RadioGroup, Switch } from "@/kit/ui/controls";
import { toast } from "@/notify/notify";
import { cloudApi } from "@/online/cloud-api";
import { availablePacks, packById, type CountryPack } from "@/packs/packs";
import { CentredPage, InputRow, Notice } from "@/signin/parts";
import { Spinner } from "@/kit/ui/loading";
import { core } from "@/wasm/core";
import { isCloudBook } from "@/device/businesses";
import { DisabledReason as NextReason } from "@/kit/overlays/tooltip";
import { SignInMethods } from "@/signin/methods";
import { displayName, useSession } from "@/signin/session";
import { TwoStepSetupDialog } from "@/signin/two-step";
import {
  clearSetupSession,
  provisionCloudBooks,
  readDraft,
  readPending,
  saveDraft,
  savePending,
  WHERE_KEY,
  type CloudStage,
} from "./cloud-setup";
import { createBooks, creationPlan, type CreationClient } from "./create";
import { addingBusiness, discardUnfinished, openBusiness } from "./open-business";
import { JoinTeamDialog } from "./join-team";
import { deviceJoiner, pairCodeOf } from "./device-join";
import { JoinDeviceDialog } from "./join-device-dialog";
import { restoreOpener } from "./restore-link";
import {
  appliedBlocks,
  excludedModules,
  KIND_LABELS,
  moduleInfo,
  pickedFor,
  PLACES,
  offeredModules,
  toggleModule,
  toggleNote,
  type Blocks,
  type Kind,
  type Size,
} from "./modules";
import {
  accountNameFor,
  addBranch,
  askedBalances,
  balanceErrors,
  balanceKey,
  branchCountOf,
  branchErrors,
  BRANCH_NAME_MAX,
  detailsErrors,
  fitBranches,
  initialValues,
  MAX_BRANCHES,
  NAME_MAX,
  nameError,
  packPlaces,
  recommendedPlaces,
  removeBranch,
  SIZES,
  staffError,
  startDateError,
  startDateOf,
  usesBranches,
  type BalanceReader,
  type BranchChoice,
  type DateTools,
  type MoneyPlace,
  type StartChoice,
  type WizardValues,
} from "./wizard";
import { FieldError } from "@/kit/form/layout";

type Step = "business" | "where" | "blocks" | "money" | "details";

const STEP_TITLES: Record<Step, string> = {
  business: "Set up your business",
  where: "Where should it live?",
  blocks: "What does your business use?",
  money: "Your money",
  details: "Invoice and tax details",
};

// The short names of the steps, listed under the progress bar so the user sees
// what is left as well as how far they are.
const STEP_NAMES: Record<Step, string> = {
  business: "Your business",
  where: "Where it lives",
  blocks: "Features",
  money: "Your money",
  details: "Details",
};

const NOTE_MS = 3_000;
const CLOUD_STATUS_MS = 5 * 60_000;

const TIME_ZONE_PACKS: Record<string, string> = {
  "Africa/Nairobi": "ke",
  "Africa/Johannesburg": "za",
  "Africa/Maseru": "za",
  "Africa/Mbabane": "za",
  "Africa/Lagos": "ng",
};

function choosePack(packs: CountryPack[]): string {
  const wanted = new URLSearchParams(window.location.search).get("pack");
  if (wanted && packs.some((p) => p.id === wanted)) return wanted;
  const zone = TIME_ZONE_PACKS[Intl.DateTimeFormat().resolvedOptions().timeZone];
  if (zone && packs.some((p) => p.id === zone)) return zone;
  return packs[0]?.id ?? "ke";
}

// The new book's calendar: its today by the chosen pack's zone (the book has no
// zone of its own yet), read when a date is first needed, since the core module
// may still be loading when the first step shows.
function dateTools(packId: string): DateTools {
  let today: string | undefined;
  return {
    get today() {
      today ??= bookToday({ packId }, null);
      return today;
    },
    addDays: (date, days) => core.addDays(date, days),
    isIsoDate: (text) => core.isIsoDate(text),
    yearStart: (date, start) => core.fiscalYearOf(date, start).from,
  };
}

const nowMs = (): number => Date.now();

// A supplier who came through a customer's invitation goes on to accept it once
// the books exist; everyone else starts at home.
const landingAfterSetup = (): "/" | "/supplier" => (storedReferralKind() === "supplier" ? "/supplier" : "/");

function wantsCloud(): boolean {
  return new URLSearchParams(window.location.search).get("where") === "cloud" || sessionStorage.getItem(WHERE_KEY) === "cloud";
}

function stepsFor(values: WizardValues, cloudAvailable: boolean, resumed = false): Step[] {
  const where = resumed || (cloudAvailable && values.size !== "" && values.size !== "solo");
  return where ? ["business", "where", "blocks", "money", "details"] : ["business", "blocks", "money", "details"];
}

export function SetupPage() {
  // Values wait only in the tab that made new cloud books; the business is asked after.
  const [pending] = useState(() => {
    const waiting = readPending();
    return waiting && isCloudBook() ? waiting : null;
  });
  return pending ? <FinishCloudSetup values={pending} /> : <SetupWizard />;
}

/** The new cloud business, opened after its books were made: the same creation steps, run here. */
function FinishCloudSetup({ values }: { values: WizardValues }) {
  const navigate = useNavigate();
  const { built } = useRouteBuilt();
  const queryClient = useQueryClient();
  const started = useRef(false);
  const [error, setError] = useState<string | null>(null);
  const run = async () => {
    setError(null);
    try {
      const pack = packById(values.packId);
      const plan = creationPlan(values, {
        pack,
        dates: dateTools(pack.id),
        now: nowMs(),
        saveBranches: methodServed("saveDimension"),
        remote: true,
        built,
      });
      await createBooks(db as unknown as CreationClient, plan);
      clearSetupSession();
      toast.success("Your business is ready");
      await invalidateBooks(queryClient);
      await navigate({ to: landingAfterSetup() });
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    }
  };
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void run();
  });
  return (
    <CentredPage title={error ? "Setting up your business didn't finish" : "Setting up your business…"}>
      {error ? (
        <>
          <Notice>{error}</Notice>
          <Button onClick={() => void run()}>Try again</Button>
        </>
      ) : (
        <Spinner />
      )}
    </CentredPage>
  );
}

function SetupWizard() {
  const { built } = useRouteBuilt();
  const packs = useMemo(() => availablePacks(), []);
  const [resumed] = useState(() => readDraft(packs.map((p) => p.id)));
  const [values, setValues] = useState<WizardValues>(() => {
    const start = initialValues(choosePack(packs), wantsCloud() ? "cloud" : "device");
    if (!resumed) return start;
    const pack = packById((resumed.packId as string) ?? start.packId);
    return { ...start, ...resumed, where: "cloud", moneyPlaces: recommendedPlaces(pack, resumed.size ?? "", resumed.kind ?? "") };
  });
  const [step, setStep] = useState<Step>(resumed ? "where" : "business");
  const [stage, setStage] = useState<CloudStage | null>(null);
  const [adding] = useState(addingBusiness);
  const [touchedWhere, setTouchedWhere] = useState(false);
  const { session } = useSession(values.where === "cloud" || resumed !== null);
  const [tried, setTried] = useState(false);
  const [creating, setCreating] = useState(false);
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const heading = useRef<HTMLHeadingElement>(null);
  const search = useSearch({ strict: false }) as { join?: unknown };
  const joinAsked = search.join === "1" || search.join === 1;
  const [joining, setJoining] = useState(joinAsked);
  useEffect(() => {
    // The flag opened the dialog; it leaves the address so a reload does not reopen it.
    if (joinAsked) void navigate({ to: "/setup", search: (prev: Record<string, unknown>) => ({ ...prev, join: undefined }) as never, replace: true });
  }, [joinAsked, navigate]);
  // The pairing link of another device opens its dialog with the code filled in; the
  // code leaves the address at once, as it works only once.
  const [pairing, setPairing] = useState<string | null>(() => (deviceJoiner() ? pairCodeOf(window.location.hash) : null));
  useEffect(() => {
    if (pairCodeOf(window.location.hash) !== null) window.history.replaceState(window.history.state, "", window.location.pathname + window.location.search);
  }, []);
  const joinDevice = deviceJoiner();
  // Cloud books matter only to a team; a one-person business never asks the service.
  const cloud = useQuery({
    queryKey: ["cloud", "status"],
    queryFn: () => cloudApi.status(),
    staleTime: CLOUD_STATUS_MS,
    meta: { inlineError: true },
    enabled: (values.size !== "" && values.size !== "solo") || resumed !== null || values.where === "cloud",
  });
  const cloudAvailable = cloud.data?.enabled === true;
  // Without cloud books available the choice falls back to this device.
  const where = cloudAvailable ? values.where : "device";
  // Branch names are asked only once the engine can save them.
  const saveBranches = methodServed("saveDimension");
  const pack = packById(values.packId);
  const dates = useMemo(() => dateTools(values.packId), [values.packId]);
  const steps = stepsFor(values, cloudAvailable, resumed !== null);
  const cloudUsable = cloudAvailable && session !== null && session.user.twoFactorEnabled;
  const whereBlocked = step === "where" && where === "cloud" && !cloudUsable;
  useEffect(() => {
    // Leaving to sign in keeps the first step's answers in this tab.
    if (step === "where" && where === "cloud" && !session) saveDraft(values);
  }, [step, values, session, where]);
  const index = steps.indexOf(step);
  const set = (patch: Partial<WizardValues>) => setValues((v) => ({ ...v, ...patch }));
  const [left, setLeft] = useState<ReadonlySet<string>>(() => new Set());
  const pointerHeld = usePointerHeld();
  const leave = (field: string) => {
    const mark = () => setLeft((fields) => (fields.has(field) ? fields : new Set(fields).add(field)));
    // A field left by pressing a button or link shows its error once that click has
    // landed: shown at once, the error would move the button from under the pointer.
    if (pointerHeld.current) window.addEventListener("pointerup", () => window.setTimeout(mark), { once: true });
    else mark();
  };

  useEffect(() => {
    // A new step is announced by its heading, unless one of its own fields took the
    // focus as it opened (the business name does): moving it away would count that
    // field as left, and show its error before anything was typed.
    const active = document.activeElement;
    const fieldFocused = active instanceof HTMLElement && active.matches("input, select, textarea") && !!active.closest("main")?.contains(heading.current);
    if (!fieldFocused) heading.current?.focus();
    window.scrollTo?.(0, 0);
  }, [step]);

  const count = branchCountOf(values);
  const ctx = { kind: values.kind, size: values.size, branchCount: count, packId: pack.id, cloud: where === "cloud", built };
  const blocks = appliedBlocks(ctx, values.blocks ?? {}, values.touched);

  const errors = stepErrors(step, values, blocks, pack, dates, saveBranches);
  const next = async () => {
    setTried(true);
    if (Object.keys(errors).length > 0) return;
    setTried(false);
    // A team that moves on before the service has said whether cloud books are
    // offered waits for that answer, so the choice of where is not skipped.
    let cloudOffered = cloudAvailable;
    if (step === "business" && values.size !== "solo" && cloud.data === undefined) {
      cloudOffered = (await cloud.refetch()).data?.enabled === true;
    }
    if (step === "business") {
      const noCloud = (!cloudOffered || values.size === "solo") && !resumed;
      const where = noCloud ? "device" : touchedWhere || wantsCloud() ? values.where : "cloud";
      set({
        where,
        moneyPlaces: values.moneyTouched ? values.moneyPlaces : recommendedPlaces(pack, values.size, values.kind),
        ...fitBranches(values, values.size === "solo" ? 1 : Math.max(count, values.branchCount === "4+" ? 4 : count)),
      });
    }
    if (step === "details") {
      await create();
      return;
    }
    setStep(stepsFor(values, cloudOffered, resumed !== null)[index + 1] ?? step);
  };

  const create = async () => {
    setCreating(true);
    try {
      const plan = creationPlan({ ...values, where }, { pack, dates, now: nowMs(), saveBranches, built });
      if (where === "cloud") {
        const business = await provisionCloudBooks(cloudApi, values, pack, setStage);
        savePending(values);
        await openBusiness(business.id);
        return;
      }
      clearSetupSession();
      await createBooks(db as unknown as CreationClient, plan);
      toast.success("Your business is ready");
      await invalidateBooks(queryClient);
      await navigate({ to: landingAfterSetup() });
    } catch (error) {
      const description = error instanceof Error ? error.message : String(error);
      if (where === "cloud") toast.error("Setting up your business didn't finish", { description });
      else toast.error("Your business couldn't be created", { description });
    } finally {
      setCreating(false);
      setStage(null);
    }
  };

  // A field's error shows once the field has been left, or after Next was tried.
  const shownErrors = tried ? errors : Object.fromEntries(Object.entries(errors).filter(([field]) => left.has(field)));
  return (
    <main className="min-h-screen bg-muted/30 px-4 py-8">
      <div className="mx-auto grid max-w-2xl gap-6">
        <header className="grid gap-2">
          <div className="flex items-center justify-between">
            <p className="text-sm text-muted-foreground">
              Step {index + 1} of {steps.length}
            </p>
            {adding && (
              <Button variant="ghost" size="sm" onClick={() => void discardUnfinished()}>
                Cancel
              </Button>
            )}
          </div>
          <div className="h-1.5 overflow-hidden rounded-full bg-muted" role="progressbar" aria-valuemin={1} aria-valuemax={steps.length} aria-valuenow={index + 1}>
            <div className="h-full bg-primary transition-all" style={{ width: `${((index + 1) / steps.length) * 100}%` }} />
          </div>
          <ol aria-label="Steps" className="flex flex-wrap gap-x-4 gap-y-1 text-xs text-muted-foreground">
            {steps.map((name, at) => (
              <li key={name} aria-current={at === index ? "step" : undefined} className={at === index ? "font-medium text-foreground" : at < index ? "text-foreground/70" : undefined}>
                {STEP_NAMES[name]}
              </li>
            ))}
          </ol>
        </header>
        <section className="grid gap-5 rounded-xl border bg-background p-6 shadow-sm sm:p-8">
          <h1 ref={heading} tabIndex={-1} className="text-2xl font-semibold tracking-tight outline-none">
            {step === "business" && adding ? "Add a business" : STEP_TITLES[step]}
          </h1>
          <div
            className="grid gap-5"
            onKeyDown={(event) => {
              const target = event.target as HTMLElement;
              if (event.key === "Enter" && target.tagName === "INPUT" && step !== "details") {
                event.preventDefault();
                void next();
              }
            }}
          >
            {step === "business" && <BusinessStep values={values} set={set} leave={leave} packs={packs} errors={shownErrors} />}
            {step === "where" && (
              <WhereStep
                values={{ ...values, where }}
                set={(patch) => {
                  setTouchedWhere(true);
                  set(patch);
                }}
                cloudAvailable={cloudAvailable}
              />
            )}
            {step === "blocks" && (
              <BlocksStep
                values={values}
                set={set}
                leave={leave}
                blocks={blocks}
                offered={offeredModules(ctx)}
                excluded={excludedModules(ctx)}
                errors={shownErrors}
                saveBranches={saveBranches}
                offerCloud={cloudAvailable && where === "device" && values.size !== "" && values.size !== "solo"}
                useCloud={() => {
                  setTouchedWhere(true);
                  set({ where: "cloud" });
                  setStep("where");
                }}
              />
            )}
            {step === "money" && <MoneyStep values={values} set={set} leave={leave} pack={pack} dates={dates} errors={shownErrors} />}
            {step === "details" && <DetailsStep values={values} set={set} leave={leave} errors={shownErrors} />}
          </div>
          <footer className="flex items-center justify-between gap-3 border-t pt-5">
            {index > 0 ? (
              <Button variant="outline" onClick={() => setStep(steps[index - 1] as Step)} disabled={creating}>
                Back
              </Button>
            ) : (
              <span />
            )}
            {step === "details" ? (
              <DisabledReason reason="Tick the box to agree to the Terms first" disabled={!values.termsAccepted}>
                <Button onClick={() => void next()} disabled={!values.termsAccepted || creating}>
                  {stage === "settingUp" ? "Setting up your business…" : creating ? "Creating your business…" : "Create business"}
                </Button>
              </DisabledReason>
            ) : (
              <NextReason reason="Sign in first" disabled={whereBlocked}>
                <Button onClick={() => void next()} disabled={whereBlocked}>
                  Next
                </Button>
              </NextReason>
            )}
          </footer>
        </section>
        {step === "business" && <OtherWaysIn adding={adding} onJoin={() => setJoining(true)} onJoinDevice={joinDevice ? () => setPairing("") : null} />}
        <JoinTeamDialog open={joining} onClose={() => setJoining(false)} />
        {joinDevice && pairing !== null && (
          <JoinDeviceDialog
            join={joinDevice}
            initialCode={pairing}
            onClose={() => setPairing(null)}
            onDone={() => {
              setPairing(null);
              void invalidateBooks(queryClient).then(() => navigate({ to: "/" }));
            }}
          />
        )}
      </div>
    </main>
  );
}

function stepErrors(
  step: Step,
  values: WizardValues,
  blocks: Blocks,
  pack: CountryPack,
  dates: DateTools,
  saveBranches: boolean,
): Record<string, string> {
  const out: Record<string, string> = {};
  const put = (key: string, error: string | null) => {
    if (error) out[key] = error;
  };
  if (step === "business") {
    put("name", nameError(values.name));
    if (values.kind === "") out.kind = "Choose what your business does";
    if (values.size === "") out.size = "Choose how many people work here";
    put("staffCount", staffError(values.size, values.staffCount));
  }
  if (step === "blocks" && saveBranches && usesBranches(branchCountOf(values), blocks)) {
    Object.assign(out, branchErrors(values.branches.slice(0, branchCountOf(values))));
  }
  if (step === "money") {
    if (!packPlaces(pack).some((p) => values.moneyPlaces.includes(p))) out.places = "Choose at least one";
    put("start", startDateError(startDateOf(values, pack, dates), dates));
    if (startDateError(startDateOf(values, pack, dates), dates) === null) Object.assign(out, balanceErrors(values, pack, balanceMoney(pack)));
  }
  if (step === "details") Object.assign(out, detailsErrors(values));
  return out;
}

type StepProps = {
  values: WizardValues;
  set: (patch: Partial<WizardValues>) => void;
  /** Marks a field as left once, so its error shows from then on. */
  leave?: (field: string) => void;
};

function Question({ label, hint, error, children }: { label: string; hint?: string; error?: string; children: ReactNode }) {
  return (
    <fieldset className="grid gap-2">
      <legend className="mb-1 text-sm font-medium">{label}</legend>
      {hint && <p className="text-xs text-muted-foreground">{hint}</p>}
      {children}
      {error && <FieldError messages={[error]} />}
    </fieldset>
  );
}

/** Whether a pointer is pressed on the page now. */
function usePointerHeld(): { readonly current: boolean } {
  const held = useRef(false);
  useEffect(() => {
    const down = () => (held.current = true);
    const up = () => (held.current = false);
    window.addEventListener("pointerdown", down, true);
    window.addEventListener("pointerup", up, true);
    window.addEventListener("pointercancel", up, true);
    return () => {
      window.removeEventListener("pointerdown", down, true);
      window.removeEventListener("pointerup", up, true);
      window.removeEventListener("pointercancel", up, true);
    };
  }, []);
  return held;
}

function BusinessStep({ values, set, leave, packs, errors }: StepProps & { packs: CountryPack[]; errors: Record<string, string> }) {
  const size = SIZES.find((s) => s.value === values.size);
  return (
    <>
      <InputRow
        label="Business name"
        value={values.name}
        maxLength={NAME_MAX}
        autoFocus
        onChange={(name) => set({ name })}
        onBlur={() => leave?.("name")}
        error={errors.name}
      />
      <div className="grid gap-1.5">
        <label htmlFor="setup-kind" className="text-sm font-medium">
          What does it do?
        </label>
        <select
          id="setup-kind"
          className="h-9 rounded-md border bg-background px-3 text-sm"
          value={values.kind}
          aria-invalid={errors.kind ? true : undefined}
          onChange={(event) => set({ kind: event.target.value as Kind })}
        >
          <option value="" disabled>
            Choose…
          </option>
          {(Object.keys(KIND_LABELS) as Kind[]).map((kind) => (
            <option key={kind} value={kind}>
              {KIND_LABELS[kind]}
            </option>
          ))}
        </select>
        {errors.kind && <FieldError messages={[errors.kind]} />}
      </div>
      <Question label="How many people work here?" error={errors.size}>
        <RadioGroup
          className="grid-cols-2 sm:grid-cols-4"
          aria-label="How many people work here?"
          options={SIZES.map((s) => ({ value: s.value, label: s.label }))}
          value={values.size}
          onValueChange={(value) => set({ size: value as Size, staffCount: "" })}
        />
      </Question>
      {size && (size.value === "small" || size.value === "mid") && (
        <InputRow
          label="Exact number"
          optional
          inputMode="numeric"
          value={values.staffCount}
          onChange={(staffCount) => set({ staffCount })}
          onBlur={() => leave?.("staffCount")}
          error={errors.staffCount}
        />
      )}
      {values.size !== "" && values.size !== "solo" && (
        <Question label="How many branches?" hint="Shops, outlets or offices with their own sales or stock.">
          <RadioGroup
            className="grid-cols-4"
            aria-label="How many branches?"
            options={[
              { value: "1", label: "1" },
              { value: "2", label: "2" },
              { value: "3", label: "3" },
              { value: "4+", label: "4 or more" },
            ]}
            value={values.branchCount}
            onValueChange={(value) => set({ branchCount: value as BranchChoice })}
          />
        </Question>
      )}
      {packs.length > 1 && (
        <div className="grid gap-1.5">
          <label htmlFor="setup-pack" className="text-sm font-medium">
            Country
          </label>
          <select
            id="setup-pack"
            className="h-9 rounded-md border bg-background px-3 text-sm"
            value={values.packId}
            onChange={(event) => set({ packId: event.target.value, moneyTouched: false, importMpesa: false })}
          >
            {packs.map((p) => (
              <option key={p.id} value={p.id}>
                {p.country} ({p.currency.code})
              </option>
            ))}
          </select>
          <p className="text-xs text-muted-foreground">Sets your currency and tax rules.</p>
        </div>
      )}
      <label className="flex items-center gap-2 text-sm">
        <Checkbox checked={values.switching} onCheckedChange={(switching) => set({ switching })} />
        Moving from Excel or other software
      </label>
    </>
  );
}

function WhereStep({ values, set, cloudAvailable }: StepProps & { cloudAvailable: boolean }) {
  const team = values.size !== "solo";
  const { session } = useSession();
  const [twoStep, setTwoStep] = useState(false);
  const options = [
    ...(cloudAvailable
      ? [{ value: "cloud", label: `Tavoro Cloud — Your team works together, each with a role.${team ? " Recommended" : ""}` }]
      : []),
    { value: "device", label: `This device — On this device only. Works offline.${team ? "" : " Recommended"}` },
  ];
  return (
    <div className="grid gap-2">
      <RadioGroup
        aria-label="Where should it live?"
        options={options}
        value={values.where}
        onValueChange={(where) => set({ where: where as "device" | "cloud" })}
      />
      {values.where === "device" && team && <p className="text-sm text-muted-foreground">Only you can work in device books.</p>}
      {values.where === "cloud" &&
        (!session ? (
          <div className="grid gap-3 rounded-md border p-4">
            <p className="text-sm font-medium">Sign in to use Tavoro Cloud</p>
            <SignInMethods callback="/setup?where=cloud" size="default" />
          </div>
        ) : (
          <div className="grid gap-2 text-sm">
            <p>Signed in as {displayName(session)}</p>
            {!session.user.twoFactorEnabled && (
              <>
                <p>Cloud books need two-step sign-in: a code from an authenticator app after you sign in.</p>
                <Button variant="outline" className="justify-self-start" onClick={() => setTwoStep(true)}>
                  Switch on two-step sign-in
                </Button>
                <TwoStepSetupDialog open={twoStep} onClose={() => setTwoStep(false)} />
              </>
            )}
          </div>
        ))}
    </div>
  );
}

function BlocksStep({
  values,
  set,
  leave,
  blocks,
  offered,
  excluded,
  errors,
  saveBranches,
  offerCloud,
  useCloud,
}: StepProps & {
  blocks: Blocks;
  /** The modules shown, in catalogue order. */
  offered: readonly string[];
  excluded: Set<string>;
  errors: Record<string, string>;
  saveBranches: boolean;
  offerCloud: boolean;
  useCloud: () => void;
}) {
  const [note, setNote] = useState<{ id: string; text: string } | null>(null);
  useEffect(() => {
    if (!note) return;
    const timer = setTimeout(() => setNote(null), NOTE_MS);
    return () => clearTimeout(timer);
  }, [note]);
  const on = offered.filter((id) => blocks[id]);
  const off = offered.filter((id) => !blocks[id]);
  const count = branchCountOf(values);

  const toggle = (id: string, next: boolean) => {
    const toggled = toggleModule(blocks, id, next, excluded);
    set({ blocks: toggled.blocks, touched: [...new Set([...values.touched, id, ...toggled.also])] });
    const text = toggleNote(toggled, next);
    setNote(text ? { id, text } : null);
  };

  const row = (id: string) => {
    const info = moduleInfo(id);
    if (!info) return null;
    return (
      <li key={id} className="flex items-start justify-between gap-4 py-2">
        <div className="grid gap-0.5">
          <span className="text-sm font-medium">{info.name}</span>
          {info.value && <span className="text-xs text-muted-foreground">{info.value}</span>}
          {note?.id === id && (
            <span role="status" className="text-xs text-primary">
              {note.text}
            </span>
          )}
        </div>
        <Switch checked={blocks[id] === true} aria-label={info.name} onCheckedChange={(checked) => toggle(id, checked)} />
      </li>
    );
  };

  const grouped = (ids: string[]) =>
    PLACES.filter((place) => ids.some((id) => moduleInfo(id)?.place === place)).map((place) => (
      <div key={place} className="grid gap-1">
        <h2 className="text-xs font-semibold tracking-wide text-muted-foreground uppercase">{place}</h2>
        <ul className="divide-y">{ids.filter((id) => moduleInfo(id)?.place === place).map(row)}</ul>
      </div>
    ));

  return (
    <>
      <p className="text-sm">{pickedFor(values.kind, values.size, count)}</p>
      {offerCloud && (
        <div className="flex flex-wrap items-center justify-between gap-2 rounded-md border px-3 py-2 text-sm">
          <span>Self-service, leave and approvals need Tavoro Cloud.</span>
          <Button size="sm" variant="outline" onClick={useCloud}>
            Use Tavoro Cloud
          </Button>
        </div>
      )}
      <div className="grid gap-4">{grouped(on)}</div>
      {off.length > 0 && (
        <Collapsible trigger={<span>More features · {off.length}</span>}>
          <div className="mt-3 grid gap-4">{grouped(off)}</div>
        </Collapsible>
      )}
      {values.touched.length > 0 && (
        <Button variant="link" className="justify-self-start px-0" onClick={() => set({ blocks: null, touched: [] })}>
          Use recommended
        </Button>
      )}
      {saveBranches && usesBranches(count, blocks) && <BranchNames values={values} set={set} leave={leave} errors={errors} />}
    </>
  );
}

function BranchNames({ values, set, leave, errors }: StepProps & { errors: Record<string, string> }) {
  const many = values.branchCount === "4+";
  return (
    <Question label="Branch names">
      {values.branches.map((branch, index) => (
        <div key={branch.id} className="flex items-end gap-2">
          <InputRow
            className="flex-1"
            label={`${branch.code}`}
            value={branch.name}
            maxLength={BRANCH_NAME_MAX}
            onChange={(name) => set({ branches: values.branches.map((b) => (b.id === branch.id ? { ...b, name } : b)) })}
            onBlur={() => leave?.(branch.id)}
            error={errors[branch.id]}
          />
          {many && index >= 4 && (
            <Button variant="ghost" size="sm" aria-label={`Remove ${branch.name || branch.code}`} onClick={() => set(removeBranch(values, branch.id))}>
              Remove
            </Button>
          )}
        </div>
      ))}
      {many && values.branches.length < MAX_BRANCHES && (
        <Button variant="outline" size="sm" className="justify-self-start" onClick={() => set(addBranch(values))}>
          Add branch
        </Button>
      )}
    </Question>
  );
}

const BALANCE_UNREADABLE = "Enter an amount like 1,500 or 1,500.50";

// Balances are read in the pack's currency, and may be below zero (a bank overdraft).
function balanceMoney(pack: CountryPack): BalanceReader & { format(minor: number): string } {
  const money = fieldMoney(pack.currency.code, pack.locale);
  return {
    read: (text) => money.parse(text, { allowNegative: true }),
    unreadable: (text) => unreadableAmountMessage(text, BALANCE_UNREADABLE, money.format),
    format: money.format,
  };
}

function MoneyStep({
  values,
  set,
  leave,
  pack,
  dates,
  errors,
}: StepProps & { pack: CountryPack; dates: DateTools; errors: Record<string, string> }) {
  const places = packPlaces(pack);
  const money = balanceMoney(pack);
  const start = startDateOf(values, pack, dates);
  const startOk = startDateError(start, dates) === null;
  const chosen = places.filter((p) => values.moneyPlaces.includes(p));
  const asked = askedBalances(values, pack);
  const textOf = (place: MoneyPlace) => values.balanceTexts[place] ?? (values.balances[place] === undefined ? "" : money.format(values.balances[place]));

  // The text stays as typed; only an amount that reads is kept as the balance.
  const setBalance = (place: MoneyPlace, text: string) => {
    const amount = text.trim() === "" ? null : money.read(text);
    const balances = { ...values.balances };
    if (amount === null) delete balances[place];
    else balances[place] = amount;
    set({ balances, balanceTexts: { ...values.balanceTexts, [place]: text } });
  };

  return (
    <>
      <Question label="Where does your money live?" error={errors.places}>
        {places.map((place) => (
          <label key={place} className="flex items-center gap-2 text-sm">
            <Checkbox
              checked={values.moneyPlaces.includes(place)}
              onCheckedChange={(checked) =>
                set({
                  moneyTouched: true,
                  moneyPlaces: checked ? [...values.moneyPlaces, place] : values.moneyPlaces.filter((p) => p !== place),
                })
              }
            />
            {accountNameFor(pack, place)}
          </label>
        ))}
      </Question>
      <Question label="When do your books start?" hint="Statement lines before this day are left out on import, so nothing is counted twice." error={errors.start}>
        <RadioGroup
          aria-label="When do your books start?"
          className="grid-cols-2"
          options={[
            { value: "today", label: "Today" },
            { value: "month", label: "1st of this month" },
            { value: "year", label: "Start of this year" },
            { value: "custom", label: "Pick a date" },
          ]}
          value={values.startChoice}
          onValueChange={(startChoice) => set({ startChoice: startChoice as StartChoice })}
        />
        {values.startChoice === "custom" && (
          <div className="grid gap-1.5">
            <label htmlFor="setup-start-date" className="text-sm font-medium">
              Start date
            </label>
            <DatePicker
              id="setup-start-date"
              value={values.customStart}
              formatDate={(date) => formatLongDate(date, pack.locale)}
              onValueChange={(customStart) => customStart && set({ customStart })}
              onBlur={() => leave?.("start")}
            />
          </div>
        )}
      </Question>
      {startOk && chosen.length > 0 && (
        <Question label={`What did you have at the end of ${formatLongDate(dates.addDays(start, -1), pack.locale)}?`}>
          <p className="text-xs text-muted-foreground">Optional</p>
          {asked.map((place) => (
            <InputRow
              key={place}
              label={accountNameFor(pack, place)}
              inputMode="text"
              value={textOf(place)}
              onChange={(text) => setBalance(place, text)}
              onBlur={() => leave?.(balanceKey(place))}
              error={errors[balanceKey(place)]}
            />
          ))}
          {pack.id === "ke" && chosen.includes("mobileMoney") && (
            <label className="flex items-center gap-2 text-sm">
              <Checkbox checked={values.importMpesa} onCheckedChange={(importMpesa) => set({ importMpesa })} />
              I'll import my M-PESA statement instead
            </label>
          )}
        </Question>
      )}
    </>
  );
}

function DetailsStep({ values, set, leave, errors }: StepProps & { errors: Record<string, string> }) {
  const ke = values.packId === "ke";
  return (
    <>
      <p className="text-sm text-muted-foreground">Optional</p>
      <InputRow label="Business phone" type="tel" inputMode="tel" value={values.phone} onChange={(phone) => set({ phone })} onBlur={() => leave?.("phone")} error={errors.phone} />
      {ke && (
        <Question label="M-PESA">
          <RadioGroup
            aria-label="M-PESA"
            className="grid-cols-2"
            options={[
              { value: "till", label: "Till" },
              { value: "paybill", label: "Paybill" },
            ]}
            value={values.mpesaKind}
            onValueChange={(kind) =>
              set(kind === "till" ? { mpesaKind: "till", paybill: "", paybillAccount: "" } : { mpesaKind: "paybill", till: "" })
            }
          />
          {values.mpesaKind === "till" ? (
            <InputRow label="Till number" inputMode="numeric" maxLength={10} value={values.till} onChange={(till) => set({ till })} onBlur={() => leave?.("till")} error={errors.till} />
          ) : (
            <>
              <InputRow label="Paybill number" inputMode="numeric" maxLength={10} value={values.paybill} onChange={(paybill) => set({ paybill })} onBlur={() => leave?.("paybill")} error={errors.paybill} />
              <InputRow label="Paybill account" maxLength={30} value={values.paybillAccount}
                onChange={(paybillAccount) => set({ paybillAccount })}
                onBlur={() => leave?.("paybillAccount")}
                error={errors.paybillAccount}
              />
            </>
          )}
        </Question>
      )}
      <InputRow
        label={ke ? "KRA PIN" : "VAT number"}
        maxLength={20}
        value={values.taxId}
        onChange={(taxId) => set({ taxId })}
        onBlur={() => leave?.("taxId")}
        error={errors.taxId}
      />
      <label className="flex items-center gap-2 text-sm">
        <Switch checked={values.vatRegistered} aria-label="I'm registered for VAT" onCheckedChange={(vatRegistered) => set({ vatRegistered })} />
        I'm registered for VAT
      </label>
      <label className="flex items-start gap-2 text-sm">
        <Checkbox className="mt-0.5" checked={values.termsAccepted} onCheckedChange={(termsAccepted) => set({ termsAccepted })} />
        <span>
          I agree to the{" "}
          <a className="underline" href={`${SITE_URL}/legal/terms`} target="_blank" rel="noreferrer">
            Terms of use
          </a>{" "}
          and the{" "}
          <a className="underline" href={`${SITE_URL}/legal/privacy`} target="_blank" rel="noreferrer">
            Privacy policy
          </a>
        </span>
      </label>
    </>
  );
}

function OtherWaysIn({ adding, onJoin, onJoinDevice }: { adding: boolean; onJoin: () => void; onJoinDevice: (() => void) | null }) {
  const navigate = useNavigate();
  const restore = restoreOpener();
  return (
    <nav aria-label="Other ways in" className="grid gap-2 text-sm">
      <p className="font-medium text-muted-foreground">Other ways in</p>
      <div className="flex flex-wrap gap-x-4">
        {restore && (
          <Button variant="link" className="px-0" onClick={restore}>
            Restore a backup
          </Button>
        )}
        {onJoinDevice && (
          <Button variant="link" className="px-0" onClick={onJoinDevice}>
            Open from my other device
          </Button>
        )}
        <Button variant="link" className="px-0" onClick={onJoin}>
          Join a team
        </Button>
        {!adding && (
          <Button variant="link" className="px-0" onClick={() => void navigate({ to: "/signin" })}>
            Already use Tavoro? Sign in
          </Button>
        )}
      </div>
    </nav>
  );
}

export default SetupPage;
