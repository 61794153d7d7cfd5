#pragma once

#include <string>

// One found file as every version of the results file writes it (134 bytes):
// extension "jpg", type "JPEG", start 66051, length 12345, source
// "/dev/rdisk2".
namespace savedresultstest {

using namespace std::string_literals;

// clang-format off
inline const std::string kFixture =
    "\0\0\0\x0f"s "array_extension" "\0\0\0\x03"s "jpg"
    "\0\0\0\x0a"s "array_type"      "\0\0\0\x04"s "JPEG"
    "\0\0\0\x0b"s "array_start"     "\0\0\0\x08"s "\0\0\0\0\0\x01\x02\x03"s
    "\0\0\0\x0c"s "array_length"    "\0\0\0\x08"s "\0\0\0\0\0\0\x30\x39"s
    "\0\0\0\x0c"s "array_source"    "\0\0\0\x0b"s "/dev/rdisk2";
// clang-format on

}  // namespace savedresultstest
