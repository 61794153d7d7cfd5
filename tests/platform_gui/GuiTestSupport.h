#pragma once

#include "tests/support/EventLoopWait.h"

#include <QString>
#include <functional>
