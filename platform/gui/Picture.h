#pragma once

#include <QImage>
#include <memory>

#include "platform/String.h"
#include "platform/gui/Graphics.h"

class Picture;
using PicturePtr = std::shared_ptr<Picture>;

// A picture of a given size and depth. A new picture is white. Its optional
// mask is a grey picture of the same size: black leaves a pixel opaque, white
// makes it transparent, greys blend. The mask is made (white) on first access
// through Mask(), or a picture can be given one with SetMask. Pictures are
// shared by reference: whoever draws into a shared picture or its mask
// changes it for every holder.
class Picture {
 public:
  Picture(int width, int height, int depth = 32);
  explicit Picture(QImage image);

  // A picture file; its format is told by its content, not its extension.
  // nullptr when the file is missing or no readable picture.
  static PicturePtr Open(const String& path);
  static PicturePtr New(int width, int height, int depth = 32) {
    return std::make_shared<Picture>(width, height, depth);
  }

  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  int Depth() const { return depth_; }

  Graphics& GetGraphics() { return graphics_; }

  bool HasMask() const { return static_cast<bool>(mask_); }
  // The mask, made white (all transparent) when the picture has none yet.
  Picture* Mask();
  PicturePtr MaskPtr();
  void SetMask(PicturePtr mask);

  // The pixels as drawn elsewhere: the image with the mask as transparency.
  QImage Composed() const;
  const QImage& Image() const { return image_; }
  QImage& Image() { return image_; }

  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

 private:
  QImage image_;
  int depth_ = 32;
  PicturePtr mask_;
  Graphics graphics_;
};
