// The drive record's painters: list rows drawn into a caller's graphics.
#include <cmath>

#include "core/LanguageStrings.h"
#include "core/PictureRoutines.h"
#include "core/Pictures.h"
#include "core/StringRoutines.h"
#include "devices/DriveFunctions.h"
#include "devices/DriveTypeValueClass.h"

namespace {

namespace L = gKestrelmoorLanguageStrings;

const QColor kBlack(0, 0, 0);
const QColor kGrey(128, 128, 128);

// A fresh copy, so that drawing a mask into it never changes a picture
// shared with the rest of the run.
PicturePtr copyOf(const PicturePtr& picture) {
  // A null picture stays null, so a missing stock picture reaches the painters as null and they
  // have to allow for it.
  if (!picture) return nullptr;
  return std::make_shared<Picture>(picture->Image().copy());
}

// Draws into the picture's own mask, so the picture must not be shared; ReadIcon copies the stock
// picture before handing it out for this reason. The mask is only read here and may be a stock
// one.
void applyMask(const PicturePtr& picture, const PicturePtr& mask) {
  if (picture && mask) picture->Mask()->GetGraphics().DrawPicture(mask.get(), 0, 0);
}

// Draws text at (x, y), the baseline of its first line; each leading CR moves
// it one line lower, and a CR inside starts a new line.
void drawLines(Graphics& g, const String& text, double x, double y) {
  const String lineEnd = String::FromChar(13);
  // Two CRs followed by "abc" make three fields: the first two are empty and draw nothing, and
  // "abc" lands two text heights below y.
  const int64_t lines = text.countFields(lineEnd);
  for (int64_t line = 1; line <= lines; ++line) {
    String part = text.nthField(lineEnd, line);
    if (!part.empty()) g.DrawString(part, x, y + (line - 1) * g.TextHeight());
  }
}

// Sizes are kept as text and pass through a double, which holds whole byte counts exactly up to
// 2^53.
String formattedSize(const String& value) { return gKestrelmoorGlobals1::Str_FormatByteCount(value.toDouble()); }

// A picture of the connector's size with its mask, as the tree rows draw it.
void drawConnector(Graphics& g, const PicturePtr& connector, const PicturePtr& mask) {
  if (!connector) return;
  PicturePtr picture = Picture::New(connector->Width(), connector->Height(), 32);
  if (mask) picture->Mask()->GetGraphics().DrawPicture(mask.get(), 0, 0);
  picture->GetGraphics().DrawPicture(connector.get(), 0, 0);
  g.DrawPicture(picture.get(), 12, 0);
}

// Sets colour, size and font but leaves Bold as the caller had it, so a painter that depends on
// plain or bold text must set it itself.
void setTextStyle(Graphics& g, const QColor& colour) {
  g.ForeColor = colour;
  g.TextSize = 0;
  g.TextFont = "SmallSystem";
}

}  // namespace

void gDriveTypeValueClass::ReadIcon(PicturePtr& picture, PicturePtr& mask) const {
  picture = gDriveFunctions::TextToPicture(GetProperty("IconImage"));
  mask = gDriveFunctions::TextToPicture(GetProperty("IconImageMask"));
  // Icon and mask are replaced as a pair: if either fails to decode, the one that did decode is
  // dropped too, so a stored icon is never combined with the stock mask or the reverse.
  if (!picture || !mask) {
    picture = copyOf(UnMountedImage());
    mask = ExternalMask();
  }
}

void gDriveTypeValueClass::DrawData(Graphics& g) {
  const bool mounted = GetProperty("Mounted") == "true";
  // The condition groups as (mounted or whole disk): an unmounted disk0 is black, an unmounted
  // disk0s2 grey. A whole disk is seldom mounted itself, so its mount state alone would grey it
  // out.
  setTextStyle(g, mounted || gDriveFunctions::IsWholeDiskName(name) ? kBlack : kGrey);
  PicturePtr picture, mask;
  ReadIcon(picture, mask);
  applyMask(picture, mask);
  gKestrelmoorGlobals1::Graphics_DrawReflectedIcon(&g, picture, mask, 8, 8, 128, 128);

  // The figures come from the listed record of this name, which a build may
  // have refreshed since this one was handed out.
  const gTypeValueClass* listed = this;
  auto namesake = gDriveFunctions::Drives().GetItem(name);
  // The namesake stays in scope to the end of the painter and keeps the record alive while listed
  // points to it. When the list has no record of this name, the figures come from this one.
  if (namesake) listed = namesake.get();
  const String size = listed->GetProperty("Size"), percentage = listed->GetProperty("Percentage");
  const String title = listed->GetProperty("Drive Title"), smart = listed->GetProperty("SMART Status");
  // Without a SMART status four lines start from 12; with one there is a fifth, and the whole
  // block moves up by 5 to start from 7.
  const double y = smart.empty() ? 12 : 7;
  const String lineEnd = String::FromChar(13);
  auto lead = [&](int count) {
    String text;
    for (int i = 0; i < count; ++i) text += lineEnd;
    return text;
  };

  String sizeLine;
  if (!size.empty()) sizeLine = L::kCaption_TotalSize() + " " + formattedSize(size);
  // The percentage is added for partitions only; a whole disk shows its size alone.
  if (gDriveFunctions::IsPartitionName(name) && !percentage.empty()) sizeLine += " " + percentage;
  // Each line has a fixed number of leading CRs: names 1, device 2, size 3, title 4, SMART 5. A
  // missing value therefore leaves a gap and the lines below it keep their places.
  if (!sizeLine.empty()) drawLines(g, lead(3) + sizeLine, 86, y);
  if (!name.empty()) drawLines(g, lead(2) + "/dev/" + name, 86, y);
  if (!title.empty()) drawLines(g, lead(4) + title, 86, y);
  if (!smart.empty()) drawLines(g, lead(5) + L::kCaption_SMART() + " " + smart, 86, y);
  // The names are looked up among the volumes mounted now; the fallback is this record's own
  // DisplayName, not the listed record's.
  drawLines(g, lead(1) + gDriveFunctions::VolumeNamesOf(name, GetProperty("DisplayName")), 86, y);
}

