// The words that both pipelines' reports share: how an exception reads, a
// file's name, the commands' lines about their arguments and options. The
// conversion's own words are in conversion/ConvertReport.h, the merge's in
// merge/MergeReport.h; every text from a document or a path in them is
// escaped (see text/MessageText.h).
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace morbanek {

// How many left-out segments a report names before "and N more".
inline constexpr std::size_t kLeftOutShown = 20;

// The work an exception ended, as its message names it.
enum class Task { kConvert, kMerge };

// What an exception that ended the `task` on `document` says to the user:
// its what() for our own errors, `not enough memory to convert "X"` (or
// `to merge`) for std::bad_alloc, and a fixed text for anything that is not
// a std::exception. `error` must not be null.
[[nodiscard]] std::u16string ErrorDescription(const std::exception_ptr& error, std::u16string_view document,
                                              Task task = Task::kConvert);

// The number an exception carries for the user (errno of a
// std::system_error), or 0 when it has none. `error` must not be null.
[[nodiscard]] int ErrorNumber(const std::exception_ptr& error);

// The last part of `path`, after its last '/', or `path` itself when that
// part is empty: how the window names files.
[[nodiscard]] std::u16string_view FileName(std::u16string_view path);

// The window's message for an exception that ended its work on `input`,
// as in `Error 28: cannot write "/a/doc.xlf": No space left on device.`, a
// blank line, then the file's name and `outcome` (see NotConvertedOutcome):
// the ErrorNumber, when there is one, and the ErrorDescription of `error`.
// `error` must not be null.
[[nodiscard]] std::u16string FailureSentence(std::u16string_view input, const std::exception_ptr& error,
                                             std::u16string_view outcome, Task task = Task::kConvert);

// Why a name that stands for more than one file of its folder (names that
// are not valid UTF-8 can look alike) is refused, after the name: `more than
// one file in its folder shows as this name, ...; rename the one you mean`.
[[nodiscard]] std::u16string_view AmbiguousNameReason();

// Why an output is not written at `path` (a system path), where something
// other than a regular file stands, of the IrreplaceableKind `kind`: `the
// output "/x/doc.xlf" is a FIFO, not a regular file; only a regular file is
// replaced`.
[[nodiscard]] std::u16string IrreplaceableOutputReason(const std::string& path, std::u16string_view kind);

// The command's line on standard error about one of its arguments, as in
// `qvr2xliff: manual.qvr: unsupported QVR version "2"`: the program's name,
// the argument as the user gave it, and `text` as the formatters here give
// it, escaped already.
[[nodiscard]] std::u16string CommandErrorLine(std::u16string_view program, std::u16string_view argument,
                                              std::u16string_view text);

// The command's line for an exception that ended its work on `argument`: a
// CommandErrorLine with the ErrorDescription of `error` for the `task` on
// the file at `path`. `error` must not be null.
[[nodiscard]] std::u16string FailureLine(std::u16string_view program, std::u16string_view argument,
                                         const std::exception_ptr& error, std::u16string_view path,
                                         Task task = Task::kConvert);

// The command's line for an argument that is the empty text, which names no
// file: `qvr2xliff: "": an empty argument names no file`.
[[nodiscard]] std::u16string EmptyArgumentLine(std::u16string_view program);

// The commands' usage errors, after `qvr2xliff: `: an option they do not
// know, as in `unknown option --fast`; `-j` without a number of documents
// from 1 to `most`, quoting what it got (`-j needs a number of documents
// from 1 to 1024, not "x"`, or without the quote when it got nothing); an
// option given twice (`-o is given twice; it takes one path`); an option
// without a path or with an empty one (`-o needs a path`); and a path given
// to `option` that can only name a folder (`-o "out/" names a folder; it
// takes the path of a file`). Every argument quoted is escaped.
[[nodiscard]] std::u16string UnknownOptionText(std::u16string_view option);
[[nodiscard]] std::u16string JobCountText(std::u16string_view given, bool givenAny, unsigned most);
[[nodiscard]] std::u16string RepeatedOptionText(std::u16string_view option);
[[nodiscard]] std::u16string OptionNeedsPathText(std::u16string_view option);
[[nodiscard]] std::u16string FolderPathText(std::u16string_view option, std::u16string_view path);
// `--xliff` without one of the outputs `names` lists (`--xliff needs one of
// 1.1, 1.2, not "3"`, or without the quote when it got nothing).
[[nodiscard]] std::u16string OutputNameText(std::u16string_view option, std::u16string_view given, bool givenAny,
                                            std::u16string_view names);

// A usage error for `option`, which only the outputs named in `names`
// ("1.2") take, given with the output `given`: "--copy-source is for
// --xliff 1.2, not 1.1".
[[nodiscard]] std::u16string OptionForOutputsText(std::u16string_view option, std::u16string_view names,
                                                  std::u16string_view given);

// The command's last line when its report could not go to standard output,
// as in `qvr2xliff: cannot write the report to standard output: Broken pipe`,
// for the errno `error`.
[[nodiscard]] std::u16string StandardOutputFailureLine(std::u16string_view program, int error);

}  // namespace morbanek
