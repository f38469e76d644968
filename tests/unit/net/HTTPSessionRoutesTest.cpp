#include "net/HTTPSession.h"
#include "net/Sending.h"
#include "support/ChildProcess.h"
#include "support/LoopStallProbe.h"
#include "support/ProcessResources.h"
#include "support/ScriptedServer.h"
#include "support/TestCertificates.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <cstring>
#include <thread>

#include <dlfcn.h>
#include <netdb.h>

using namespace quillo;
using namespace quillo::test;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Reason = TransportError::Reason;

namespace {

std::atomic_bool nameServerAnswers = false;

} // namespace

/// The look-up of this program: "slow.example" takes until the name server answers, and "both.example" is
/// this machine by IPv6 and IPv4. All other names are the system's.
extern "C" int getaddrinfo(const char* name, const char* service, const addrinfo* hints, addrinfo** found) {
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto system = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (name != nullptr && std::strcmp(name, "slow.example") == 0) {
        while (!nameServerAnswers) {
            std::this_thread::sleep_for(5ms); // a name server's silence; no test waits for it
        }
        return EAI_AGAIN;
    }
    if (name != nullptr && std::strcmp(name, "nowhere.example") == 0) {
        return EAI_NONAME;
    }
    if (name == nullptr || std::strcmp(name, "both.example") != 0) {
        return system(name, service, hints, found);
    }
    const int failed = system("::1", service, hints, found);
    return failed != 0 ? failed : system("127.0.0.1", service, hints, &(*found)->ai_next);
}

namespace {

/// An HTTP proxy for tunnels. It notes what it was asked for and answers by `status`.
class TunnelProxy : public QTcpServer {
public:
    explicit TunnelProxy(QByteArray statusLine) : status(std::move(statusLine)) {
        if (!listen(QHostAddress::LocalHost)) {
            qFatal("no port on loopback");
        }
        connect(this, &QTcpServer::newConnection, this, [this] { take(nextPendingConnection()); });
    }

    [[nodiscard]] QString address() const { return u"http://127.0.0.1:%1"_s.arg(serverPort()); }

    QByteArray asked;

private:
    void take(QTcpSocket* client) {
        connect(client, &QTcpSocket::readyRead, this, [this, client] {
            asked += client->readAll();
            if (!asked.endsWith("\r\n\r\n")) {
                return;
            }
            client->disconnect(this);
            client->write("HTTP/1.1 " + status + "\r\n\r\n");
            if (status.startsWith("200")) {
                relay(client);
            } else {
                client->disconnectFromHost();
            }
        });
    }

    void relay(QTcpSocket* client) {
        const auto port = asked.split(' ').value(1).split(':').value(1); // of this machine, whatever the name
        auto* server = new QTcpSocket(client);
        server->setProxy(QNetworkProxy::NoProxy);
        server->connectToHost(QHostAddress::LocalHost, port.toUShort());
        connect(server, &QTcpSocket::readyRead, client, [=] { client->write(server->readAll()); });
        connect(client, &QTcpSocket::readyRead, server, [=] { server->write(client->readAll()); });
        connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
    }

    QByteArray status;
};

/// What the environment says of proxies, for as long as it lives.
class ProxyEnvironment {
public:
    ProxyEnvironment(const char* name, const QString& proxy) : variable(name) {
        qputenv(variable, proxy.toLatin1());
        qputenv("no_proxy", "");
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    }
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;
    ~ProxyEnvironment() {
        qunsetenv(variable);
        QNetworkProxyFactory::setUseSystemConfiguration(false);
    }

private:
    const char* variable;
};

} // namespace

/// Names, addresses and proxies: how a request gets to its server.
class HTTPSessionRoutesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void localhostThatListensOnIPv6OnlyIsReached();
    void addressesAreTriedInTurn();
    void aNameThatIsNoneSaysSo();
    void aSlowLookUpTimesOutAndHoldsUpNobody();
    void aSlowLookUpDoesNotHoldUpTheExit();
    void httpsGoesThroughTheProxysTunnel();
    void theCertificateIsTheServersBehindTheProxy();
    void aProxyThatRefusesTheTunnelSaysSo_data();
    void aProxyThatRefusesTheTunnelSaysSo();
    void httpIsPassedOnByTheProxy();
    void aProxyThatWantsAPasswordSaysSo();
    void aProxyThatIsNotThereSaysSo_data();
    void aProxyThatIsNotThereSaysSo();

