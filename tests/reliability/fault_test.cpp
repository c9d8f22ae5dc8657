// What a desktop meets: a disk that fills up, a folder that cannot be
// written, an output path that is a folder, a document that goes away
// between picking and converting, and a process killed half way. Each
// failure must leave every file as it was, leave no temporary file behind
// and say clearly what went wrong.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/SignalCleanup.h"
#include "base/StagedFile.h"
#include "qvr/QvrDocumentReader.h"
#include "reliability/FaultSupport.h"
#include "support/TestSupport.h"

namespace morbanek::test {
namespace {

namespace fs = std::filesystem;
using Kind = ChildOutcome::Kind;

std::string Strerror(int err) { return std::strerror(err); }


// A folder with a document and the complete output of an earlier, smaller
// version of it: what a user has after converting once and editing.
class Workspace {
public:
    explicit Workspace(int segments = 3000, std::string sub = "") {
        folder_ = sub.empty() ? dir_.path() : dir_.File(sub);
        fs::create_directories(folder_);
        document_ = folder_ + "/manual.qvr";
        output_ = folder_ + "/manual.xlf";
        WriteFile(document_, GeneratedDocument(2));
        const ConvertResult first = ConvertWithQvrReader(document_);
        if (!first.Converted()) throw std::runtime_error("the first conversion failed");
        oldOutput_ = ReadFile(output_);
        WriteFile(document_, GeneratedDocument(segments));
    }
    [[nodiscard]] const std::string& root() const { return dir_.path(); }
    [[nodiscard]] const std::string& folder() const { return folder_; }
    [[nodiscard]] const std::string& document() const { return document_; }
    [[nodiscard]] const std::string& output() const { return output_; }
    [[nodiscard]] const std::string& oldOutput() const { return oldOutput_; }

private:
    TempDir dir_;
    std::string folder_, document_, output_, oldOutput_;
};

// The size of the output that `segments` segments give, from a conversion
// in a folder of its own.
std::size_t OutputSize(int segments) {
    const Workspace w(segments);
    EXPECT_TRUE(ConvertWithQvrReader(w.document()).Converted());
    return ReadFile(w.output()).size();
}

// --- The disk fills up -------------------------------------------------------
// RLIMIT_FSIZE stands in for a full disk: with SIGXFSZ ignored, a write past
// the limit fails with EFBIG, as one on a full disk fails with ENOSPC.

struct DiskCase {
    const char* name;
    // The limit, from the size of the complete output.
    std::size_t (*limit)(std::size_t complete);
    bool converts;
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

class DiskFillsUp : public testing::TestWithParam<DiskCase> {};

TEST_P(DiskFillsUp, KeepsTheOldOutputAndLeavesNoTemporaryFile) {
    constexpr int kSegments = 6000;  // about 2 MB of XLIFF, several buffers' worth
    const std::size_t complete = OutputSize(kSegments);
    const rlim_t limit = GetParam().limit(complete);
    const Workspace w(kSegments);
    const FolderPicture before = Picture(w.root());

    const ChildOutcome outcome = ConvertInChild(w.document(), [limit] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        return ::setrlimit(RLIMIT_FSIZE, &r) == 0 ? 0 : errno;
    });

