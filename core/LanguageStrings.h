/*
 * Declares one function for each caption and message of the module, and keeps the wording of
 * nearly all of them in two tables of rows, LQ_CAPTION_TEXTS and LQ_SENTENCE_TEXTS. A table
 * applies the macro it is given to every row, so the same rows yield the declarations here and
 * both the definitions and the Catalogue entries in core/LanguageStrings.cpp. Four texts about the
 * maker stand outside the tables and are declared, defined and listed by hand. The concatenate
 * overloads join finished texts byte by byte, and Catalogue pairs each name with its function for
 * code that goes through the whole module.
 */
#pragma once

#include <vector>

#include "platform/String.h"

// The captions and messages the user sees. Each one is a function of its own
// that returns the text stored for the user's language under the key
// "gKestrelmoorLanguageStrings.<name>", or the English text below when none is
// stored. Nothing is cached: every call looks the text up again, so a
// translation installed at run time shows at once.
//
// The English texts are kept byte for byte: CR (character 13) is the only line
// break, and some texts carry placeholders that the caller replaces with a
// plain replace-all ("#kApplication_Name", "88", "ZZ", and the "0" of
// kText_FilesFound).

// Short captions: menu items, buttons, columns, units, window titles.
#define LQ_CAPTION_TEXTS(X)                                                                   \
  X(kCaption_Cancel, "Cancel")                                                                \
  X(kCaption_File, "File")                                                                    \
  X(kCaption_Quit, "Quit")                                                                    \
  X(kCaption_Help, "Help")                                                                    \
  X(kCaption_ShowHelp, "Show Help")                                                           \
  X(kCaption_PreparingToProcess88Items, "Preparing to process 88 items.")                     \
  X(kCaption_Close, "Close")                                                                  \
  X(kCaption_Save, "Save")                                                                    \
  X(kCaption_Password, "Password")                                                            \
  X(kCaption_Cut, "Cut")                                                                      \
  X(kCaption_Copy, "Copy")                                                                    \
  X(kCaption_Paste, "Paste")                                                                  \
  X(kCaption_Clear, "Clear")                                                                  \
  X(kCaption_SelectAll, "Select All")                                                         \
  X(kCaption_TotalSize, "Total Size")                                                         \
  X(kCaption_OK, "OK")                                                                        \
  X(kCaption_Open, "Open")                                                                    \
  X(kCaption_Edit, "Edit")                                                                    \
  X(kCaption_Size, "Size")                                                                    \
  X(kCaption_Undo, "Undo")                                                                    \
  X(kCaption_About, "About #kApplication_Name")                                               \
  X(kCaption_Logs, "Logs")                                                                    \
  X(kCaption_Rescan, "Rescan")                                                                \
  X(kCaption_Source, "Source")                                                                \
  X(kCaption_BadBlocks, "Bad Blocks")                                                         \
  X(kCaption_Speed, "Speed")                                                                  \
  X(kCaption_Remaining, "Remaining")                                                          \
  X(kCaption_DiskImage, "Disk Image")                                                         \
  X(kCaption_Device, "Device")                                                                \
  X(kCaption_Completed, "Completed")                                                          \
  X(kCaption_GB, "GB")                                                                        \
  X(kCaption_MB, "MB")                                                                        \
  X(kCaption_UserName, "Username")                                                            \
  X(kCaption_Authenticate, "Authenticate")                                                    \
  X(kCaption_Salvage, "Salvage")                                                              \
  X(kCaption_Volume, "Volume")                                                                \
  X(kCaption_Searching, "Searching")                                                          \
  X(kCaption_KB, "KB")                                                                        \
  X(kCaption_Bytes, "Bytes")                                                                  \
  X(kCaption_Undelete, "Undelete")                                                            \
  X(kCaption_FreeSpaceOnly, "Free Space Only (Deleted Files)")                                \
  X(kCaption_Available, "Available")                                                          \
  X(kCaption_Unknown, "Unknown")                                                              \
  X(kCaption_Name, "Name")                                                                    \
  X(kCaption_Header, "Header")                                                                \
  X(kCaption_CRC, "CRC")                                                                      \
  X(kCaption_Owner, "Owner")                                                                  \
  X(kCaption_ResourceSize, "Resource Size")                                                   \
  X(kCaption_DataSize, "Data Size")                                                           \
  X(kCaption_AbsolutePath, "Absolute Path")                                                   \
  X(kCaption_Offset, "Offset")                                                                \
  X(kCaption_Found, "Found")                                                                  \
  X(kCaption_CreationDate, "Creation Date")                                                   \
  X(kCaption_ModificationDate, "Modification Date")                                           \
  X(kCaption_MacCreator, "Mac Creator")                                                       \
  X(kCaption_MacType, "Mac Type")                                                             \
  X(kCaption_FinderFlags, "Finder Flags")                                                     \
  X(kCaption_Permissions, "Permissions")                                                      \
  X(kCaption_UID, "UID")                                                                      \
  X(kCaption_GUID, "GUID")                                                                    \
  X(kCaption_Count, "Count")                                                                  \
  X(kCaption_NewVersion, "New Version")                                                       \
  X(kCaption_EnableWebCheck, "Enable Web Check")                                              \
  X(kCaption_DisableWebCheck, "Disable Web Check")                                            \
  X(kCaption_TimeRemaining, "Time Remaining")                                                 \
  X(kCaption_DataSecond, "Data/Second")                                                       \
  X(kCaption_Description, "Description")                                                      \
  X(kCaption_SMART, "S.M.A.R.T.")                                                             \
  X(kCaption_Start, "Start")                                                                  \
  X(kCaption_Stop, "Stop")                                                                    \
  X(kCaption_ButtonPressed, "Button Pressed")                                                 \
  X(kCaption_WindowClosed, "Window Closed")                                                   \
  X(kCaption_WindowOpened, "Window Opened")                                                   \
  X(kCaption_WelcomeToApplicationName, "Welcome to #kApplication_Name")                       \
  X(kCaption_FileTypesToInclude, "File Types To Include")                                     \
  X(kCaption_VisitWebsite, "Visit the Kestrelmoor website")                                   \
  X(kCaption_Areyousureyouwishtoquit, "Are you sure you wish to quit the program ?")          \
  X(kCaption_Explore, "Explore")                                                              \
  X(kCaption_SupportFileFormats, "Supported File Formats...")                                 \
  X(kCaption_Serial, "Serial")                                                                \
  X(kCaption_Options, "Options")                                                              \
  X(kCaption_Index, "Index")                                                                  \
  X(kCaption_StartNewScan, "Start a new scan")                                                \
  X(kCaption_ImportPriorScan, "Import a prior scan")                                          \
  X(kCaption_SalvageSelectedFiles, "Salvage selected files")                                  \
  X(kCaption_FileResult, "File")                                                              \
  X(kCaption_ProcessFiles, "Process")                                                         \
  X(kCaption_FilesSecond, "Files/Second")                                                     \
  X(kCaption_TypeSearchHere, "Type here to narrow down your search.")                         \
  X(KCaption_PerMinute, "ZZ per minute")                                                      \
  X(kCaption_NotAvailableOnCD, "This feature is not available when booted from the boot CD.") \
  X(kCaption_EntireDeviceAllFiles, "Entire Device (All Files)")                               \
  X(kCaption_FastScanBlockByBlock, "Fast Scan (Block by block)")                              \
  X(kCaption_SlowScanByteByByte, "Slow Scan (Byte by byte)")

