#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/startup.hpp"

int main(int argc, char** argv) {
  // Blocks of a megabyte and more (a large page message, its parsed form, a long answer) are mapped
  // on their own and unmapped when freed. Left to itself the allocator raises that threshold after
  // the first such block and keeps every later one in its heap, so the core would stay at the size
  // of its largest messages for good.
  ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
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
