#include <iostream>
#include <string>
#include <vector>

#include "lib/startup.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string problem;
  auto options = quillmor::parse_start_options(args, problem);
  if (!options) {
    std::cerr << problem << "\nusage: quillmor [--headless] [--port N]" << std::endl;
    return 2;
  }
  return quillmor::run(*options);
}
