// What differs on Windows: paths with '\' and drives, file identity,
// replacing an existing output, files read in binary, whole conversions of
// documents that text mode would damage. Runs in the Windows build (under
// Wine here) alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/OutputRules.h"
#include "base/StagedFile.h"
#include "conversion/modMorbanek.h"
#include "formats/Formats.h"
#include "platform/Files.h"
#include "platform/PathSyntax.h"
#include "qvr/QvrDocumentReader.h"
#include "xliff/Xliff11Writer.h"
#include "text/Unicode.h"

namespace morbanek {
namespace {

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path FromUtf8(const std::string& path) { return std::filesystem::path(std::u8string(path.begin(), path.end())); }

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        const auto base = std::filesystem::temp_directory_path();
        for (unsigned i = 0;; ++i) {
            path_ = base / ("morbanek-windows-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(i));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A system path (UTF-8) of `name` in the folder, with '\'.
    [[nodiscard]] std::string File(const std::string& name) const {
        return Utf8(path_ / FromUtf8(name));
    }
    [[nodiscard]] std::filesystem::path Path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string Read(const std::string& path) {
    std::ifstream in(FromUtf8(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(FromUtf8(path), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct PathCase {
    const char* name;
    const char16_t* path;
    std::size_t nameStart;
    bool absolute;
};

class PathSyntaxOnWindows : public testing::TestWithParam<PathCase> {};

TEST_P(PathSyntaxOnWindows, CutsAtEitherSeparatorAndAfterADrive) {
    const PathCase& c = GetParam();
    EXPECT_EQ(NameStart(std::u16string_view(c.path)), c.nameStart);
    EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PathSyntaxOnWindows,
    testing::Values(PathCase{"Backslash", u"C:\\Users\\a\\manual.qvr", 11, true},
                    PathCase{"Slash", u"C:/Users/a/manual.qvr", 11, true},
                    PathCase{"Mixed", u"C:\\Users/a\\manual.qvr", 11, true},
                    PathCase{"DriveRelative", u"D:manual.qvr", 2, false},
                    PathCase{"RootOfTheDrive", u"\\manual.qvr", 1, true},
                    PathCase{"Unc", u"\\\\server\\share\\manual.qvr", 15, true},
                    PathCase{"BareName", u"manual.qvr", 0, false},
                    PathCase{"Relative", u"docs\\manual.qvr", 5, false}),
    [](const testing::TestParamInfo<PathCase>& c) { return std::string(c.param.name); });

struct FolderCase {
    const char* name;
    const char* path;
    const char* folder;
};

class FolderPartOnWindows : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderPartOnWindows, KeepsTheRootOfADrive) {
    EXPECT_EQ(FolderPart(GetParam().path), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(Windows, FolderPartOnWindows,
                         testing::Values(FolderCase{"InAFolder", "C:\\a\\b.xlf", "C:\\a"},
                                         FolderCase{"InTheRoot", "C:\\b.xlf", "C:\\"},
                                         FolderCase{"DriveRelative", "C:b.xlf", "C:"},
                                         FolderCase{"Bare", "b.xlf", "."},
                                         FolderCase{"Slash", "C:/a/b.xlf", "C:/a"}),
                         [](const testing::TestParamInfo<FolderCase>& c) { return std::string(c.param.name); });

// The output's name and the short-name refusal look at the name after a
// '\' as after a '/'.
TEST(Windows, OutputNamesCutAtABackslash) {
    const Xliff11Writer writer;
    EXPECT_EQ(writer.OutputPathFor(u"C:\\docs\\manual.qvr"), u"C:\\docs\\manual.xlf");
    EXPECT_EQ(writer.OutputPathFor(u"C:\\docs.long\\ab"), u"");
    EXPECT_EQ(NameLength(u"C:\\docs\\ab"), 2u);
}

// Two files are two files: stat's inode is 0 on Windows, so identity comes
// from the volume and the file index; the same file by two spellings (a
// case-blind name, '/' for '\') is one.
TEST(Windows, FileIdentityTellsFilesApart) {
    const TempFolder dir;
    Write(dir.File("a.qvr"), "a");
    Write(dir.File("b.qvr"), "b");
    EXPECT_FALSE(SameFile(dir.File("a.qvr"), dir.File("b.qvr")));
    std::string other = dir.File("A.QVR");
    for (char& c : other) c = c == '\\' ? '/' : c;
    EXPECT_TRUE(SameFile(dir.File("a.qvr"), other));
    FileStatus a, b;
    ASSERT_EQ(StatusOf(dir.File("a.qvr"), a), 0);
    ASSERT_EQ(StatusOf(dir.File("b.qvr"), b), 0);
    EXPECT_NE(a.identity.index, 0u);
    EXPECT_NE(a.identity, b.identity);
}

// A second conversion replaces the first one's output (rename onto an
// existing file fails on Windows), and is not taken for the document itself.
TEST(Windows, ASecondConversionReplacesTheFirstOutput) {
    const TempFolder dir;
    const std::string document = dir.File("manual.qvr");
    Write(document, "QVR 1\nsource-language: en-US\ntarget-language: de-DE\n\nsource: One\ntarget: Eins\n");
    const std::u16string path = PathFromSystem(document);
    NullOutputView view;
    const ConvertResult first = ConvertDocument(path, ReaderFor(path), view);
    ASSERT_TRUE(first.Converted()) << ToUtf8(first.message);
    Write(document, "QVR 1\nsource-language: en-US\ntarget-language: de-DE\n\nsource: Two\ntarget: Zwei\n");
    const ConvertResult second = ConvertDocument(path, ReaderFor(path), view);
    ASSERT_TRUE(second.Converted()) << ToUtf8(second.message);
    const std::string xlf = Read(dir.File("manual.xlf"));
    EXPECT_NE(xlf.find("Zwei"), std::string::npos) << xlf;
    EXPECT_EQ(xlf.find("Eins"), std::string::npos) << xlf;
    // Nothing left beside it: no temporary file.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) files += entry.is_regular_file() ? 1u : 0u;
    EXPECT_EQ(files, 2u);
}

TEST(Windows, StagedFileReplacesAnExistingFile) {
    const TempFolder dir;
    const std::string target = dir.File("out.xlf");
    Write(target, "old");
    StagedFile file;
    file.Create(target);
    const std::string bytes = "new\r\n\x1A end";
    file.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    file.Commit();
    EXPECT_EQ(Read(target), bytes);
}

// A folder is refused as a folder (EISDIR), not as a file that may not be
// read (EACCES).
TEST(Windows, AFolderIsRefusedAsAFolder) {
    const TempFolder dir;
    QvrDocumentReader reader;
    EXPECT_EQ(reader.Open(PathFromSystem(Utf8(dir.Path()))), QvrDocumentReader::kCannotOpen);
    EXPECT_NE(ToUtf8(reader.Message()).find(std::strerror(EISDIR)), std::string::npos) << ToUtf8(reader.Message());
}

std::string Utf16Le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// In text mode a read ends at the byte 0x1A and CR LF becomes LF; in UTF-16
// "Ě" (U+011A) holds 0x1A and "ഊ" (U+0D0A) holds CR LF's LF after a CR's
// byte. Every segment must come through, with its characters.
TEST(Windows, Utf16DocumentWithTextModeBytesConvertsWhole) {
    const TempFolder dir;
    const std::string document = dir.File("utf16.qvr");
    Write(document, Utf16Le(u"QVR 1\r\nsource-language: en-US\r\ntarget-language: cs-CZ\r\n\r\n"
                            u"source: Ě first\r\ntarget: Ě první\r\n\r\n"
                            u"source: \u0D0A\u0D0D second\r\ntarget: \u0D0A druhý\r\n\r\n"
                            u"source: third\r\ntarget: třetí\r\n"));
    const std::u16string path = PathFromSystem(document);
    NullOutputView view;
    const ConvertResult result = ConvertDocument(path, ReaderFor(path), view);
    ASSERT_TRUE(result.Converted()) << ToUtf8(result.message);
    EXPECT_EQ(result.unitsWritten, 3);
    const std::string xlf = Read(dir.File("utf16.xlf"));
    EXPECT_NE(xlf.find(ToUtf8(u"Ě první")), std::string::npos) << xlf;
    EXPECT_NE(xlf.find(ToUtf8(u"\u0D0A druhý")), std::string::npos) << xlf;
    EXPECT_NE(xlf.find(ToUtf8(u"třetí")), std::string::npos) << xlf;
}

// Names beyond the ANSI code page: the file opens by its UTF-16 name.
TEST(Windows, NamesBeyondTheCodePageWork) {
    const TempFolder dir;
    const std::string folder = dir.File("Ordner ä");
    ASSERT_TRUE(std::filesystem::create_directory(FromUtf8(folder)));
    const std::string document = folder + "\\" + "Größe 日本😀.qvr";
    Write(document, "QVR 1\nsource-language: en-US\ntarget-language: de-DE\n\nsource: One\ntarget: Eins\n");
    const std::u16string path = PathFromSystem(document);
    NullOutputView view;
    const ConvertResult result = ConvertDocument(path, ReaderFor(path), view);
    ASSERT_TRUE(result.Converted()) << ToUtf8(result.message);
    EXPECT_NE(Read(folder + "\\" + "Größe 日本😀.xlf").find("Eins"), std::string::npos);
}

// Every conversion's worker threads end after it, each with the writer's
// per-thread scratch (PerThread: MinGW's thread_local destructors are not
// safe at thread exit).
TEST(Windows, WorkerThreadsEndCleanlyConversionAfterConversion) {
    const TempFolder dir;
    const std::string document = dir.File("many.qvr");
    std::string text = "QVR 1\nsource-language: en-US\ntarget-language: de-DE\n";
    for (int i = 0; i < 4000; ++i) {
        text += "\nsource: Press <b>OK</b> " + std::to_string(i) + "\ntarget: Drücken Sie <b>OK</b>\n";
    }
    Write(document, text);
    const std::u16string path = PathFromSystem(document);
    ConvertOptions options;
    options.workers = 4;
    for (int run = 0; run < 20; ++run) {
        NullOutputView view;
        const ConvertResult result = ConvertDocument(path, ReaderFor(path), view, options);
        ASSERT_TRUE(result.Converted()) << ToUtf8(result.message);
        ASSERT_EQ(result.unitsWritten, 4000);
    }
}

// Writes and reads past what one call takes are done in turns.
TEST(Windows, LargeWritesAndReadsLoop) {
    const TempFolder dir;
    FileHandle file = kNoFile;
    std::string pattern = dir.File("big.XXXXXX");
    ASSERT_EQ(CreateUniqueFile(pattern, file), 0);
    const std::string bytes(std::size_t{3} << 20, 'x');
    std::size_t written = 0;
    ASSERT_EQ(WriteSome(file, bytes.data(), bytes.size(), written), 0);
    EXPECT_EQ(written, bytes.size());
    ASSERT_EQ(CloseFile(file), 0);
    ASSERT_EQ(OpenForReading(pattern, file), 0);
    std::string back(bytes.size(), '\0');
    std::size_t got = 0;
    ASSERT_EQ(ReadAt(file, back.data(), back.size(), 0, got), 0);
    EXPECT_EQ(got, bytes.size());
    ASSERT_EQ(CloseFile(file), 0);
    EXPECT_EQ(RemoveFile(pattern), 0);
}

}  // namespace
}  // namespace morbanek
