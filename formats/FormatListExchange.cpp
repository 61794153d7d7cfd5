/*
 * Composes the two lines sent to the scanner and classifies each line it prints, one at a time and
 * without remembering earlier ones, so the caller tracks where a list starts and ends.
 */
#include "formats/FormatListExchange.h"

#include "core/ToolLine.h"

namespace FormatListExchange {

String StartLine(const String& sudo, const String& cliRoot) { return sudo + cliRoot + "Delvescan"; }

String ArgumentLine(const String& flags, const String& resourcesPath) {
  return "-x " + flags + " -e disk -a " + resourcesPath + "Delvelist// -z";
}

ListLine Read(const String& text) {
  const std::string_view line = ToolLine::View(text);
  if (ToolLine::BeginsWith(line, "Delvemark,prompt:")) return {LineKind::Prompt, String()};
  // Any TypesList line whose fourth field is not "Start" counts as the end.
  if (ToolLine::FieldIs(line, 3, "TypesList"))
    return {ToolLine::FieldIs(line, 4, "Start") ? LineKind::ListStart : LineKind::ListEnd, String()};
  if (ToolLine::FieldIs(line, 3, "FileType")) return {LineKind::Format, String(ToolLine::Field(line, 4))};
  return {};
}

}  // namespace FormatListExchange
