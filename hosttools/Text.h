#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The host tools' own text and file helpers; trimming, splitting and prefix
// tests are base/Text.h. Plain C++ only: the tools start for every query the
// application makes, so they stay free of Qt.
namespace hosttools {

std::string ToLower(std::string text);
std::string ToUpper(std::string text);

// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);
// The file's first line without white space at either end.
std::string ReadAttribute(const std::string& path);
// A decimal file value; 0 when missing or not a number.
uint64_t ReadNumber(const std::string& path);
bool FileExists(const std::string& path);
// Makes the folder and every missing folder above it with the given mode;
// false when one cannot be made.
bool MakeFolders(const std::string& folder, unsigned mode);
std::string ReadLink(const std::string& path);
std::string BaseName(const std::string& path);
std::string WithSlash(std::string path);

// Orders names as a person would: loop2 before loop10, sda before sdb.
bool NaturalLess(const std::string& a, const std::string& b);

// Printable single-line text: control bytes become blanks and runs of blanks
// one blank, so a value from the kernel or a label cannot break a line shape.
std::string Printable(const std::string& text);

}  // namespace hosttools
