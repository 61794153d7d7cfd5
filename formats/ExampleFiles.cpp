/*
 * Decides whether an offered file may join the examples and turns the list's length into the
 * panel's texts and progress.
 */
#include "formats/ExampleFiles.h"

#include <algorithm>

#include "core/LanguageStrings.h"
#include "formats/FormatRecord.h"

namespace ExampleFiles {

std::optional<Refusal> Judge(const Offered& file, const std::vector<Listed>& listed) {
  for (unsigned char c : file.path.bytes())
    if (c < 32 || c == 127) return kControlCharacterInPath;
  if (!FormatRecord::ExtensionFits(file.extension)) return kExtensionTooLong;
  if (file.length < kSmallest) return kTooSmall;
  // Must come before the loop, which reads the head without testing it again.
  if (!file.head) return kUnreadable;
  for (const Listed& other : listed) {
    // An empty list takes any extension, and its first file sets the one later files must match.
    if (other.extension != file.extension) return kOtherExtension;
    if (other.head.equalsExactly(*file.head)) return kDuplicate;
  }
  return std::nullopt;
}

Counts CountsFor(size_t listed) {
  namespace L = gKestrelmoorLanguageStrings;
  // Capping keeps the unsigned subtraction below from wrapping: 12 listed files count as 10,
  // leaving 0 needed.
  const size_t counted = std::min(listed, kNeeded);
  Counts counts;
  counts.preparing = L::kCaption_PreparingToProcess88Items().replaceAllExact("88", String::FromUInt(listed));
  counts.needed = L::kText_88MoreFilesNeeded().replaceAllExact("88", String::FromUInt(kNeeded - counted));
  counts.barValue = static_cast<int>(counted);
  counts.enough = counted == kNeeded;
  return counts;
}

}  // namespace ExampleFiles
