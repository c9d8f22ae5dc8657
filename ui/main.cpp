// morbanek [--xliff VERSION] [--copy-source] [FILE]: shows the window, with
// FILE in it when one is named (as the desktop entry's %f passes a document
// opened from the file manager) and the output chosen; the program ends
// when the window is closed.
#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ReportLines.h"
#include "base/SignalCleanup.h"
#include "base/StandardDescriptors.h"
#include "text/MessageText.h"
#include "formats/Formats.h"
#include "text/Unicode.h"
#include "ui/frmMorbanek.h"

namespace {

constexpr const char* kUsage =
    "usage: morbanek [--xliff VERSION] [--copy-source] [FILE]\n"
    "Opens the window that converts a QVR document into an XLIFF file next\n"
    "to it. With FILE, the window starts with FILE chosen, ready for Convert.\n"
    "\n"
    "  --xliff VERSION  the XLIFF that Convert writes: 1.1 or 1.2, as chosen\n"
    "             in the window (and remembered the same way)\n"
    "  --copy-source  (with --xliff 1.2) empty targets hold a copy of their\n"
    "             source, for OmegaT, as the window's check box does\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME, are accepted too.\n"
    "Exit status: 0 once the window is closed, 2 for a usage error.\n";

int UsageError(const char* problem, const QString& argument) {
    std::fprintf(stderr, "morbanek: %s%s\n%s", problem, qPrintable(argument), kUsage);
    return 2;
}

int UsageError(const std::u16string& what) {
    std::fprintf(stderr, "morbanek: %s\n%s", morbanek::ToUtf8(what).c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything opens a file, which would otherwise take the number
    // of a closed standard descriptor and get what is written there.
    morbanek::OpenClosedStandardDescriptors();
    // Before QApplication, which needs a display, so that these two work
    // without one, as the command's do.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("morbanek %s\n", MORBANEK_VERSION);
            return 0;
        }
    }

    // Logging out ends the program with SIGHUP or SIGTERM; a conversion
    // running then must not leave its temporary file behind.
    morbanek::RemoveTemporaryFilesOnSignals();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morbanek"));
    // The window's settings go to ~/.config/morbanek/morbanek.conf.
    QApplication::setOrganizationName(QStringLiteral("morbanek"));
    QApplication::setApplicationVersion(QStringLiteral(MORBANEK_VERSION));
    // Wayland compositors find the window's icon and name through its entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.morbanek.Morbanek"));

    // QApplication has taken out of argv the options it knows; the rest are
    // read as bytes, so that a file name that is not UTF-8 stays exact.
    std::vector<std::u16string> files;
    std::optional<std::u16string> output;
    bool copySource = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--xliff" || arg.starts_with("--xliff="))) {
            // The name follows, or is glued on after "=", as qvr2xliff takes it.
            const bool glued = arg.size() > 7;
            const bool given = glued || i + 1 < argc;
            output = morbanek::PathFromSystem(glued ? arg.substr(8) : (given ? std::string_view(argv[++i]) : ""));
            if (morbanek::OutputNamed(*output) == nullptr) {
                return UsageError(morbanek::OutputNameText(u"--xliff", *output, given, morbanek::OutputNames()));
            }
        } else if (!optionsEnded && arg == "--copy-source") {
            copySource = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option ", QString::fromStdU16String(morbanek::Escaped(morbanek::PathFromSystem(arg))));
        } else {
            files.push_back(morbanek::PathFromSystem(arg));
        }
    }
    if (files.size() > 1) return UsageError("one FILE at most; given: ", QString::number(files.size()));
    // As qvr2xliff: --copy-source goes with an output that copies, named.
    const std::u16string chosen = output.value_or(std::u16string(morbanek::OutputChoices().front().name));
    if (copySource && !morbanek::OutputNamed(chosen)->copiesSource) {
        return UsageError(morbanek::OptionForOutputsText(u"--copy-source", morbanek::CopySourceOutputNames(), chosen));
    }

    morbanek::frmMorbanek window;
    if (output) window.SetOutput(*output, copySource);
    window.show();
    if (!files.empty()) {
        // From the event loop, so that a message about FILE appears over
        // the window rather than before it.
        QTimer::singleShot(0, &window, [&window, file = files.front()] { window.SetDocument(file); });
    }
    return QApplication::exec();
}
