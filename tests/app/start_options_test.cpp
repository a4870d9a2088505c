// The program's command line as a user meets it.
#include <gtest/gtest.h>

#include <string>

#include "support/command_output.hpp"

namespace quillmor {
namespace {

testing::CommandOutput run_program(const std::string& arguments) {
  return testing::run_command_line(std::string(QUILLMOR_BINARY) + " " + arguments + " 2>/dev/null");
}

TEST(CommandLine, HelpPrintsTheUsageAndStartsNothing) {
  for (const char* flag : {"--help", "-h", "--headless --help"}) {
    auto outcome = run_program(flag);
    EXPECT_EQ(outcome.status, 0) << flag;
    EXPECT_EQ(outcome.out.rfind("usage: quillmor [--headless] [--port N]", 0), 0u) << outcome.out;
    EXPECT_NE(outcome.out.find("io.Quillmor.Ruzazoz"), std::string::npos);
    // Nothing started: no loopback address was printed.
    EXPECT_EQ(outcome.out.find("listening on"), std::string::npos);
  }
}

TEST(CommandLine, AnUnknownArgumentFailsWithTheUsage) {
  auto outcome = run_program("--bogus");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");  // the usage goes to standard error with the problem
}

}  // namespace
}  // namespace quillmor
