#include "platform/network/TransportError.h"

#include "net/Sending.h"
#include "support/ScriptedServer.h"
#include "support/TestMain.h"

#include <QTest>

using namespace quillo;
using namespace quillo::test;
using namespace Qt::Literals::StringLiterals;
using Reason = TransportError::Reason;

namespace {

TransportError errorOf(QAbstractSocket::SocketError error, const QList<QSslError>& faults = {}) {
    return transportError(error, u"Network unreachable"_s, faults, u"app.example"_s);
}

} // namespace

class TransportErrorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyFailureHasItsText_data();
    void everyFailureHasItsText();
    void theMostTellingFaultOfACertificateIsNamed();
    void serversAreNamedWithTheirPortWhereItMatters();
    void aServerThatIsNotThereIsUnreachable();
};

void TransportErrorTest::everyFailureHasItsText_data() {
    QTest::addColumn<TransportError>("error");
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<QString>("text");
    const auto row = [](const char* name, const TransportError& error, Reason reason, const QString& text) {
        QTest::newRow(name) << error << reason << text;
    };
    row("refused", errorOf(QAbstractSocket::ConnectionRefusedError), Reason::unreachable,
        u"app.example refused the connection."_s);
    row("not found", errorOf(QAbstractSocket::HostNotFoundError), Reason::unreachable,
        u"The server app.example was not found."_s);
    row("the socket's timeout", errorOf(QAbstractSocket::SocketTimeoutError), Reason::timedOut,
        u"The request timed out."_s);
    row("no TLS", errorOf(QAbstractSocket::SslHandshakeFailedError), Reason::untrusted,
        u"No secure connection to app.example could be made."_s);
    row("closed", errorOf(QAbstractSocket::RemoteHostClosedError), Reason::interrupted,
        u"app.example closed the connection without an answer."_s);
    row("no proxy", errorOf(QAbstractSocket::ProxyConnectionRefusedError), Reason::unreachable,
        u"The proxy server cannot be reached."_s);
    row("proxy with a password", errorOf(QAbstractSocket::ProxyAuthenticationRequiredError),
        Reason::unreachable, u"The proxy server asks for a password."_s);
    row("anything else", errorOf(QAbstractSocket::UnknownSocketError), Reason::other,
        u"The request to app.example failed: Network unreachable."_s);
}

void TransportErrorTest::everyFailureHasItsText() {
    QFETCH(const TransportError, error);
    QFETCH(const Reason, reason);
    QFETCH(const QString, text);
    QCOMPARE(error.reason(), reason);
    QCOMPARE(error.errorDescription(), text);
}

void TransportErrorTest::theMostTellingFaultOfACertificateIsNamed() {
    const auto text = [](const QList<QSslError>& faults) {
        return errorOf(QAbstractSocket::SslHandshakeFailedError, faults).errorDescription();
    };
    const QString beginning = u"The certificate of app.example is not trusted: "_s;
    QCOMPARE(text({QSslError(QSslError::SelfSignedCertificate), QSslError(QSslError::CertificateExpired)}),
             beginning + u"it has expired."_s);
    QCOMPARE(
        text({QSslError(QSslError::UnableToVerifyFirstCertificate), QSslError(QSslError::HostNameMismatch)}),
        beginning + u"it is for another server."_s);
    QCOMPARE(text({QSslError(QSslError::InvalidPurpose)}),
             beginning + QSslError(QSslError::InvalidPurpose).errorString() + u'.');
}

void TransportErrorTest::serversAreNamedWithTheirPortWhereItMatters() {
    QCOMPARE(serverName(QUrl(u"https://app.example/x"_s)), u"app.example"_s);
    QCOMPARE(serverName(QUrl(u"https://me:pass@app.example:8443/x"_s)), u"app.example:8443"_s);
    QCOMPARE(serverName(QUrl(u"http://[::1]:80/"_s)), u"[::1]:80"_s);
}

void TransportErrorTest::aServerThatIsNotThereIsUnreachable() {
    ScriptedServer server(Answer::http(200));
    server.stopListening();
    HTTPSession session;
    const auto failure = failureOf<TransportError>(session.send(getRequest(server.origin())));
    QVERIFY(failure);
    QCOMPARE(failure->reason(), Reason::unreachable);
    QCOMPARE(failure->errorDescription(), u"127.0.0.1:%1 refused the connection."_s.arg(server.port()));
}

QUILLO_TEST(TransportErrorTest, QCoreApplication)
#include "TransportErrorTest.moc"
