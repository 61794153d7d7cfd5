#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/FolderItem.h"
#include "platform/String.h"
#include "platform/Thread.h"
#include "platform/Timer.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/Window.h"
#include "platform/DiskIdentity.h"
#include "platform/FolderItem.h"
#include "platform/HeldFolder.h"
#include "salvage/ExtractionDialogue.h"
#include "salvage/SalvageOutput.h"
#include "scan/FoundFiles.h"
#include "scan/ScanArguments.h"
#include "scan/ScanDialogue.h"
#include "scan/ScanDevice.h"
#include "results/ResultsListRows.h"
#include "shell/AuthenticatedShell.h"

class ProgressWindow;

// The scan window: one device, scanned through the privileged shells, its
// found files listed by type, previewed and salvaged, and its results saved
// and imported. The main window makes one per explore and calls Constructor
// with the device's BSD name; several may be open at once, each with its own
// shells, timers, progress windows and found files.
//
// Each job has its own file (TallowmereWindow*.cpp): the life cycle (this
// class's .cpp), the design (Design), the format manager button (Formats),
// the found files and their type rows (Records), the scan (Scan), the
// results list (ResultsList), saved results (SavedResults), the preview
// (Preview) and the salvage (Salvage).
//
// Each task of the window (scan, preview, salvage, import, export) keeps its
// own progress window, counters and error flags; the scan's carry the names
// below. While a scan, salvage, import or export runs, the controls that
// would start another of them are disabled; a preview may run beside a scan.
class TallowmereWindow : public Window {
 public:
  TallowmereWindow();
  ~TallowmereWindow() override;

  static WindowDesign Design();
  static std::vector<ControlDesign> Controls();
  // Closes the gap the hidden formats button leaves (TallowmereWindowDesign.cpp).
  void ShareTheChoicesColumn();

  // The only way in: takes the device's facts and shows the window. A device
  // that is gone from the device list gets a message and no window (false).
  bool Constructor(const String& deviceName);

  // Window events and menu handlers.
  void Event_Open() override;
  void Event_Close() override;
  bool Event_KeyDown(const String& key) override;
  bool _FileClose_Action();
  bool _EditSelectAll_Action();

  // Control handlers.
  void PushButton2_Open(PushButton& button);
  // The format manager (TallowmereWindowFormats.cpp); refused in boot-disc mode.
  void PushButton2_Action(PushButton& button);
  void Timer1_Action();
  void disp_updatetimer_Action();

  // --- Found files (TallowmereWindowRecords.cpp) ---

  // Records one found file: nothing when its type is not among the chosen
  // formats or it is already recorded; a record whose type or extension is
  // unusable is counted as left out. Called for every file a scan reports
  // and every file an import reads.
  void Process_FoundFile(const String& extension, const String& type, uint64_t start, uint64_t length,
                         const String& source);
  bool Process_ValidType(const String& type) const;
  // Empties the found files and the results list, and redraws the count.
  void Cleanup_Reset();
  const FoundFiles& Files() const { return files_; }
  FoundFiles& Files() { return files_; }
  // The type folder row of a type (any letter case); -1 when it has none.
  int TypeRow(const String& type) const;
  // Writes pending counts into the count text and the type rows now rather
  // than at the next pass of the event loop.
  void ShowFileCounts();

  // --- Device and scan parameters, set by Constructor ---
  String thedevice;
  uint64_t devsize = 0;
  String dablocksizeyo;
  String myformat;
  int32_t SalvageID = 0;
  const ScanDevice& Device() const { return device_; }
  // Whether the volume format has been read from the device (see Constructor).
  bool VolumeFormatKnown() const { return formatKnown_; }
  // What this window's preview files are named after.
  const String& PreviewOwner() const { return previewOwner_; }

  // --- The scan (TallowmereWindowScan.cpp) ---

  void PushButton3_Action(PushButton& button);
  void Setup_PreCheck();
  void Setup_StartFullScan();
  // Where a resumed entire-device scan starts.
  uint64_t Setup_GetOffset() const;
  // The category flags, with the byte-by-byte flag when the slow scan is chosen.
  String Get_MyFilter() const;
  // The answer to the scanner's source prompt.
  String Process_WriteName() const;
  // Passes a line of the Scan Shell to the scan's dialogue and carries out its
  // reply. The dialogue may keep the line (the free-space map, taken over
  // whole rather than copied).
  void gAuthenticatedShell1_GotLine(String line);
  // Takes the progress figures that the display timer pushes.
  void mUpdate();
  // The end steps after the scanner's "Finished", from the event loop.
  void Timer_CompletedScanning_Action();
  // Offers to save the found files (the saved-results file).
  void SaveResults();

