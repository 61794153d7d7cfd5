/*
 * Lends one shared hand cursor, built on first use; callers must not delete it.
 */
#include "platform/gui/Cursors.h"

const QCursor* HandCursor() {
  static const QCursor hand(Qt::PointingHandCursor);
  return &hand;
}
