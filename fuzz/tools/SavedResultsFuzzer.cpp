// The saved-results reader over any bytes, fed in two pieces: it must refuse
// damage without reading past its input or growing beyond it.
#include <cstdint>
#include <string_view>

#include "results/SavedResultsFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  SavedResultsReader reader(size);
  const size_t cut = size ? data[0] % (size + 1) : 0;
  if (reader.Feed(bytes.substr(0, cut)) && reader.Feed(bytes.substr(cut))) reader.Finish();
  return 0;
}
