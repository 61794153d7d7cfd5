#include "devices/DriveFunctions.h"

namespace gDriveFunctions {

std::shared_ptr<gTypeValueArray> gDrives;

}  // namespace gDriveFunctions