    if (GetParam().converts) {
        ASSERT_EQ(outcome.kind, Kind::kConverted) << outcome.message;
        EXPECT_EQ(ReadFile(w.output()).size(), complete);
        EXPECT_TRUE(TemporaryFiles(w.folder()).empty());
        return;
    }
    ASSERT_EQ(outcome.kind, Kind::kSystemError) << outcome.message;
    EXPECT_EQ(outcome.error, EFBIG);
    EXPECT_EQ(outcome.message, "cannot write \"" + w.output() + "\": " + Strerror(EFBIG));
    EXPECT_EQ(Compare(before, Picture(w.root())), "");
    EXPECT_EQ(ReadFile(w.output()), w.oldOutput());
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, DiskFillsUp,
    testing::Values(DiskCase{"NothingFits", [](std::size_t) -> std::size_t { return 0; }, false},
                    // Less than the write buffer holds: its first write goes
                    // only some of the way before the next one fails.
                    DiskCase{"InsideTheFirstBuffer", [](std::size_t) -> std::size_t { return 100000; }, false},
                    DiskCase{"HalfWay", [](std::size_t n) { return n / 2; }, false},
                    DiskCase{"AllButTheLastByte", [](std::size_t n) { return n - 1; }, false},
                    // The limit itself lets the whole output through, so the
                    // failures above come from it and from nothing else.
                    DiskCase{"ExactlyEnough", [](std::size_t n) { return n; }, true}),
    [](const testing::TestParamInfo<DiskCase>& c) { return std::string(c.param.name); });

// --- The output folder is read-only ------------------------------------------

TEST(Reliability, ReadOnlyOutputFolderKeepsTheOldOutput) {
    const Workspace w(50, "shared");
    // Root may write anywhere, so the child gives up root's rights first.
    const bool root = ::geteuid() == 0;
    if (root) fs::permissions(w.root(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    ::chmod(w.folder().c_str(), 0555);
    const FolderPicture before = Picture(w.root());

    const ChildOutcome outcome = ConvertInChild(w.document(), [root] { return root ? BecomeNobody() : 0; });
    ::chmod(w.folder().c_str(), 0755);

    if (outcome.kind == Kind::kSetupFailed) GTEST_SKIP() << "cannot give up root's rights: " << outcome.message;
    ASSERT_EQ(outcome.kind, Kind::kSystemError) << outcome.message;
    EXPECT_EQ(outcome.error, EACCES);
    EXPECT_EQ(outcome.message, "cannot create the output file in \"" + w.folder() + "\": " + Strerror(EACCES));
    EXPECT_EQ(Compare(before, Picture(w.root())), "");
}

// --- The output path is a folder ---------------------------------------------

// Our reader, counting the readers that have gone: a conversion that fails
// must still let its reader go.
class CountedReader final : public DocumentReader {
public:
    explicit CountedReader(int& gone) : gone_(gone) {}
    ~CountedReader() override { ++gone_; }
    ResultCode Open(const std::u16string& path) override { return inner_.Open(path); }
    ResultCode GetHeader(DocumentHeader& header) override { return inner_.GetHeader(header); }
    ResultCode GetSegment(std::int32_t index, SegmentRecord& record) override { return inner_.GetSegment(index, record); }
    std::u16string Message() const override { return inner_.Message(); }
    bool HasUtf8Segments() const override { return inner_.HasUtf8Segments(); }
    ResultCode GetSegmentUtf8(std::int32_t index, SegmentView& view) override { return inner_.GetSegmentUtf8(index, view); }

private:
    QvrDocumentReader inner_;
    int& gone_;
};

struct FolderCase {
    const char* name;
    std::vector<std::string> inside;  // files in the folder at the output path
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class OutputPathIsAFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(OutputPathIsAFolder, FailsWithTheSystemErrorAndLeavesItAsItWas) {
    TempDir dir;
    const std::string document = dir.File("notes.qvr");
    WriteFile(document, GeneratedDocument(20));
    fs::create_directory(dir.File("notes.xlf"));
    for (const std::string& name : GetParam().inside) WriteFile(dir.File("notes.xlf/" + name), "something of the user's\n");
    const FolderPicture before = Picture(dir.path());

    int gone = 0;
    RecordingView view;
    try {
        (void)ConvertDocument(U16(document), [&gone] { return std::make_unique<CountedReader>(gone); }, view);
        FAIL() << "a folder at the output path was not reported";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), EISDIR);
        EXPECT_EQ(std::string(e.what()), "cannot replace \"" + dir.File("notes.xlf") + "\": " + Strerror(EISDIR));
    }
    EXPECT_EQ(gone, 1) << "the reader was not released";
    EXPECT_EQ(Compare(before, Picture(dir.path())), "");
}

INSTANTIATE_TEST_SUITE_P(Reliability, OutputPathIsAFolder,
                         testing::Values(FolderCase{"Empty", {}}, FolderCase{"HoldingAFile", {"keep.txt"}}),
                         [](const testing::TestParamInfo<FolderCase>& c) { return std::string(c.param.name); });

// --- The document goes away between picking and converting -------------------

struct GoneCase {
    const char* name;
    // Changes the picked document at `path` (in folder "picked" of `root`).
    void (*change)(const std::string& root, const std::string& path);
    std::string reason;  // after "cannot open \"<path>\": "
};

void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }

class DocumentGoesAway : public testing::TestWithParam<GoneCase> {};

TEST_P(DocumentGoesAway, IsRefusedWithItsReasonAndNothingChanges) {
    const Workspace w(10, "picked");
    GetParam().change(w.root(), w.document());
    const FolderPicture before = Picture(w.root());

    RecordingView view;
    const ConvertResult result = ConvertWithQvrReader(w.document(), view);

    EXPECT_EQ(result.outcome, ConvertResult::Outcome::kOpenFailed);
    EXPECT_EQ(result.readerCode, QvrDocumentReader::kCannotOpen);
    EXPECT_EQ(U8(result.message), "cannot open \"" + w.document() + "\": " + GetParam().reason);
    EXPECT_EQ(view.clears, 0);
    EXPECT_EQ(Compare(before, Picture(w.root())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, DocumentGoesAway,
    testing::Values(
        GoneCase{"Deleted", [](const std::string&, const std::string& path) { fs::remove(path); },
                 Strerror(ENOENT)},
        GoneCase{"ReplacedByAFolder",
                 [](const std::string&, const std::string& path) {
                     fs::remove(path);
                     fs::create_directory(path);
                 },
                 Strerror(EISDIR)},
        // Opening a FIFO for reading would wait for a writer forever.
        GoneCase{"ReplacedByAFifo",
                 [](const std::string&, const std::string& path) {
                     fs::remove(path);
                     ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
                 },
                 "not a regular file"},
        GoneCase{"ReplacedByADanglingLink",
                 [](const std::string&, const std::string& path) {
                     fs::remove(path);
                     fs::create_symlink("nowhere.qvr", path);
                 },
                 Strerror(ENOENT)},
        // Its folder moved away and a file took the folder's name: the path
        // now runs through a file, which stops even root.
        GoneCase{"FolderReplacedByAFile",
                 [](const std::string& root, const std::string&) {
                     fs::rename(root + "/picked", root + "/moved");
                     WriteFile(root + "/picked", "a file where the folder was\n");
                 },
                 Strerror(ENOTDIR)}),
    [](const testing::TestParamInfo<GoneCase>& c) { return std::string(c.param.name); });

TEST(Reliability, UnreadableDocumentIsRefusedAndNothingChanges) {
    const Workspace w(10, "picked");
    // Root reads anything, so the child gives up root's rights first.
    const bool root = ::geteuid() == 0;
    if (root) fs::permissions(w.root(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const FolderPicture before = Picture(w.root());

    ::chmod(w.document().c_str(), 0000);
    const ChildOutcome outcome = ConvertInChild(w.document(), [root] { return root ? BecomeNobody() : 0; });
    ::chmod(w.document().c_str(), 0644);

    if (outcome.kind == Kind::kSetupFailed) GTEST_SKIP() << "cannot give up root's rights: " << outcome.message;
    ASSERT_EQ(outcome.kind, Kind::kRefused) << outcome.message;
    EXPECT_EQ(outcome.message, "cannot open \"" + w.document() + "\": " + Strerror(EACCES));
    EXPECT_EQ(Compare(before, Picture(w.root())), "");
}

// --- Killed in the middle -----------------------------------------------------

// A reader that, at segment `pauseAt`, tells the test it is there and then
// waits for a word that never comes, so the test kills it mid-conversion at
// a known point and never races the conversion's end.
class PausingReader final : public DocumentReader {
public:
    PausingReader(std::int32_t pauseAt, int tellFd, int waitFd) : pauseAt_(pauseAt), tellFd_(tellFd), waitFd_(waitFd) {}
    ResultCode Open(const std::u16string& path) override { return inner_.Open(path); }
    ResultCode GetHeader(DocumentHeader& header) override { return inner_.GetHeader(header); }
    ResultCode GetSegment(std::int32_t index, SegmentRecord& record) override {
        if (index == pauseAt_) {
            (void)!::write(tellFd_, "h", 1);
            char word;
            (void)!::read(waitFd_, &word, 1);
        }
        return inner_.GetSegment(index, record);
    }
    std::u16string Message() const override { return inner_.Message(); }

private:
    QvrDocumentReader inner_;
    std::int32_t pauseAt_;
    int tellFd_, waitFd_;
};

TEST(Reliability, KilledHalfWayLeavesTheOldOutputComplete) {
    constexpr int kSegments = 40000;  // some 14 MB of XLIFF
    const Workspace w(kSegments);
    const FolderPicture before = Picture(w.root());
    int tell[2], wait[2];
    ASSERT_EQ(::pipe(tell), 0);
    ASSERT_EQ(::pipe(wait), 0);

    std::size_t grown = 0;
    const ChildOutcome outcome = ConvertInChild(
        w.document(), {},
        // Three quarters in: past the batches the conversion may still hold.
        [&] { return std::make_unique<PausingReader>(kSegments * 3 / 4, tell[1], wait[0]); },
        [&](pid_t child) {
            ::close(tell[1]);
            char word = 0;
            const bool halfWay = ::read(tell[0], &word, 1) == 1;
            // The reading thread waits here while the workers write the
            // batches they hold; how many that is depends on the number of
            // cores and on how fast they convert (slow under sanitizers), so
            // the file is given time to grow before the kill.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (halfWay && grown <= (std::size_t{1} << 20) && std::chrono::steady_clock::now() < deadline) {
                const auto temporary = TemporaryFiles(w.folder());
                if (temporary.size() == 1) grown = fs::file_size(w.folder() + "/" + temporary[0]);
                if (grown <= (std::size_t{1} << 20)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ::kill(child, SIGKILL);
        });
    ::close(tell[0]);
    ::close(wait[0]);
    ::close(wait[1]);

    ASSERT_EQ(outcome.kind, Kind::kDied) << outcome.message;
    EXPECT_EQ(outcome.signal, SIGKILL);
    // Half the segments are a few megabytes: well past the write buffer.
    EXPECT_GT(grown, std::size_t{1} << 20) << "the conversion had not written its temporary file when killed";
    // Nothing runs after SIGKILL, so its temporary file stays, named after
    // its output; only the old output matters, and it must be whole and untouched.
    const std::vector<std::string> leftover = TemporaryFiles(w.folder());
    ASSERT_EQ(leftover.size(), 1u);
    EXPECT_EQ(leftover[0].rfind(".manual.xlf.", 0), 0u) << leftover[0];
    EXPECT_EQ(Compare(before, WithoutTemporaryFiles(Picture(w.root()))), "");
    EXPECT_EQ(ReadFile(w.output()), w.oldOutput());
    EXPECT_EQ(XmlProblem(ReadFile(w.output())), "");

    // The leftover does not stand in the way of the next conversion.
    const ConvertResult again = ConvertWithQvrReader(w.document());
    ASSERT_TRUE(again.Converted()) << U8(again.message);
    EXPECT_EQ(again.unitsWritten, kSegments);
    EXPECT_EQ(XmlProblem(ReadFile(w.output())), "");
}

// --- Interrupted ----------------------------------------------------------------
// Ctrl-C, a request to stop and the end of the session: the program removes
// its temporary file and ends by the same signal, so the shell reports
// 128 + N, as for any program.

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class Interrupted : public testing::TestWithParam<SignalCase> {};

TEST_P(Interrupted, RemovesTheTemporaryFileAndEndsByTheSignal) {
    constexpr int kSegments = 20000;
    const Workspace w(kSegments);
    const FolderPicture before = Picture(w.root());
    int tell[2], wait[2];
    ASSERT_EQ(::pipe(tell), 0);
    ASSERT_EQ(::pipe(wait), 0);

    bool halfWay = false;
    std::size_t temporaries = 0;
    const ChildOutcome outcome = ConvertInChild(
        w.document(),
        [] {
            RemoveTemporaryFilesOnSignals();
            return 0;
        },
        [&] { return std::make_unique<PausingReader>(kSegments / 2, tell[1], wait[0]); },
        [&](pid_t child) {
            ::close(tell[1]);
            char word = 0;
            halfWay = ::read(tell[0], &word, 1) == 1;
            temporaries = TemporaryFiles(w.folder()).size();
            ::kill(child, GetParam().signal);
        });
    ::close(tell[0]);
    ::close(wait[0]);
    ::close(wait[1]);

    ASSERT_TRUE(halfWay);
    EXPECT_EQ(temporaries, 1u) << "the conversion had no temporary file when interrupted";
    ASSERT_EQ(outcome.kind, Kind::kDied) << outcome.message;
    EXPECT_EQ(outcome.signal, GetParam().signal);
    EXPECT_EQ(Compare(before, Picture(w.root())), "");
    EXPECT_EQ(ReadFile(w.output()), w.oldOutput());
}

INSTANTIATE_TEST_SUITE_P(Reliability, Interrupted,
                         testing::Values(SignalCase{"CtrlC", SIGINT}, SignalCase{"Terminate", SIGTERM},
                                         SignalCase{"HangUp", SIGHUP}),
                         [](const testing::TestParamInfo<SignalCase>& c) { return std::string(c.param.name); });

// --- The disk fails at the end ---------------------------------------------------
// The calls that finish a file (fsync, close, rename) fail as real disks make
// them fail; a file system that forwards to the real one makes one of them
// fail on purpose.

enum class Call { kCreate, kSetMode, kWrite, kSync, kClose, kRename };

// Forwards every call to the system's own, for a test to override one.
class ForwardingFileSystem : public FileSystem {
public:
    int CreateUnique(std::string& pattern, int& fd) override { return real_.CreateUnique(pattern, fd); }
    int Write(int fd, const void* data, std::size_t size, std::size_t& written) override {
        return real_.Write(fd, data, size, written);
    }
    int StartWriteBack(int fd, off_t offset, off_t length) override { return real_.StartWriteBack(fd, offset, length); }
    int Sync(int fd) override { return real_.Sync(fd); }
    int Close(int fd) override { return real_.Close(fd); }
    int SetMode(int fd, mode_t mode) override { return real_.SetMode(fd, mode); }
    int SetGroup(int fd, gid_t group) override { return real_.SetGroup(fd, group); }
    int Status(const std::string& path, FileStatus& st) override { return real_.Status(path, st); }
    int Rename(const std::string& from, const std::string& to) override { return real_.Rename(from, to); }
    int Unlink(const std::string& path) override { return real_.Unlink(path); }
    int SyncFolder(const std::string& path) override { return real_.SyncFolder(path); }

protected:
    FileSystem& real_ = SystemFileSystem();
};

class FailingFileSystem final : public ForwardingFileSystem {
public:
    FailingFileSystem(Call call, int error) : call_(call), error_(error) {}
    int CreateUnique(std::string& pattern, int& fd) override {
        return call_ == Call::kCreate ? error_ : real_.CreateUnique(pattern, fd);
    }
    int Write(int fd, const void* data, std::size_t size, std::size_t& written) override {
        return call_ == Call::kWrite ? error_ : real_.Write(fd, data, size, written);
    }
    int Sync(int fd) override { return call_ == Call::kSync ? error_ : real_.Sync(fd); }
    int Close(int fd) override {
        // The descriptor goes either way, as with close(2).
        const int err = real_.Close(fd);
        return call_ == Call::kClose ? error_ : err;
    }
    int SetMode(int fd, mode_t mode) override { return call_ == Call::kSetMode ? error_ : real_.SetMode(fd, mode); }
    int Rename(const std::string& from, const std::string& to) override {
        return call_ == Call::kRename ? error_ : real_.Rename(from, to);
    }

private:
    Call call_;
    int error_;
};

struct EndCase {
    const char* name;
    Call call;
    int error;
    std::string message;  // "$OUT" and "$DIR" stand for the target and its folder
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class DiskFailsAtTheEnd : public testing::TestWithParam<EndCase> {};

TEST_P(DiskFailsAtTheEnd, KeepsTheOldOutputAndRemovesTheTemporaryFile) {
    const EndCase& c = GetParam();
    TempDir dir;
    const std::string target = dir.File("manual.xlf");
    WriteFile(target, "the old output\n");
    const FolderPicture before = Picture(dir.path());
    FailingFileSystem fs(c.call, c.error);
    try {
        StagedFile file(fs);
        file.Create(target);
        const std::string bytes(1 << 20, 'x');  // more than the buffer holds
        file.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        file.Commit();
        FAIL() << "the failure was not reported";
    } catch (const std::system_error& e) {
        std::string message = c.message;
        for (const auto& [marker, value] : {std::pair<std::string, std::string>{"$OUT", target}, {"$DIR", dir.path()}}) {
            if (const auto at = message.find(marker); at != std::string::npos) message.replace(at, 4, value);
        }
        // The temporary file's name ends in six random characters.
        std::string what = e.what();
        if (const auto at = what.find("/.manual.xlf."); at != std::string::npos) what.replace(at + 13, 6, "XXXXXX");
        EXPECT_EQ(e.code().value(), c.error);
        EXPECT_EQ(what, message + ": " + Strerror(c.error));
    }
    EXPECT_EQ(Compare(before, Picture(dir.path())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, DiskFailsAtTheEnd,
    testing::Values(EndCase{"CannotCreate", Call::kCreate, EMFILE, "cannot create the output file in \"$DIR\""},
                    EndCase{"CannotSetTheMode", Call::kSetMode, EPERM, "cannot set the permissions of \"$DIR/.manual.xlf.XXXXXX\""},
                    EndCase{"DiskFullOnWrite", Call::kWrite, ENOSPC, "cannot write \"$OUT\""},
                    EndCase{"InputOutputErrorOnFsync", Call::kSync, EIO, "cannot flush \"$OUT\" to disk"},
                    EndCase{"DiskFullOnClose", Call::kClose, ENOSPC, "cannot close \"$OUT\""},
                    EndCase{"CrossDeviceRename", Call::kRename, EXDEV, "cannot replace \"$OUT\""}),
    [](const testing::TestParamInfo<EndCase>& c) { return std::string(c.param.name); });

// Written data goes on to the disk while the rest is written, but never a
// page that is still filling: a write into a page under writeback waits for
// the disk, which held the writing back by a third at a million segments.
class RecordingFileSystem final : public ForwardingFileSystem {
public:
    int StartWriteBack(int, off_t offset, off_t length) override {
        ranges.emplace_back(offset, length);
        return 0;
    }

    std::vector<std::pair<off_t, off_t>> ranges;
};

TEST(StagedFile, WritesBackOnlyWholeFoliosInOrder) {
    TempDir dir;
    RecordingFileSystem fs;
    StagedFile file(fs);
    file.Create(dir.File("big.xlf"));
    const std::string piece(300001, 'x');  // pieces that never end on a page
    std::size_t total = 0;
    for (; total < (std::size_t{13} << 20); total += piece.size()) {
        file.Write(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
    }
    file.Commit();
    ASSERT_FALSE(fs.ranges.empty());
    constexpr off_t kFolio = off_t{2} << 20;
    off_t next = 0;
    for (const auto& [offset, length] : fs.ranges) {
        EXPECT_EQ(offset, next) << "the ranges follow each other";
        EXPECT_GT(length, 0);
        EXPECT_EQ((offset + length) % kFolio, 0) << "range " << offset << "+" << length << " ends inside a folio";
        next = offset + length;
    }
    EXPECT_LE(static_cast<std::size_t>(next), total);
    EXPECT_EQ(ReadFile(dir.File("big.xlf")).size(), total);
}

// Something that is not a regular file at the output path, there from the
// start or come by the time of the rename: renaming over it would put a
// file in its place (as root, in place of /dev/null itself), so it is
// refused and left as it was. The file system says what is there, so that
// the test needs no real device.
class SpecialTargetFileSystem final : public ForwardingFileSystem {
public:
    SpecialTargetFileSystem(std::string target, FileKind kind, int fromLook)
        : target_(std::move(target)), kind_(kind), fromLook_(fromLook) {}
    int Status(const std::string& path, FileStatus& st) override {
        if (path != target_ || ++looks_ < fromLook_) return real_.Status(path, st);
        st = {};
        st.kind = kind_;
        st.permissions = 0666;
        return 0;
    }
    int CreateUnique(std::string& pattern, int& fd) override {
        ++creates;
        return real_.CreateUnique(pattern, fd);
    }
    int creates = 0;

private:
    std::string target_;
    FileKind kind_;
    int fromLook_;
    int looks_ = 0;
};

struct SpecialTargetCase {
    const char* name;
    FileKind kind;
    int fromLook;  // 1: there when the file is created; 2: come before the rename
    std::string message;
};

void PrintTo(const SpecialTargetCase& c, std::ostream* os) { *os << c.name; }

class SpecialTarget : public testing::TestWithParam<SpecialTargetCase> {};

TEST_P(SpecialTarget, IsNeverReplaced) {
    const SpecialTargetCase& c = GetParam();
    TempDir dir;
    const std::string target = dir.File("manual.xlf");
    WriteFile(target, "the old output\n");
    const FolderPicture before = Picture(dir.path());
    SpecialTargetFileSystem fs(target, c.kind, c.fromLook);
    try {
        StagedFile file(fs);
        file.Create(target);
        const std::string bytes(1000, 'x');
        file.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        file.Commit();
        FAIL() << "the output replaced what is not a regular file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "the output \"" + target + "\" is " + c.message);
    }
    EXPECT_EQ(fs.creates, c.fromLook == 1 ? 0 : 1) << "a temporary file was made for an output that cannot be";
    EXPECT_EQ(Compare(before, Picture(dir.path())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, SpecialTarget,
    testing::Values(
        SpecialTargetCase{"CharacterDevice", FileKind::kCharacterDevice, 1, "a character device, not a regular file; only a regular file is replaced"},
        SpecialTargetCase{"BlockDevice", FileKind::kBlockDevice, 1, "a block device, not a regular file; only a regular file is replaced"},
        SpecialTargetCase{"Fifo", FileKind::kFifo, 1, "a FIFO, not a regular file; only a regular file is replaced"},
        SpecialTargetCase{"Socket", FileKind::kSocket, 1, "a socket, not a regular file; only a regular file is replaced"},
        SpecialTargetCase{"FifoBeforeTheRename", FileKind::kFifo, 2,
                          "a FIFO, not a regular file; only a regular file is replaced; nothing was replaced"},
        SpecialTargetCase{"CharacterDeviceBeforeTheRename", FileKind::kCharacterDevice, 2,
                          "a character device, not a regular file; only a regular file is replaced; nothing was "
                          "replaced"}),
    [](const testing::TestParamInfo<SpecialTargetCase>& c) { return std::string(c.param.name); });

// The command itself: interrupted while its temporary file exists, it ends
// by the signal (the shell shows 128 + N) and leaves no temporary file.
TEST_P(Interrupted, TheCommandRemovesItsTemporaryFileToo) {
    for (int segments = 50000; segments <= 800000; segments *= 2) {
        TempDir dir;
        WriteFile(dir.File("big.qvr"), GeneratedDocument(segments));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execl(MORBANEK_QVR2XLIFF, "qvr2xliff", dir.File("big.qvr").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Wait for the temporary file, then interrupt.
        bool seen = false;
        int status = 0;
        for (int tries = 0; tries < 20000 && !seen; ++tries) {
            seen = !TemporaryFiles(dir.path()).empty();
            if (!seen) ::usleep(100);
            if (::waitpid(child, &status, WNOHANG) == child) break;
        }
        if (!seen) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            continue;  // finished before it could be interrupted: try a larger document
        }
        ::kill(child, GetParam().signal);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;  // it finished first
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), GetParam().signal);
        EXPECT_EQ(TemporaryFiles(dir.path()), std::vector<std::string>{});
        // A signal that comes between the rename and the exit finds the
        // output whole and in place; any earlier one leaves none.
        if (FileExists(dir.File("big.xlf"))) {
            const std::string output = ReadFile(dir.File("big.xlf"));
            EXPECT_TRUE(output.size() >= 10 && output.compare(output.size() - 10, 10, "</xliff>\r\n") == 0)
                << "an output in place that is not whole";
        }
        return;
    }
    FAIL() << "every conversion finished before it could be interrupted";
}

// --- Memory runs out ----------------------------------------------------------

TEST(Reliability, DocumentTooLargeForMemoryIsRefusedWithItsSize) {
#if defined(__SANITIZE_ADDRESS__) || defined(MORBANEK_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    const Workspace w(10);
    // A sparse file: 4 GiB that take no room on the disk.
    ASSERT_EQ(::truncate(w.document().c_str(), off_t{4} << 30), 0);
    const ChildOutcome outcome = ConvertInChild(w.document(), [] {
        const rlimit limit{rlim_t{512} << 20, rlim_t{512} << 20};
        return ::setrlimit(RLIMIT_AS, &limit) == 0 ? 0 : errno;
    });
    ASSERT_EQ(outcome.kind, Kind::kRefused) << outcome.message;
    EXPECT_EQ(outcome.message, "not enough memory to read \"" + w.document() + "\" (4.3 GB)");
    // Reading the picture of a 4 GiB file would take long: the names and the output say enough.
    EXPECT_EQ(TemporaryFiles(w.folder()), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(w.output()), w.oldOutput());
#endif
}

}  // namespace
}  // namespace morbanek::test
