/*
 * Scales, mirrors and masks pictures, and turns desktop icons into picture and mask pairs. In a
 * mask black shows the picture and white hides it. The reflected icon takes colours and mask
 * separately through the same scaling and mirroring, and joins them just before drawing. The icon
 * functions render the desktop icon once per call and keep either its colours or its inverted
 * alpha, so a caller gets a matching pair by passing both the same item and size.
 */
#include "core/PictureRoutines.h"

#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/Pictures.h"
#include "platform/gui/Control.h"

namespace gKestrelmoorGlobals1 {

namespace {

QImage FlipImage(const QImage& image) {
  QImage out(image.size(), image.format());
  for (int y = 0; y < image.height(); ++y) {
    std::copy_n(image.constScanLine(image.height() - 1 - y), image.bytesPerLine(), out.scanLine(y));
  }
  return out;
}

// Bilinear filtering with pixel centres mapped onto pixel centres, so a
// halving averages neighbouring pairs and a copy at the same size is exact.
QImage ScaleImage(const QImage& source, int width, int height) {
  // Premultiplied colours carry their own alpha weight, so clear pixels do not bleed their colour
  // into the edges. The format also has 32 bits per pixel, which the QRgb row pointers below rely
  // on.
  const QImage in = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage out(std::max(width, 0), std::max(height, 0), QImage::Format_ARGB32_Premultiplied);
  // A zero width or height gives a null image, so this return also keeps the divisions below from
  // a zero divisor and the clamps from an upper bound under zero.
  if (out.isNull() || in.isNull()) return out;
  const double sx = static_cast<double>(in.width()) / width;
  const double sy = static_cast<double>(in.height()) / height;
  for (int y = 0; y < height; ++y) {
    // Halving 4 rows gives sy = 2, so y = 0 lands on 0.5, midway between rows 0 and 1. Doubling 2
    // rows gives -0.25 for y = 0 and 1.25 for y = 3; the clamp pulls these to 0 and 1, inside the
    // source.
    const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, in.height() - 1.0);
    const int y0 = static_cast<int>(fy);
    // On the last row y0 + 1 would lie outside the image; the row is then mixed with itself.
    const int y1 = std::min(y0 + 1, in.height() - 1);
    const double wy = fy - y0;
    const auto* row0 = reinterpret_cast<const QRgb*>(in.constScanLine(y0));
    const auto* row1 = reinterpret_cast<const QRgb*>(in.constScanLine(y1));
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, in.width() - 1.0);
      const int x0 = static_cast<int>(fx);
      const int x1 = std::min(x0 + 1, in.width() - 1);
      const double wx = fx - x0;
      // Blends along x in both rows, then along y. Alpha gets the same weights as the colours, as
      // premultiplied pixels require.
      auto mix = [&](int (*channel)(QRgb)) {
        const double top = channel(row0[x0]) * (1 - wx) + channel(row0[x1]) * wx;
        const double bottom = channel(row1[x0]) * (1 - wx) + channel(row1[x1]) * wx;
        return static_cast<int>(std::lround(top * (1 - wy) + bottom * wy));
      };
      dst[x] = qRgba(mix(qRed), mix(qGreen), mix(qBlue), mix(qAlpha));
    }
  }
  return out;
}

// A picture made anew from an image (and the mask's image).
PicturePtr FromImages(QImage image, const QImage* mask) {
  auto picture = std::make_shared<Picture>(std::move(image));
  if (mask) picture->SetMask(std::make_shared<Picture>(*mask));
  return picture;
}

}  // namespace

PicturePtr FlippedVertically(const Picture& picture) {
  // Mask() is not const, hence the cast. HasMask() is asked first so that a picture without a mask
  // is never asked to hand one out.
  const Picture* mask = picture.HasMask() ? const_cast<Picture&>(picture).Mask() : nullptr;
  QImage maskImage = mask ? FlipImage(mask->Image()) : QImage();
  return FromImages(FlipImage(picture.Image()), mask ? &maskImage : nullptr);
}

PicturePtr BilinearScaled(const Picture& picture, int width, int height) {
  const Picture* mask = picture.HasMask() ? const_cast<Picture&>(picture).Mask() : nullptr;
  QImage maskImage = mask ? ScaleImage(mask->Image(), width, height) : QImage();
  return FromImages(ScaleImage(picture.Image(), width, height), mask ? &maskImage : nullptr);
}

PicturePtr Graphics_GetPicture(const PicturePtr& picture, const PicturePtr& mask) {
  if (!picture || !mask) throw NilObjectException();
  PicturePtr r = Picture::New(picture->Width(), picture->Height(), 32);
  r->Mask()->GetGraphics().DrawPicture(mask.get(), 0, 0);
  r->GetGraphics().DrawPicture(picture.get(), 0, 0);
  return r;
}

