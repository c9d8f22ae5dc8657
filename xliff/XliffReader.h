// Reading an XLIFF 1.x file as XLIFF tools write it back: one pass, in
// document order, each <file> and each complete <trans-unit> handed to a
// handler, in memory that does not grow with the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reader/TranslatedReader.h"
#include "xliff/InlineContent.h"
#include "xliff/Xliff1Reader.h"

namespace morbanek {

// The reader's units and handler are the merge's (reader/TranslatedReader.h):
// a <file> is a TranslatedFileInfo, a <trans-unit> a TranslatedUnit, whose
// source and target are the unit's own <source> and <target>, the state the
// <target>'s state attribute; in a file in 1.2's namespace also approved,
// each inline element's ctype and 1.2's rules (XliffVersions.h).
using XliffFileInfo = TranslatedFileInfo;
using XliffUnit = TranslatedUnit;
using XliffHandler = TranslatedHandler;

// The most the reader hands the XML parser at once: enough that the calls
// cost nothing, few enough that KeepReading is asked every millisecond or so.
inline constexpr int kXliffPiece = 128 * 1024;

// Files from this size on are read in pieces on several threads where the
// process may use more than one core (SplitRead.h), with the same outcome.
inline constexpr std::uint64_t kSplitFrom = 2 * 1024 * 1024;

// Reads the regular file at `systemPath` (the bytes handed to open(2)) in
// pieces of kXliffPiece bytes and calls `handler` as it goes, on the calling
// thread (a large file is parsed on other threads too, see kSplitFrom); returns the first
// problem (see XliffResult::Code), after which the handler is not called
// again. Units before a problem have been handed out. Exceptions of the
// handler and std::bad_alloc propagate.
XliffResult ReadXliffFile(const std::string& systemPath, XliffHandler& handler);

// Opens the file at `systemPath` as ReadXliffFile does, without reading it,
// and closes it again: Ok, or ReadXliffFile's kCannotRead for a file that
// is missing, cannot be opened or is not a regular file. Never waits for a
// FIFO's writer.
XliffResult LookAtXliffFile(const std::string& systemPath);

// ReadXliffFile for a document already in memory.
XliffResult ReadXliffBytes(std::string_view bytes, XliffHandler& handler);

}  // namespace morbanek