// Sentences: messages, questions, instructions, help tags.
#define LQ_SENTENCE_TEXTS(X)                                                                                           \
  X(kText_UnableToContinueDueToAnUnexpectedError, "Unable to continue due to an unexpected error.")                    \
  X(kText_InsufficientSpaceOnThisDisk, "Insufficient space on this volume.")                                           \
  X(kText_DiskFull, "The disk is full.")                                                                               \
  X(kText_RequiresPassphrase, "#kApplication_Name requires that you type your password.")                              \
  X(kText_ButtonShowHelp, "Show the help files for this program.")                                                     \
  X(kText_ButtonCancel, "Click here to cancel this action and close this window.")                                     \
  X(kText_ButtonSalvage, "Click here to salvage all recognized files.")                                                \
  X(kText_CannotSaveToSalvagedDisk,                                                                                    \
    "Cannot save to the disk that is being salvaged. Please select another drive or partition.")                       \
  X(kText_NoDevicesAvailable,                                                                                          \
    "There are no suitable devices detected. Please check  your device is connected. Apple iPods must have \"disk "    \
    "use\" enabled in order for this program to use them.")                                                            \
  X(kText_NewVersion,                                                                                                  \
    "A new version of this software is available for download. Would you like to view the web page for the new "       \
    "version ?")                                                                                                       \
  X(kText_DisableFutureChecksForNewVersions, "Disable future checks for new versions.")                                \
  X(kText_CheckboxDisableFutureChecks, "Use this checkbox to disable future checks for new versions.")                 \
  X(kText_FilesFound, "Number of files found: 0")                                                                      \
  X(kText_ButtonUndelete, "Click here to undelete files from the drive selected in the popup menu.")                   \
  X(kText_ButtonExpertSalvage, "Click here to open the salvage window in expert mode.")                                \
  X(kText_ButtonShowWebPage, "Click here to open the website for this product.")                                       \
  X(kText_DescriptionSalvageFilter,                                                                                    \
    "Select the file types you would like to include by clicking on the buttons above.")                               \
  X(kText_FileToLargeToPreview, "This file is too large to preview.")                                                  \
  X(kText_SelectAFolderOnAnotherDrive, "Please select an output folder. This folder must be on a different drive.")    \
  X(kText_88MoreFilesNeeded, "88 more files needed")                                                                   \
  X(kText_UnableToDetermineCommonPattern,                                                                              \
    "Unable to find enough common information to create a database entry for this file type. It is suggested that "    \
    "you retry with a larger set of example files.")                                                                   \
  X(kText_AddFilesToCreateTypeEntry,                                                                                   \
    "To add a new file format drag 10 or more examples of the file type you want to add to this window or use the "    \
    "\"open\" menu (command - o).")                                                                                    \
  X(kText_CannotAddExtentionsMismatch,                                                                                 \
    "Some files cannot be added because their file extension does not match the rest of the files in the list")        \
  X(kText_CannotAddDuplicates,                                                                                         \
    "Some files cannot be added because they are the same as the files already in the list.")                          \
  X(kText_CannotAddSmallFiles,                                                                                         \
    "Some files cannot be added because they are too small to be used. Files must be larger than 256 bytes in size.")  \
  X(kText_CannotAddUnreadableFiles,                                                                                    \
    "Some files cannot be added because they cannot be read. Please check the permissions.")                           \
  X(kText_CannotAddNamesWithControlCharacters,                                                                         \
    "Some files cannot be added because their names hold a line break or another control character.")                  \
  X(kText_CannotAddLongExtensions,                                                                                     \
    "Some files cannot be added because their file extension is too long to end the name of a salvaged file (at "      \
    "most 230 characters).")                                                                                           \
  X(kText_CustomFormatNameTooLong,                                                                                     \
    "The name is too long to name the folder its salvaged files go into (at most 255 characters). The format keeps "   \
    "its name.")                                                                                                       \
  X(kText_SalvageSelectFileFormats,                                                                                    \
    "Select the file formats you want to search for from the list above. Use the shift key or command key to select "  \
    "multiple formats.\r\rIf you do not select any formats then ALL of the listed formats will be searched for.")      \
  X(kText_SalvageFilesNotBundles,                                                                                      \
    "The file type you are trying to add is a bundle (a folder that is made to look like a file) and cannot be "       \
    "added.")                                                                                                          \
  X(kText_SalvageWantToRename,                                                                                         \
    "The salvage process is completed and the files have been saved to your selected destination. \r\rWould you like " \
    "this software to attempt to rebuild filenames based on the content of these files ? This step is optional and "   \
    "does not affect the number of files that have been recovered, it may also be stopped at any time without the "    \
    "loss of data.")                                                                                                   \
  X(kText_SalvageSaveResults,                                                                                          \
    "Would you like to save the results of this scan to a data file ? Saving this data file gives you a quick and "    \
    "easy way to return to your results without having to rescan for lost files.")                                     \
  X(kText_SalvageInstructions,                                                                                         \
    "The salvage function is a multi-stage process. \r\rUse the scan button to search for files that can be "          \
    "recovered. The scan will create a list of files categorized by file type. \rOnce the scan is complete you can "   \
    "select a file or a group of files to salvage.")                                                                   \
  X(kText_ButtonFileFormats, "Press this button to select and manage the file formats that will be scanned for.")      \
  X(kText_ButtonImportScan, "Press this button to import the results that were saved by a prior scan.")                \
  X(kText_ButtonStartScan, "Press this button to begin a scan for files that may be salvaged.")                        \
  X(kText_ButtonSalvageSelected, "Press this button to salvage the files that are selected in the list above")         \
  X(kText_Need10MoreFiles, "10 more files needed")                                                                     \
  X(kText_SelectDeviceFromPopupMenuBelow,                                                                              \
    "Select a device from the popup menu below then click on the button above to explore that device. You will be "    \
    "presented with a window that will allow you to scan for lost files and salvage the files to another device.")     \
  X(kText_ButtonShowNewVersion, "Click here to open the web page of the new version.")                                 \
  X(kText_CustomFormatsUnreadable,                                                                                     \
    "The file that keeps the file formats you added could not be read: it is damaged or was written with another "     \
    "key. It has been left as it is, and the formats in it are not listed.")                                           \
  X(kText_CustomFormatsReplaceUnreadable,                                                                              \
    "The file that keeps the file formats you added could not be read. Replace it with the formats listed now ?")      \
  X(kText_CustomFormatsNotSaved,                                                                                       \
    "The file formats you added could not be saved. The file saved before is kept as it was.")                         \
  X(kText_PreviewNotHandedOver, "The file cannot be previewed: the temporary folder cannot be written.")               \
  X(kText_RenameNotHandedOver,                                                                                         \
    "The salvaged files cannot be given new names: the temporary folder cannot be "                                    \
    "written.")

