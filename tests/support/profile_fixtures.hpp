#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace quillmor::testing {

// A text kept under tests/data/hardware, read byte for byte.
inline std::string fixture_text(const std::string& name) {
  std::ifstream in(std::string(QUILLMOR_TEST_DATA) + "/hardware/" + name, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace quillmor::testing
