#include <iostream>
#include <string>
#include <vector>

#include "app/startup.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string problem;
  auto options = quillmor::parse_start_options(args, problem);
  if (!options) {
    std::cerr << problem << "\n" << quillmor::usage_text();
    return 2;
  }
  if (options->help) {
    std::cout << quillmor::usage_text();
    return 0;
  }
  return quillmor::run(*options);
}
