// Other products' export files, each written here as the product prints it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "importers/switch/switch_file.hpp"
#include "importers/switch/switch_table.hpp"
#include "importers/testing/summary_lines.hpp"

namespace tavoro::importers {
namespace {

// With two decimals, the amounts expected below are in cents: "1,500.00" is 150000.
const Currency kKes{"KES", 2, "KSh"};

// Takes the text route of read_switch_file, with `sheets` left empty. The name matters as well as
// the text, because its ending can choose the reader.
SwitchFile read_text(std::string name, std::string text, std::string_view system) {
  SwitchFileInput input;
  input.name = std::move(name);
  input.text = std::move(text);
  return read_switch_file(input, system, kKes);
}

// Comparing the whole list checks the number and order of the issues too, so an unexpected extra
// issue fails a test. Row numbers are checked apart where they matter.
std::vector<std::string> issue_messages(const SwitchFile& file) {
  std::vector<std::string> out;
  for (const Issue& issue : file.issues) out.push_back(issue.message);
  return out;
}

// The record the interface receives for a small trial balance, member by member;
// the compiled module's test expects the same record for the same file.
TEST(SwitchFile, QuickBooksTrialBalanceRecord) {
  // A figure in the Credit column comes out negative, so the three balances add up to nothing:
  // 150000 - 40000 - 110000 = 0. The TOTAL row becomes the printed totals and not a fourth
  // balance.
  const SwitchFile file = read_text("TB.csv",
                                    "Kamau Hardware Ltd\n"
                                    "Trial Balance\n"
                                    "As of March 31, 2026\n"
                                    "\n"
                                    ",Debit,Credit\n"
                                    "Checking,\"1,500.00\",\n"
                                    "Accounts Payable (A/P),,400.00\n"
                                    "Sales,,\"1,100.00\"\n"
                                    "TOTAL,\"1,500.00\",\"1,500.00\"\n",
                                    "quickbooks");
  // The balances have no "code" because to_json leaves out what is absent, while the empty lists
  // and the false "opening" must be there. Values are compared after parsing, so the spacing of
  // this literal does not matter. A new member written by to_json has to be added here.
  const core::Json expected = core::parse_json(R"json({
    "system": "quickbooks", "kinds": ["trialBalance"], "title": "Trial Balance",
    "company": "Kamau Hardware Ltd", "asAt": "2026-03-31", "opening": false, "accounts": [],
    "balances": [{"key": "Checking", "name": "Checking", "amount": 150000},
                 {"key": "Accounts Payable (A/P)", "name": "Accounts Payable (A/P)", "amount": -40000},
                 {"key": "Sales", "name": "Sales", "amount": -110000}],
    "printedTotals": [150000, 150000], "contacts": [], "documents": [], "allocations": [],
    "transactions": [], "issues": []})json");
  EXPECT_EQ(to_json(file), expected) << to_json(file).dump(2);
}

TEST(SwitchFile, TrialBalanceRowsThatAreNotAccounts) {
  // A Desktop layout: labels in an unnamed first column, group lines without
  // amounts, an unreadable amount, and the total row's figures.
  const SwitchFile file = read_text("tb.csv",
                                    "12:05 PM\n"
                                    "Kamau Hardware\n"
                                    "Trial Balance\n"
                                    "Accrual Basis\n"
                                    "As at 31 March 2026\n"
                                    ",Mar 31 26,\n"
                                    ",Debit,Credit\n"
                                    "Current Assets,,\n"
                                    "Petty Cash,250.00,\n"
                                    "Owner's Equity,,1000 Cr\n"
                                    "Rent,12.5x,\n"
                                    "Net Income,,\n"
                                    "Total,250.00,\"1,000.00\"\n",
                                    "quickbooksDesktop");
  // Five rows stand between the header and the total. "Current Assets" and "Net Income" have no
  // amount and go without an issue, "Rent" is left out with one, and two balances remain.
  ASSERT_EQ(file.balances.size(), 2U);
  EXPECT_EQ(file.balances[0].name, "Petty Cash");
  EXPECT_EQ(file.balances[0].amount, 25000);
  // "1000 Cr" stands in the Credit column and carries a credit marker as well; the two agree and
  // the figure is turned negative only once.
  EXPECT_EQ(file.balances[1].amount, -100000);
  EXPECT_EQ(file.as_at, "2026-03-31");
  // The time printed on the first line is not taken for the company's name.
  EXPECT_EQ(file.company, "Kamau Hardware");
  ASSERT_TRUE(file.printed_totals);
  // Both totals are positive as printed, debit first, although a credit balance is held as a
  // negative amount.
  EXPECT_EQ(*file.printed_totals, std::make_pair(std::int64_t{25000}, std::int64_t{100000}));
  EXPECT_EQ(issue_messages(file), std::vector<std::string>{"Amount not readable"});
  // Rows count from 1 over the whole file, heading lines included: six lines and the Debit/Credit
  // header come first, then the "Rent" line is the fourth after it.
  EXPECT_EQ(file.issues[0].row, 11U);
}

TEST(SwitchFile, QuickBooksAccountTypesGiveKindAndRole) {
  // An empty `kind` or `role` is an expectation of its own: the reader must leave the member
  // unset, and a guessed value fails the case.
  struct Case {
    std::string type;
    std::optional<std::string> kind;
    std::optional<std::string> role;
  };
  // A type can settle the kind without giving a role: "Other Current Assets" is an asset and no
  // more, while "Bank" is an asset with the role the books use for bank accounts.
  const std::vector<Case> cases = {
      {"Bank", "asset", "bank"},
      {"Accounts receivable (A/R)", "asset", "receivables"},
      {"Other Current Assets", "asset", std::nullopt},
      {"Fixed Assets", "asset", "fixedAsset"},
      {"Accounts payable (A/P)", "liability", "payables"},
      {"Credit Card", "liability", "creditCard"},
      {"Long Term Liabilities", "liability", std::nullopt},
      {"Equity", "equity", std::nullopt},
      {"Other Income", "income", std::nullopt},
      {"Cost of Goods Sold", "expense", "costOfSales"},
      {"Expenses", "expense", std::nullopt},
      // Not in the product's list: read by the words of the type.
      {"Current Liabilities", "liability", std::nullopt},
      {"Retained Earnings", "equity", "retainedEarnings"},
  };
  std::string csv = "Account List\nAccount #,Full name,Type,Detail type\n";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The code and name come from the case's index, so no two rows are alike: the third row is
    // 1002 and "Parent:Account 2". The type is written without quotes, so a new case with a comma
    // in its type would shift the columns after it.
    csv += std::to_string(1000 + i) + ",Parent:Account " + std::to_string(i) + "," + cases[i].type +
           ",x\n";
  }
  const SwitchFile file = read_text("accounts.csv", csv, "quickbooks");
  EXPECT_EQ(file.kinds, std::vector<std::string>{"accounts"});
  EXPECT_EQ(file.title, "Account List");
  // Stops here on a wrong count, because the loop below indexes the accounts by the position of
  // their case.
  ASSERT_EQ(file.accounts.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].type);
    EXPECT_EQ(file.accounts[i].kind, cases[i].kind);
    EXPECT_EQ(file.accounts[i].role, cases[i].role);
    // The label keeps the type as the file prints it, also where the kind was found from its
    // words.
    EXPECT_EQ(file.accounts[i].type_label, cases[i].type);
    EXPECT_EQ(file.accounts[i].code, std::to_string(1000 + i));
    // The full name holds the path to the account, and the part before the colon is its parent.
    EXPECT_EQ(file.accounts[i].parent, "Parent");
  }
}

