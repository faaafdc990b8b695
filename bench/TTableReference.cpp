/*
 * Performs a lookup in plain Qt, from the name box to the filled table. Enter calls Lookup, which
 * empties the table, fetches the reply and passes it to Fill, all on the calling thread, so the
 * window does not respond meanwhile. The host, port and widgets are set up once in the
 * constructor.
 */
#include "TTableReference.h"

#include "THiscoreSite.h"
#include "core/RSData/RSData.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Applies to each wait separately, so a reply arriving in pieces can take longer in total.
constexpr int WaitMs = 10'000;
constexpr int ColumnCount = 3;
// Group of the pattern shown in each column: Skill, Level, Exp.
constexpr int ShownGroups[ColumnCount] = {1, 3, 4};
const char* const Header[ColumnCount] = {"Skill", "Level", "Exp"};

} // namespace

TTableReference::TTableReference(QString Host, quint16 Port) : FHost(std::move(Host)), FPort(Port) {
    auto* Layout = new QVBoxLayout(this);
    Table = new QTableWidget(this);
    Table->setColumnCount(ColumnCount);
    Name = new QLineEdit(this);
    Layout->addWidget(Table);
    Layout->addWidget(Name);
    connect(Name, &QLineEdit::returnPressed, this, &TTableReference::Lookup);
}

QByteArray TTableReference::Fetch(const QString& Player) const {
    QTcpSocket Socket;
    Socket.connectToHost(FHost, FPort);
    if (!Socket.waitForConnected(WaitMs))
        return {};
    // write only queues the request; the waits below send it while they wait for data.
    Socket.write("GET " + QByteArray(THiscoreSite::PersonalPath.data()) +
                 "?user1=" + QUrl::toPercentEncoding(Player) +
                 " HTTP/1.1\r\nHost: " + FHost.toLatin1() + "\r\n\r\n");
    QByteArray Reply;
    while (!Reply.contains(THiscores::ReplyDelimiter) && Socket.waitForReadyRead(WaitMs))
        Reply += Socket.readAll();
    return Reply.left(Reply.indexOf(THiscores::ReplyDelimiter));
}

void TTableReference::Fill(const QString& Reply) {
    // Static, so the pattern is built once and shared by later lookups.
    static const QRegularExpression RowPattern(QString::fromLatin1(THiscores::RowPattern),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::MultilineOption);
    // Collected first because the table needs its row count before items can be placed.
    QList<QRegularExpressionMatch> Rows;
    for (const QRegularExpressionMatch& Match : RowPattern.globalMatch(Reply))
        Rows << Match;
    // The extra row is the header in row 0, so match 0 goes to row 1. Without matches the header
    // stands alone.
    Table->setRowCount(static_cast<int>(Rows.size()) + 1);
    for (int Col = 0; Col < ColumnCount; ++Col)
        Table->setItem(0, Col, new QTableWidgetItem(QString::fromLatin1(Header[Col])));
    for (int Row = 0; Row < Rows.size(); ++Row)
        for (int Col = 0; Col < ColumnCount; ++Col)
            Table->setItem(Row + 1, Col,
                           new QTableWidgetItem(Rows[Row].captured(ShownGroups[Col])));
    Table->resizeColumnsToContents();
}

void TTableReference::Lookup() {
    // Removes the previous result before the fetch blocks; a failed connection then still ends in
    // a table with just the header.
    Table->setRowCount(0);
    Fill(QString::fromLatin1(Fetch(Name->text())));
}
