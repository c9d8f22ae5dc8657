// A program started with standard input, output or error closed (`>&-`)
// would get those numbers for the first files it opens, and its report
// lines would land in them: an XLIFF file with a line of the report in it.
#pragma once

namespace morbanek {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later takes their place; what goes to a closed
// standard output or error is then dropped. Call it first thing in main,
// before any thread starts or any file opens. Leaves a descriptor closed
// when /dev/null cannot be opened; never fails otherwise. On Windows it puts
// the three in binary mode and the console's output in UTF-8 instead
// (PrepareStandardStreams).
void OpenClosedStandardDescriptors() noexcept;

}  // namespace morbanek
