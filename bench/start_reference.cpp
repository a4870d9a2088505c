// A program that only says it is ready and waits: linked to a set of libraries, it is the start
// bench's reference for what loading them costs, in time and resident memory.
#include <unistd.h>

#include <cstdio>

int main() {
  std::puts("listening on (reference)");
  std::fflush(stdout);
  pause();
}