TEST(SwitchFile, QuickBooksPayablesAgingGivesBillsAndCredits) {
  const SwitchFile file =
      read_text("ap.csv",
                "Kamau Hardware Ltd\n"
                "A/P Aging Detail\n"
                "As of March 31, 2026\n"
                ",Date,Transaction Type,Num,Vendor,Due Date,Amount,Open Balance\n"
                "Current,,,,,,,\n"
                ",03/15/2026,Bill,B-17,Mombasa Cement,04/14/2026,\"2,000.00\",\"1,500.00\"\n"
                ",03/20/2026,Bill Payment (Cheque),P-4,Mombasa Cement,,-300.00,-300.00\n"
                ",03/21/2026,Vendor Credit,VC-1,Nairobi Steel,,-50.00,-50.00\n"
                "Total for Current,,,,,,,\"1,150.00\"\n"
                "1 - 30 days past due,,,,,,,\n"
                ",02/10/2026,Bill,B-9,,03/12/2026,100.00,100.00\n"
                ",02/11/2026,Bill,B-10,Nairobi Steel,03/12/2026,100.00,n/a\n"
                ",2026-02-30,Bill,B-11,Nairobi Steel,,100.00,100.00\n"
                "TOTAL,,,,,,,\"1,150.00\"\n",
                "quickbooks");
  EXPECT_EQ(file.kinds, std::vector<std::string>{"openBills"});
  EXPECT_EQ(file.as_at, "2026-03-31");
  // The three are B-17, P-4 and VC-1. The ageing headings and both total rows give neither a
  // document nor an issue, and the three faulty rows give one issue each.
  ASSERT_EQ(file.documents.size(), 3U);
  EXPECT_EQ(file.documents[0].side, "bill");
  EXPECT_EQ(file.documents[0].number, "B-17");
  EXPECT_EQ(file.documents[0].contact, "Mombasa Cement");
  // "03/15/2026" can only be month first, as there is no fifteenth month. The receivables report
  // further down has no such date and is read day first.
  EXPECT_EQ(file.documents[0].date, "2026-03-15");
  EXPECT_EQ(file.documents[0].due_date, "2026-04-14");
  // The total comes from Amount and the outstanding part from Open Balance. They differ for a bill
  // paid in part: 2,000.00 with 1,500.00 still open.
  EXPECT_EQ(file.documents[0].total, 200000);
  EXPECT_EQ(file.documents[0].outstanding, 150000);
  EXPECT_EQ(file.documents[1].side, "supplierCredit");
  // The file prints -300.00, but the document holds 30000: for a credit the side tells the
  // direction and the outstanding amount is positive.
  EXPECT_EQ(file.documents[1].outstanding, 30000);
  EXPECT_EQ(file.documents[2].side, "supplierCredit");
  // In file order these are B-9, B-10 and B-11. The last is dated 30 February, which is refused
  // and not moved on into March.
  EXPECT_EQ(issue_messages(file),
            (std::vector<std::string>{"No customer or supplier name", "Open balance not readable",
                                      "Date not readable"}));
}

TEST(SwitchFile, QuickBooksReceivablesAgingAndContactLists) {
  const SwitchFile invoices =
      read_text("ar.csv",
                "A/R Aging Detail\n"
                "Date,Transaction Type,Num,Customer,Due Date,Amount,Open Balance\n"
                "01/02/2026,Invoice,1001,Wanjiru Stores,01/03/2026,500,500\n"
                "05/02/2026,Payment,,Wanjiru Stores,,-100,-100\n",
                "quickbooks");
  // The payment has no number in the file and is still kept as a document; a missing name, by
  // contrast, leaves a row out in the payables report above.
  ASSERT_EQ(invoices.documents.size(), 2U);
  EXPECT_EQ(invoices.documents[0].side, "invoice");
  EXPECT_EQ(invoices.documents[0].date, "2026-02-01");  // day first: 13+ never seen, Kenya's order
  // A payment in a receivables report is money held for the customer, so it stands as a credit
  // beside the invoices and is not set off against INV 1001 here.
  EXPECT_EQ(invoices.documents[1].side, "customerCredit");

  const SwitchFile vendors =
      read_text("vendors.csv",
                "Vendor Contact List\n"
                "Vendor,Phone Numbers,Email,Tax ID,Open Balance\n"
                "Mombasa Cement,Phone: 0712 345678,ap@cement.co.ke,P051,100\n"
                "Nairobi Steel,,,,lots\n"
                "Total,,,,100\n",
                "quickbooks");
  EXPECT_EQ(vendors.kinds, std::vector<std::string>{"suppliers"});
  // Nairobi Steel is left out because its balance, "lots", cannot be read, even though a contact
  // has no member for a balance. The Total row is no contact and raises no issue.
  ASSERT_EQ(vendors.contacts.size(), 1U);
  EXPECT_EQ(vendors.contacts[0].side, "supplier");
  // The cell reads "Phone: 0712 345678"; the label in front is taken off.
  EXPECT_EQ(vendors.contacts[0].phone, "0712 345678");
  EXPECT_EQ(vendors.contacts[0].email, "ap@cement.co.ke");
  EXPECT_EQ(vendors.contacts[0].tax_id, "P051");
  EXPECT_EQ(issue_messages(vendors), std::vector<std::string>{"Balance not readable"});
}

