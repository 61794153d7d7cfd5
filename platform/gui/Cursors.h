#pragma once

#include <QCursor>

// The hand shown over the picture buttons.
const QCursor* HandCursor();