private:
    TestCertificates certificates;
    HTTPSession session{HTTPSession::Options{.additionalAuthorities = {certificates.authority()}}};
};

void HTTPSessionRoutesTest::localhostThatListensOnIPv6OnlyIsReached() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHostIPv6));
    connect(&server, &QTcpServer::newConnection, &server, [&server] {
        server.nextPendingConnection()->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    for (const auto& host : {u"localhost"_s, u"[::1]"_s, u"both.example"_s}) {
        const auto request = getRequest(u"http://%1:%2/"_s.arg(host).arg(server.serverPort()));
        QCOMPARE(await(session.send(request)).body, QByteArray("ok"));
    }
}

void HTTPSessionRoutesTest::addressesAreTriedInTurn() {
    ScriptedServer server(Answer::http(200, "ok")); // on 127.0.0.1 only
    const auto request = getRequest(u"http://both.example:%1/"_s.arg(server.port()));
    QCOMPARE(await(session.send(request)).body, QByteArray("ok"));
    QCOMPARE(server.requests().at(0).values("Host"),
             QList<QByteArray>{"both.example:" + QByteArray::number(server.port())});
    server.stopListening();
    const auto failure = failureOf<TransportError>(session.send(request));
    QVERIFY(failure);
    QCOMPARE(failure->errorDescription(), u"both.example:%1 refused the connection."_s.arg(server.port()));
}

void HTTPSessionRoutesTest::aNameThatIsNoneSaysSo() {
    const auto failure = failureOf<TransportError>(session.send(getRequest(u"http://nowhere.example/"_s)));
    QVERIFY(failure);
    QCOMPARE(failure->reason(), Reason::unreachable);
    QCOMPARE(failure->errorDescription(), u"The server nowhere.example was not found."_s);
}

void HTTPSessionRoutesTest::aSlowLookUpTimesOutAndHoldsUpNobody() {
    const auto before = ProcessResources::now();
    LoopStallProbe probe;
    HTTPRequest request = getRequest(u"http://slow.example/"_s);
    request.idleTimeout = 100ms;
    const auto failure = failureOf<TransportError>(session.send(request));
    QVERIFY(failure);
    QCOMPARE(failure->errorDescription(), u"The request timed out."_s);
    auto dropped = session.send(request);
    drainEvents();
    dropped.cancel();
    QVERIFY(probe.longestStall() < LoopStallProbe::budget);
    nameServerAnswers = true;
    QVERIFY(waitUntil([&before] { return ProcessResources::now().threads <= before.threads; }));
    nameServerAnswers = false;
}

void HTTPSessionRoutesTest::aSlowLookUpDoesNotHoldUpTheExit() {
    ChildProcess program(QCoreApplication::applicationFilePath(), // this one; see main
                         {u"HTTPSessionRoutesTest"_s, u"--end-during-a-slow-look-up"_s});
    QCOMPARE(program.waitForExit(10s), 0);
}

void HTTPSessionRoutesTest::httpsGoesThroughTheProxysTunnel() {
    ScriptedServer server(Answer::http(200, "ok"), certificates.wrongHost()); // right for this one
    TunnelProxy proxy("200 Connection established");
    const ProxyEnvironment environment("https_proxy", proxy.address());
    HTTPRequest request = getRequest(u"https://elsewhere.example:%1/a"_s.arg(server.port()));
    request.setHeader("Authorization", "Bearer secret");
    QCOMPARE(await(session.send(request)).body, QByteArray("ok"));
    const QByteArray target = "elsewhere.example:" + QByteArray::number(server.port());
    QVERIFY(proxy.asked.startsWith("CONNECT " + target + " HTTP/1.1\r\n"));
    QVERIFY(!proxy.asked.contains("secret"));
    QCOMPARE(server.requests().at(0).target, QByteArray("/a"));
}

void HTTPSessionRoutesTest::theCertificateIsTheServersBehindTheProxy() {
    ScriptedServer server(Answer::http(200, "ok"), certificates.wrongHost());
    TunnelProxy proxy("200 Connection established");
    const ProxyEnvironment environment("https_proxy", proxy.address());
    const auto failure = failureOf<TransportError>(session.send(getRequest(server.origin())));
    QVERIFY(failure);
    QCOMPARE(
        failure->errorDescription(),
        u"The certificate of 127.0.0.1:%1 is not trusted: it is for another server."_s.arg(server.port()));
}

void HTTPSessionRoutesTest::aProxyThatRefusesTheTunnelSaysSo_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QString>("text");
    const QString refused = u"The proxy server refused the connection to app.example."_s;
    QTest::newRow("403") << QByteArray("403 Forbidden") << refused;
    QTest::newRow("405") << QByteArray("405 Not Allowed") << refused;
    QTest::newRow("500") << QByteArray("500 Oops") << refused;
    QTest::newRow("407") << QByteArray("407 Password\r\nProxy-Authenticate: Basic realm=\"x\"")
                         << u"The proxy server asks for a password."_s;
}