TEST(SwitchFile, QuickBooksJournalAndGeneralLedger) {
  const SwitchFile journal =
      read_text("journal.csv",
                "Journal\n"
                "Date,Transaction Type,Num,Name,Memo/Description,Account,Debit,Credit\n"
                "15/03/2026,Invoice,1001,Wanjiru,Shelves,Accounts Receivable,116.00,\n"
                ",,,,,Sales,,100.00\n"
                ",,,,,VAT Payable,,16.00\n"
                ",,,,,,116.00,116.00\n"
                "\n"
                "31/02/2026,Expense,7,,,Rent,10.00,\n"
                ",,,,,Checking,,10.00\n"
                "16/03/2026,Expense,8,,,Rent,ten,\n"
                ",,,,,Checking,,10.00\n",
                "quickbooks");
  EXPECT_EQ(journal.kinds, std::vector<std::string>{"transactions"});
  // The invoice and expense 8 are kept. Expense 7 is dated 31 February, so it goes as a whole, its
  // undated Checking line included, with a single issue. Without that, the Checking line would
  // join the transaction before it.
  ASSERT_EQ(journal.transactions.size(), 2U);
  const SwitchTransaction& first = journal.transactions[0];
  EXPECT_EQ(first.date, "2026-03-15");
  EXPECT_EQ(first.number, "1001");
  EXPECT_EQ(first.memo, "Shelves");
  // Lines without a date belong to the dated line above them. The row with 116.00 on both sides
  // and no account is the transaction's sum and must not become a fourth line.
  ASSERT_EQ(first.lines.size(), 3U);
  // Debits are positive and credits negative, so the lines cancel out: 11600 - 10000 - 1600 = 0.
  EXPECT_EQ(first.lines[0].amount, 11600);
  EXPECT_EQ(first.lines[1].account, "Sales");
  EXPECT_EQ(first.lines[1].amount, -10000);
  // This transaction is kept although it no longer balances: what is left is the Checking line of
  // -10.00 alone.
  EXPECT_EQ(journal.transactions[1].lines.size(), 1U);  // the unreadable line is left out
  EXPECT_EQ(issue_messages(journal),
            (std::vector<std::string>{"Date not readable", "Amount not readable"}));

  // Dates and numbers printed on every line: a line continues the transaction
  // until it balances.
  const SwitchFile repeated = read_text("journal.csv",
                                        "Journal\n"
                                        "Type,Date,Num,Account,Debit,Credit\n"
                                        "General Journal,31/03/2026,J1,Rent,100.00,\n"
                                        "General Journal,31/03/2026,J1,Checking,,100.00\n"
                                        "General Journal,31/03/2026,J1,Rent,5.00,\n"
                                        "General Journal,31/03/2026,J1,Checking,,5.00\n",
                                        "quickbooksDesktop");
  // All four lines share date, type and number. The first two reach 100.00 - 100.00 = 0, which
  // closes the first transaction, so the 5.00 that follows opens the second. Grouping by number
  // alone would give one transaction of four lines.
  ASSERT_EQ(repeated.transactions.size(), 2U);
  EXPECT_EQ(repeated.transactions[0].lines.size(), 2U);
  EXPECT_EQ(repeated.transactions[1].lines[0].amount, 500);

  // A ledger of single amounts: the lines meet again by date, type and number.
  const SwitchFile ledger = read_text("gl.csv",
                                      "General Ledger\n"
                                      ",Date,Transaction Type,Num,Name,Memo,Split,Amount,Balance\n"
                                      "Checking,,,,,,,,\n"
                                      ",15/03/2026,Deposit,D1,,,Sales,500.00,500.00\n"
                                      "Total for Checking,,,,,,,500.00,\n"
                                      "Sales,,,,,,,,\n"
                                      ",15/03/2026,Deposit,D1,,,Checking,500.00,500.00\n",
                                      "quickbooks");
  // Deposit D1 is printed once under Checking and once under Sales, and the two lines become one
  // transaction. The total row between the sections adds nothing to it.
  ASSERT_EQ(ledger.transactions.size(), 1U);
  ASSERT_EQ(ledger.transactions[0].lines.size(), 2U);
  // The account comes from the section heading above the line and not from the Split column, which
  // names the other side. The lines keep the order of the sections.
  EXPECT_EQ(ledger.transactions[0].lines[0].account, "Checking");
  EXPECT_EQ(ledger.transactions[0].lines[1].account, "Sales");
  // Both sections print 500.00 without a sign, so the figures do not show which line is the debit.
  // One message speaks for the whole file, however many accounts it concerns.
  EXPECT_EQ(issue_messages(ledger),
            std::vector<std::string>{"Some accounts in this General Ledger don't say which side "
                                     "they sit on. For history, the Journal report is exact."});
}

TEST(SwitchFile, IifListsWithoutTitles) {
  // The capital ending ".IIF" still finds the list reader because the name is lowered first, and
  // the leading byte-order mark is taken off before the reader sees the text.
  const SwitchFile file =
      read_text("Lists.IIF",
                "\xEF\xBB\xBF!ACCNT\tNAME\tACCNTTYPE\tACCNUM\n"
                "ACCNT\tKCB Current\tBANK\t1010\n"
                "ACCNT\tPurchase Orders\tNONPOSTING\t\n"
                "ACCNT\tSales:Hardware\tINC\t4010\n"
                "!CUST\tNAME\tEMAIL\tPHONE1\tTAXID\n"
                "CUST\tWanjiru Stores\tw@stores.ke\t0711\tA001\n"
                "!VEND\tNAME\tVATREGNO\n"
                "VEND\tMombasa Cement\tP051\n"
                "!TRNS\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\n"
                "!SPL\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\n"
                "!ENDTRNS\n"
                "TRNS\tGENERAL JOURNAL\t31/01/2026\tKCB Current\t\t250.00\tJ1\n"
                "SPL\tGENERAL JOURNAL\t31/01/2026\tSales:Hardware\t\t-250.00\tJ1\n"
                "ENDTRNS\n",
                "quickbooksDesktop");
  EXPECT_EQ(file.kinds,
            (std::vector<std::string>{"accounts", "customers", "suppliers", "transactions"}));
  // Of three ACCNT rows, the one of type NONPOSTING gives no account.
  ASSERT_EQ(file.accounts.size(), 2U);
  EXPECT_EQ(file.accounts[0].name, "KCB Current");
  EXPECT_EQ(file.accounts[0].code, "1010");
  EXPECT_EQ(file.accounts[0].role, "bank");
  EXPECT_EQ(file.accounts[1].kind, "income");
  // The colon splits a list name just as it does in the account list: "Sales:Hardware" lies under
  // "Sales".
  EXPECT_EQ(file.accounts[1].parent, "Sales");
  ASSERT_EQ(file.contacts.size(), 2U);
  EXPECT_EQ(file.contacts[0].email, "w@stores.ke");
  EXPECT_EQ(file.contacts[0].tax_id, "A001");
  EXPECT_EQ(file.contacts[1].side, "supplier");
  // The customer list calls this column TAXID and the supplier list VATREGNO; both end in the same
  // member.
  EXPECT_EQ(file.contacts[1].tax_id, "P051");
  ASSERT_EQ(file.transactions.size(), 1U);
  EXPECT_EQ(file.transactions[0].date, "2026-01-31");
  EXPECT_EQ(file.transactions[0].number, "J1");
  // The TRNS row is the first line of the transaction and the SPL row the next. Their amounts are
  // signed in the file already, 250.00 and -250.00, and are taken with that sign.
  ASSERT_EQ(file.transactions[0].lines.size(), 2U);
  EXPECT_EQ(file.transactions[0].lines[1].amount, -25000);
  EXPECT_FALSE(file.title);
}