namespace gKestrelmoorLanguageStrings {

// Turns a row into a declaration: X(kCaption_Cancel, "Cancel") becomes String kCaption_Cancel();
// and the English text is dropped. The second parameter has to stay all the same, because each row
// passes two arguments and the tables are shared with a macro that does use the text. A long text
// written as several adjacent literals still counts as one argument, since no comma stands between
// them; a comma put there would pass a third argument and stop the build. Commas inside the quotes
// do no harm.
#define LQ_DECLARE_TEXT(name, english) String name();
// A new text needs only a new row in one of the tables. Every row except a table's last must end
// in a backslash, or the table stops there. A name may occur once across both tables: a repeated
// declaration would compile, but the repeated definition in core/LanguageStrings.cpp would not.
// The name is also the lookup key, so renaming a row leaves the translations stored under the old
// name unused. Rows may share their wording: kCaption_File and kCaption_FileResult both say
// "File", yet each has its own key and can be translated differently.
LQ_CAPTION_TEXTS(LQ_DECLARE_TEXT)
LQ_SENTENCE_TEXTS(LQ_DECLARE_TEXT)
#undef LQ_DECLARE_TEXT

// The maker's texts: their English defaults are settings ("MakerName",
// "MakerWebsite", "Copyright", "SiblingCopyright"), not part of the program.
String kCaption_Kestrelmoor();
// The English default is the setting "MakerWebsite", but a text stored for the user's language
// under this function's name takes its place, so a language can have its own address. The function
// returns whatever it finds and does not test that it is an address. FS_ShowMakerWebsite does that
// on the returned text, which means a stored translation goes through the same prefix test as the
// setting. Other code that wants to open the result needs a test of its own.
String kCaption_KestrelmoorURL();
String kText_KestrelmoorCopyright();
// Works like kText_KestrelmoorCopyright, with the setting "SiblingCopyright" as the default and a
// key of its own, so the two notices can be set and translated independently. Both are read again
// at every call, and a changed setting shows the next time the text is asked for, while a window
// that has already fetched the text keeps its copy until it asks again. In Catalogue this entry
// comes last, after the sentence rows; a text added by hand after it must also have the signature
// String name() to fit TextEntry.
String kText_AshgrovemeadowsCopyright();

// Joins the pieces in order, each tagged UTF-8 without touching a byte; the
// result is tagged UTF-8 even when a piece holds bytes that are no valid UTF-8.
String concatenate(const String& a, const String& b);
// Nothing is put between the pieces, so spaces belong in the pieces themselves. FS_LaunchSubApp
// joins "Critical Error: " (16 bytes, with its closing space), the name "Peekwell.app" (12) and "
// could not be located" (21, with its leading space) into a message of 49 bytes. An empty piece
// adds no bytes and leaves its neighbours touching. The arguments are only read, so the same
// string may be passed for more than one piece, and the result is a new string.
String concatenate(const String& a, const String& b, const String& c);
// Since the pieces are joined as bytes and tagged afterwards, a character split between two pieces
// comes out whole: a piece ending in the byte C3 followed by one starting with A9 gives the single
// letter é in UTF-8. The other side of this is that a piece in another encoding is not converted.
// An é held as the single Latin-1 byte E9 stays E9, which is no valid UTF-8 before an ordinary
// letter, so such a piece has to be converted to UTF-8 before it is passed in.
String concatenate(const String& a, const String& b, const String& c, const String& d);
// The longest form. For six or more pieces nest the calls, as in concatenate(concatenate(a, b, c,
// d, e), f): joining bytes gives the same result however the pieces are grouped, and tagging the
// inner result UTF-8 changes none of its bytes. The number of arguments alone selects the
// overload, and each overload has its own body in core/LanguageStrings.cpp, so a change to how
// pieces are joined or tagged must be made in all four, or the result would depend on how many
// pieces a caller happens to have.
String concatenate(const String& a, const String& b, const String& c, const String& d, const String& e);

// Every text of the module with its name, for translators' tools and checks.
struct TextEntry {
  // The bare function name, such as "kCaption_Cancel", without the module's name in front; the
  // full key is "gKestrelmoorLanguageStrings.kCaption_Cancel". It points to a string literal, so
  // it stays valid for the whole run and must not be freed. For table rows the preprocessor makes
  // it from the same word as the function, so name and get always match. In the entries written by
  // hand both are typed out, and a slip there would list one text under another's name without any
  // error from the compiler.
  const char* name;
  // A plain function pointer, so an entry holds no text. Calling it does the lookup at that
  // moment, and a list obtained earlier still gives the current translation. The text comes back
  // with its placeholders in place: get for kCaption_PreparingToProcess88Items returns "Preparing
  // to process 88 items." and a caller with 42 items replaces "88" to show "Preparing to process
  // 42 items." As the replacement hits every occurrence, a translation must keep the placeholder
  // and must not contain the same characters for another purpose, which matters most for the lone
  // "0" of kText_FilesFound.
  String (*get)();
};
const std::vector<TextEntry>& Catalogue();

}  // namespace gKestrelmoorLanguageStrings
