#pragma once

// The preview clean-up that the end of a run calls: the preview files and
// the hand-off file of the sibling applications leave the temporary folder.
namespace FrameServices {

void RemovePreviewFiles();

}  // namespace FrameServices
