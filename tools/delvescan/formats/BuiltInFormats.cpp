/*
 * Builds the list of built-in formats from one macro table that is expanded twice, first to
 * declare a maker function per family and then to call each one. Both expansions share the table,
 * so a new line there both declares and registers a family, and its place sets its position in the
 * result.
 */
#include "tools/delvescan/formats/BuiltInFormats.h"

namespace delvescan {

// The table of built-in families: one line each, in the order the format list
// shows them. Family X lives in X.cpp, which defines MakeX().
#define LQ_BUILT_IN_FORMATS(FAMILY) \
  FAMILY(Jpeg)                      \
  FAMILY(Png)                       \
  FAMILY(Gif)                       \
  FAMILY(Bmp)                       \
  FAMILY(Tiff)                      \
  FAMILY(Psd)                       \
  FAMILY(Riff)                      \
  FAMILY(IsoMedia)                  \
  FAMILY(Mp3)                       \
  FAMILY(Flac)                      \
  FAMILY(Ogg)                       \
  FAMILY(Matroska)                  \
  FAMILY(Pdf)                       \
  FAMILY(Zip)                       \
  FAMILY(Ole2)                      \
  FAMILY(Rtf)                       \
  FAMILY(Markup)                    \
  FAMILY(Gzip)                      \
  FAMILY(Tar)                       \
  FAMILY(SevenZip)                  \
  FAMILY(Rar)                       \
  FAMILY(Sqlite)                    \
  FAMILY(Elf)

#define LQ_DECLARE_MAKER(NAME) std::unique_ptr<Format> Make##NAME();
// These declarations stand in for per-family headers; a listed family whose maker is defined
// nowhere fails at link time.
LQ_BUILT_IN_FORMATS(LQ_DECLARE_MAKER)
#undef LQ_DECLARE_MAKER

std::vector<std::unique_ptr<Format>> BuiltInFormats() {
  std::vector<std::unique_ptr<Format>> all;
#define LQ_ADD_FAMILY(NAME) all.push_back(Make##NAME());
  // FAMILY(Bmp) becomes all.push_back(MakeBmp()); here.
  LQ_BUILT_IN_FORMATS(LQ_ADD_FAMILY)
#undef LQ_ADD_FAMILY
  return all;
}

}  // namespace delvescan
