/*
 * Helpers for reading small files, making folders and handling names and paths. Reading is
 * layered: ReadNumber takes its text from ReadAttribute, which takes it from ReadFile, so a file
 * that cannot be read ends as an empty text or 0. Nothing here keeps state between calls.
 */
#include "hosttools/Text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/Text.h"

namespace hosttools {

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 0x7f can be.
std::string ToLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string ToUpper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Reads to the end of the stream without asking for a size first, since files under /proc report a
// size of 0.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string ReadAttribute(const std::string& path) {
  std::string content = ReadFile(path);
  size_t end = content.find('\n');
  if (end != std::string::npos) content.resize(end);
  return std::string(base::Trim(content));
}

uint64_t ReadNumber(const std::string& path) {
  std::string text = ReadAttribute(path);
  // strtoull would accept a sign and turn "-1" into the largest value, so the text must begin with
  // a digit. "12 kB" still gives 12.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return 0;
  return std::strtoull(text.c_str(), nullptr, 10);
}

// stat follows links, so a link whose target is gone counts as missing.
bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// Works from the top down: "/run/media/x" tries /run, then /run/media, then /run/media/x. The
// umask narrows the mode as usual.
bool MakeFolders(const std::string& folder, unsigned mode) {
  std::string path;
  for (std::string_view part : base::Split(folder, '/')) {
    if (part.empty()) {
      // An empty first part means a leading slash; later ones come from doubled or trailing
      // slashes and are skipped.
      if (path.empty()) path = "/";
      continue;
    }
    if (!path.empty() && path.back() != '/') path += '/';
    path += part;
    if (mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
  }
  return true;
}

std::string ReadLink(const std::string& path) {
  char buffer[4096];
  ssize_t length = readlink(path.c_str(), buffer, sizeof buffer - 1);
  if (length < 0) return {};
  // readlink adds no terminating zero, so the length it returns marks the end.
  return std::string(buffer, static_cast<size_t>(length));
}

// "/dev/disk0/" gives "disk0", while "/" alone gives an empty name.
std::string BaseName(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    bool da = std::isdigit(static_cast<unsigned char>(a[i]));
    bool db = std::isdigit(static_cast<unsigned char>(b[j]));
    if (da && db) {
      size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      // Leading zeros go, so runs of digits compare by length and then by text, with no conversion
      // that could overflow: "9" comes before "10" as it is shorter. A run of zeros becomes empty.
      na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
      nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
  // Reached when names differ at most in leading zeros, as "a01" and "a1" do. The plain comparison
  // keeps them distinct in a sorted container.
  return a < b;
}

std::string Printable(const std::string& text) {
  std::string out;
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 labels whole.
    char put = (byte < 0x20 || byte == 0x7f) ? ' ' : c;
    if (put == ' ' && !out.empty() && out.back() == ' ') continue;
    out += put;
  }
  return std::string(base::Trim(out));
}

}  // namespace hosttools
