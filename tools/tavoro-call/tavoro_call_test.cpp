/*
 * Drives the built program as a child process, and calls its input readers and host services
 * directly where a process cannot reach them. run_program feeds standard input, gathers standard
 * output and the exit status, and the tests parse that output as JSON. In --lines mode the first
 * line is the ready line, so the reply to request n stands at index n. Tests on the fixture share
 * one book path in a fresh directory: separate runs see each other's changes only through the
 * files there. Some tests set environment variables of this process, which its children inherit,
 * and unset them at the end.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "book_sealer.hpp"
#include "call_input.hpp"
#include "db/base/request_limits.hpp"
#include "db/base/testing/pack_fixture.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "host_services.hpp"

// The program under test as the build made it (tavoro_test_path in cmake/TavoroTargets.cmake).
namespace tavoro::test_paths {
const char* call_program();
}  // namespace tavoro::test_paths

namespace tavoro::tools {
namespace {

using Json = nlohmann::ordered_json;

// An exit_status of -1 means that a pipe could not be made or that the child did not exit
// normally, such as when a signal ended it. The program's own statuses here are 0, 1 and 2, so -1
// cannot be mistaken for one of them.
struct ProgramRun {
  int exit_status = -1;
  std::string out;
};

// Runs the program with the arguments given (no shell), feeding it `input` and
// collecting its stdout.
ProgramRun run_program(std::vector<std::string> args, const std::string& input = "") {
  // The path goes in front as argv[0], which execv below also takes as the file to run, without a
  // PATH search.
  args.insert(args.begin(), tavoro::test_paths::call_program());
  int pipe_ends[2];
  int input_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  if (pipe(input_ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    // Both ends are moved onto the standard streams before the originals are closed. The child
    // must also drop its copy of input_ends[1]: while it held a writing end of its own input, it
    // would never see the end of that input.
    dup2(pipe_ends[1], STDOUT_FILENO);
    dup2(input_ends[0], STDIN_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    close(input_ends[0]);
    close(input_ends[1]);
    std::vector<char*> argv;
    // execv takes writable char pointers and a closing null. The pointers lead into `args`, which
    // stays alive and unchanged until the exec replaces the process.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process, which would otherwise run or be flushed twice; 127 is the shell's
    // customary status for a command that was not found.
    _exit(127);
  }
  // The parent's copy of the writing end has to go, or the read loop below would never meet the
  // end of the output, even after the child has exited.
  close(pipe_ends[1]);
  close(input_ends[0]);
  // Small inputs fit the pipe's buffer, so writing all before reading cannot block.
  if (write(input_ends[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    ADD_FAILURE() << "could not write the program's input";
  }
  // Closing the input is what ends a --lines run: its loop serves requests until the stream ends,
  // so the read below would otherwise wait forever.
  close(input_ends[1]);
  ProgramRun run;
  char buffer[4096];
  // Output is drained to its end before waitpid. Waiting first could hang, since a child with more
  // output than the pipe holds cannot exit until someone reads it.
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    run.out.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first.
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Gives each test its own temporary directory and a book path inside it. The book itself is not
// made here, so the first run of the program in a test creates it.
class TavoroCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tavoro-call-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    book = (dir / "books.sqlite3").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Expects the single-call form of a refusal: status 1 and a {"code","message"} object. Refusals
  // in --lines mode do not fit here, because they carry "ok" as well and leave the exit status at
  // 0.
  Json failure(const ProgramRun& run) {
    EXPECT_EQ(run.exit_status, 1) << run.out;
    return core::parse_json(run.out);
  }

  std::filesystem::path dir;
  std::string book;
};

// The book is opened before the method is looked up, so even an unknown method leaves a new book
// behind. The first run omits ARGS and the second passes "[]", which is the default, so both must
// give the same message.
TEST_F(TavoroCallTest, CreatesTheBookAndReportsAnUnknownMethod) {
  ASSERT_FALSE(std::filesystem::exists(book));
  const Json first = failure(run_program({"--book", book, "noSuchMethod"}));
  EXPECT_EQ(first,
            core::parse_json(R"({"code":"INVALID_INPUT","message":"Unknown database request"})"));
  EXPECT_TRUE(std::filesystem::exists(book));

  const Json reopened = failure(run_program({"--book", book, "noSuchMethod", "[]"}));
  EXPECT_EQ(reopened["message"], "Unknown database request") << "the created book opens again";
}

// ARGS is read before the book is opened, so getInvoice itself is never reached. The three texts
// fail at different points: broken JSON, a member given twice, and valid JSON that is not an
// array.
TEST_F(TavoroCallTest, BadArgumentsAreRefusedAsArgumentErrors) {
  const Json not_json = failure(run_program({"--book", book, "getInvoice", "[1,"}));
  EXPECT_EQ(not_json["code"], "INVALID_INPUT");
  EXPECT_EQ(not_json["message"], "This text is not valid JSON");

  const Json repeated = failure(run_program({"--book", book, "getInvoice", R"([{"a":1,"a":2}])"}));
  EXPECT_EQ(repeated["message"],
            "Check the fields, kind and valid dates. Amounts must be whole minor units greater "
            "than zero where required.");

  const Json not_a_list = failure(run_program({"--book", book, "getInvoice", R"({"a":1})"}));
  EXPECT_EQ(not_a_list["message"], "Invalid database request");
}

TEST_F(TavoroCallTest, TheActorActsForTheCall) {
  const std::string assistant =
      R"({"id":"m-1","name":"Akinyi","via":"ai","role":null,"permissions":[]})";
  // setMeta is called without the arguments it needs, so the AI_CEILING code also shows that the
  // actor is judged before the arguments are.
  const Json refused = failure(run_program({"--book", book, "--actor", assistant, "setMeta"}));
  EXPECT_EQ(refused["code"], "AI_CEILING");

  const Json bad_actor = failure(run_program({"--book", book, "--actor", "{}", "setMeta"}));
  EXPECT_EQ(bad_actor["code"], "INVALID_INPUT");
}

// Every call of the program is the first request of its process: the gate
// already holds a leaver to what a leaver may do, before any method body of
// the process was looked up.
TEST_F(TavoroCallTest, ALeaversFirstRequestOfAProcessMeetsTheLeaverRules) {
  // Runs without --actor and so acts as the device owner, with a new process for each call. It
  // checks with EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
  // lambda that returns one.
  const auto owner = [&](std::string_view method, const Json& args) {
    const ProgramRun run = run_program({"--book", book, std::string(method), args.dump()});
    EXPECT_EQ(run.exit_status, 0) << method << ": " << run.out;
    return core::parse_json(run.out);
  };
  owner("setupCompany", Json::array({db::test_support::setup_input_of(
                            db::test_support::read_pack("ke"), "2024-01-01")}));
  for (const char* module : {"hr", "self_service"}) {
    owner("setModuleEnabled", Json::array({module, true}));
  }
  db::EmployeeInput achieng{};
  achieng.name = "Achieng";
  achieng.payment_method = db::CashPayment{};
  achieng.start_date = "2024-01-01";
  const std::string id =
      owner("saveEmployee", Json::array({db::employee_input_to_json(achieng)}))["id"];
  owner("recordEmployeeEvent", Json::array({Json{{"employeeId", id},
                                                 {"kind", "exit"},
                                                 {"effectiveDate", "2024-03-31"},
                                                 {"data", {{"reason", "resignation"}}},
                                                 {"note", ""}}}));
  // The user id linked here is the id of the `leaver` actor below. That match is what ties the
  // actor to the employee whose exit was recorded.
  owner("linkEmployeeUser",
        Json::array({Json{{"employeeId", id}, {"userId", "m-1"}, {"note", ""}}}));

  const std::string leaver =
      R"({"id":"m-1","name":"Achieng","via":null,"role":"staff","permissions":[]})";
  // Gives the error code, or the whole output when the call was not refused, so that a failed
  // expectation shows what the program answered instead.
  const auto first_call = [&](std::string method, std::string args) {
    const ProgramRun run = run_program({"--book", book, "--actor", leaver, method, args});
    const Json reply = core::parse_json(run.out);
    return reply.contains("code") ? reply["code"].get<std::string>() : run.out;
  };
  EXPECT_EQ(first_call("requestProfileChange", R"([{"changes":{"address":"Kisumu"},"note":""}])"),
            "LEAVER_READ_ONLY");
  EXPECT_EQ(
      first_call("requestEmploymentLetter", R"([{"addressee":"The bank","purpose":"A loan"}])"),
      "LEAVER_READ_ONLY");
  // This test sets no clock file, so the outcome rests on the system clock being past the month
  // named in the message. The two requests above are refused as read-only, while this read finds
  // no link at all.
  EXPECT_EQ(first_call("myProfile", "[]"), "NOT_LINKED") << "reading ended after February 2025";
}

// Each of these fails while the command line is read, before a book is opened: no --book, no
// method, an unknown option, and a positional word beside --lines.
TEST_F(TavoroCallTest, UsageMistakesExitWithStatusTwo) {
  EXPECT_EQ(run_program({"noSuchMethod"}).exit_status, 2);
  EXPECT_EQ(run_program({"--book", book}).exit_status, 2);
  EXPECT_EQ(run_program({"--book", book, "--verbose", "m"}).exit_status, 2);
  EXPECT_EQ(run_program({"--book", book, "--lines", "company"}).exit_status, 2);
}

// Splits at line breaks and drops whatever follows the last one, so a reply cut short is missing
// from the count. It suits only runs without byte replies, whose bytes may themselves hold line
// breaks; replies_with_bytes reads those.
std::vector<Json> reply_lines(const std::string& out) {
  std::vector<Json> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(core::parse_json(out.substr(start, end - start)));
  }
  return lines;
}

TEST_F(TavoroCallTest, LinesServeOneReplyPerRequestOnOneOpenBook) {
  const std::string assistant =
      R"({"id":"m-1","name":"Akinyi","via":"ai","role":null,"permissions":[]})";
  // Six requests and the ready line make seven lines. The first request ends in \r\n, so it is
  // served only if the carriage return is dropped with the line break. The last two are refused
  // without ending the run, which still exits with status 0.
  const ProgramRun run = run_program({"--book", book, "--lines"},
                                     "{\"method\":\"company\"}\r\n"
                                     "{\"method\":\"setMeta\",\"args\":[\"ui.note\",\"hi\"]}\n"
                                     "{\"method\":\"getMeta\",\"args\":[\"ui.note\"]}\n"
                                     "{\"method\":\"setMeta\",\"actor\":" +
                                         assistant +
                                         "}\n"
                                         "{\"method\":\"company\",\"extra\":1}\n"
                                         "[1,\n");
  EXPECT_EQ(run.exit_status, 0);
  const std::vector<Json> lines = reply_lines(run.out);
  ASSERT_EQ(lines.size(), 7u) << run.out;
  EXPECT_EQ(lines[0]["ready"], true);
  EXPECT_TRUE(lines[0]["sqliteVersion"].is_string());
  EXPECT_EQ(lines[1], core::parse_json(R"({"ok":true,"result":null})"));
  EXPECT_EQ(lines[2]["ok"], true);
  EXPECT_EQ(lines[3], core::parse_json(R"({"ok":true,"result":"hi"})"))
      << "the same book serves every line";
  EXPECT_EQ(lines[4]["code"], "AI_CEILING") << "the actor acts for its own line only";
  EXPECT_EQ(lines[5], core::parse_json(R"({"ok":false,"code":"INVALID_INPUT",)"
                                       R"("message":"Invalid database request"})"));
  EXPECT_EQ(lines[6]["message"], "This text is not valid JSON");
}

// The address a member signed in with rides on their line, and only beside
// them: it is who they are, not a request of its own.
TEST_F(TavoroCallTest, ALoginAddressGoesOnlyWithAMembersLine) {
  const std::string member =
      R"({"id":"m-1","name":"Wanjiru","via":null,"role":"staff","permissions":[]})";
  const ProgramRun run =
      run_program({"--book", book, "--lines"},
                  "{\"method\":\"company\",\"actor\":" + member +
                      ",\"loginEmail\":\"wanjiru@example.com\"}\n"
                      "{\"method\":\"company\",\"loginEmail\":\"wanjiru@example.com\"}\n"
                      "{\"method\":\"company\",\"actor\":" +
                      member + ",\"loginEmail\":7}\n");
  const std::vector<Json> lines = reply_lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  // The engine may still refuse this call for reasons of its own. What matters is that the line
  // was not refused as malformed, so only that message is ruled out; a reply without a message
  // counts as the empty text.
  EXPECT_NE(lines[1].value("message", ""), "Invalid database request") << lines[1];
  EXPECT_EQ(lines[2]["message"], "Invalid database request") << "no member to have signed in";
  EXPECT_EQ(lines[3]["message"], "Invalid database request") << "not an address";
}

// A station session belongs to its line: linking is refused FORBIDDEN without
// a verified station, reaches the books' own checks with one, and a malformed
// session is refused before the engine sees it.
TEST_F(TavoroCallTest, AStationSessionActsForItsOwnLine) {
  const std::string member =
      R"({"id":"m-1","name":"Wanjiku","via":null,"role":"owner","permissions":["settings.edit"]})";
  const std::string identity =
      R"({"installId":"ins-1","deviceId":"dev-1","serial":"SN-1","tin":"P051234567X",)"
      R"("bhfId":"00","name":"Front desk"})";
  // An empty `station` leaves the member out of the line, while the text "null" writes it as null.
  // Both have to mean that there is no session.
  const auto link = [&](const std::string& station) {
    return R"({"method":"etimsStationLink","actor":)" + member +
           (station.empty() ? "" : R"(,"station":)" + station) + "}\n";
  };
  const ProgramRun run =
      run_program({"--book", book, "--lines"},
                  "{\"method\":\"setModuleEnabled\",\"args\":[\"etims\",true]}\n" + link("") +
                      link(R"({"key":"book-1"})") +
                      link(R"({"key":"book-1","identity":)" + identity + R"(,"linkId":"l-1"})") +
                      link("") + link(R"({"key":"book-1","identity":{"installId":"ins-1"}})") +
                      link(R"({"key":"book-1","extra":1})") +
                      link(R"({"identity":)" + identity + "}") + link("null"));
  const std::vector<Json> lines = reply_lines(run.out);
  ASSERT_EQ(lines.size(), 10u) << run.out;
  EXPECT_EQ(lines[1]["ok"], true) << lines[1];
  EXPECT_EQ(lines[2]["code"], "FORBIDDEN") << "no session";
  EXPECT_EQ(lines[3]["code"], "FORBIDDEN") << "a session whose station is not verified";
  // The book has no company yet, so "No company" can only come from a check that lies behind the
  // station check. That makes it the sign that the session was accepted.
  EXPECT_EQ(lines[4]["message"], "No company") << "a verified station reaches the books' checks";
  EXPECT_EQ(lines[5]["code"], "FORBIDDEN") << "the earlier line's session is gone";
  // These are the lines with an incomplete identity, an unknown member and a missing key, in that
  // order.
  for (std::size_t i : {6u, 7u, 8u}) {
    EXPECT_EQ(lines[i], core::parse_json(R"({"ok":false,"code":"INVALID_INPUT",)"
                                         R"("message":"Invalid database request"})"))
        << i;
  }
  EXPECT_EQ(lines[9]["code"], "FORBIDDEN") << "a null session is none";
}

// Replies of --lines where a byte reply's bytes follow its line: each JSON line,
// with the bytes of a {"bytes": N} line under "body".
std::vector<Json> replies_with_bytes(const std::string& out) {
  std::vector<Json> replies;
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos;) {
    Json reply = core::parse_json(out.substr(start, end - start));
    start = end + 1;
    if (reply.contains("bytes")) {
      const auto size = reply["bytes"].get<std::size_t>();
      reply["body"] = out.substr(start, size);
      start += size;
    }
    replies.push_back(std::move(reply));
  }
  return replies;
}

// The body follows the line without a break of its own, so the next request starts exactly `size`
// bytes after the head. A wrong size would make the program read body bytes as a request, or part
// of the next request as body.
std::string raw_line(std::string_view business, std::string_view method, std::string_view mime,
                     const std::string& body) {
  Json head = {{"businessId", business}, {"method", method}, {"size", body.size()}};
  if (!mime.empty()) head["mime"] = mime;
  return Json{{"raw", head}}.dump() + "\n" + body;
}

std::string host_line(std::string_view method, Json args = Json::array()) {
  return Json{{"host", {{"businessId", "shop2024"}, {"method", method}, {"args", args}}}}.dump() +
         "\n";
}

TEST_F(TavoroCallTest, LinesReachTheBooksHoldersOwnPaths) {
  // The length is given because the text ends in two zero bytes: eight bytes of signature and two
  // zeros make 10, and a plain C string would stop after 8. The line breaks inside also test that
  // bodies are carried by length.
  const std::string png("\x89PNG\r\n\x1a\n\0\0", 10);
  const ProgramRun first = run_program(
      {"--book", book, "--lines"},
      host_line("status") + raw_line("shop2024", "addAttachment", "image/png", png) +
          // Refused before its body is read; the body is passed by.
          raw_line("../shop", "addAttachment", "image/png", "{\"method\":\"company\"}\n") +
          raw_line("shop2024", "addAttachment", "image/png", std::string(1'572'865, 'x')) +
          raw_line("shop2024", "setMeta", "", "{}") +
          R"({"method":"setMeta","args":["checklist.bank","exported"]})" + "\n" +
          host_line("exportDatabase") + R"({"host":{"businessId":"shop2024"},"method":"company"})" +
          "\n");
  EXPECT_EQ(first.exit_status, 0);
  const std::vector<Json> replies = replies_with_bytes(first.out);
  ASSERT_EQ(replies.size(), 9u) << first.out.substr(0, 400);
  EXPECT_EQ(replies[1]["result"]["businessId"], "shop2024");
  EXPECT_EQ(replies[1]["result"]["storage"], "native");
  const std::string id = replies[2]["result"]["id"].get<std::string>();
  EXPECT_EQ(replies[3]["message"], "Choose a valid business and try again.");
  EXPECT_EQ(replies[4]["message"], "Attachments can be at most 1.5 MB");
  EXPECT_EQ(replies[5]["message"], "Invalid database request") << "no raw body for setMeta";
  EXPECT_EQ(replies[6], core::parse_json(R"({"ok":true,"result":null})"));
  const std::string image = replies[7].value("body", "");
  // A SQLite file starts with this text and its closing zero byte, 16 bytes in all, hence the
  // explicit length.
  EXPECT_TRUE(image.starts_with(std::string("SQLite format 3\0", 16)));
  EXPECT_EQ(replies[8]["message"], "Invalid database request") << "one path per line";

  // A second process works on the same book. The exported image was taken when checklist.bank was
  // "exported"; the value is then set to "changed", so reading "exported" after the import shows
  // that the image replaced the book's content.
  const ProgramRun second = run_program(
      {"--book", book, "--lines"},
      host_line("getAttachment", Json::array({id})) +
          R"({"method":"setMeta","args":["checklist.bank","changed"]})" + "\n" +
          raw_line("shop2024", "importDatabase", "", image) +
          R"({"method":"getMeta","args":["checklist.bank"]})" + "\n" +
          raw_line("shop2024", "importDatabase", "", "not a book") + host_line("noSuchMethod"));
  const std::vector<Json> after = replies_with_bytes(second.out);
  ASSERT_EQ(after.size(), 7u) << second.out.substr(0, 400);
  const std::string frame = after[1].value("body", "");
  ASSERT_GE(frame.size(), 4u);
  // The frame is a four-byte length, the JSON metadata and then the file's bytes. Only the first
  // length byte is read here, which is enough as long as the metadata stays under 256 bytes. The
  // cast to unsigned keeps a length above 127 from turning negative.
  const auto meta_size = static_cast<std::size_t>(static_cast<unsigned char>(frame[0]));
  EXPECT_EQ(core::parse_json(frame.substr(4, meta_size))["disposition"], "inline");
  EXPECT_EQ(frame.substr(4 + meta_size), png);
  EXPECT_EQ(after[3]["result"]["businessId"], "shop2024") << "an import answers the status";
  EXPECT_EQ(after[4]["result"], "exported");
  // The refused import does not end the run: the next line is still answered, with the usual error
  // for an unknown method.
  EXPECT_EQ(after[5]["code"], "INVALID_DATABASE");
  EXPECT_EQ(after[6]["message"], "Unknown database request");
}

constexpr std::size_t kMillion = 1'000'000;

std::string repeated(std::string_view part, std::size_t times) {
  std::string text;
  text.reserve(part.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

// Far past the nesting limit, in arrays and in objects, bare and closed.
std::vector<std::string> deep_values() {
  return {repeated("[", kMillion), repeated("{\"a\":", kMillion),
          repeated("[", kMillion) + repeated("]", kMillion),
          repeated("{\"a\":", kMillion) + "0" + repeated("}", kMillion)};
}

// The input runs to tens of megabytes, far more than a pipe holds, so run_program's write goes
// through only because the program reads as it goes. Its replies must stay short meanwhile, as
// nobody reads them until the write is done.
TEST_F(TavoroCallTest, LinesRefuseDeepRequestsAndServeTheNext) {
  std::string input;
  for (const std::string& deep : deep_values()) {
    input += deep + "\n";
    input += R"({"method":"company","args":[)" + deep + "]}\n";
    input += R"({"method":"company","actor":)" + deep + "}\n";
  }
  input += "{\"method\":\"company\"}\n";
  const ProgramRun run = run_program({"--book", book, "--lines"}, input);
  EXPECT_EQ(run.exit_status, 0);
  const std::vector<Json> lines = reply_lines(run.out);
  // Four deep values on three lines each give 12 refusals, at indexes 1 to 12, between the ready
  // line and the reply to the last request.
  ASSERT_EQ(lines.size(), 14u) << run.out.substr(0, 200);
  for (std::size_t i = 1; i < 13; ++i) {
    EXPECT_EQ(lines[i],
              core::parse_json(R"({"ok":false,"code":"INVALID_INPUT",)"
                               R"("message":"This request is too large or deeply nested"})"))
        << i;
  }
  EXPECT_EQ(lines[13]["ok"], true);
}

// The command line cannot carry a million brackets, so the readers behind ARGS
// and --actor are given them directly.
TEST(CallInput, ArgumentsAndActorRefuseDeepValues) {
  for (const std::string& deep : deep_values()) {
    // The bare objects are not argument lists either, yet the expected error is the one for depth.
    // The wrapped form puts the same value inside a proper list.
    for (const std::string& args : {deep, "[" + deep + "]"}) {
      const auto read = read_arguments(args);
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), core::invalid_input(db::kTooLargeOrDeep));
    }
    const auto actor = read_actor(deep);
    ASSERT_FALSE(actor);
    EXPECT_EQ(actor.error(), core::invalid_input(db::kTooLargeOrDeep));
  }
}

TEST(CallInput, ALineTooLongIsRefusedUnreadAndTheNextIsRead) {
  const std::size_t limit = db::kMaxRequestJsonBytes;
  // Two brackets around limit - 2 spaces make a line of exactly the longest length allowed.
  const std::string longest = "[" + std::string(limit - 2, ' ') + "]";
  // The first line has `limit` bytes once its \r\n is dropped, so the carriage return must not
  // count. The next two have one space more and are refused, with and without \r. The last has no
  // line break and must still be read.
  std::istringstream in(longest + "\r\n" + longest + " \n" + longest + " \r\n[1]");
  const auto first = next_request_line(in);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->size(), limit);
  for (int i = 0; i < 2; ++i) {
    const auto over = next_request_line(in);
    ASSERT_TRUE(over && !*over) << i;
    EXPECT_EQ(over->error(), core::invalid_input(db::kTooLargeOrDeep));
  }
  const auto last = next_request_line(in);
  ASSERT_TRUE(last && *last);
  EXPECT_EQ(**last, "[1]");
  EXPECT_FALSE(next_request_line(in));
}

TEST(HostServices, ClockAndIdsHaveTheirTextForms) {
  const std::string now = utc_now_rfc3339();
  // In "2024-03-01T09:30:00.123Z" the T stands at index 10, the point at 19 and the Z at 23, which
  // gives 24 characters.
  ASSERT_EQ(now.size(), 24u) << now;
  EXPECT_EQ(now[10], 'T');
  EXPECT_EQ(now[19], '.');
  EXPECT_EQ(now.back(), 'Z');

  const std::string id = random_uuid_v4();
  ASSERT_EQ(id.size(), 36u) << id;
  // In the 36-character form, index 14 holds the version digit and index 19 the variant, which is
  // 8, 9, a or b for a random UUID.
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos) << id;
  EXPECT_NE(random_uuid_v4(), id);
}

TEST_F(TavoroCallTest, ATestClockFileFixesTheTimeAndMovesWithIt) {
  const std::string clock = (dir / "clock").string();
  // The stream is a temporary, so the file is closed and its text written out by the end of the
  // statement, before the clock is read again. Opening it also empties the file of the earlier
  // instant.
  const auto write_clock = [&](std::string_view text) { std::ofstream(clock) << text; };
  write_clock("2026-05-20T07:00:00Z\n");
  ASSERT_EQ(setenv("TAVORO_CALL_CLOCK", clock.c_str(), 1), 0);
  const std::string fixed = utc_now_rfc3339();
  // Comparing 18 characters leaves out the last digit of the seconds and the milliseconds, so up
  // to ten seconds may pass between the first reading and this one.
  EXPECT_EQ(fixed.substr(0, 18), "2026-05-20T07:00:0") << fixed;
  // Comparing as text is enough, because the form has a fixed width and runs from the year down to
  // the milliseconds.
  EXPECT_GE(utc_now_rfc3339(), fixed) << "the fixed clock still moves forward";

  // A moved clock is read on the next call, in its own offset.
  write_clock("2026-06-05T10:00:00+03:00");
  const std::string moved = utc_now_rfc3339();
  // 10:00 at +03:00 is 07:00 in UTC, the form in which the clock is given back.
  EXPECT_EQ(moved.substr(0, 18), "2026-06-05T07:00:0") << moved;

  write_clock("yesterday");
  // EXPECT_EXIT runs the call in a child process, so the exit with status 2 does not end the test
  // program.
  EXPECT_EXIT(utc_now_rfc3339(), ::testing::ExitedWithCode(2), "holds no RFC 3339 instant");
  ASSERT_EQ(unsetenv("TAVORO_CALL_CLOCK"), 0);
  EXPECT_NE(utc_now_rfc3339().substr(0, 10), "2026-06-05");
}

// A test run's package trust comes from the file TAVORO_CALL_PACKAGE_TRUST names;
// one that holds no trust ends the program rather than trust no key quietly.
TEST_F(TavoroCallTest, ATestPackageTrustFileMustHoldTrust) {
  const std::string trust = (dir / "trust.json").string();
  ASSERT_EQ(setenv("TAVORO_CALL_PACKAGE_TRUST", trust.c_str(), 1), 0);
  std::ofstream(trust) << R"({"makerKeys": [")" << std::string(64, 'a') << R"("]})";
  // The variable reaches the program through the environment it inherits. The file is read when
  // the book is opened, so the same harmless call succeeds with the first text and ends with
  // status 2 with the second.
  EXPECT_EQ(run_program({"--book", book, "extList"}).exit_status, 0);
  std::ofstream(trust) << R"({"makerKeys": ["not a key"]})";
  EXPECT_EQ(run_program({"--book", book, "extList"}).exit_status, 2);
  ASSERT_EQ(unsetenv("TAVORO_CALL_PACKAGE_TRUST"), 0);
}

// The sync space key is sealed under a key file beside the book's folder, made
// owner-only on the first seal: neither the book nor its export holds the key, a
// copy of the book in another books folder has none, and a key file others may
// read is refused rather than used.
TEST_F(TavoroCallTest, TheSyncKeyIsSealedUnderAKeyFileBesideTheBooksFolder) {
  constexpr std::string_view kClearKey = "c2VjcmV0LXNwYWNlLWtleQ";
  const std::filesystem::path shop = dir / "books" / "shop2024";
  std::filesystem::create_directories(shop);
  const std::string sealed_book = (shop / "books.sqlite3").string();
  const Json state = {
      {"v", 1},        {"spaceId", "space-1"}, {"businessId", "shop2024"}, {"node", "ab12cd34"},
      {"series", "A"}, {"cursor", 0}};
  const Json turn_on = {
      {"method", "syncTurnOn"},
      {"args", Json::array({{{"state", state}, {"key", kClearKey}, {"seed", false}}})}};
  const std::string read_key = "{\"method\":\"syncKey\"}\n";
  const std::vector<Json> replies =
      replies_with_bytes(run_program({"--book", sealed_book, "--lines"},
                                     turn_on.dump() + "\n" + read_key + host_line("exportDatabase"))
                             .out);
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[1]["ok"], true) << replies[1];
  EXPECT_EQ(replies[2]["result"], kClearKey);
  const std::string image = replies[3].value("body", "");
  EXPECT_EQ(image.find(kClearKey), std::string::npos) << "the export carries the key";
  // Finding the sealed form shows that the key was stored in the export at all. Without this, the
  // search above would also pass on an export that had lost it.
  EXPECT_NE(image.find(R"({"v":1,"sealed":")"), std::string::npos);
  std::ifstream file(sealed_book, std::ios::binary);
  const std::string on_disk((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
  EXPECT_EQ(on_disk.find(kClearKey), std::string::npos) << "the book file carries the key";

  // The key file lies in "books", one level above the shop's own folder, so copying the shop's
  // folder does not take it along.
  const std::filesystem::path key_file = dir / "books" / std::string(kSealingKeyFileName);
  EXPECT_EQ(sealing_key_path(sealed_book), key_file);
  ASSERT_TRUE(std::filesystem::exists(key_file));
  EXPECT_EQ(std::filesystem::file_size(key_file), 32u);
  EXPECT_EQ(std::filesystem::status(key_file).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // The copy gets a books folder of its own, "elsewhere", which has no key file that could open
  // the seal. The reply is then a successful null and not an error, unlike the case of a key file
  // with the wrong permissions below.
  const std::filesystem::path moved = dir / "elsewhere" / "shop2024" / "books.sqlite3";
  std::filesystem::create_directories(moved.parent_path());
  std::filesystem::copy_file(sealed_book, moved);
  const std::vector<Json> there =
      reply_lines(run_program({"--book", moved.string(), "--lines"}, read_key).out);
  ASSERT_EQ(there.size(), 2u);
  EXPECT_EQ(there[1], core::parse_json(R"({"ok":true,"result":null})"))
      << "sealed beside another books folder";

  // Adds group read to the owner-only permissions, which turns 0600 into 0640. The book and the
  // key are otherwise the ones that worked above, so the refusal can only come from the
  // permissions.
  std::filesystem::permissions(key_file, std::filesystem::perms::group_read,
                               std::filesystem::perm_options::add);
  const std::vector<Json> exposed =
      reply_lines(run_program({"--book", sealed_book, "--lines"}, read_key).out);
  ASSERT_EQ(exposed.size(), 2u);
  EXPECT_EQ(exposed[1]["code"], "KEYCHAIN_UNAVAILABLE") << exposed[1];
  EXPECT_EQ(std::filesystem::file_size(key_file), 32u) << "the key file is left as it was";
}

}  // namespace
}  // namespace tavoro::tools
