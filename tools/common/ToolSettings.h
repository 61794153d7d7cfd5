#pragma once

#include <string>

// Settings of the command-line tools: the same "settings.ini" the application
// reads (key=value lines, '#' starts a comment), found beside the running tool
// in the Resources folder, or at LQ_SETTINGS_FILE when that is set.
namespace toolio {

std::string ToolSetting(const std::string& key, const std::string& fallback = std::string());

// Folder of the running executable, ending in "/".
std::string ToolFolder();

}  // namespace toolio
