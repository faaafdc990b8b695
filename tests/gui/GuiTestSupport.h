#pragma once

#include "TScriptedServer.h"
#include "Unit1.h"

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

inline constexpr std::chrono::milliseconds TestConnectTimeout{2'000};
inline constexpr std::chrono::milliseconds TestReceiveTimeout{2'000};
inline constexpr int WindowWaitMs = 5'000;
inline constexpr const char* LoopbackHost = "127.0.0.1";

TNetLimits TestLimits();

// One row of a hiscore page: the texts in the order the page has them.
struct TPageRow {
    std::string Skill;
    std::string Rank;
    std::string Level;
    std::string Exp;
};

// A complete reply of the hiscore service holding Rows.
std::string HiscorePage(const std::vector<TPageRow>& Rows);
// Count rows named "Skill 1", "Skill 2", ... with small numbers.
std::vector<TPageRow> NumberedRows(int Count);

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
