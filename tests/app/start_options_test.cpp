// The program's command line as a user meets it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace quillmor {
namespace {

struct Outcome {
  int status = -1;
  std::string output;
};

Outcome run_program(const std::string& arguments) {
  Outcome outcome;
  std::string command = std::string(QUILLMOR_BINARY) + " " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return outcome;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) outcome.output += buffer;
  int raw = pclose(pipe);
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return outcome;
}

TEST(CommandLine, HelpPrintsTheUsageAndStartsNothing) {
  for (const char* flag : {"--help", "-h", "--headless --help"}) {
    auto outcome = run_program(flag);
    EXPECT_EQ(outcome.status, 0) << flag;
    EXPECT_EQ(outcome.output.rfind("usage: quillmor [--headless] [--port N]", 0), 0u) << outcome.output;
    EXPECT_NE(outcome.output.find("io.Quillmor.Ruzazoz"), std::string::npos);
    // Nothing started: no loopback address was printed.
    EXPECT_EQ(outcome.output.find("listening on"), std::string::npos);
  }
}

TEST(CommandLine, AnUnknownArgumentFailsWithTheUsage) {
  auto outcome = run_program("--bogus");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.output, "");  // the usage goes to standard error with the problem
}

}  // namespace
}  // namespace quillmor
