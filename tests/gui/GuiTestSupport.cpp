#include "GuiTestSupport.h"

#include "TRefusedPort.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

TNetLimits TestLimits() {
    TNetLimits Limits;
    Limits.ConnectTimeout = TestConnectTimeout;
    Limits.IdleTimeout = TestReceiveTimeout;
    Limits.OverallTimeout = TestReceiveTimeout;
    return Limits;
}

std::string HiscorePage(const std::vector<TPageRow>& Rows) {
    std::string Page = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body><table>\n";
    for (const TPageRow& Row : Rows)
        Page += "<tr><td><a href=\"skill.ws\">" + Row.Skill + "</a></td> <td align=\"right\">" +
                Row.Rank + "</td> <td align=\"right\">" + Row.Level + "</td> <td align=\"right\">" +
                Row.Exp + "</td></tr>\n";
    return Page + "</table></body></html>";
}

std::vector<TPageRow> NumberedRows(int Count) {
    std::vector<TPageRow> Rows;
    for (int I = 1; I <= Count; ++I)
        Rows.push_back({"Skill " + std::to_string(I), std::to_string(1000 + I), std::to_string(I),
                        std::to_string(I * 100)});
    return Rows;
}

std::unique_ptr<TForm1> ShowForm() {
    TRefusedPort Nowhere;
    auto Form =
        std::make_unique<TForm1>(THiscoresEndpoint{LoopbackHost, Nowhere.Port(), TestLimits()});
    Form->show();
    Form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get(), WindowWaitMs));
    return Form;
}

void PointLookupAt(TForm1& Form, const TScriptedServer& Server) {
    Form.hsLookup = std::make_unique<THiscores>(Server.Endpoint(TestLimits()));
    Form.hsLookup->SetHiscoresURL(TForm1::HiscoresURLPath);
}

void LookupWithReply(TForm1& Form, const std::string& Reply) {
    TScriptedServer Server(Reply, TScriptedServer::TAfterScript::Close);
    PointLookupAt(Form, Server);
    Form.btnLookup->Click();
}

void LookupRefused(TForm1& Form) {
    TRefusedPort Refused;
    Form.hsLookup =
        std::make_unique<THiscores>(THiscoresEndpoint{LoopbackHost, Refused.Port(), TestLimits()});
    Form.hsLookup->SetHiscoresURL(TForm1::HiscoresURLPath);
    Form.btnLookup->Click();
}

TModalBoxCloser::TModalBoxCloser() {
    connect(&FTimer, &QTimer::timeout, this, &TModalBoxCloser::Poll);
    FTimer.start(PollInterval);
}

void TModalBoxCloser::Poll() {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (Box == nullptr || !Box->isVisible())
        return;
    TSeenBox Seen{Box->windowTitle(), Box->text(), Box->icon(), {}};
    for (QAbstractButton* Button : Box->buttons())
        Seen.Buttons << Button->text();
    FSeen.push_back(Seen);
    if (!Box->buttons().isEmpty())
        Box->buttons().first()->click();
    else
        Box->reject();
}