TEST(SwitchFile, TallyMastersWithOpeningBalancesAndBills) {
  // Two byte-order marks and two spaces stand before the first tag. All of them must go before
  // read_switch_file compares the start of the text, or the file would be read as a table. Amounts
  // without a marker are negative for a debit here, the opposite of SwitchBalance.
  const std::string xml =
      "\xEF\xBB\xBF\xEF\xBB\xBF  <ENVELOPE><BODY><IMPORTDATA><REQUESTDATA>\n"
      "<TALLYMESSAGE><GROUP NAME=\"Nairobi Debtors\"><PARENT>Sundry Debtors</PARENT></GROUP>"
      "</TALLYMESSAGE>\n"
      "<TALLYMESSAGE><LEDGER NAME=\"Wanjiru &amp; Sons\"><PARENT>Nairobi Debtors</PARENT>"
      "<INCOMETAXNUMBER>A00123</INCOMETAXNUMBER><LEDGERPHONE>0711</LEDGERPHONE>"
      "<OPENINGBALANCE>-1500.00</OPENINGBALANCE>"
      "<BILLALLOCATIONS.LIST><NAME>INV-7</NAME><BILLDATE>20260301</BILLDATE>"
      "<OPENINGBALANCE>-1000.00</OPENINGBALANCE><BILLCREDITPERIOD>30 Days</BILLCREDITPERIOD>"
      "<BILLTYPE>New Ref</BILLTYPE></BILLALLOCATIONS.LIST>"
      "<BILLALLOCATIONS.LIST><NAME>Advance</NAME><OPENINGBALANCE>-500.00</OPENINGBALANCE>"
      "<BILLTYPE>On Account</BILLTYPE></BILLALLOCATIONS.LIST>"
      "</LEDGER></TALLYMESSAGE>\n"
      "<TALLYMESSAGE><LEDGER NAME=\"Capital\"><PARENT>&#4; Capital Account</PARENT>"
      "<OPENINGBALANCE>1500.00</OPENINGBALANCE></LEDGER></TALLYMESSAGE>\n"
      "<TALLYMESSAGE><LEDGER NAME=\"Rent\"><PARENT>Indirect Expenses</PARENT></LEDGER>"
      "</TALLYMESSAGE>\n"
      "<TALLYMESSAGE><LEDGER NAME=\"Mombasa Cement\"><PARENT>Sundry Creditors</PARENT>"
      "<OPENINGBALANCE>200.00 Cr</OPENINGBALANCE></LEDGER></TALLYMESSAGE>\n"
      "<TALLYMESSAGE><VOUCHER><DATE>20260402</DATE><VOUCHERTYPENAME>Payment</VOUCHERTYPENAME>"
      "<VOUCHERNUMBER>5</VOUCHERNUMBER><NARRATION>April rent</NARRATION>"
      "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Rent</LEDGERNAME><AMOUNT>-300.00</AMOUNT>"
      "</ALLLEDGERENTRIES.LIST><ALLLEDGERENTRIES.LIST><LEDGERNAME>Capital</LEDGERNAME>"
      "<AMOUNT>300.00</AMOUNT></ALLLEDGERENTRIES.LIST></VOUCHER></TALLYMESSAGE>\n"
      "<TALLYMESSAGE><VOUCHER><DATE>20260403</DATE><ISCANCELLED>Yes</ISCANCELLED>"
      "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Rent</LEDGERNAME><AMOUNT>-9.00</AMOUNT>"
      "</ALLLEDGERENTRIES.LIST></VOUCHER></TALLYMESSAGE>\n"
      "<TALLYMESSAGE><VOUCHER><DATE>someday</DATE><VOUCHERNUMBER>6</VOUCHERNUMBER></VOUCHER>"
      "</TALLYMESSAGE>\n"
      "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>";
  const SwitchFile file = read_text("Master.xml", xml, "tally");
  // Opening balances in a list of ledgers set this flag and give the kind "openingBalances"; the
  // trial balance below is expected as "trialBalance" instead.
  EXPECT_TRUE(file.opening);
  EXPECT_EQ(file.kinds, (std::vector<std::string>{"accounts", "openingBalances", "customers",
                                                  "suppliers", "transactions"}));
  // The four ledgers become accounts in file order. The GROUP does not; it only serves to place
  // the ledgers under it.
  ASSERT_EQ(file.accounts.size(), 4U);
  EXPECT_EQ(file.accounts[0].name, "Wanjiru & Sons");
  // The role is found through two steps: the ledger's parent is "Nairobi Debtors", and that
  // group's own parent is "Sundry Debtors". Looking at the nearest parent alone would not reach
  // the group that is known.
  EXPECT_EQ(file.accounts[0].role, "receivables");
  // The parent is written as "&#4; Capital Account". The control character in front must not keep
  // the group from being recognised.
  EXPECT_EQ(file.accounts[1].kind, "equity");
  EXPECT_EQ(file.accounts[2].kind, "expense");
  EXPECT_EQ(file.accounts[3].role, "payables");
  // "Rent" has no opening balance and so gets no entry here, though it is among the accounts.
  ASSERT_EQ(file.balances.size(), 3U);
  // The file's -1500.00 is turned to 150000, since a debit is positive in the result.
  EXPECT_EQ(file.balances[0].amount, 150000);   // a debit
  EXPECT_EQ(file.balances[1].amount, -150000);  // a credit
  // "200.00 Cr" carries its side in words and ends as a credit, like the unmarked positive figure
  // of "Capital".
  EXPECT_EQ(file.balances[2].amount, -20000);
  ASSERT_EQ(file.contacts.size(), 2U);
  EXPECT_EQ(file.contacts[0].side, "customer");
  EXPECT_EQ(file.contacts[0].tax_id, "A00123");
  EXPECT_EQ(file.contacts[0].phone, "0711");
  EXPECT_EQ(file.contacts[1].side, "supplier");
  // The "On Account" entry of 500.00 gives no allocation. The allocations therefore cover 100000
  // of the ledger's 150000, and a caller cannot expect the two to be equal.
  ASSERT_EQ(file.allocations.size(), 1U);
  EXPECT_EQ(file.allocations[0].party, "Wanjiru & Sons");
  EXPECT_EQ(file.allocations[0].reference, "INV-7");
  EXPECT_EQ(file.allocations[0].amount, 100000);
  EXPECT_EQ(file.allocations[0].bill_date, "2026-03-01");
  // "30 Days" is reduced to its number. The due date itself is not worked out; the bill's date and
  // its term are handed on separately.
  EXPECT_EQ(file.allocations[0].due_days, 30);
  ASSERT_EQ(file.transactions.size(), 1U);  // the cancelled one is left out
  EXPECT_EQ(file.transactions[0].date, "2026-04-02");
  EXPECT_EQ(file.transactions[0].memo, "April rent");
  // Voucher amounts are turned like the balances: -300.00 on "Rent" is a debit of 30000.
  EXPECT_EQ(file.transactions[0].lines[0].amount, 30000);
  // The cancelled voucher is dropped without a word, while the one dated "someday" is reported.
  // The difference matters to the user: only the second is something they may have to put right.
  EXPECT_EQ(issue_messages(file), std::vector<std::string>{"A voucher has no readable date"});
}

