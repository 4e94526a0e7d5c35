// The route tree: every screen's path, its title and its search validator, and the
// root route whose guard runs before every navigation. Screens load on first use.
import type { QueryClient } from "@tanstack/react-query";
import {
  createRootRouteWithContext,
  createRoute,
  lazyRouteComponent,
  redirect,
  type AnyRoute,
  type ParsedLocation,
} from "@tanstack/react-router";
import { bookContext } from "@/page/book-context";
import { guardRedirect, referralFrom } from "@/app/guard";
import { isPublicPath } from "@/page/paths";
import { PendingScreen } from "@/app/pending-screen";
import { RootView } from "@/app/root-view";
import { noSearch, search } from "@/page/search";
import { modulesQuery } from "@/page/frame-context";
import { statusQuery, type BookStatus } from "@/page/status";
import { setupSearch } from "@/onboarding/links";
import { handoffSearch, signinSearch } from "@/signin/rules";
import { recordReferral } from "@/base/telemetry";
import { stockItemsQuery } from "@/stock/stock-reads";

export interface RouterContext {
  queryClient: QueryClient;
}

type Raw = Record<string, unknown>;

type RouteComponent = ReturnType<typeof lazyRouteComponent>;

// Until a screen of its own lands, a route shows its title.
const placeholder: RouteComponent = lazyRouteComponent(
  () => import("@/app/placeholder-screen"),
  "PlaceholderScreen",
);

export async function rootGuard({
  location,
  context,
}: {
  location: ParsedLocation;
  context: RouterContext;
}): Promise<void> {
  const raw = location.search as Raw;
  const referral = referralFrom(location.pathname, raw);
  if (referral) recordReferral(referral.code, referral.kind);
  if (isPublicPath(location.pathname)) return;
  let status: BookStatus;
  try {
    status = await context.queryClient.ensureQueryData(statusQuery);
  } catch (error) {
    // Cloud books show their own open screen; a device book's failure is the route's.
    if (bookContext().isCloud) return;
    throw error;
  }
  const target = guardRedirect(location.pathname, raw, status);
  if (target) throw redirect({ to: target.to, search: target.search as never, replace: true });
  // The frame draws no screen before the module switches. On a device book they
  // were asked for beside the status and answer with it: waiting for them here
  // draws the frame and its screen in one pass instead of the frame alone first.
  // A failure is the frame's to show.
  if (status.company && !bookContext().isCloud) await context.queryClient.ensureQueryData(modulesQuery).catch(() => undefined);
}

export const rootRoute = createRootRouteWithContext<RouterContext>()({
  beforeLoad: rootGuard,
  component: RootView,
  pendingComponent: PendingScreen,
  pendingMs: 0,
  pendingMinMs: 0,
});

function screen<
  TParent extends AnyRoute,
  const TPath extends string,
  TSearch extends object = Record<string, never>,
>(
  parent: TParent,
  path: TPath,
  title: string,
  validateSearch: (raw: Raw) => TSearch = noSearch as unknown as (raw: Raw) => TSearch,
  // A screen of its own, loaded on first use: `lazyRouteComponent(() => import(…), "Name")`.
  component: RouteComponent = placeholder,
  // The screen's first engine read, asked as the navigation starts so the engine works
  // while the screen's code loads; not awaited, and not on a preload on intent.
  firstRead?: (client: QueryClient) => Promise<unknown>,
) {
  return createRoute({
    getParentRoute: () => parent,
    path,
    staticData: component === placeholder ? { title, standIn: true } : { title },
    validateSearch,
    component,
    loader: firstRead
      ? ({ context, preload }) => {
          if (!preload) void firstRead((context as RouterContext).queryClient);
        }
      : undefined,
  });
}

// A folder of screens: renders its matched child.
function folder<TParent extends AnyRoute, const TPath extends string>(parent: TParent, path: TPath) {
  return createRoute({ getParentRoute: () => parent, path, validateSearch: noSearch });
}

const settings = folder(rootRoute, "settings");
const rewards = folder(settings, "rewards");
const requests = folder(rootRoute, "requests");
const accountant = folder(rootRoute, "accountant");
const money = folder(rootRoute, "money");
const invoices = folder(rootRoute, "invoices");
const statements = folder(invoices, "statements");
const bills = folder(rootRoute, "bills");
const runs = folder(bills, "runs");
const stock = folder(rootRoute, "stock");
const till = folder(rootRoute, "till");
const budgets = folder(rootRoute, "budgets");
const payroll = folder(rootRoute, "payroll");
const people = folder(rootRoute, "people");

