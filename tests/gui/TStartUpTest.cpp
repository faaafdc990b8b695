#include "window/Unit1/TStartUp.h"

#include "core/BuildConfig.h"
#include "window/Unit1/TDisplayOpening.h"
#include "window/controls/TApplication.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int ProcessWaitMs = 5'000;
constexpr const char* Version = TALLYBROOK_VERSION;
// What the offscreen platform says when the window sets its rounded region:
// proof that the window was created.
constexpr const char* WindowCreatedNote = "This plugin does not support setting window masks\n";

// The sizes the window offers its icon at, from a title bar's to a large
// window switcher's.
const QList<int> IconSizes = {16, 24, 32, 48, 64, 128, 256};
// Where Qt keeps its image-format plugins.
constexpr const char* ImageFormatPluginDir = "/imageformats/";

// The files mapped into this process whose path holds Part.
std::set<std::string> MappedFilesContaining(const std::string& Part) {
    std::ifstream Maps("/proc/self/maps");
    std::set<std::string> Files;
    std::string Line;
    while (std::getline(Maps, Line)) {
        const std::size_t Path = Line.find('/');
        if (Path != std::string::npos && Line.find(Part, Path) != std::string::npos)
            Files.insert(Line.substr(Path));
    }
    return Files;
}

std::string Line(const std::string& Text) {
    return Text + "\n";
}

using TVariables = std::vector<std::pair<std::string, std::string>>;

// The real binary, started without any display in its environment but the
// Variables given.
class TProgram {
public:
    explicit TProgram(const std::vector<std::string>& Arguments, const TVariables& Variables = {}) {
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            Environment.remove(Name);
        for (const auto& [Name, Value] : Variables)
            Environment.insert(QString::fromStdString(Name), QString::fromStdString(Value));
        Environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime.path());
        FProcess.setProcessEnvironment(Environment);
        QStringList List;
        for (const std::string& Argument : Arguments)
            List << QString::fromStdString(Argument);
        FProcess.start(QStringLiteral(TALLYBROOK_BINARY), List);
    }

    QProcess& Process() { return FProcess; }

    // Waits for the end and takes the outputs.
    bool Finish() {
        if (!FProcess.waitForFinished(ProcessWaitMs))
            return false;
        FOut += FProcess.readAllStandardOutput().toStdString();
        FErr += FProcess.readAllStandardError().toStdString();
        return true;
    }

    // Waits until the error output holds Text, keeping what came.
    bool WaitForError(const std::string& Text) {
        FProcess.setReadChannel(QProcess::StandardError);
        while (FErr.find(Text) == std::string::npos) {
            if (!FProcess.waitForReadyRead(ProcessWaitMs))
                return false;
            FErr += FProcess.readAllStandardError().toStdString();
        }
        return true;
    }

    const std::string& Out() const { return FOut; }
    const std::string& Err() const { return FErr; }

private:
    QTemporaryDir FRuntime;
    QProcess FProcess;
    std::string FOut;
    std::string FErr;
};

// --- Command lines answered without a display ------------------------------------

struct TAnswerCase {
    std::vector<std::string> Arguments;
    int ExitCode;
    // The first line of the standard output, and the whole error output.
    std::string FirstOutLine;
    std::string Err;
};

const std::string HelpFirstLine = "Usage: tallybrook [options]";
const std::string VersionLine = std::string("tallybrook ") + Version;

const TAnswerCase AnswerCases[] = {
    {{"--help"}, 0, HelpFirstLine, ""},
    {{"-h"}, 0, HelpFirstLine, ""},
    {{"--version"}, 0, VersionLine, ""},
    {{"-v"}, 0, VersionLine, ""},
    {{"-style", "Fusion", "--version"}, 0, VersionLine, ""},
    {{"--bogus"}, 1, "", Line("tallybrook: Unknown option 'bogus'.")},
    {{"-x"}, 1, "", Line("tallybrook: Unknown option 'x'.")},
    {{"-hv"}, 1, "", Line("tallybrook: Unknown option 'hv'.")},
    {{"--version", "--bogus"}, 1, "", Line("tallybrook: Unknown option 'bogus'.")},
    {{"Brookfell"}, 1, "", Line("tallybrook: Unexpected argument 'Brookfell'.")},
    {{"-platform"}, 1, "", Line("tallybrook: Missing value after '-platform'.")},
    // No display: Qt's own options are accepted, but only -platform and
    // -display stand in for one.
    {{}, 1, "", Line(TApplication::NoDisplayMessage)},
    {{"-style", "Fusion"}, 1, "", Line(TApplication::NoDisplayMessage)},
    {{"-reverse"}, 1, "", Line(TApplication::NoDisplayMessage)},
};

std::string FirstLine(const std::string& Text) {
    return Text.substr(0, Text.find('\n'));
}

class TStartUpAnswer : public testing::TestWithParam<TAnswerCase> {};

TEST_P(TStartUpAnswer, GivesItsExitCodeAndOutputWithoutADisplay) {
    const TAnswerCase& Case = GetParam();
    TProgram Program(Case.Arguments);
    ASSERT_TRUE(Program.Finish());
    EXPECT_EQ(Program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.Process().exitCode(), Case.ExitCode);
    EXPECT_EQ(FirstLine(Program.Out()), Case.FirstOutLine);
    if (!Case.FirstOutLine.empty()) {
        EXPECT_EQ(Program.Out().back(), '\n');
    }
    EXPECT_EQ(Program.Err(), Case.Err);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, TStartUpAnswer, testing::ValuesIn(AnswerCases));