TEST(SwitchFile, TallyTrialBalanceAsXmlAndAsSheet) {
  const SwitchFile xml = read_text(
      "tb.xml",
      "<?xml version=\"1.0\"?><ENVELOPE><SVCURRENTCOMPANY>Kamau Traders</SVCURRENTCOMPANY>"
      "<DSPACCNAME><DSPDISPNAME>Cash</DSPDISPNAME></DSPACCNAME><DSPACCINFO><DSPCLDRAMT>"
      "<DSPCLDRAMTA>-700.00</DSPCLDRAMTA></DSPCLDRAMT><DSPCLCRAMT><DSPCLCRAMTA></DSPCLCRAMTA>"
      "</DSPCLCRAMT></DSPACCINFO>"
      "<DSPACCNAME><DSPDISPNAME>Sales Accounts</DSPDISPNAME></DSPACCNAME><DSPACCINFO>"
      "<DSPCLDRAMT><DSPCLDRAMTA></DSPCLDRAMTA></DSPCLDRAMT><DSPCLCRAMT>"
      "<DSPCLCRAMTA>700.00</DSPCLCRAMTA></DSPCLCRAMT></DSPACCINFO></ENVELOPE>",
      "tally");
  EXPECT_EQ(xml.kinds, std::vector<std::string>{"trialBalance"});
  EXPECT_EQ(xml.company, "Kamau Traders");
  // Names and figures are separate neighbouring elements, so each name is joined with the figures
  // that follow it. The empty tag for the other side is neither an amount nor an issue.
  ASSERT_EQ(xml.balances.size(), 2U);
  // The debit is printed as -700.00 and the credit as 700.00; in the result they have the opposite
  // signs.
  EXPECT_EQ(xml.balances[0].amount, 70000);
  EXPECT_EQ(xml.balances[1].amount, -70000);

  SwitchFileInput sheet;
  sheet.name = "Trial Balance.xlsx";
  // "Notes" comes first on purpose: the reader refuses it and read_switch_file goes on to the next
  // sheet. The report's header takes two rows, "Closing Balance" above "Debit" and "Credit", and
  // both are needed to find the columns.
  sheet.sheets = {{"Notes", {{"Printed by Tally"}}},
                  {"Trial Balance",
                   {{"Kamau Traders"},
                    {"Trial Balance"},
                    {"Particulars", "Closing Balance", ""},
                    {"", "Debit", "Credit"},
                    {"Cash-in-Hand", "700.00", ""},
                    {"Sales Accounts", "", "700.00"},
                    {"Grand Total", "700.00", "700.00"}}}};
  const SwitchFile table = read_switch_file(sheet, "tally", kKes);
  EXPECT_EQ(table.kinds, std::vector<std::string>{"trialBalance"});
  EXPECT_EQ(table.company, "Kamau Traders");
  ASSERT_EQ(table.balances.size(), 2U);
  EXPECT_EQ(table.balances[0].name, "Cash-in-Hand");
  EXPECT_EQ(table.balances[1].amount, -70000);
  // "Grand Total" is recognised as the total row, so it is kept out of the balances.
  EXPECT_EQ(table.printed_totals, std::make_pair(std::int64_t{70000}, std::int64_t{70000}));
}

TEST(SwitchFile, SageReports) {
  const SwitchFile tb = read_text("ptb.csv",
                                  "Kamau Traders Ltd\n"
                                  "Period Trial Balance\n"
                                  "To Period: 31/03/2026\n"
                                  "N/C,Name,Debit,Credit\n"
                                  "1200,Bank Current Account,\"5,000.00\",\n"
                                  "1100,Debtors Control Account,800.00,\n"
                                  "2202,VAT Liability,,\"1,300.00\"\n"
                                  "3000,Capital,,\"4,500.00\"\n"
                                  ",Totals:,\"5,800.00\",\"5,800.00\"\n",
                                  "sage");
  // One report gives two kinds: its rows carry a code and a name, enough for accounts as well as
  // balances.
  EXPECT_EQ(tb.kinds, (std::vector<std::string>{"accounts", "trialBalance"}));
  EXPECT_EQ(tb.as_at, "2026-03-31");
  EXPECT_EQ(tb.company, "Kamau Traders Ltd");
  ASSERT_EQ(tb.balances.size(), 4U);
  // The key is the nominal code here, where the QuickBooks report, which has no codes, uses the
  // account's name.
  EXPECT_EQ(tb.balances[0].key, "1200");
  EXPECT_EQ(tb.balances[0].amount, 500000);
  EXPECT_EQ(tb.balances[3].amount, -450000);
  // The total row has an empty code and "Totals:" in the name column, so it must be known by its
  // name. Its figures match the rows: 500000 + 80000 on one side and 130000 + 450000 on the other.
  EXPECT_EQ(tb.printed_totals, std::make_pair(std::int64_t{580000}, std::int64_t{580000}));
  ASSERT_EQ(tb.accounts.size(), 4U);
  // The report has no type column, so kind and role follow from the names: "Debtors Control
  // Account" gives receivables and "VAT Liability" gives tax.
  EXPECT_EQ(tb.accounts[0].role, "bank");
  EXPECT_EQ(tb.accounts[1].role, "receivables");
  EXPECT_EQ(tb.accounts[2].role, "tax");
  EXPECT_EQ(tb.accounts[3].kind, "equity");

  const SwitchFile aged = read_text("aged.csv",
                                    "Aged Creditors Analysis (Detailed)\n"
                                    "No,Type,Date,Ref,Amount,O/S\n"
                                    "A/C: MOM01 Name: Mombasa Cement Contact: Ali Tel: 0712\n"
                                    "12,PI,01/03/2026,INV-88,\"1,160.00\",\"1,160.00\"\n"
                                    "13,Purchase Payment,05/03/2026,CHQ-4,-100.00,-100.00\n"
                                    "14,PI,06/03/2026,INV-90,50.00,??\n"
                                    "Totals:,,,,,\"1,060.00\"\n",
                                    "sage");
  EXPECT_EQ(aged.kinds, std::vector<std::string>{"openBills"});
  ASSERT_EQ(aged.documents.size(), 2U);
  EXPECT_EQ(aged.documents[0].side, "bill");
  // The rows name no supplier. The name comes from the "A/C:" line above them, cut out between
  // "Name:" and "Contact:", and holds for the rows that follow.
  EXPECT_EQ(aged.documents[0].contact, "Mombasa Cement");
  EXPECT_EQ(aged.documents[0].number, "INV-88");
  EXPECT_EQ(aged.documents[0].outstanding, 116000);
  EXPECT_EQ(aged.documents[1].side, "supplierCredit");
  EXPECT_EQ(issue_messages(aged), std::vector<std::string>{"Outstanding amount not readable"});

  const SwitchFile customers = read_text("customers.csv",
                                         "Customer List\n"
                                         "A/C,Name,Telephone,E-Mail,VAT Reg No,Balance\n"
                                         "WAN01,Wanjiru Stores,0711,w@s.ke,A001,120.00\n",
                                         "sage");
  EXPECT_EQ(customers.kinds, std::vector<std::string>{"customers"});
  ASSERT_EQ(customers.contacts.size(), 1U);
  EXPECT_EQ(customers.contacts[0].tax_id, "A001");
  // "Telephone" and "VAT Reg No" fill the same members as "Phone Numbers" and "Tax ID" do in the
  // QuickBooks list.
  EXPECT_EQ(customers.contacts[0].phone, "0711");
}

