/*
 * Turns raw output into typed lines: LineCutter joins the pieces and cuts them, then Read sorts
 * one line by its fields. The lines from Take, and at the end of a run the one from TakeRest, are
 * what Read expects.
 */
#include "formats/PatternToolOutput.h"

#include <algorithm>
#include <limits>

#include "core/ToolLine.h"

namespace PatternToolOutput {

std::vector<String> LineCutter::Take(const String& data) {
  pending_ += data.bytes();
  std::vector<String> lines;
  size_t begin = 0;
  // CR LF gives an extra empty line, which Read reports as Other.
  for (size_t end; (end = pending_.find_first_of("\r\n", begin)) != std::string::npos; begin = end + 1)
    lines.push_back(String::FromBytes(pending_.substr(begin, end - begin)));
  pending_.erase(0, begin);
  return lines;
}

String LineCutter::TakeRest() {
  String rest = String::FromBytes(std::move(pending_));
  // A moved-from string has an unspecified value, so clear it before the next run.
  pending_.clear();
  return rest;
}

int32_t Int32Of(std::string_view field) {
  const bool negative = !field.empty() && field.front() == '-';
  if (negative) field.remove_prefix(1);
  // Capped at 2^31 so the negation below stays in range: "-3000000000" gives -2147483648,
  // "3000000000" gives 2147483647.
  const uint64_t magnitude = std::min<uint64_t>(ToolLine::Number(field), uint64_t{1} << 31);
  if (negative) return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  return static_cast<int32_t>(std::min<uint64_t>(magnitude, std::numeric_limits<int32_t>::max()));
}

Line Read(const String& text) {
  const std::string_view line = ToolLine::View(text);
  if (!ToolLine::FieldIs(line, 1, "Sigsmith")) return {};
  if (ToolLine::FieldIs(line, 2, "progress")) return {Kind::Progress, Int32Of(ToolLine::Field(line, 3)), String()};
  if (ToolLine::FieldIs(line, 2, "SOFIdentifier"))
    return {Kind::Start, Int32Of(ToolLine::Field(line, 4)), String(ToolLine::Field(line, 6))};
  if (ToolLine::FieldIs(line, 2, "EOFIdentifier"))
    return {Kind::End, Int32Of(ToolLine::Field(line, 4)), String(ToolLine::Field(line, 6))};
  return {};
}

}  // namespace PatternToolOutput
