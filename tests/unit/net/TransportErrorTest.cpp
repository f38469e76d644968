#include "net/TransportError.h"

#include "net/Sending.h"
#include "support/ScriptedServer.h"
#include "support/TestMain.h"

#include <QNetworkReply>
#include <QTest>

using namespace quillo;
using namespace quillo::test;
using namespace Qt::Literals::StringLiterals;
using Reason = TransportError::Reason;

namespace {

/// A reply that has failed as told.
class FailedReply final : public QNetworkReply {
public:
    FailedReply(const QUrl& url, NetworkError error, const QString& text, int status) {
        setUrl(url);
        setError(error, text);
        if (status > 0) {
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        }
    }
    void abort() override {}

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

TransportError errorOf(QNetworkReply::NetworkError error, int status = 0) {
    const FailedReply reply(QUrl(u"https://me:pass@app.example/api/status?k=secret"_s), error,
                            u"Network unreachable"_s, status);
    return transportError(reply, {});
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
    row("refused", errorOf(QNetworkReply::ConnectionRefusedError), Reason::unreachable,
        u"app.example refused the connection."_s);
    row("not found", errorOf(QNetworkReply::HostNotFoundError), Reason::unreachable,
        u"The server app.example was not found."_s);
    row("the socket's timeout", errorOf(QNetworkReply::TimeoutError), Reason::timedOut,
        u"The request timed out."_s);
    row("our timeout", errorOf(QNetworkReply::OperationCanceledError), Reason::timedOut,
        u"The request timed out."_s);
    row("our timeout in the body", errorOf(QNetworkReply::OperationCanceledError, 200), Reason::timedOut,
        u"The request timed out."_s);
    row("no TLS", errorOf(QNetworkReply::SslHandshakeFailedError), Reason::untrusted,
        u"No secure connection to app.example could be made."_s);
    row("closed", errorOf(QNetworkReply::RemoteHostClosedError), Reason::interrupted,
        u"app.example closed the connection without an answer."_s);
    row("closed in the body", errorOf(QNetworkReply::RemoteHostClosedError, 200), Reason::interrupted,
        u"The answer from app.example was cut short."_s);
    row("would be sent again", errorOf(QNetworkReply::ContentReSendError), Reason::interrupted,
        u"app.example closed the connection without an answer."_s);
    row("no proxy", errorOf(QNetworkReply::ProxyConnectionRefusedError), Reason::unreachable,
        u"The proxy server cannot be reached."_s);
    row("proxy with a password", errorOf(QNetworkReply::ProxyAuthenticationRequiredError),
        Reason::unreachable, u"The proxy server asks for a password."_s);
    row("anything else", errorOf(QNetworkReply::UnknownNetworkError), Reason::other,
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
    const FailedReply reply(QUrl(u"https://app.example/"_s), QNetworkReply::SslHandshakeFailedError, {}, 0);
    const auto text = [&reply](const QList<QSslError>& errors) {
        return transportError(reply, errors).errorDescription();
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