TEST(SwitchFile, ZohoExports) {
  const SwitchFile tb = read_text("Trial Balance.csv",
                                  "Kamau Traders\n"
                                  "Trial Balance\n"
                                  "As of 31/03/2026\n"
                                  "Account,Account Code,Net Debit,Net Credit\n"
                                  "Assets,,,\n"
                                  "Petty Cash,1001,KES300.00,\n"
                                  "Sales,4000,,KES300.00\n"
                                  "Total for Assets,,300.00,\n"
                                  "Total,,300.00,300.00\n",
                                  "zoho");
  EXPECT_EQ(tb.kinds, std::vector<std::string>{"trialBalance"});
  EXPECT_EQ(tb.as_at, "2026-03-31");
  // "Assets" is a heading without amounts and "Total for Assets" a subtotal; neither may become a
  // balance, or the 300.00 would count twice.
  ASSERT_EQ(tb.balances.size(), 2U);
  EXPECT_EQ(tb.balances[0].code, "1001");
  // The currency code is joined to the figure, "KES300.00", and does not make it unreadable.
  EXPECT_EQ(tb.balances[0].amount, 30000);
  // These come from the last row, "Total". The subtotal above it has no credit figure and must not
  // be taken in its place.
  EXPECT_EQ(tb.printed_totals, std::make_pair(std::int64_t{30000}, std::int64_t{30000}));

  const SwitchFile invoices =
      read_text("Invoice.csv",
                "Invoice Date,Invoice Number,Invoice Status,Customer Name,Due Date,Total,Balance\n"
                "2026-03-01,INV-1,Overdue,Wanjiru Stores,2026-03-31,1160,1000\n"
                "2026-03-01,INV-1,Overdue,Wanjiru Stores,2026-03-31,1160,1000\n"
                "2026-03-02,INV-2,Paid,Wanjiru Stores,2026-03-31,50,0\n"
                "2026-03-03,INV-3,Void,Wanjiru Stores,2026-03-31,50,50\n"
                "2026-03-04,INV-4,Sent,,2026-03-31,50,50\n",
                "zoho");
  EXPECT_EQ(invoices.kinds, std::vector<std::string>{"openInvoices"});
  // Only INV-1 is left, and its two equal rows count once. INV-2 has nothing open and INV-3 is
  // void, so both go without an issue; INV-4 has no customer and is reported.
  ASSERT_EQ(invoices.documents.size(), 1U);
  EXPECT_EQ(invoices.documents[0].total, 116000);
  EXPECT_EQ(invoices.documents[0].outstanding, 100000);
  EXPECT_EQ(issue_messages(invoices), std::vector<std::string>{"No customer or vendor name"});

  const SwitchFile chart =
      read_text("Chart_of_Accounts.csv",
                "Account Name,Account Code,Account Type,Parent Account,Account Status\n"
                "Petty Cash,1001,Cash,,Active\n"
                "Old Till,1002,Bank,,Inactive\n"
                "VAT Payable,2100,Output Tax,,Active\n"
                "Website Costs,6100,Marketing Spend,,Active\n",
                "zoho");
  // "Old Till" is inactive and is left out, so "VAT Payable" moves up to the second place.
  ASSERT_EQ(chart.accounts.size(), 3U);
  EXPECT_EQ(chart.accounts[0].role, "cash");
  EXPECT_EQ(chart.accounts[1].role, "tax");
  EXPECT_FALSE(chart.accounts[2].kind);  // neither the type nor the name says

  const SwitchFile journals =
      read_text("Journal.csv",
                "Journal Date,Journal Number,Status,Notes,Account,Debit,Credit\n"
                "2026-03-05,MJ-1,Published,Accrual,Rent,100,\n"
                "2026-03-05,MJ-1,Published,Accrual,Accrued Expenses,,100\n"
                "2026-03-06,MJ-2,Draft,,Rent,5,\n",
                "zoho");
  // MJ-2 is a draft and stays out of the books. The two rows of MJ-1 meet by their number and form
  // one transaction.
  ASSERT_EQ(journals.transactions.size(), 1U);
  EXPECT_EQ(journals.transactions[0].number, "MJ-1");
  EXPECT_EQ(journals.transactions[0].lines.size(), 2U);
}