  // How the device's entry becomes the block device a root tool may read
  // (DevicePaths::RootDevicePath); "" refuses the scan.
  std::function<String(const String& bsdName)> rootDevicePath_;

  // The scan's state lives in its dialogue; these read it under their
  // usual names.
  const ScanDialogue& Scan() const { return scan_; }
  uint64_t blocksread() const { return scan_.Position(); }  // the position the scan has reached on the device
  int64_t BadBlocks() const { return scan_.BadBlocks(); }
  bool fataldiskerror() const { return scan_.FatalDiskError(); }
  uint64_t scanskipped() const { return scan_.RunStart(); }         // where the scanner's current run starts
  uint64_t scancompleted() const { return scan_.SegmentsDone(); }   // bytes of the free-space segments done before it
  uint64_t scanlast() const { return scan_.SegmentLength(); }       // length of the segment being scanned
  int64_t rangesmax() const { return scan_.SegmentCount(); }        // free-space segments; -1 for the whole device
  int64_t rangesindex() const { return scan_.NextSegment(); }       // the next segment
  const String& blankdata() const { return scan_.MapLine(); }       // the free-space map line
  uint64_t devblockratio() const { return scan_.MapBlockRatio(); }  // the map's block size in sectors
  const std::vector<String>& DelvemarkLines1() const { return scan_.WaitingLines(); }

  bool executing = false;  // a scan runs
  std::shared_ptr<ProgressWindow> pProgress;
  uint64_t disp_blocksread = 0;
  String disp_badblocks;
  String disp_count;

  // True while a task that excludes the others (scan, salvage, import,
  // export) runs; the controls that start one are disabled meanwhile.
  bool ExclusiveTaskRuns() const;
  void UpdateTaskControls();

  // The three privileged shells and the timers, members without a face.
  gAuthenticatedShell gAuthenticatedShell1;  // "Scan Shell"
  gAuthenticatedShell gAuthenticatedShell2;  // "Preview Shell"
  gAuthenticatedShell gAuthenticatedShell3;  // "Harvest Shell"
  Timer Timer1;
  Timer disp_updatetimer;
  Timer Timer_CompletedScanning;

  Ref<ListBox> ListBox1() const { return Get<ListBox>("ListBox1"); }

  // --- The results list (TallowmereWindowResultsList.cpp) ---

  void ListBox1_Change(ListBox& list);
  bool ListBox1_CompareRows(ListBox& list, int row1, int row2, int column, int& result);
  void ListBox1_ExpandRow(ListBox& list, int row);
  bool ListBox1_MouseDown(ListBox& list, int x, int y);
  // The found file a file row shows; kNoRecord for a folder row, or for a
  // file that is no longer recorded.
  RecordId RowRecord(int row) const;
  // The found files a row stands for, in the order of their starts: a file
  // row's own, a range folder's range, every file of a type folder's type.
  std::vector<RecordId> RowRecords(int row) const;

  // --- Saved results (TallowmereWindowSavedResults.cpp) ---

  // Asks for a results file and imports it (the import button, File > Open).
  void OpenFile();
  void PushButton4_Action(PushButton& button);
  bool _FileSave_Action();
  bool _FileOpen_Action();
  void SaveThread_Run();
  void OpenThread_Run();
  // A save or an import runs.
  bool SavedResultsTaskRuns() const { return saving_ || importing_; }
  // Asks before results that were never saved are replaced; true: go on.
  bool MayReplaceResults();
  // Ends a save or an import at once, leaving the saved file as it was.
  void StopSavedResultsTasks();
  FolderItem savefile;  // the results file chosen last
  Thread SaveThread{[this] {
    Acting acting(this);
    SaveThread_Run();
  }};
  Thread OpenThread{[this] {
    Acting acting(this);
    OpenThread_Run();
  }};

  // --- The preview (TallowmereWindowPreview.cpp) ---

  // Extracts one found file into the temporary folder and hands it to the
  // preview sibling; a preview still running is stopped first.
  void StartPreview(RecordId id);
  // Stops the running preview and removes this window's preview files.
  void StopPreview();
  void gAuthenticatedShell2_GotLine(const String& line);
  void Process_FoundFilePreview(const String& extension);
  std::vector<String> DelvemarkLines2;    // the argument line waiting for the scanner's prompt
  std::vector<String> DelvemarkSources2;  // the source waiting for its source prompt

