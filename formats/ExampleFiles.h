#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/String.h"

// Which example files a format is learnt from: one kind of file (one
// extension), no two alike, none too small to tell anything, and at least
// ten of them.
namespace ExampleFiles {

// A file offered to a list of this many or more is ignored.
inline constexpr size_t kFullList = 101;
// Files shorter than this are refused.
inline constexpr int64_t kSmallest = 256;
// Two files whose first this many bytes agree count as the same file.
inline constexpr int64_t kHeadBytes = 8192;
// A run needs this many files.
inline constexpr size_t kNeeded = 10;

// Why a file was refused; each kind is reported once per drop.
enum Refusal {
  kOtherExtension = 0,
  kDuplicate = 1,
  kTooSmall = 2,
  kUnreadable = 3,
  // The pattern tool reads one path a line through a terminal in line mode,
  // which would act on these (end the line, erase it, interrupt the tool).
  kControlCharacterInPath = 4,
  // Longer than a salvaged file's name can end with (FormatRecord::ExtensionFits).
  kExtensionTooLong = 5,
};
inline constexpr int kRefusalKinds = 6;

struct Offered {
  String path;
  String extension;
  int64_t length = 0;
  std::optional<String> head;  // nullopt: the file could not be read
};

struct Listed {
  String extension;
  String head;
};

// nullopt when the file joins the list. The tests run in this order and the
// first that fails decides: a control character in the path, the
// extension's length, size, readability, then for each listed file its
// extension (ignoring case) and its head.
std::optional<Refusal> Judge(const Offered& file, const std::vector<Listed>& listed);

// What the panel shows for n listed files.
struct Counts {
  String preparing;  // "Preparing to process n items."
  String needed;     // "k more files needed", k = 10 - min(n, 10)
  int barValue = 0;  // min(n, 10), of 10
  bool enough = false;
};
Counts CountsFor(size_t listed);

}  // namespace ExampleFiles
