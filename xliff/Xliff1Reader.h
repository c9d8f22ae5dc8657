// What xliff/ shows the rooms above of its reading: the XLIFF 1.x reader
// behind TranslatedReader, and the look at a file's root element by which
// formats/ tells translated files apart.
#pragma once

#include <memory>
#include <string>

#include "reader/TranslatedReader.h"

namespace morbanek {

// The reader of XLIFF 1.0, 1.1 and 1.2 files as XLIFF tools write them back
// (ReadXliffFile, LookAtXliffFile; a file in 1.2's namespace by 1.2's rules,
// see XliffVersions.h): a file of any other root element or
// version is refused with kNotXliff or kUnsupportedVersion, so that it is
// also the reader for a file no other reader claims. Never returns nullptr;
// each reader is used by one thread at a time.
[[nodiscard]] std::unique_ptr<TranslatedReader> MakeXliff1Reader();

// The root element of an XML file, as far as its start tag, for telling
// formats apart by their content.
struct XmlRoot {
    bool readable = false;  // the file is a regular one that could be opened
    bool element = false;   // its start is XML up to the root's start tag
    std::string space;      // the root's namespace, empty for none
    std::string local;      // its local name
    std::string version;    // its version attribute, empty when it has none
};

// Opens the file at `systemPath` as ReadXliffFile does (never waiting for
// a FIFO's writer) and reads no more of it than it takes to reach the root
// element's start tag (a megabyte at most); never fails: `element` is false
// for a file that is not XML there.
[[nodiscard]] XmlRoot LookAtRootElement(const std::string& systemPath);

}  // namespace morbanek