  // --- The salvage (TallowmereWindowSalvage.cpp) ---

  // Asks for a folder on another disk and salvages the selected files into it.
  void PushButton1_Action(PushButton& button);
  // The salvage's set-up: takes the selected files, makes the output folder,
  // starts the extraction tool and the progress window.
  void Thread_GeneralSalvage_Run();
  void gAuthenticatedShell3_GotLine(const String& line);
  void Timer_CompletedSalvage_Action();
  void Timer_RanOutOfSpace_Action();
  // Takes the salvage's figures into its progress window.
  void sUpdate();
  // The selected files as the salvage takes them, in the order of their starts.
  SalvageJob TakeSalvageJob() const;
  bool SalvageRuns() const { return salvage_ && salvage_->Busy(); }
  const ExtractionDialogue* Salvage() const { return salvage_.get(); }
  // How a salvage tells whether a folder lies on a device's disk; tests
  // point it at a tree of their own.
  DiskIdentity::Resolver diskResolver_;
  // How a found file's source becomes the block device a root tool may read
  // (DevicePaths::ResolveForRoot); "" leaves the file out.
  std::function<String(const String& source)> resolveSource_;

  FolderItem Output_Folder;  // the chosen folder, then the dated output folder in it
  uint64_t filecounter = 0;  // the output files' running number, for the window's life
  std::shared_ptr<ProgressWindow> salvageProgress_;
  Timer Timer_CompletedSalvage;
  Timer Timer_RanOutOfSpace;

 private:
  void InitialiseResultsList();
  // A new type's folder row at the end of the list, counting its first file.
  QTreeWidgetItem* AddTypeRow(const String& type);
  void AddFileRows(ListBox& list, int folderRow, const String& type, const ResultsList::Range& range);
  void InitialiseSavedResults();
  void EndSavedResultsTask(std::shared_ptr<ProgressWindow>& progress, bool& running);
  // The save's and the import's own state.
  bool saving_ = false;
  bool importing_ = false;
  size_t savedCount_ = 0;  // the files of the results that a file holds (saved or imported)
  std::shared_ptr<ProgressWindow> saveProgress_;
  std::shared_ptr<ProgressWindow> importProgress_;

  void InitialisePreview();
  void InitialiseSalvage();
  // After the dialogue ended: the tool stopped when it said so, the unused
  // files removed, the progress window closed, the end shown (report).
  void EndSalvage(bool stopTool, bool report = true);
  // Opens the output folder on the desktop, or says where it is.
  void ShowOutputFolder();
  void StopSalvage();
  // At close: the salvage ends quietly.
  void CloseSalvage();

  FolderItem previewFile_;  // the running preview's file, made empty for the scanner
  std::unique_ptr<ExtractionDialogue> salvage_;
  std::optional<HeldFolder> chosenFolder_;        // the folder chosen, held until the salvage takes it
  std::shared_ptr<SalvageOutput> salvageOutput_;  // where the salvage writes
  // Removes the output files that hold nothing of their found files once the salvage has ended.
  void RemoveFilesHoldingNothing();

  void ScheduleFileCounts();
  void ShowCountText();
  void InitialiseScan();
  bool ScanWholeDevice() const;
  void CarryOut(const ScanDialogue::Reply& reply);
  // Puts the scan's figures into its progress window at once.
  void ShowFiguresNow();
  void ArmEndSteps(int delayMs);
  void StopScan();
  void CancelScan();
  void EndScanEarly(const String& message);
  void EndScan();
  void OfferEntireDevice(const String& message);
  void ReportFilesLeftOut();
  void ReportScanNotes();

  void TakeVolumeFormat(bool freeSpaceScan);

  ScanDevice device_;
  bool formatKnown_ = false;
  FoundFiles files_;
  // The window's previews are named after this, so clearing them never
  // takes another window's.
  String previewOwner_;
  // Type folder rows by type key; they live until Cleanup_Reset deletes
  // every row, and closing a folder never removes its own row.
  std::unordered_map<uint32_t, QTreeWidgetItem*> typeRows_;
  std::unordered_set<uint32_t> typesToRecount_;
  bool countsPending_ = false;

  ScanDialogue scan_;
  String scanSource_;             // the block device the running scan reads
  uint64_t scanOrigin_ = 0;       // where its progress counts from
  uint64_t endStepsFor_ = 0;      // the scan whose end steps the timer runs
  size_t refusedBeforeScan_ = 0;  // files left out for their names before it
  bool progressShown_ = false;    // its first progress line is on screen
};
