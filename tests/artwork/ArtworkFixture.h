#pragma once
// Where the build put the application's resources, and the pictures the
// application loads by name with the sizes its windows draw them at.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace artwork_test {

inline QString resourcesDir() {
  const char* dir = std::getenv("LQ_RESOURCES_DIR");
  return dir ? QString::fromLocal8Bit(dir) : QString();
}

inline QString resource(const QString& name) { return QDir(resourcesDir()).filePath(name); }

struct Entry {
  QString picture;
  QString mask;  // empty: the picture has no mask partner
  int width;
  int height;
};

// Sizes follow their use: drive and button icons are drawn from a 128-pixel
// square, the splash side pictures are 95 x 128, the format manager's marks
// are cut from 48 x 48 and its cells are 100 x 100, the progress pane is
// 400 x 200 and the small device rows take 16 x 64 connectors.
inline std::vector<Entry> pictureTable() {
  std::vector<Entry> t = {
      {"InternalImage.jpg", "InternalMask.jpg", 128, 128},
      {"ExternalImage.jpg", "ExternalMask.jpg", 128, 128},
      {"applefree.jpg", "ExternalMask.jpg", 128, 128},
      {"UnMountedImage.jpg", "ExternalMask.jpg", 128, 128},
      {"RemovableImage.pct", "RemovableMask.pct", 128, 128},
      {"cdimage.jpg", "cdmask.jpg", 128, 128},
      {"iconmountedimage.jpg", "iconmountedimagemask.jpg", 128, 128},
      {"iconundelete.jpg", "iconundeletemask.jpg", 128, 128},
      {"buttonicon.jpg", "buttoniconmask.jpg", 128, 128},
      {"iconbase_find.jpg", "iconbase_find_mask.jpg", 128, 128},
      {"buttonhelp.jpg", "buttonhelpmask.jpg", 128, 128},
      {"iconkvl.jpg", "iconkvlmask.jpg", 128, 128},
      {"iconaction.jpg", "iconactionmask.jpg", 128, 128},
      {"iconmac.jpg", "", 95, 128},
      {"iconuniversal.jpg", "", 95, 128},
      {"iconfolder.jpg", "iconfoldermask.jpg", 128, 128},
      {"icondocument.jpg", "icondocumentmask.jpg", 128, 128},
      {"shadedmask.jpg", "", 128, 64},
      {"iconhollowmere.jpg", "iconhollowmeremask.jpg", 128, 128},
      {"iconwrenfield.jpg", "iconwrenfieldmask.jpg", 128, 128},
      {"iconthornvale.jpg", "iconthornvalemask.jpg", 128, 128},
      {"iconquillbrook.jpg", "iconquillbrookmask.jpg", 128, 128},
      {"iconfallowmead.jpg", "iconfallowmeadmask.jpg", 128, 128},
      {"buttontick.jpg", "buttontickmask.jpg", 48, 48},
      {"buttoncross.jpg", "buttoncrossmask.jpg", 48, 48},
      {"tiledown.jpg", "", 100, 100},
      {"tile.jpg", "", 100, 100},
      {"treetop.jpg", "treetopmask.jpg", 16, 64},
      {"treemid.jpg", "treemidmask.jpg", 16, 64},
      {"treebottom.jpg", "treebottommask.jpg", 16, 64},
  };
  for (int i = 0; i <= 28; ++i) t.push_back({QString("progressimage%1.tif").arg(i, 2, 10, QChar('0')), "", 400, 200});
  for (int i = 0; i <= 17; ++i) t.push_back({QString("progressmask%1.tif").arg(i, 2, 10, QChar('0')), "", 400, 200});
  return t;
}

// Every file of the table once: pictures and their masks.
inline std::vector<QString> everyPictureFile() {
  std::vector<QString> files;
  for (const Entry& e : pictureTable()) {
    for (const QString& f : {e.picture, e.mask}) {
      if (!f.isEmpty() && std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
    }
  }
  return files;
}

}  // namespace artwork_test