TEST(TStartUpHelp, ListsTheOptionsAndTheHostThatLookupsGoTo) {
    TProgram Program({"--help"});
    ASSERT_TRUE(Program.Finish());
    const std::string& Help = Program.Out();
    for (const char* Option : {"-h, --help", "-v, --version"})
        EXPECT_NE(Help.find(Option), std::string::npos) << Option << " in:\n" << Help;
    const std::string Host = std::string(" ") + THiscores::HiscoresHost + " (port 80)";
    EXPECT_NE(Help.find(Host), std::string::npos) << Help;
    // Qt's own options are accepted, not offered.
    EXPECT_EQ(Help.find("platform"), std::string::npos) << Help;
}

// --- Command lines that name the window system ------------------------------------------

TEST(TStartUpWindowSystem, PlatformOnTheCommandLineOpensTheWindowWithoutAnyVariable) {
    TProgram Program({"-platform", "offscreen"});
    ASSERT_TRUE(Program.WaitForError(WindowCreatedNote)) << Program.Err();
    ASSERT_EQ(Program.Process().state(), QProcess::Running);
    Program.Process().terminate();
    ASSERT_TRUE(Program.Finish());
    EXPECT_EQ(Program.Process().exitStatus(), QProcess::CrashExit); // ended by SIGTERM
    EXPECT_EQ(Program.Err(), WindowCreatedNote);
    EXPECT_TRUE(Program.Out().empty()) << Program.Out();
}

// A display named but not there: no X server answers it, no Wayland
// compositor listens, or no such window system. Like no display at all, one
// line and exit code 1, not Qt's abort with its advice on reinstalling.
struct TMissingDisplayCase {
    std::vector<std::string> Arguments;
    TVariables Variables;
    std::string Cause;
};

const TMissingDisplayCase MissingDisplayCases[] = {
    {{}, {{"DISPLAY", ":65000"}}, "could not connect to display :65000"},
    {{"-display", ":65001"}, {}, "could not connect to display :65001"},
    {{"-platform", "xcb", "-display", ":65002"}, {}, "could not connect to display :65002"},
    {{},
     {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "tallybrook-missing"}},
     "Failed to create wl_display"},
    {{"-platform", "no-such-system"}, {}, "Could not find the Qt platform plugin"},
};

class TStartUpMissingDisplay : public testing::TestWithParam<TMissingDisplayCase> {};

TEST_P(TStartUpMissingDisplay, SaysSoInOneLineAndExitsWithOne) {
    const TMissingDisplayCase& Case = GetParam();
    TProgram Program(Case.Arguments, Case.Variables);
    ASSERT_TRUE(Program.Finish());
    EXPECT_EQ(Program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.Process().exitCode(), 1);
    const std::string& Err = Program.Err();
    EXPECT_EQ(Err.rfind(TDisplayOpening::MessageStart, 0), 0u) << Err;
    EXPECT_NE(Err.find(Case.Cause), std::string::npos) << Err;
    EXPECT_EQ(Err.find('\n'), Err.size() - 1) << Err;
    EXPECT_TRUE(Program.Out().empty()) << Program.Out();
}

INSTANTIATE_TEST_SUITE_P(Displays, TStartUpMissingDisplay, testing::ValuesIn(MissingDisplayCases));

// --- The application object as the program sets it up ------------------------------------

TEST(TStartUpApplication, NamesTheDesktopEntryAndTitlesTheApplication) {
    EXPECT_EQ(TApplication::desktopFileName(), QString::fromLatin1(TStartUp::DesktopFileName));
    EXPECT_EQ(TApplication::Title(), QStringLiteral("Tallybrook"));
    EXPECT_FALSE(TApplication::windowIcon().isNull());
    EXPECT_TRUE(QFile::exists(QString::fromLatin1(TStartUp::IconResource)));
}

TEST(TStartUpApplication, IconComesAtEverySizeFromTheMainIconReadWithoutAnyImageFormatPlugin) {
    const QIcon Icon = TApplication::windowIcon();
    QList<QSize> Offered = Icon.availableSizes();
    std::sort(Offered.begin(), Offered.end(),
              [](const QSize& A, const QSize& B) { return A.width() < B.width(); });
    QList<QSize> Wanted;
    for (int Size : IconSizes)
        Wanted << QSize(Size, Size);
    EXPECT_EQ(Offered, Wanted);
    // A platform takes the icon's pixmaps, as here: that loads no plugin either.
    std::vector<QImage> Images;
    for (int Size : IconSizes)
        Images.push_back(Icon.pixmap(Size).toImage());
    EXPECT_EQ(MappedFilesContaining(ImageFormatPluginDir), std::set<std::string>{});
    for (std::size_t Index = 0; Index < Images.size(); ++Index) {
        const int Size = IconSizes[static_cast<qsizetype>(Index)];
        SCOPED_TRACE(Size);
        // Each is the MAINICON's picture of its size (read here by whatever
        // reader Qt finds), not another size scaled.
        const QImage MainIcon(QStringLiteral("%1/%2").arg(TStartUp::IconResource).arg(Size));
        ASSERT_EQ(MainIcon.size(), QSize(Size, Size));
        EXPECT_EQ(Images[Index].convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  MainIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

} // namespace
