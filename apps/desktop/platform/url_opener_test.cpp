#include "desktop/platform/url_opener.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "fakes/temp_dir.hpp"

namespace tavoro::desktop::platform {
namespace {

class SpawnOpener : public ::testing::Test {
 protected:
  // A stand-in handler that writes each argument it got on a line of its own.
  std::string handler(int exit_status) {
    const auto path = dir_.path() / ("handler-" + std::to_string(exit_status));
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                        << (dir_.path() / "args").string() << "\nexit " << exit_status << "\n";
    chmod(path.c_str(), 0700);
    return path.string();
  }
  std::string received_args() const {
    std::ifstream in(dir_.path() / "args");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fakes::TempDir dir_;
};

TEST_F(SpawnOpener, PassesTheLinkAsOneArgumentWithoutAShell) {
  auto opener = make_system_url_opener(handler(0));
  const std::string link = "https://example.test/a b?x=1;touch /tmp/x&y=$(id)";
  EXPECT_TRUE(opener->open(link));
  EXPECT_EQ(received_args(), link + "\n");
}

TEST_F(SpawnOpener, RefusedWhenTheHandlerFailsOrCannotStart) {
  // A link that would read as an option of the handler never reaches it.
  EXPECT_FALSE(make_system_url_opener(handler(0))->open("--help"));
  EXPECT_EQ(received_args(), "");
  EXPECT_FALSE(make_system_url_opener(handler(3))->open("https://example.test/"));
  EXPECT_FALSE(make_system_url_opener((dir_.path() / "missing").string())->open("https://x.test/"));
}

}  // namespace
}  // namespace tavoro::desktop::platform
