#pragma once

#include "Unit1/Unit1.h"
#include "support/HiscorePages.h"
#include "support/TScriptedServer.h"

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

inline constexpr std::chrono::milliseconds TestConnectTimeout{2'000};
inline constexpr std::chrono::milliseconds TestReceiveTimeout{2'000};
inline constexpr int WindowWaitMs = 5'000;
inline constexpr const char* LoopbackHost = "127.0.0.1";

TNetLimits TestLimits();

using HiscorePages::NumberedRows;
// A complete reply of the hiscore service holding Rows.
inline std::string HiscorePage(const std::vector<RawHSDat>& Rows) {
    return HiscorePages::Page(Rows);
}

// A hang of the message loop ends it with this code after HangGuardMs.
inline constexpr int HangGuardMs = 5'000;
inline constexpr int HungExitCode = 99;
// Runs the message loop until something ends it, and returns its exit code.
int RunMessageLoop();

// Records the addresses handed to the desktop to open, in place of a browser.
class TUrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> Opened;

public slots:
    void Open(const QUrl& Url) { Opened << Url; }
};

// A shown, active main window whose lookups go nowhere until pointed at a server.
std::unique_ptr<TForm1> ShowForm();
// Replaces the window's hiscore component by one that asks Server.
void PointLookupAt(TForm1& Form, const TScriptedServer& Server);
// Runs one lookup against a server that answers Reply.
void LookupWithReply(TForm1& Form, const std::string& Reply);
// Runs one lookup against a port that refuses connections.
void LookupRefused(TForm1& Form);

// What a modal message box showed.
struct TSeenBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;
};

// While it lives, watches for modal message boxes, records each and closes it
// with its first button, as a user clicking OK would.
class TModalBoxCloser : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds PollInterval{20};

    TModalBoxCloser();
    const std::vector<TSeenBox>& Seen() const { return FSeen; }

private:
    void Poll();

    QTimer FTimer;
    std::vector<TSeenBox> FSeen;
};
