#include "GuiTestSupport.h"

#include "support/TRefusedPort.h"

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

int RunMessageLoop() {
    QTimer HangGuard;
    HangGuard.setSingleShot(true);
    QObject::connect(&HangGuard, &QTimer::timeout, [] { QCoreApplication::exit(HungExitCode); });
    HangGuard.start(HangGuardMs);
    return QApplication::exec();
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
