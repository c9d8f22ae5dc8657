// What xliff2/ shows the rooms above of its reading: the reader of XLIFF
// 2.0, 2.1 and 2.2 files behind TranslatedReader.
#pragma once

#include <memory>
#include <string_view>

#include "reader/TranslatedReader.h"

namespace morbanek {

// The reader of XLIFF 2 files as tools write them back: an <xliff> in the
// namespace urn:oasis:names:tc:xliff:document:2.0 (version 2.0 or 2.1) or
// ...:2.2 (2.0, 2.1 or 2.2); any other root, namespace or version is
// refused with kNotXliff or kUnsupportedVersion. Each <file> is a
// TranslatedFileInfo (original, srcLang, trgLang); each <unit>, at any depth
// of groups, a TranslatedUnit whose source is its segments' and ignorables'
// sources joined, whose target their targets joined in their order, codes
// mapped to the model through <originalData> (see xliff2/Xliff2Assembly.h), with
// the unit's state and subState and the XLIFF 2 state rule. Modules and
// extensions are passed over. Entities, attribute defaults and external
// DTDs are refused as the XLIFF 1.x reader refuses them, and a file that
// breaks the format's rules for ids and references with kBrokenRule, line
// and column. Memory grows with the number of files, groups and units
// (their ids are kept to find repeats), not with their content. Never
// returns nullptr; each reader is used by one thread at a time. A large
// file is read in pieces on several threads as the XLIFF 1.x reader reads
// one (kSplitFrom, xliff/SplitRead.h), with the same outcome.
[[nodiscard]] std::unique_ptr<TranslatedReader> MakeXliff2Reader();

// What the reader's Read does for a file, on bytes in memory.
TranslatedResult ReadXliff2Bytes(std::string_view bytes, TranslatedHandler& handler);

}  // namespace morbanek