export const routeTree = rootRoute.addChildren([
  screen(rootRoute, "/", "Home", noSearch, lazyRouteComponent(() => import("@/home/home-screen"), "HomeScreen")),
  // Sign-in, account security and joining
  screen(rootRoute, "signin", "Sign in", signinSearch, lazyRouteComponent(() => import("@/signin/signin-page"), "SignInPage")),
  screen(
    rootRoute,
    "signin/native",
    "Signing in",
    handoffSearch,
    lazyRouteComponent(() => import("@/signin/native-page"), "NativeHandoffPage"),
  ),
  screen(
    rootRoute,
    "signin/verify",
    "Check your email",
    search.verify,
    lazyRouteComponent(() => import("@/signin/verify-page"), "VerifyPage"),
  ),
  screen(
    rootRoute,
    "native/cb",
    "Finishing sign-in",
    noSearch,
    lazyRouteComponent(() => import("@/signin/native-page"), "NativeCallbackPage"),
  ),
  screen(rootRoute, "account", "Your account", noSearch, lazyRouteComponent(() => import("@/signin/account-page"), "AccountPage")),
  screen(
    rootRoute,
    "cloud/invite",
    "Join a business",
    noSearch,
    lazyRouteComponent(() => import("@/onboarding/invite-page"), "InvitePage"),
  ),
  screen(
    rootRoute,
    "recovery/stop",
    "Stop account recovery",
    noSearch,
    lazyRouteComponent(() => import("@/onboarding/recovery-stop-page"), "RecoveryStopPage"),
  ),
  screen(
    rootRoute,
    "staff/recovery",
    "Recover staff access",
    noSearch,
    lazyRouteComponent(() => import("@/onboarding/staff-recovery-page"), "StaffRecoveryPage"),
  ),
  screen(
    rootRoute,
    "setup",
    "Set up your business",
    (raw: Raw) => setupSearch(raw, search.setup as (raw: Raw) => Record<string, string | number>),
    lazyRouteComponent(() => import("@/onboarding/setup-page"), "SetupPage"),
  ),
  settings.addChildren([
    screen(settings, "/", "Settings", noSearch, lazyRouteComponent(() => import("@/settings/index-page"), "SettingsIndexPage")),
    screen(settings, "business", "Business & invoices", noSearch, lazyRouteComponent(() => import("@/settings/business/business-page"), "BusinessPage")),
    screen(
      settings,
      "businesses",
      "Businesses",
      search.businesses,
      lazyRouteComponent(() => import("@/settings/businesses/businesses-page"), "BusinessesPage"),
    ),
    screen(settings, "team", "Team", search.team, lazyRouteComponent(() => import("@/settings/team/team-page"), "TeamPage")),
    screen(settings, "security", "Security", noSearch, lazyRouteComponent(() => import("@/settings/security/security-page"), "SecurityPage")),
    screen(settings, "sign-in", "Sign-in", noSearch, lazyRouteComponent(() => import("@/settings/security/sign-in-rules-page"), "SignInRulesPage")),
    screen(settings, "display", "Display", noSearch, lazyRouteComponent(() => import("@/settings/display-page"), "DisplayPage")),
    screen(settings, "help", "Help & app info", noSearch, lazyRouteComponent(() => import("@/settings/help-page"), "HelpPage")),
    screen(settings, "backups", "Backups", search.backups, lazyRouteComponent(() => import("@/settings/backups/backups-page"), "BackupsPage")),
    screen(settings, "audit", "Audit log", noSearch, lazyRouteComponent(() => import("@/settings/audit/audit-page"), "AuditPage")),
    screen(settings, "developers", "For developers", noSearch, lazyRouteComponent(() => import("@/settings/developers/developers-page"), "DevelopersPage")),
    screen(
      settings,
      "dimensions",
      "Branches and projects",
      noSearch,
      lazyRouteComponent(() => import("@/settings/dimensions/dimensions-page"), "DimensionsPage"),
    ),
    screen(settings, "locations", "Locations", noSearch, lazyRouteComponent(() => import("@/settings/dimensions/locations-page"), "LocationsPage")),
    screen(settings, "categories", "Categories", noSearch, lazyRouteComponent(() => import("@/settings/categories/categories-page"), "CategoriesPage")),
    screen(settings, "blocks", "Features", noSearch, lazyRouteComponent(() => import("@/settings/blocks/blocks-page"), "BlocksPage")),
    screen(
      settings,
      "extensions",
      "Your own lists and tasks",
      search.extensions,
      lazyRouteComponent(() => import("@/settings/extensions/extensions-page"), "ExtensionsPage"),
    ),
    screen(
      settings,
      "approvals",
      "Approvals",
      search.approvals,
      lazyRouteComponent(() => import("@/settings/approvals/approvals-page"), "ApprovalsPage"),
    ),
    screen(
      settings,
      "assistant",
      "AI",
      noSearch,
      lazyRouteComponent(() => import("@/settings/assistant/assistant-page"), "AssistantPage"),
    ),
    screen(settings, "sync", "Your other devices", noSearch, lazyRouteComponent(() => import("@/settings/sync/sync-page"), "SyncPage")),
    screen(settings, "etims", "eTIMS invoices", noSearch, lazyRouteComponent(() => import("@/settings/etims/etims-page"), "EtimsPage")),
    screen(settings, "kra", "KRA", noSearch, lazyRouteComponent(() => import("@/settings/kra/kra-page"), "KraPage")),
    rewards.addChildren([
      screen(rewards, "/", "Rewards", search.rewards, lazyRouteComponent(() => import("@/settings/rewards/rewards-page"), "RewardsPage")),
      screen(rewards, "guardrails", "Rewards guardrails", noSearch, lazyRouteComponent(() => import("@/settings/rewards/guardrails-page"), "RewardsGuardrailsPage")),
    ]),
  ]),
  screen(rootRoute, "x/$type", "Records", noSearch, lazyRouteComponent(() => import("@/ext-lists/list-screen"), "ExtListScreen")),
  screen(rootRoute, "approvals", "Approvals", noSearch, lazyRouteComponent(() => import("@/approvals/inbox-page"), "InboxPage")),
  requests.addChildren([
    screen(requests, "/", "Requests", noSearch, lazyRouteComponent(() => import("@/requests/requests-page"), "RequestsPage")),
    screen(requests, "$id", "Request", noSearch, lazyRouteComponent(() => import("@/requests/request-page"), "RequestPage")),
    screen(requests, "new", "New request", search.requestNew, lazyRouteComponent(() => import("@/requests/new-request-page"), "NewRequestPage")),
  ]),
  screen(rootRoute, "assistant", "Assistant", search.assistant, lazyRouteComponent(() => import("@/assistant/assistant-page"), "AssistantPage")),
  screen(rootRoute, "supplier", "Supplier rewards", noSearch, lazyRouteComponent(() => import("@/settings/rewards/supplier-page"), "SupplierInvitePage")),
  // Books, journal and reports
  accountant.addChildren([
    screen(accountant, "/", "Accountant tools", noSearch, lazyRouteComponent(() => import("@/accountant/hub-screen"), "AccountantHubScreen")),
    screen(accountant, "accounts", "Chart of accounts", noSearch, lazyRouteComponent(() => import("@/accountant/accounts/accounts-screen"), "AccountsScreen")),
    screen(accountant, "journal", "Journal", noSearch, lazyRouteComponent(() => import("@/accountant/journal/journal-screen"), "JournalScreen")),
    screen(
      accountant,
      "trial-balance",
      "Trial balance",
      noSearch,
      lazyRouteComponent(() => import("@/accountant/trial-balance-screen"), "TrialBalanceScreen"),
    ),
    screen(accountant, "verify", "Verify books", noSearch, lazyRouteComponent(() => import("@/accountant/trial-balance-screen"), "VerifyScreen")),
  ]),
  screen(rootRoute, "practice", "Practice console", search.practice, lazyRouteComponent(() => import("@/practice/console-screen"), "PracticeConsoleScreen")),
  screen(rootRoute, "reports", "Reports", search.reports, lazyRouteComponent(() => import("@/reports/reports-screen"), "ReportsScreen")),
  money.addChildren([
    screen(money, "/", "Money", search.money, lazyRouteComponent(() => import("@/money/money-screen"), "MoneyScreen")),
    screen(money, "spreadsheet", "Cash book import", noSearch, lazyRouteComponent(() => import("@/money/cashbook/cashbook-screen"), "CashBookScreen")),
    screen(
      money,
      "import",
      "Import a statement",
      noSearch,
      lazyRouteComponent(() => import("@/bank/import/import-screen"), "ImportScreen"),
    ),
    screen(money, "review", "Review statement lines", search.review, lazyRouteComponent(() => import("@/banking/review-screen"), "ReviewScreen")),
    screen(money, "reconcile", "Reconcile", search.reconcile, lazyRouteComponent(() => import("@/banking/reconcile-screen"), "ReconcileScreen")),
    screen(money, "bring-across", "Bring your books across", noSearch, lazyRouteComponent(() => import("@/switching/bring-across-screen"), "BringAcrossScreen")),
  ]),
  // Sales, purchases and tax
  invoices.addChildren([
    screen(invoices, "/", "Invoices", search.invoices, lazyRouteComponent(() => import("@/invoices/invoices-screen"), "InvoicesScreen")),
    screen(invoices, "$id", "Invoice", search.sent, lazyRouteComponent(() => import("@/invoices/invoice-screen"), "InvoiceScreen")),
    screen(invoices, "new", "New invoice", search.invoiceNew, lazyRouteComponent(() => import("@/invoices/invoice-screen"), "NewInvoiceScreen")),
    screen(invoices, "quotes/$id", "Quote", search.sent, lazyRouteComponent(() => import("@/invoices/quote-screen"), "QuoteScreen")),
    screen(invoices, "quotes/new", "New quote", search.quoteNew, lazyRouteComponent(() => import("@/invoices/quote-screen"), "NewQuoteScreen")),
    screen(invoices, "repeating/$id", "Repeating invoice", noSearch, lazyRouteComponent(() => import("@/invoices/repeating-screen"), "RepeatingScreen")),
    screen(invoices, "repeating/new", "New repeating invoice", search.repeatingNew, lazyRouteComponent(() => import("@/invoices/repeating-screen"), "NewRepeatingScreen")),
    statements.addChildren([
      screen(statements, "/", "Statements", noSearch, lazyRouteComponent(() => import("@/invoices/statements-screen"), "StatementsScreen")),
      screen(statements, "$contactId", "Customer statement", search.statement, lazyRouteComponent(() => import("@/invoices/statements-screen"), "StatementScreen")),
    ]),
  ]),
  screen(
    rootRoute,
    "contacts",
    "Contacts",
    search.contacts,
    lazyRouteComponent(() => import("@/contacts/contacts-screen"), "ContactsScreen"),
  ),
  bills.addChildren([
    screen(bills, "/", "Bills", search.bills, lazyRouteComponent(() => import("@/bills/bills-screen"), "BillsScreen")),
    screen(bills, "$id", "Bill", noSearch, lazyRouteComponent(() => import("@/bills/bill-screen"), "BillScreen")),
    screen(bills, "new", "New bill", search.billNew, lazyRouteComponent(() => import("@/bills/bill-screen"), "NewBillScreen")),
    screen(bills, "capture", "Capture a bill", noSearch, lazyRouteComponent(() => import("@/bills/capture/capture-screen"), "CaptureScreen")),
    screen(bills, "pay", "Pay bills", search.billPay, lazyRouteComponent(() => import("@/bills/pay-screen"), "PayScreen")),
    screen(bills, "orders/$id", "Purchase order", noSearch, lazyRouteComponent(() => import("@/bills/order-screen"), "OrderScreen")),
    screen(
      bills,
      "orders/new",
      "New purchase order",
      search.orderNew,
      lazyRouteComponent(() => import("@/bills/order-screen"), "NewOrderScreen"),
    ),
    runs.addChildren([
      screen(runs, "/", "Payment runs", search.runs, lazyRouteComponent(() => import("@/bills/runs-screen"), "RunsScreen")),
      screen(runs, "$id", "Payment run", noSearch, lazyRouteComponent(() => import("@/bills/runs-screen"), "RunScreen")),
      screen(runs, "new", "New payment run", search.runNew, lazyRouteComponent(() => import("@/bills/runs-screen"), "NewRunScreen")),
    ]),
    screen(
      bills,
      "suppliers/$contactId",
      "Supplier statement",
      search.statement,
      lazyRouteComponent(() => import("@/bills/statement-screen"), "StatementScreen"),
    ),
    screen(
      bills,
      "withholding",
      "Withholding tax",
      search.withholding,
      lazyRouteComponent(() => import("@/withholding/withholding-screen"), "WithholdingScreen"),
    ),
  ]),
  screen(rootRoute, "tax", "Tax", search.tax, lazyRouteComponent(() => import("@/tax/tax-screen"), "TaxScreen")),
  // Stock, till, assets, budgets
  stock.addChildren([
    screen(stock, "/", "Stock", search.stock, lazyRouteComponent(() => import("@/stock/page/stock-page"), "StockPage"), (client) =>
      client.prefetchQuery(stockItemsQuery),
    ),
    screen(stock, "imports", "Stock imports", noSearch, lazyRouteComponent(() => import("@/stock/imports/imports-page"), "StockImportsPage")),
    screen(stock, "transfers", "Stock transfers", search.transfers, lazyRouteComponent(() => import("@/stock/transfers/transfers-page"), "TransfersPage")),
  ]),
  till.addChildren([
    screen(till, "/", "Till", search.till, lazyRouteComponent(() => import("@/app/full-screen-till"), "TillRoute")),
    screen(till, "sessions", "Till sessions", noSearch, lazyRouteComponent(() => import("@/till/sessions/sessions-page"), "SessionsPage")),
  ]),
  screen(rootRoute, "assets", "Assets", search.assets, lazyRouteComponent(() => import("@/assets/page/assets-page"), "AssetsPage")),
  budgets.addChildren([
    screen(budgets, "/", "Budgets", search.budgets, lazyRouteComponent(() => import("@/budgets/list/budgets-page"), "BudgetsPage")),
    screen(budgets, "$id", "Budget", noSearch, lazyRouteComponent(() => import("@/budgets/editor/budget-editor"), "BudgetEditor")),
  ]),
  // Payroll and people
  payroll.addChildren([
    screen(payroll, "/", "Payroll", search.payroll, lazyRouteComponent(() => import("@/payroll/page/payroll-page"), "PayrollPage")),
    screen(payroll, "$id", "Payroll run", noSearch, lazyRouteComponent(() => import("@/payroll/run/run-page"), "RunPage")),
  ]),
  people.addChildren([
    screen(people, "/", "People", search.people, lazyRouteComponent(() => import("@/people/directory/directory-page"), "DirectoryPage")),
    screen(people, "$id", "Person", search.person, lazyRouteComponent(() => import("@/people/profile/profile-page"), "ProfilePage")),
    screen(people, "attendance", "Attendance", search.attendance, lazyRouteComponent(() => import("@/people/attendance/attendance-page"), "AttendancePage")),
    screen(people, "compliance", "Compliance", noSearch, lazyRouteComponent(() => import("@/people/compliance/compliance-page"), "CompliancePage")),
    screen(people, "discipline", "Discipline", search.discipline, lazyRouteComponent(() => import("@/people/discipline/discipline-page"), "DisciplinePage")),
    screen(people, "exits", "Exits", search.exits, lazyRouteComponent(() => import("@/people/exits/exits-page"), "ExitsPage")),
    screen(people, "leave", "Leave", search.leave, lazyRouteComponent(() => import("@/people/leave/leave-page"), "LeavePage")),
    screen(people, "performance", "Performance", search.performance, lazyRouteComponent(() => import("@/people/performance/performance-page"), "PerformancePage")),
    screen(people, "policies", "Policies", noSearch, lazyRouteComponent(() => import("@/people/policies/policies-page"), "PoliciesPage")),
    screen(people, "recruitment", "Recruitment", search.recruitment, lazyRouteComponent(() => import("@/people/recruitment/recruitment-page"), "RecruitmentPage")),
    screen(people, "reports", "People reports", noSearch, lazyRouteComponent(() => import("@/people/reports/reports-page"), "ReportsPage")),
    screen(people, "requests", "Change requests", noSearch, lazyRouteComponent(() => import("@/people/requests/requests-page"), "RequestsPage")),
    screen(people, "safety", "Health and safety", search.safety, lazyRouteComponent(() => import("@/people/safety/safety-page"), "SafetyPage")),
    screen(people, "settings", "People settings", noSearch, lazyRouteComponent(() => import("@/people/settings/settings-page"), "SettingsPage")),
    screen(people, "shifts", "Shifts", search.shifts, lazyRouteComponent(() => import("@/people/shifts/shifts-page"), "ShiftsPage")),
    screen(people, "training", "Training", search.training, lazyRouteComponent(() => import("@/people/training/training-page"), "TrainingPage")),
  ]),
  screen(rootRoute, "me", "My work", search.me, lazyRouteComponent(() => import("@/people/me/me-page"), "MePage")),
  screen(rootRoute, "group", "Group", search.group, lazyRouteComponent(() => import("@/group/group-page"), "GroupPage")),
]);
