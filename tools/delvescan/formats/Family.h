#pragma once

#include <memory>

#include "tools/delvescan/formats/Format.h"

namespace delvescan {

// Base of the built-in families: the description is data, the check is code.
class Family : public Format {
 public:
  explicit Family(FormatInfo info) : info_(std::move(info)) {}
  const FormatInfo& info() const override { return info_; }

 protected:
  // Index of the kind with this id (kinds are few; the id is the family's own).
  size_t kindIndex(std::string_view id) const {
    for (size_t i = 0; i < info_.kinds.size(); ++i)
      if (info_.kinds[i].id == id) return i;
    return 0;
  }
  FormatInfo info_;
};

// The built-in families, one file each.
std::unique_ptr<Format> MakeJpeg();
std::unique_ptr<Format> MakePng();
std::unique_ptr<Format> MakeGif();
std::unique_ptr<Format> MakeBmp();
std::unique_ptr<Format> MakeTiff();
std::unique_ptr<Format> MakeRiff();
std::unique_ptr<Format> MakeIsoMedia();
std::unique_ptr<Format> MakeMp3();
std::unique_ptr<Format> MakeFlac();
std::unique_ptr<Format> MakeOgg();
std::unique_ptr<Format> MakeMatroska();
std::unique_ptr<Format> MakePdf();
std::unique_ptr<Format> MakeZip();
std::unique_ptr<Format> MakeOle2();
std::unique_ptr<Format> MakeRtf();
std::unique_ptr<Format> MakeMarkup();
std::unique_ptr<Format> MakeSqlite();
std::unique_ptr<Format> MakeGzip();
std::unique_ptr<Format> MakeSevenZip();
std::unique_ptr<Format> MakeRar();
std::unique_ptr<Format> MakePsd();
std::unique_ptr<Format> MakeElf();

}  // namespace delvescan
