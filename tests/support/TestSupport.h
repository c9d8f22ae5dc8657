// Helpers for the tests: temporary folders, whole-file reads and writes,
// the libxml2 well-formedness check and diffs a person can read.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "conversion/modMorbanek.h"

namespace morbanek::test {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
    // Names of the entries in the folder, sorted.
    [[nodiscard]] std::vector<std::string> Entries() const;

private:
    std::string path_;
};

// A text of a table of cases, made when the test that uses it runs: a
// test program makes every table as it starts, and CTest starts it once
// for each of its tests, so megabytes made in a table cost every start.
class MadeText {
public:
    MadeText(const char* text) : make_([text] { return std::string(text); }) {}
    template <typename Make>
        requires std::is_invocable_r_v<std::string, const Make&>
    MadeText(Make make) : make_(std::move(make)) {}
    [[nodiscard]] std::string operator()() const { return make_(); }

private:
    std::function<std::string()> make_;
};

[[nodiscard]] std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
[[nodiscard]] bool FileExists(const std::string& path);
// The bytes of a fixture under tests/data.
[[nodiscard]] std::string ReadFixture(const std::string& name);

// Empty when `bytes` is a well-formed XML document by libxml2; the parser's
// first complaint otherwise. libxml2's limits on the size of one text
// (10 MB) are lifted: a large document may be well-formed all the same.
[[nodiscard]] std::string XmlProblem(std::string_view bytes);

// Empty when `bytes` is valid against the XLIFF 1.2 strict schema (the
// copy in tests/data/xliff-schema/, whose import of xml.xsd is read from
// there, never the network); libxml2's first complaint otherwise, with its
// line.
[[nodiscard]] std::string Xliff12SchemaProblem(std::string_view bytes);

// The character data of the XML document `bytes` as libxml2 reads it back
// (every text under the root, in order, references resolved), in UTF-8;
// "(not well-formed)" when it does not parse.
[[nodiscard]] std::string XmlText(std::string_view bytes);

// Empty when the texts are equal; otherwise a line diff of the two, with
// invisible characters (CR, TAB, bytes above 0x7E) shown as escapes.
[[nodiscard]] std::string Diff(std::string_view expected, std::string_view actual);

// Text helpers: UTF-8 to UTF-16 and back, for test tables written in UTF-8.
[[nodiscard]] std::u16string U16(std::string_view utf8);
[[nodiscard]] std::string U8(std::u16string_view text);

// The ways a QVR document's bytes may be encoded.
enum class Form { kUtf8, kUtf8Bom, kUtf16LE, kUtf16BE };

// The document `utf8` as the bytes of a file in `form`, byte order mark included.
[[nodiscard]] std::vector<std::uint8_t> Encode(const std::string& utf8, Form form);
// As Encode, as a string of bytes.
[[nodiscard]] std::string EncodeBytes(const std::string& utf8, Form form);
// Names for the forms, for parameterised tests.
[[nodiscard]] std::string FormName(const testing::TestParamInfo<Form>& info);

// What a program run by RunProgram did.
struct CommandRun {
    int status = -1;  // its exit status, or -1 when a signal ended it
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` (already quoted for the shell) in `dir`,
// its standard output going to `out` (a file the test reads, unless another
// target such as /dev/full is named) and its standard input from /dev/null.
[[nodiscard]] CommandRun RunProgram(const std::string& program, const TempDir& dir, const std::string& arguments,
                                    const std::string& out = ".stdout");

// Names parameterised tests after their case's `name` member.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

// An OutputView that records what it was told.
class RecordingView final : public OutputView {
public:
    void Clear() override {
        ++clears;
        CountThread();
        lines.clear();
    }
    void AppendLine(std::u16string_view line) override {
        CountThread();
        lines.emplace_back(line);
    }
    // The lines joined with CR LF after each, as the file holds them.
    [[nodiscard]] std::string Text() const;
    int clears = 0;
    std::vector<std::u16string> lines;
    // Calls from a thread other than the one that made the view: a view may
    // belong to its thread, as a window's field does.
    int callsFromOtherThreads = 0;

private:
    void CountThread() {
        if (std::this_thread::get_id() != owner_) ++callsFromOtherThreads;
    }
    std::thread::id owner_ = std::this_thread::get_id();
};

// Threads (tasks) that belong to the user `uid` now, in every process, as
// RLIMIT_NPROC counts them.
#ifndef _WIN32
[[nodiscard]] long TasksOf(uid_t uid);
#endif

}  // namespace morbanek::test
