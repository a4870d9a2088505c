#pragma once

#include <string>

namespace quillmor {

// A random UUID version 4 in lower-case hyphenated text (36 characters), from the system's
// cryptographic random source so that identities made on different machines never meet.
std::string new_uuid_v4();

}  // namespace quillmor