TEST(SwitchFile, HeadingDates) {
  // `issue` tells two failures apart: a line that opens like a date heading but holds no date is
  // reported, while a line that is no such heading is passed over. Both leave `as_at` empty.
  struct Case {
    std::string line;
    std::optional<std::string> as_at;
    bool issue;
  };
  // The dates come in several forms, and text may follow them, as "Basis: Accrual" does. A year of
  // two digits is read in this century: "31-Mar-26" is 2026-03-31.
  const std::vector<Case> cases = {
      {"as at 31 March 2026", "2026-03-31", false},
      {"As of March 31, 2026", "2026-03-31", false},
      {"Period Ending 31-Mar-26", "2026-03-31", false},
      {"Report date: 2026-03-31 Basis: Accrual", "2026-03-31", false},
      {"As on 31/03/2026", "2026-03-31", false},
      {"As at the end of the year", std::nullopt, true},
      {"Printed on a Tuesday", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The line goes between the title and the header, where reports print their date. The rest of
    // the file is a good trial balance, so an issue can only come from the line under test.
    const SwitchFile file = read_text(
        "tb.csv", "Trial Balance\n" + c.line + "\nAccount,Debit,Credit\nCash,1,\n", "quickbooks");
    EXPECT_EQ(file.as_at, c.as_at);
    EXPECT_EQ(issue_messages(file),
              c.issue ? std::vector<std::string>{"Unrecognised date"} : std::vector<std::string>{});
  }
}

TEST(SwitchFile, AmountsWithTheirSide) {
  // `credit_column` is the side of the column the text stands in, and `minor` is the signed
  // result, empty when the text holds no amount.
  struct Case {
    std::string text;
    bool credit_column;
    std::optional<std::int64_t> minor;
  };
  // A marker outweighs the column: "100 Dr" is 10000 even under Credit. Without one the column
  // decides, so "1,234.50" is 123450 or -123450. Brackets mean a negative figure, and decimals
  // beyond the currency's two are rounded: 12.3456 becomes 1235. The word "Credit" without a
  // figure is no amount and not zero.
  const std::vector<Case> cases = {
      {"1,234.50", false, 123450}, {"1,234.50", true, -123450},     {"100 Dr", true, 10000},
      {"100 dr.", false, 10000},   {"100 Cr", false, -10000},       {"100cr.", false, -10000},
      {"(50.00)", false, -5000},   {"KES 12.3456", false, 1235},    {"1 Credit", false, -100},
      {"1 Db", true, 100},         {"Credit", false, std::nullopt}, {"", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(switching::side_amount(c.text, 2, c.credit_column), c.minor);
  }
}

TEST(SwitchFile, FilesTheReadersDoNotKnow) {
  // Bank statements share dates, amounts and debit or credit columns with journals, but have no
  // column naming an account. A reader that took one would bring bank lines in as bookkeeping
  // entries.
  const std::vector<std::string> statements = {
      "Date,Description,Reference,Amount,Balance\n01/03/2026,Deposit,X1,500.00,500.00\n",
      "Date,Description,Debit,Credit,Balance\n01/03/2026,Deposit,,500.00,500.00\n",
      "Bank Statement\nValue Date,Details,Dr,Cr\n01/03/2026,Fees,5.00,\n"};
  for (const std::string& statement : statements) {
    // Every statement is tried with each system that is_switch_system accepts, so a reader made
    // less strict shows up here.
    for (const std::string_view system :
         {"quickbooks", "quickbooksDesktop", "sage", "zoho", "tally", "sheet"}) {
      SCOPED_TRACE(std::string(system) + ": " + statement);
      const SwitchFile file = read_text("statement.csv", statement, system);
      EXPECT_TRUE(file.kinds.empty());
      EXPECT_TRUE(file.balances.empty() && file.documents.empty() && file.contacts.empty() &&
                  file.transactions.empty());
      EXPECT_EQ(file.system, system);
    }
  }
  // The text begins with an XML declaration and so reaches the Tally reader, which must find
  // nothing it knows in it and leave the kinds empty.
  EXPECT_TRUE(
      read_text("notes.xml", "<?xml version=\"1.0\"?><notes>hi</notes>", "tally").kinds.empty());
  // An empty file is no error either; it gives a record with no kinds.
  EXPECT_TRUE(read_text("empty.csv", "", "zoho").kinds.empty());
}

TEST(SwitchFile, MarkedTextStillReads) {
  // Text decoded from UTF-16 keeps its U+FEFF marks; the readers skip them.
  const SwitchFile csv =
      read_text("tb.csv", "\xEF\xBB\xBF\xEF\xBB\xBFTrial Balance\nAccount,Debit,Credit\nCash,5,\n",
                "quickbooks");
  EXPECT_EQ(csv.kinds, std::vector<std::string>{"trialBalance"});
  // An exact match shows that no mark is left stuck to the first cell.
  EXPECT_EQ(csv.title, "Trial Balance");
  const SwitchFile xml =
      read_text("m.xml",
                "\xEF\xBB\xBF\r\n<ENVELOPE><LEDGER NAME=\"Cash\"><PARENT>Cash-in-Hand</PARENT>"
                "</LEDGER></ENVELOPE>",
                "tally");
  // The line break after the mark has to go too before the first tag can be recognised. The ledger
  // lies directly in the envelope, without the wrappers of the longer file above, and is still
  // found.
  ASSERT_EQ(xml.accounts.size(), 1U);
  EXPECT_EQ(xml.accounts[0].role, "cash");
}

TEST(SwitchFile, AccountsClassifiedByName) {
  struct Case {
    std::string name;
    std::optional<std::string> kind;
    std::optional<std::string> role;
  };
  // A name can hold words of more than one group, so which of them wins is part of what is
  // checked: "PAYE Payable" is a tax account and not a payables one. A name that says nothing,
  // "Office Snacks", gets neither kind nor role; there is no default to fall back on.
  const std::vector<Case> cases = {
      {"Trade Debtors", "asset", "receivables"},
      {"Sundry Creditors", "liability", "payables"},
      {"PAYE Payable", "liability", "tax"},
      {"Petty Cash", "asset", "cash"},
      {"M-Pesa Till", "asset", "bank"},
      {"Visa Card", "liability", "creditCard"},
      {"Closing Stock", "asset", "inventory"},
      {"Purchases", "expense", "costOfSales"},
      {"Motor Vehicles", "asset", "fixedAsset"},
      {"Drawings", "equity", std::nullopt},
      {"Bank Loan", "asset", "bank"},
      {"Accrued Rent", "liability", std::nullopt},
      {"Office Snacks", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the name is passed on, so no account type can help with the answer.
    const switching::Class got = switching::class_of("", c.name);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.role, c.role);
  }
}

TEST(MonthlySummary, SectionsMonthsAndDirections) {
  // "Income" and "Expenses" stand alone without an amount: they open a section and give the rows
  // below them their direction.
  const Rows rows = {
      {"Kamau Shop monthly book"},
      {"Month", "Category", "Amount"},
      {"Income", "", ""},
      {"January 2026", "Takings", "12,000"},
      {"Feb-26", "Takings", "9,500.50"},
      {"Expenses", "", ""},
      {"2026-01", "Rent", "3,000"},
      {"", "Electricity", "800"},
      {"Sometime", "Rent", "3,000"},
      {"Total", "", "25,300"},
  };
  const auto summary = read_monthly_summary(rows, kKes);
  ASSERT_TRUE(summary);
  // Ten rows give four entries. The title, the header, the two section rows and the total are not
  // entries, and the row dated "Sometime" is an issue.
  ASSERT_EQ(summary->rows.size(), 4U);
  EXPECT_EQ(summary->rows[0].month, "2026-01");
  EXPECT_EQ(summary->rows[0].direction, "in");
  EXPECT_EQ(summary->rows[0].amount, 1200000);
  EXPECT_EQ(summary->rows[1].month, "2026-02");
  EXPECT_EQ(summary->rows[1].amount, 950050);
  EXPECT_EQ(summary->rows[2].direction, "out");
  EXPECT_EQ(summary->rows[3].month, "2026-01");  // carried from the row above
  EXPECT_EQ(summary->rows[3].category, "Electricity");
  // A month that cannot be read is reported, while an empty one takes the month above. Treating
  // "Sometime" as empty would book its 3,000 in January unnoticed.
  ASSERT_EQ(summary->issues.size(), 1U);
  EXPECT_EQ(summary->issues[0].message, "Month not readable");
  // Counted from 1 with the title as the first row.
  EXPECT_EQ(summary->issues[0].row, 9U);

  // The header may be in Swahili, "Mwezi" for the month, and money may stand in two columns. Each
  // row fills one of them, and the empty cell gives no entry.
  const auto split = read_monthly_summary({{"Mwezi", "Item", "Money In", "Money Out"},
                                           {"Mar 2026", "Sales", "500", ""},
                                           {"Mar 2026", "Stock", "", "200"}},
                                          kKes);
  ASSERT_TRUE(split);
  ASSERT_EQ(split->rows.size(), 2U);
  EXPECT_EQ(split->rows[0].direction, "in");
  EXPECT_EQ(split->rows[1].direction, "out");
  // Money out is a positive amount; only the direction tells it from money in.
  EXPECT_EQ(split->rows[1].amount, 20000);

  // A currency code can head the amount column, and a column of its own can give the direction.
  const auto typed = read_monthly_summary({{"Period", "Head", "KES", "In/Out"},
                                           {"04/2026", "Fees", "10", "out"},
                                           {"04/2026", "Misc", "10", ""}},
                                          kKes);
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->rows[0].month, "2026-04");
  EXPECT_EQ(typed->rows[0].direction, "out");
  // An empty cell leaves the direction open; the row is kept and the direction is not guessed from
  // the row above.
  EXPECT_FALSE(typed->rows[1].direction);

  // A header of date, description and amount is a list of single entries, so the answer is none
  // and not an empty summary.
  EXPECT_FALSE(
      read_monthly_summary({{"Date", "Description", "Amount"}, {"1/1/2026", "x", "1"}}, kKes));
  EXPECT_EQ(summary->layout, "monthCategoryRows");
}

TEST(MonthlySummary, MonthsAcrossAndCategoriesDown) {
  // The headings are bare months, and their year is taken from the title, "Kamau Shop 2025". The
  // figures are also added up three ways, in the Total column, in "Total income" and in "Net
  // profit"; taking any of these would count money twice.
  const Rows rows = {
      {"Kamau Shop 2025"},
      {"Category", "Jan", "Feb", "March", "Total"},
      {"Income", "", "", "", ""},
      {"Takings", "12,000", "9,500", "11,000", "32,500"},
      {"Total income", "12,000", "9,500", "11,000", "32,500"},
      {""},
      {"Expenses", "", "", "", ""},
      {"Rent", "3,000", "3,000", "(3,000)", "9,000"},
      {"Electricity", "800", "", "x", "800"},
      {"Net profit", "8,200", "6,500", "8,000", "22,700"},
  };
  const auto summary = read_monthly_summary(rows, kKes);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->layout, "categoryRows");
  // Each line is month, category, minor units and direction, with "-" where there is none. Rent
  // for March is printed as (3,000) and stays in the "out" section as -300000: the sign does not
  // change the direction.
  const std::vector<std::string> expected = {
      "2025-01 Takings 1200000 in",   "2025-02 Takings 950000 in", "2025-03 Takings 1100000 in",
      "2025-01 Rent 300000 out",      "2025-02 Rent 300000 out",   "2025-03 Rent -300000 out",
      "2025-01 Electricity 80000 out"};
  EXPECT_EQ(summary_lines(*summary), expected);
  // Electricity has an empty cell in February and "x" in March. The empty one is passed over and
  // only the unreadable one is reported; January's 800 of the same row is kept.
  ASSERT_EQ(summary->issues.size(), 1U);
  EXPECT_EQ(summary->issues[0].message, "Amount not readable");
  // The blank row between the sections counts, which makes Electricity the ninth.
  EXPECT_EQ(summary->issues[0].row, 9U);

  // Month headings with their year need no title; a year alone is no month.
  const auto dated = read_monthly_summary(
      {{"Item", "2025-01-31", "Feb 2025", "2025"}, {"Fuel", "100", "200", "300"}}, kKes);
  ASSERT_TRUE(dated);
  // "2025-01-31" stands for its month, January. The 300 under the bare "2025" is the year's sum
  // and is dropped, and without a section above it the row has no direction.
  EXPECT_EQ(summary_lines(*dated),
            (std::vector<std::string>{"2025-01 Fuel 10000 -", "2025-02 Fuel 20000 -"}));
}