void HTTPSessionRoutesTest::aProxyThatRefusesTheTunnelSaysSo() {
    QFETCH(const QByteArray, status);
    QFETCH(const QString, text);
    TunnelProxy proxy(status);
    const ProxyEnvironment environment("https_proxy", proxy.address());
    const auto failure = failureOf<TransportError>(session.send(getRequest(u"https://app.example/"_s)));
    QVERIFY(failure);
    QCOMPARE(failure->errorDescription(), text);
    QCOMPARE(failure->reason(), Reason::unreachable);
}

void HTTPSessionRoutesTest::httpIsPassedOnByTheProxy() {
    ScriptedServer proxy(Answer::http(200, "passed on"));
    const ProxyEnvironment environment("http_proxy", u"http://me:pass@127.0.0.1:%1"_s.arg(proxy.port()));
    const auto request = getRequest(u"http://user:word@app.example:8080/a/../%41?b#c"_s);
    QCOMPARE(await(session.send(request)).body, QByteArray("passed on"));
    const auto& received = proxy.requests().at(0);
    QCOMPARE(received.target, QByteArray("http://app.example:8080/a/../%41?b"));
    QCOMPARE(received.values("Host"), QList<QByteArray>{"app.example:8080"});
    QCOMPARE(received.values("Proxy-Authorization"),
             QList<QByteArray>{"Basic " + QByteArray("me:pass").toBase64()});
}

void HTTPSessionRoutesTest::aProxyThatWantsAPasswordSaysSo() {
    ScriptedServer proxy(Answer::http(407, "password?"));
    const ProxyEnvironment environment("http_proxy", proxy.origin());
    const auto failure = failureOf<TransportError>(session.send(getRequest(u"http://app.example/"_s)));
    QVERIFY(failure);
    QCOMPARE(failure->errorDescription(), u"The proxy server asks for a password."_s);
}

void HTTPSessionRoutesTest::aProxyThatIsNotThereSaysSo_data() {
    QTest::addColumn<QString>("proxy");
    QTest::newRow("refuses") << u"http://127.0.0.1:1"_s;
    QTest::newRow("has no address") << u"http://nowhere.example:3128"_s;
    QTest::newRow("socks") << u"socks5://127.0.0.1:1"_s;
}

void HTTPSessionRoutesTest::aProxyThatIsNotThereSaysSo() {
    QFETCH(const QString, proxy);
    for (const auto& address : {u"http://app.example/"_s, u"https://app.example/"_s}) {
        const ProxyEnvironment environment(address.startsWith("https"_L1) ? "https_proxy" : "http_proxy",
                                           proxy);
        const auto failure = failureOf<TransportError>(session.send(getRequest(address)));
        QVERIFY(failure);
        QCOMPARE(failure->errorDescription(), u"The proxy server cannot be reached."_s);
    }
}

namespace {

/// Ends while a look-up is under way; 0 when it got that far.
int endDuringASlowLookUp(int argumentCount, char** arguments) {
    QCoreApplication application(argumentCount, arguments);
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    const auto threads = ProcessResources::now().threads;
    HTTPSession session;
    const auto task = session.send(getRequest(u"http://slow.example/"_s));
    return waitUntil([threads] { return ProcessResources::now().threads > threads; }) ? 0 : 1;
}

} // namespace

/// Started by its own tests, too, as a program that ends.
int HTTPSessionRoutesTestMain(int argumentCount, char** arguments) {
    if (argumentCount == 2 && std::strcmp(arguments[1], "--end-during-a-slow-look-up") == 0) {
        return endDuringASlowLookUp(argumentCount, arguments);
    }
    QCoreApplication application(argumentCount, arguments);
    HTTPSessionRoutesTest test;
    return QTest::qExec(&test, argumentCount, arguments);
}

#include "HTTPSessionRoutesTest.moc"
