/*
 * Builds test documents, takes and compares snapshots of a folder tree, and runs conversions in
 * this process or in a forked child. ConvertInChild forks, the child's RunChild applies the setup,
 * converts and writes a short text report into a pipe, and the parent reads that to its end, waits
 * for the child and turns the report into a ChildOutcome. A child that a signal ended, or that
 * left no readable report, comes back as kDied. Snapshots are maps from relative path to content,
 * so Compare takes them with or without their temporary files.
 */
#include "reliability/FaultSupport.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "formats/Formats.h"
#include "qvr/QvrDocumentReader.h"
#include "support/TestSupport.h"
#include "text/Unicode.h"

namespace morbanek::test {

namespace fs = std::filesystem;

std::string GeneratedDocument(int segments) {
    std::string doc = "QVR 1\nsource-language: en-US\ntarget-language: de-DE\n";
    for (int i = 1; i <= segments; ++i) {
        const std::string n = std::to_string(i);
        // The number in the text and in the placeholder tag keeps the segments distinct; a count
        // of zero leaves the header alone.
        doc += "\nsource: Segment " + n + " says <b>press</b> the <ph n=\"" + n + "\"/> key &amp; wait.\n";
        doc += "target: Segment " + n + " sagt: <b>Drücken</b> Sie <ph n=\"" + n + "\"/> &amp; warten.\n";
    }
    return doc;
}

FolderPicture Picture(const std::string& root) {
    FolderPicture picture;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        // symlink_status looks at the link itself, so a dangling link is recorded too and a link
        // is never mistaken for its target.
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            picture[name] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
        } else if (fs::is_directory(status)) {
            picture[name] = "<folder>";
        } else if (fs::is_regular_file(status)) {
            picture[name] = ReadFile(entry.path().string());
        } else {
            // Recorded without being opened, because opening a FIFO for reading would wait for a
            // writer.
            picture[name] = "<fifo or other>";
        }
    }
    return picture;
}

std::string Compare(const FolderPicture& before, const FolderPicture& after) {
    std::ostringstream out;
    for (const auto& [name, content] : before) {
        const auto it = after.find(name);
        if (it == after.end()) {
            out << "gone: " << name << "\n";
        } else if (it->second != content) {
            out << "changed: " << name << " (" << content.size() << " bytes before, " << it->second.size()
                << " after)\n";
        }
    }
    // The first pass can't see names that exist only in `after`, so a second one looks for them.
    for (const auto& [name, content] : after) {
        if (before.find(name) == before.end()) out << "new: " << name << " (" << content.size() << " bytes)\n";
    }
    return out.str();
}

// Judges by shape alone: ".a.XXXXXX" has 9 characters, so its second dot is at 9 - 7 = 2, and a
// length over 8 leaves at least one character for the target's name.
bool IsTemporaryName(const std::string& name) {
    // ".<target's name>.XXXXXX"
    return name.size() > 8 && name[0] == '.' && name[name.size() - 7] == '.';
}

FolderPicture WithoutTemporaryFiles(FolderPicture picture) {
    for (auto it = picture.begin(); it != picture.end();) {
        if (IsTemporaryName(fs::path(it->first).filename().string())) {
            // erase gives the next valid position; stepping on from the erased entry would be
            // undefined.
            it = picture.erase(it);
        } else {
            ++it;
        }
    }
    return picture;
}

std::vector<std::string> TemporaryFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (IsTemporaryName(name)) names.push_back(name);
    }
    return names;
}

ConvertResult ConvertWithQvrReader(const std::string& document, OutputView& view) {
    return ConvertDocument(U16(document), QvrReaderFactory(), view);
}

ConvertResult ConvertWithQvrReader(const std::string& document) {
    NullOutputView view;
    return ConvertWithQvrReader(document, view);
}

namespace {

void WriteAllTo(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so the loop goes on from `done`.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Returns at end of file, which comes only once every copy of the pipe's write end is closed.
std::string ReadAllFrom(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buf, static_cast<std::size_t>(n));
    }
}

// The child's report: kind, errno and message, one per line (the message last).
std::string Report(ChildOutcome::Kind kind, int error, const std::string& message) {
    // The message goes last because it may hold spaces and line breaks: a kSystemError with errno
    // 27 gives "2", "27" and then the text.
    return std::to_string(static_cast<int>(kind)) + "\n" + std::to_string(error) + "\n" + message;
}

[[noreturn]] void RunChild(int reportFd, const std::string& document, const std::function<int()>& setup,
                           const ReaderFactory& makeReader) {
    using Kind = ChildOutcome::Kind;
    std::string report;
    // An empty `setup` counts as success.
    if (const int err = setup ? setup() : 0; err != 0) {
        report = Report(Kind::kSetupFailed, err, std::error_code(err, std::generic_category()).message());
    } else {
        try {
            NullOutputView view;
            const ReaderFactory factory = makeReader ? makeReader : QvrReaderFactory();
            const ConvertResult result = ConvertDocument(U16(document), factory, view);
            report = Report(result.Converted() ? Kind::kConverted : Kind::kRefused, 0, U8(result.message));
        } catch (const std::system_error& e) {
            // Must stand before the std::exception handler, which would also catch this type and
            // lose the errno.
            report = Report(Kind::kSystemError, e.code().value(), e.what());
        } catch (const std::exception& e) {
            report = Report(Kind::kOtherException, 0, e.what());
        }
    }
    WriteAllTo(reportFd, report);
    // _exit: the child must not run the test runner's exit handlers.
    ::_exit(0);
}

}  // namespace

ChildOutcome ConvertInChild(const std::string& document, const std::function<int()>& setup,
                            const ReaderFactory& makeReader, const std::function<void(pid_t)>& started) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid == 0) {
        ::close(fds[0]);
        RunChild(fds[1], document, setup, makeReader);
    }
    ::close(fds[1]);
    // Runs before the blocking read below, so that it can end a child that would otherwise hold
    // the pipe open.
    if (started) started(pid);
    // Read before waiting: a child whose report overfills the pipe blocks in write and would never
    // exit.
    const std::string report = ReadAllFrom(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    ChildOutcome outcome;
    // The signal is checked first, so a report from a child that then died by a signal is dropped.
    if (WIFSIGNALED(status)) {
        outcome.kind = ChildOutcome::Kind::kDied;
        outcome.signal = WTERMSIG(status);
        return outcome;
    }
    std::istringstream in(report);
    int kind = -1;
    if (!(in >> kind >> outcome.error)) {
        outcome.kind = ChildOutcome::Kind::kDied;
        outcome.message = "the child ended without a report (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
        return outcome;
    }
    outcome.kind = static_cast<ChildOutcome::Kind>(kind);
    in.ignore(1);
    // Reading up to a NUL instead of a line break keeps a message of several lines whole.
    std::getline(in, outcome.message, '\0');
    return outcome;
}

int BecomeNobody() {
    constexpr uid_t kNobody = 65534;
    // The groups go first and the user last, since after setuid the process no longer has the
    // right to change its groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return errno;
    return 0;
}

}  // namespace morbanek::test
