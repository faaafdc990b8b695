/*
 * Looks a player up over a blocking socket and picks the shown texts out of the reply. Fetch and
 * Rows share no state; the caller turns the bytes of the one into the text for the other.
 */
#include "TQtLookup.h"

#include "THiscoreSite.h"
#include "core/RSData/RSData.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>

namespace {

constexpr int WaitMs = 10'000;
// Groups of the row pattern that show: Skill, Level, Exp.
constexpr int ShownGroups[] = {1, 3, 4};

} // namespace

QByteArray TQtLookup::Fetch(const QString& Host, quint16 Port, const QString& Player) {
    QTcpSocket Socket;
    Socket.connectToHost(Host, Port);
    if (!Socket.waitForConnected(WaitMs))
        return {};
    Socket.write("GET " + QByteArray(THiscoreSite::PersonalPath.data()) +
                 "?user1=" + QUrl::toPercentEncoding(Player) +
                 " HTTP/1.1\r\nHost: " + Host.toLatin1() + "\r\n\r\n");
    QByteArray Reply;
    // The whole reply is searched after each read because the delimiter can arrive split over two.
    // WaitMs limits each single wait, not the whole fetch.
    while (!Reply.contains(THiscores::ReplyDelimiter) && Socket.waitForReadyRead(WaitMs))
        Reply += Socket.readAll();
    return Reply.left(Reply.indexOf(THiscores::ReplyDelimiter));
}

QList<QStringList> TQtLookup::Rows(const QString& Reply) {
    // Static, so that only the first call pays for building the expression.
    static const QRegularExpression RowPattern(QString::fromLatin1(THiscores::RowPattern),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::MultilineOption);
    QList<QStringList> Rows;
    for (const QRegularExpressionMatch& Match : RowPattern.globalMatch(Reply)) {
        QStringList Shown;
        for (int Group : ShownGroups)
            Shown << Match.captured(Group);
        Rows << Shown;
    }
    return Rows;
}
