// The desktop's sign-in commands as a test programs them. The shell signs in
// through the system browser, which a browser test has none of; here each test
// says what the next sign-in does, and the three commands keep the shell's
// rules: the stored token is answered as stored, a newer sign-in or a sign-out
// makes a waiting sign-in fail, a replaced or signed-out token is revoked, a
// token the service should not have sent fails the sign-in, and the failures
// carry the shell's codes and sentences.

/** The shell's own error codes with their sentences. */
export const DESKTOP_ERRORS = {
  INVALID_INPUT: "Choose a supported file name and try again.",
  TOO_LARGE: "This file is too large. Choose a file smaller than 50 MB.",
  PERMISSION_DENIED: "Choose the file again to continue.",
  FILE_ACCESS: "Tavoro could not access this file. Check its permissions and try again.",
  KEYCHAIN_UNAVAILABLE: "Unlock your system keychain and try again.",
  UNAVAILABLE: "Tavoro could not check for updates. It will try again later.",
  SIGN_IN: "Sign-in didn't finish. Try again.",
};

// What each command may fail with (the browser opener's two codes for sign-in).
const FAILURES = {
  native_sign_in: ["SIGN_IN", "KEYCHAIN_UNAVAILABLE", "INVALID_INPUT", "FILE_ACCESS"],
  native_auth_token: ["KEYCHAIN_UNAVAILABLE"],
  native_sign_out: ["KEYCHAIN_UNAVAILABLE"],
};

// The service's session token as the shell accepts it from the token exchange.
const SESSION_TOKEN = /^[A-Za-z0-9._-]{16,256}$/;

export class DesktopCommandError extends Error {
  constructor(code) {
    super(DESKTOP_ERRORS[code]);
    this.code = code;
  }
}

function checkedOutcome(outcome) {
  if (outcome === "wait") return outcome;
  if (outcome && typeof outcome.token === "string") return outcome;
  if (outcome && FAILURES.native_sign_in.includes(outcome.fail)) return outcome;
  throw new Error(`A sign-in outcome is {token}, {fail: one of ${FAILURES.native_sign_in}} or "wait".`);
}

/**
 * The session of the harness's desktop. `token` is the stored session token
 * (null when signed out; a test may set it to start signed in); `revoked` lists
 * the tokens the shell handed to the service to sign out (replaced by a new
 * sign-in, or signed out), oldest first.
 */
export class NativeAuth {
  token = null;
  revoked = [];
  #outcome = { fail: "SIGN_IN" };
  #failNext = new Map();
  #attempt = 0;
  #waiting = [];

  /**
   * What every following sign-in does until changed: `{token}` finishes with
   * that token from the service, `{fail: code}` fails with the shell's code,
   * "wait" leaves it waiting for the browser until `finishSignIn`. By default a
   * sign-in fails with SIGN_IN, as one the user never finished.
   */
  signInWith(outcome) {
    this.#outcome = checkedOutcome(outcome);
  }

  /** The next call of `command` fails with `code`, once. */
  failNext(command, code) {
    if (!FAILURES[command]?.includes(code)) throw new Error(`${command} does not fail with ${code}.`);
    this.#failNext.set(command, code);
  }

  /** Back to a signed-out session with the default outcome; waiting sign-ins fail. */
  reset() {
    this.#overtake();
    this.token = null;
    this.revoked = [];
    this.#outcome = { fail: "SIGN_IN" };
    this.#failNext.clear();
  }

  /** How many sign-ins wait for the browser. */
  get waitingSignIns() {
    return this.#waiting.length;
  }

  /** Finishes the waiting sign-in (the newest; older ones have failed) as `outcome`. */
  finishSignIn(outcome) {
    const waiting = this.#waiting.pop();
    if (!waiting) throw new Error("No sign-in is waiting.");
    const checked = checkedOutcome(outcome);
    if (checked === "wait") throw new Error("A waiting sign-in finishes with {token} or {fail}.");
    waiting.finish(checked);
  }

  #failure(command) {
    const code = this.#failNext.get(command);
    this.#failNext.delete(command);
    return code;
  }

  // Every sign-in still waiting gives up, as the shell's waiting loop does when
  // a newer attempt or a sign-out comes.
  #overtake() {
    this.#attempt += 1;
    for (const waiting of this.#waiting.splice(0)) waiting.fail("SIGN_IN");
  }

  #finish(outcome) {
    if (outcome.fail) throw new DesktopCommandError(outcome.fail);
    if (!SESSION_TOKEN.test(outcome.token)) throw new DesktopCommandError("SIGN_IN");
    if (this.token !== null && this.token !== outcome.token) this.#revoke(this.token);
    this.token = outcome.token;
    return null;
  }

  #revoke(token) {
    this.revoked.push(token);
  }

  /** native_sign_in: null once signed in, else a DesktopCommandError. */
  async signIn() {
    this.#overtake();
    const failure = this.#failure("native_sign_in");
    if (failure) throw new DesktopCommandError(failure);
    if (this.#outcome !== "wait") return this.#finish(this.#outcome);
    const outcome = await new Promise((resolve) => {
      this.#waiting.push({ finish: resolve, fail: (code) => resolve({ fail: code }) });
    });
    return this.#finish(outcome);
  }

  /** native_auth_token: the stored token as stored, or null. */
  async authToken() {
    const failure = this.#failure("native_auth_token");
    if (failure) throw new DesktopCommandError(failure);
    return this.token;
  }

  /** native_sign_out: null; a failure leaves the token stored. */
  async signOut() {
    this.#overtake();
    const failure = this.#failure("native_sign_out");
    if (failure) throw new DesktopCommandError(failure);
    if (this.token !== null) this.#revoke(this.token);
    this.token = null;
    return null;
  }
}