void gDriveTypeValueClass::DrawIcon(int left, int top, int width, int height, Graphics& g) {
  PicturePtr picture, mask;
  ReadIcon(picture, mask);
  if (!picture) return;
  applyMask(picture, mask);
  // The whole picture is stretched to the box, so keeping its proportions is up to the caller.
  g.DrawPicture(picture.get(), left, top, width, height, 0, 0, picture->Width(), picture->Height());
}

void gDriveTypeValueClass::DrawDataSmall(Graphics& g) {
  const bool mounted = GetProperty("Mounted") == "true";
  setTextStyle(g, mounted || gDriveFunctions::IsWholeDiskName(name) ? kBlack : kGrey);
  PicturePtr picture, mask;
  ReadIcon(picture, mask);
  applyMask(picture, mask);
  // The source area is fixed at 128 by 128, the size StoreVolumeIcon asks for, and is drawn at a
  // quarter of that; a picture of another size would be cropped or leave a margin.
  if (picture) g.DrawPicture(picture.get(), 8, 8, 32, 32, 0, 0, 128, 128);
  String label = GetProperty("DisplayName");
  if (label.empty()) label = GetProperty("Drive Title");
  g.Bold = true;
  drawLines(g, label, 50, 20);
  g.Bold = false;
  // Same origin as the label: the leading CR puts the size one text height below it.
  drawLines(g, String::FromChar(13) + formattedSize(GetProperty("Size")), 50, 20);
}

void gDriveTypeValueClass::DrawDataSmallDrive(Graphics& g, bool connector) {
  const bool mounted = GetProperty("Mounted") == "true";
  setTextStyle(g, mounted || gDriveFunctions::IsWholeDiskName(name) ? kBlack : kGrey);
  g.Bold = false;
  // The connector goes down before the icon, which overlaps it: the connector starts at x = 12,
  // the icon at x = 8.
  if (connector && !mounted) drawConnector(g, treetop(), treetopmask());
  PicturePtr picture, mask;
  ReadIcon(picture, mask);
  gKestrelmoorGlobals1::Graphics_DrawReflectedIcon(&g, picture, mask, 8, 4, 64, 64);

  String details = GetProperty("Drive Title") + " - " + formattedSize(GetProperty("Size"));
  // Free space is added only while mounted, because the key may be absent or left from an earlier
  // mount.
  if (mounted) details += " " + L::kCaption_Available() + " " + formattedSize(GetProperty("Available"));
  drawLines(g, String::FromChar(13) + details, 50, 12);
  const String label = L::kCaption_Device() + " - ";
  // Label and value share a baseline in two styles, so the value's x comes from the label's width,
  // measured before Bold is switched on. A width of 48.6 is cut to 48 and the value starts at 55 +
  // 48 = 103.
  const double width = std::floor(g.StringWidth(label));
  g.Bold = true;
  drawLines(g, label, 50, 12);
  g.Bold = false;
  String shown = GetProperty("DisplayName");
  if (shown.empty()) shown = "/dev/" + name;
  drawLines(g, shown, 55 + width, 12);
}

void gDriveTypeValueClass::DrawDataSmallVolume(Graphics& g, int32_t position) {
  // Unlike the other rows, this one makes no exception for whole disks: anything not mounted is
  // grey.
  setTextStyle(g, GetProperty("Mounted") == "true" ? kBlack : kGrey);
  g.Bold = false;
  // Position 0 takes the bottom connector and 1 the middle one; any other value draws none.
  if (position == 0) drawConnector(g, treebottom(), treebottommask());
  if (position == 1) drawConnector(g, treemid(), treemidmask());
  PicturePtr picture, mask;
  ReadIcon(picture, mask);
  // The icon sits at x = 28, 20 further right than in the disk row, which indents the volume
  // beneath its disk.
  gKestrelmoorGlobals1::Graphics_DrawReflectedIcon(&g, picture, mask, 28, 4, 64, 64);

  const String lineEnd = String::FromChar(13);
  drawLines(g, lineEnd + L::kCaption_TotalSize() + " " + formattedSize(GetProperty("Size")), 64, 12);
  drawLines(g, lineEnd + lineEnd + L::kCaption_Available() + " " + formattedSize(GetProperty("Available")), 64, 12);
  const String label = L::kCaption_Volume() + " - ";
  const double width = std::floor(g.StringWidth(label));
  g.Bold = true;
  drawLines(g, label, 64, 12);
  g.Bold = false;
  String shown = GetProperty("DisplayName");
  if (shown.empty()) shown = "/dev/" + name;
  drawLines(g, shown, 70 + width, 12);
}