TEST(MonthlySummary, MonthsDownAndCategoriesAcross) {
  // The header names categories here and the months run down, so each filled cell becomes one
  // entry with its column's heading as the category.
  const Rows rows = {{"Month", "Sales", "Rent", "Wages", "Total"},
                     {"Jan 2025", "12,000", "3,000", "", "15,000"},
                     {"Feb 2025", "9,500", "3,000", "2,000", "14,500"},
                     {"Someday", "1", "", "", ""},
                     {"Total", "21,500", "6,000", "2,000", "29,500"}};
  const auto summary = read_monthly_summary(rows, kKes);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->layout, "monthRows");
  // Two readable months and three categories make six cells; Wages is empty in January, which
  // leaves five. The Total column and the Total row are left out. No section or column tells the
  // direction, so it stays open.
  const std::vector<std::string> expected = {"2025-01 Sales 1200000 -", "2025-01 Rent 300000 -",
                                             "2025-02 Sales 950000 -", "2025-02 Rent 300000 -",
                                             "2025-02 Wages 200000 -"};
  EXPECT_EQ(summary_lines(*summary), expected);
  // The row as a whole is reported once, since without a month none of its cells can be placed.
  ASSERT_EQ(summary->issues.size(), 1U);
  EXPECT_EQ(summary->issues[0].message, "Month not readable");
  EXPECT_EQ(summary->issues[0].row, 4U);
}

TEST(MonthlySummary, CashBooksWithAColumnPerCategoryAreNoSummary) {
  // Each table looks like a monthly summary at first sight, through its "Month" heading, its dates
  // or its money columns, and has to be refused for a reason of its own.
  const std::vector<Rows> tables = {
      // A row per day: a month comes twice.
      {{"Month", "Sales", "Rent"},
       {"02/01/2025", "100", ""},
       {"03/01/2025", "", "50"},
       {"04/02/2025", "10", ""}},
      // Two dates in a row of a statement, months apart.
      {{"No.", "Date", "Value date", "Amount"},
       {"1", "31/01/2025", "01/02/2025", "100"},
       {"2", "01/02/2025", "02/02/2025", "50"}},
      // A cash book by its own header.
      {{"Date", "Details", "Money in", "Money out"}, {"02/01/2025", "Sale", "100", ""}},
  };
  for (const Rows& rows : tables) {
    // The answer must be none; a summary without rows would still claim that the table was
    // understood. On failure the first heading tells which table it was.
    EXPECT_FALSE(read_monthly_summary(rows, kKes)) << rows[0][0];
  }
}

}  // namespace
}  // namespace tavoro::importers
