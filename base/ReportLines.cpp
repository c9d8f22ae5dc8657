/*
 * Builds the texts that tell a user what went wrong, as one-line reports for a command or as a
 * longer sentence for a single document. A caught exception comes in as an exception_ptr, and
 * ErrorDescription and ErrorNumber rethrow it to find out its type. Text from outside, such as
 * arguments, paths and exception messages, goes through Escaped, QuotedPath or QuotedText before
 * it joins the fixed wording.
 */
#include "base/ReportLines.h"

#include <cstring>
#include <new>
#include <system_error>

#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {

// The handlers run from specific to general: bad_alloc is also a std::exception, so it must be
// caught first to get the wording that names the document and the task. A null `error` must not be
// passed, since there would be nothing to rethrow.
std::u16string ErrorDescription(const std::exception_ptr& error, std::u16string_view document, Task task) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return std::u16string(task == Task::kMerge ? u"not enough memory to merge " : u"not enough memory to convert ") +
               QuotedPath(document);
    } catch (const std::exception& e) {
        return Escaped(FromUtf8Lossy(e.what()));
    } catch (...) {
        return u"an unknown failure";
    }
}

int ErrorNumber(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::system_error& e) {
        // Only a system_error carries a number; every other exception gives 0, which
        // FailureSentence takes as having none to show.
        return e.code().value();
    } catch (...) {
        return 0;
    }
}

std::u16string_view FileName(std::u16string_view path) {
    const std::size_t slash = path.rfind(u'/');
    const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    // A path that ends in a slash has an empty last part, so it is returned whole: "docs/a.xml"
    // gives "a.xml", but "docs/" stays "docs/".
    return name.empty() ? path : name;
}

// `text` goes in as it is, so a caller must have escaped it already, as ErrorDescription does.
std::u16string CommandErrorLine(std::u16string_view program, std::u16string_view argument, std::u16string_view text) {
    return std::u16string(program) + u": " + Escaped(argument) + u": " + std::u16string(text);
}

std::u16string FailureLine(std::u16string_view program, std::u16string_view argument, const std::exception_ptr& error,
                           std::u16string_view path, Task task) {
    return CommandErrorLine(program, argument, ErrorDescription(error, path, task));
}

std::u16string EmptyArgumentLine(std::u16string_view program) {
    return std::u16string(program) + u": \"\": an empty argument names no file";
}

std::u16string UnknownOptionText(std::u16string_view option) { return u"unknown option " + Escaped(option); }

std::u16string JobCountText(std::u16string_view given, bool givenAny, unsigned most) {
    std::u16string text = u"-j needs a number of documents from 1 to " + DecimalText(most);
    // `givenAny` tells a missing value from an empty one: an empty value is still quoted back to
    // the user.
    if (givenAny) text += u", not " + QuotedText(given);
    return text;
}

std::u16string RepeatedOptionText(std::u16string_view option) {
    return Escaped(option) + u" is given twice; it takes one path";
}

std::u16string OptionNeedsPathText(std::u16string_view option) { return Escaped(option) + u" needs a path"; }

std::u16string OutputNameText(std::u16string_view option, std::u16string_view given, bool givenAny,
                              std::u16string_view names) {
    std::u16string text = Escaped(option) + u" needs one of " + std::u16string(names);
    if (givenAny) text += u", not " + QuotedText(given);
    return text;
}

std::u16string OptionForOutputsText(std::u16string_view option, std::u16string_view names,
                                   std::u16string_view given) {
    return Escaped(option) + u" is for --xliff " + std::u16string(names) + u", not " + Escaped(given);
}

std::u16string FolderPathText(std::u16string_view option, std::u16string_view path) {
    return Escaped(option) + u" " + QuotedPath(path) + u" names a folder; it takes the path of a file";
}

std::u16string FailureSentence(std::u16string_view input, const std::exception_ptr& error, std::u16string_view outcome,
                               Task task) {
    const int number = ErrorNumber(error);
    // With error number 28 the text opens "Error 28: "; with 0 it opens "Error: ".
    std::u16string text = number != 0 ? u"Error " + DecimalText(number) + u": " : std::u16string(u"Error: ");
    text += ErrorDescription(error, input, task);
    text += u".\n\n";
    // Only the file name opens the closing sentence, and `outcome` must continue it, as in "a.xml
    // was not converted".
    text += Escaped(FileName(input));
    text += u' ';
    text += outcome;
    return text;
}

std::u16string_view AmbiguousNameReason() {
    return u"more than one file in its folder shows as this name, since their names are not valid UTF-8; rename "
           u"the one you mean";
}

std::u16string IrreplaceableOutputReason(const std::string& path, std::u16string_view kind) {
    // `path` is a system path, so it is converted back to UTF-16 before it is quoted.
    return u"the output " + QuotedPath(PathFromSystem(path)) + u" is " + std::u16string(kind) +
           u", not a regular file; only a regular file is replaced";
}

std::u16string StandardOutputFailureLine(std::u16string_view program, int error) {
    return std::u16string(program) + u": cannot write the report to standard output: " +
           Escaped(FromUtf8Lossy(std::strerror(error)));
}

}  // namespace morbanek