void Graphics_DrawReflectedIcon(Graphics* g, const PicturePtr& picture, const PicturePtr& mask, int x, int y, int w,
                                int h) {
  if (!g || !picture || !mask) return;
  // Sizes are cut to whole pixels. A 32 by 32 box at y = 10 gives a 16 by 16 icon on rows 10 to 25
  // and a reflection 8 high starting at row 26.
  const int hw = static_cast<int>(w / 2.0);
  const int hh = static_cast<int>(h / 2.0);
  const int qh = static_cast<int>(h / 4.0);
  const int top = static_cast<int>(y + h / 2.0);
  if (hw <= 0 || hh <= 0) return;

  // Working copies at the picture's size; a mask of another size sits in the
  // top-left corner, unscaled.
  PicturePtr p = Picture::New(picture->Width(), picture->Height(), 32);
  p->GetGraphics().DrawPicture(picture.get(), 0, 0);
  PicturePtr m = Picture::New(picture->Width(), picture->Height(), 32);
  m->GetGraphics().DrawPicture(mask.get(), 0, 0);

  // The icon at half size.
  PicturePtr a = Picture::New(hw, hh, 32);
  a->Mask()->GetGraphics().DrawPicture(BilinearScaled(*m, hw, hh).get(), 0, 0);
  a->GetGraphics().DrawPicture(BilinearScaled(*p, hw, hh).get(), 0, 0);

  // With h of 2 or 3 the quarter is 0 while the half is 1: the icon is drawn without a reflection.
  if (qh > 0) {
    // The reflection shows where both the mirrored icon mask and the fade let
    // it through: the mirrored mask drawn through the fade, onto white.
    PicturePtr fade = Picture::New(hw, qh, 32);
    if (PicturePtr shaded = shadedmask()) {
      fade->Mask()->GetGraphics().DrawPicture(shaded.get(), 0, 0, hw, qh, 0, 0, shaded->Width(), shaded->Height());
    } else {
      fade->Mask();  // no fade picture: the reflection stays clear
    }
    PicturePtr flippedMask = FlippedVertically(*m);
    fade->GetGraphics().DrawPicture(flippedMask.get(), 0, 0, hw, qh, 0, 0, flippedMask->Width(), flippedMask->Height());
    // Drawing through the fade flattens the result into a plain grey picture that can serve as a
    // mask. Where the fade blocks, the white ground remains, and white hides the reflection.
    PicturePtr faded = Picture::New(hw, qh, 32);
    faded->GetGraphics().DrawPicture(fade.get(), 0, 0);

    PicturePtr r = Picture::New(hw, qh, 32);
    r->Mask()->GetGraphics().DrawPicture(faded.get(), 0, 0);
    PicturePtr flipped = FlippedVertically(*p);
    r->GetGraphics().DrawPicture(flipped.get(), 0, 0, hw, qh, 0, 0, flipped->Width(), flipped->Height());
    g->DrawPicture(r.get(), x, top);
  }
  g->DrawPicture(a.get(), x, y);
}

}  // namespace gKestrelmoorGlobals1

namespace KestrelmoorGlobals_FileSystem1 {

namespace {

// The icon the desktop's theme gives the item, or a null icon.
QIcon DesktopIcon(const FolderItem& file) {
  const QString path = file.POSIXPath().toQString();
  // The root directory is left out here and gets the folder icon below.
  if (file.IsVolumeRoot() && path != QLatin1String("/")) {
    return QIcon::fromTheme(QStringLiteral("drive-harddisk"));
  }
  if (file.Directory()) return QIcon::fromTheme(QStringLiteral("folder"));
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  return icon;
}

// The icon at size × size, transparent where it is clear; a null image when
// the desktop has none.
QImage DesktopIconImage(const FolderItem& file, int size) {
  if (size <= 0) return QImage();
  const QIcon icon = DesktopIcon(file);
  if (icon.isNull()) return QImage();
  const QPixmap pixmap = icon.pixmap(QSize(size, size));
  if (pixmap.isNull()) return QImage();
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // The pixmap may come in another size than requested, so it is fitted with its proportions kept
  // and then centred: at size 32, a 32 by 20 result starts at row 6.
  const QImage drawn = pixmap.toImage().scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  painter.drawImage((size - drawn.width()) / 2, (size - drawn.height()) / 2, drawn);
  return image;
}

// The null test comes first, so Exists() is asked only of a real item.
bool Usable(const FolderItem& file) { return !file.IsNull() && file.Exists(); }

}  // namespace

PicturePtr FS_GetIconImage(const FolderItem& file, int size) {
  if (!Usable(file)) return nullptr;
  const QImage icon = DesktopIconImage(file, size);
  if (!icon.isNull()) {
    PicturePtr p = Picture::New(size, size, 32);
    QPainter painter(&p->Image());
    painter.drawImage(0, 0, icon);
    return p;
  }
  return file.Directory() ? iconfolder() : icondocument();
}

PicturePtr FS_GetIconMask(const FolderItem& file, int size) {
  if (!Usable(file)) return nullptr;
  const QImage icon = DesktopIconImage(file, size);
  if (!icon.isNull()) {
    PicturePtr m = Picture::New(size, size, 32);
    QImage& out = m->Image();
    for (int y = 0; y < size; ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(icon.constScanLine(y));
      auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < size; ++x) {
        // Alpha is inverted into grey: 255 (opaque) becomes 0, 0 (clear) becomes 255, and a soft
        // edge of 128 becomes 127.
        const int grey = 255 - qAlpha(in[x]);
        row[x] = qRgb(grey, grey, grey);
      }
    }
    return m;
  }
  return file.Directory() ? iconfoldermask() : icondocumentmask();
}

}  // namespace KestrelmoorGlobals_FileSystem1
