/*
 * Offers each request to the test recorder first and hands it to the desktop only when the
 * recorder declines. Empty paths and addresses without a scheme return false before Qt is asked.
 */
#include "platform/gui/Desktop.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/gui/TestHooks.h"

namespace Desktop {

bool OpenURL(const String& url) {
  if (TestHooks::Internal::RecordDesktopOpen(url)) return TestHooks::Internal::DesktopCanOpen();
  const QUrl target(url.toQString(), QUrl::TolerantMode);
  if (!target.isValid() || target.scheme().isEmpty()) return false;
  return QDesktopServices::openUrl(target);
}

bool OpenFile(const String& path) {
  if (TestHooks::Internal::RecordDesktopOpen(path)) return TestHooks::Internal::DesktopCanOpen();
  if (path.empty()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path.toQString()));
}

}  // namespace Desktop
