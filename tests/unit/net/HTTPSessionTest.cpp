#include "net/HTTPSession.h"

#include "net/Sending.h"
#include "support/ScriptedServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"

#include <QTest>

using namespace quillo;
using namespace quillo::test;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Reason = TransportError::Reason;

/// What goes out, and how often.
class HTTPSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyWebAddressesWithAServerAreSent_data();
    void onlyWebAddressesWithAServerAreSent();
    void theTargetIsSentAsItIsWritten_data();
    void theTargetIsSentAsItIsWritten();
    void userNameAndFragmentAreNotSent();
    void aHeaderValueWithALineBreakIsRefusedAndNotQuoted_data();
    void aHeaderValueWithALineBreakIsRefusedAndNotQuoted();
    void aHeaderIsReplacedWhateverItsCase();
    void getSendsNoBodyNoAcceptAndNoContentType();
    void postWithoutABodySaysSoAndSendsNoContentType();
    void postCarriesItsBodyAndItsContentType();
    void aRequestIsSentOnceWhenItsConnectionDies_data();
    void aRequestIsSentOnceWhenItsConnectionDies();
    void everyRequestHasAConnectionOfItsOwn();
    void everyStatusIsAResponse_data();
    void everyStatusIsAResponse();
    void aRedirectIsAResponseAndNothingGoesToTheOtherOrigin();
    void challengesAreNotAnswered_data();
    void challengesAreNotAnswered();
    void cookiesAreNotKept();
    void sixRequestsToAnOriginAreUnderWayAndTheRestWaitTheirTurn();
    void aRequestThatGetsNoTurnTimesOut();
    void nothingIsKeptOnceNoRequestIsUnderWay();
    void droppingTheTaskClosesItsConnection_data();
    void droppingTheTaskClosesItsConnection();
    void aTaskDroppedAtOnceSendsNothing();
    void droppingOneTaskLeavesTheOthers();
    void theSessionMayGoWhileItsRequestsRun();

private:
    ScriptedServer server{Answer::silence()};
};

void HTTPSessionTest::onlyWebAddressesWithAServerAreSent_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");
    const QString scheme = u"The address must begin with http:// or https://."_s;
    const QString nameless = u"The address names no server."_s;
    QTest::newRow("empty") << u""_s << scheme;
    QTest::newRow("path") << u"/api/status"_s << scheme;
    QTest::newRow("file") << u"file:///etc/passwd"_s << scheme;
    QTest::newRow("data") << u"data:,hello"_s << scheme;
    QTest::newRow("ftp") << u"ftp://127.0.0.1/x"_s << scheme;
    QTest::newRow("host taken for a scheme") << u"localhost:8080/api"_s << scheme;
    QTest::newRow("unknown scheme") << u"httpx://127.0.0.1/"_s << scheme;
    QTest::newRow("no host") << u"http:///api/status"_s << nameless;
    QTest::newRow("only a scheme") << u"https:"_s << nameless;
}

void HTTPSessionTest::onlyWebAddressesWithAServerAreSent() {
    QFETCH(const QString, address);
    QFETCH(const QString, text);
    HTTPSession session;
    const auto failure = failureOf<TransportError>(session.send(getRequest(address)));
    QVERIFY(failure);
    QCOMPARE(failure->reason(), Reason::badAddress);
    QCOMPARE(failure->errorDescription(), text);
}

void HTTPSessionTest::theTargetIsSentAsItIsWritten_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("sent");
    const auto asIs = [](const char* target) {
        QTest::newRow(target) << QString::fromLatin1(target) << QByteArray(target);
    };
    asIs("/");
    asIs("/api/status");
    asIs("//api/status");
    asIs("/api//status/");
    asIs("/api/snapshot/2024-05-01");
    asIs("/api/snapshot/2024/05?x=1&y=/../z?");
    asIs("/a%20b%2Fc%3F");
    asIs("/a;b=c@d:e!f$g&h'i(j)k*l+m,n~o");
    asIs("/...");
    asIs("/.a/b..");
    asIs("/?");
    asIs("/api/../secret");
    asIs("/api/%2E%2e/./secret/..");
    asIs("/%41%2D%7e%7E%c3%A9");
    asIs("/api?%41=./..");
    QTest::newRow("no path") << u""_s << QByteArray("/");
    QTest::newRow("only a query") << u"?x=1"_s << QByteArray("/?x=1");
    QTest::newRow("fragment") << u"/a?b#/c?d"_s << QByteArray("/a?b");
    QTest::newRow("brackets") << u"/a?b[]=1"_s << QByteArray("/a?b%5B%5D=1");
    QTest::newRow("not ASCII") << u"/é"_s << QByteArray("/%C3%A9");
}

void HTTPSessionTest::theTargetIsSentAsItIsWritten() {
    QFETCH(const QString, written);
    QFETCH(const QByteArray, sent);
    server.startOver(Answer::http(200));
    HTTPSession session;
    for (const auto method : {HTTPMethod::get, HTTPMethod::post}) {
        HTTPRequest request = getRequest(server.origin() + written);
        request.method = method;
        QCOMPARE(await(session.send(request)).status, 200);
        QCOMPARE(server.requests().back().target, sent);
        QCOMPARE(server.requests().back().body, QByteArray());
    }
    QCOMPARE(server.requests().size(), 2U);
}

void HTTPSessionTest::userNameAndFragmentAreNotSent() {
    server.startOver(Answer::http(401, {}, {"WWW-Authenticate: Basic realm=\"x\""}));
    HTTPSession session;
    const auto request = getRequest(u"http://me:pass@127.0.0.1:%1/a#part"_s.arg(server.port()));
    QCOMPARE(await(session.send(request)).status, 401);
    QCOMPARE(server.requests().size(), 1U);
    QCOMPARE(server.requests()[0].target, QByteArray("/a"));
    QVERIFY(!server.requests()[0].raw.contains("Authorization"));
    QCOMPARE(server.requests()[0].values("Host"),
             QList<QByteArray>{"127.0.0.1:" + QByteArray::number(server.port())});
}

void HTTPSessionTest::aHeaderValueWithALineBreakIsRefusedAndNotQuoted_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("CR LF") << QByteArray("secret\r\nX-Other: 1");
    QTest::newRow("LF at the end") << QByteArray("secret\n");
    QTest::newRow("CR at the start") << QByteArray("\rsecret");
    QTest::newRow("NUL") << QByteArray("secret\0more", 11);
}

void HTTPSessionTest::aHeaderValueWithALineBreakIsRefusedAndNotQuoted() {
    QFETCH(const QByteArray, value);
    server.startOver(Answer::http(200));
    HTTPSession session;
    HTTPRequest request = getRequest(server.origin());
    request.setHeader("X-API-Key", value);
    const auto failure = failureOf<TransportError>(session.send(request));
    QVERIFY(failure);
    QCOMPARE(failure->reason(), Reason::badHeader);
    QCOMPARE(failure->errorDescription(),
             u"The value for X-API-Key contains a line break and was not sent."_s);
    drainEvents();
    QCOMPARE(server.acceptedConnections(), 0);
}

void HTTPSessionTest::aHeaderIsReplacedWhateverItsCase() {
    server.startOver(Answer::http(200));
    HTTPSession session;
    HTTPRequest request = getRequest(server.origin());
    request.setHeader("X-Api-Key", "one");
    request.setHeader("X-API-Key", "two");
    await(session.send(request));
    QCOMPARE(server.requests()[0].values("x-api-key"), QList<QByteArray>{"two"});
}

void HTTPSessionTest::getSendsNoBodyNoAcceptAndNoContentType() {
    server.startOver(Answer::http(200));
    HTTPSession session;
    await(session.send(getRequest(server.origin() + u"/a"_s)));
    const auto& request = server.requests().at(0);
    QVERIFY(request.raw.startsWith("GET /a HTTP/1.1\r\n"));
    QVERIFY(request.raw.endsWith("\r\n\r\n"));
    QStringList names;
    for (const auto& header : request.headers) {
        names.append(QString::fromLatin1(header.name));
    }
    names.sort();
    QCOMPARE(names, QStringList({u"Accept-Encoding"_s, u"Connection"_s, u"Host"_s, u"User-Agent"_s}));
    QCOMPARE(request.values("Connection"), QList<QByteArray>{"close"});
}

void HTTPSessionTest::postWithoutABodySaysSoAndSendsNoContentType() {
    server.startOver(Answer::http(200));
    HTTPSession session;
    await(session.send(postRequest(server.origin() + u"/a?b=c"_s)));
    const auto& request = server.requests().at(0);
    QVERIFY(request.raw.startsWith("POST /a?b=c HTTP/1.1\r\n"));
    QCOMPARE(request.values("Content-Length"), QList<QByteArray>{"0"});
    QVERIFY(request.values("Content-Type").isEmpty());
    QVERIFY(request.values("Accept").isEmpty());
    QCOMPARE(server.receivedBytes(), request.raw.size());
}

void HTTPSessionTest::postCarriesItsBodyAndItsContentType() {
    server.startOver(Answer::http(200, "{}"));
    HTTPSession session;
    HTTPRequest request = postRequest(server.origin(), "code=a%2Db&x=" + QByteArray(200000, 'y'));
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    QCOMPARE(await(session.send(request)).body, QByteArray("{}"));
    QCOMPARE(server.requests().at(0).body, request.body);
    QCOMPARE(server.requests().at(0).values("Content-Type"),
             QList<QByteArray>{"application/x-www-form-urlencoded"});
}

void HTTPSessionTest::aRequestIsSentOnceWhenItsConnectionDies_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<Reason>("reason");
    const auto row = [](const char* name, const QByteArray& answer, const QByteArray& body, bool reset,
                        Reason reason) { QTest::newRow(name) << answer << body << reset << reason; };
    row("closed, no answer", {}, {}, false, Reason::interrupted);
    row("reset, no answer", {}, {}, true, Reason::interrupted);
    row("closed, no answer, with a body", {}, "a=b", false, Reason::interrupted);
    row("closed in the head", "HTTP/1.1 200 OK\r\nCont", {}, false, Reason::interrupted);
    row("no HTTP", "hello\r\n\r\n", {}, false, Reason::damaged);
}

void HTTPSessionTest::aRequestIsSentOnceWhenItsConnectionDies() {
    QFETCH(const QByteArray, answer);
    QFETCH(const QByteArray, body);
    QFETCH(const bool, reset);
    QFETCH(const Reason, reason);
    Answer script = Answer::andClose(answer);
    script.then = reset ? Answer::Then::reset : Answer::Then::close;
    server.startOver(script);
    HTTPSession session;
    for (const auto& request : {postRequest(server.origin(), body), getRequest(server.origin())}) {
        const auto failure = failureOf<TransportError>(session.send(request));
        QVERIFY(failure);
        QCOMPARE(failure->reason(), reason);
    }
    drainEvents();
    QCOMPARE(server.requests().size(), 2U);
}

void HTTPSessionTest::everyRequestHasAConnectionOfItsOwn() {
    server.startOver([](const ReceivedRequest& request) {
        return request.target == "/slow" ? Answer::silence() : Answer::http(200);
    });
    HTTPSession session;
    const auto slow = session.send(getRequest(server.origin() + u"/slow"_s));
    await(session.send(getRequest(server.origin())));
    await(session.send(postRequest(server.origin())));
    await(session.send(getRequest(server.origin())));
    QVERIFY(waitUntil([this] { return server.acceptedConnections() == 4; })); // the slow one may come last
    QVERIFY(waitUntil([this] { return server.openConnections() == 1; }));
}

void HTTPSessionTest::everyStatusIsAResponse_data() {
    QTest::addColumn<int>("status");
    for (const int status : {200, 201, 204, 299, 300, 302, 304, 307, 308, 400, 401, 403,
                             404, 405, 407, 409, 410, 418, 429, 500, 501, 503, 599}) {
        QTest::addRow("%d", status) << status;
    }
}

void HTTPSessionTest::everyStatusIsAResponse() {
    QFETCH(const int, status);
    const QByteArray body = status == 204 || status == 304 ? "" : "{\"why\": 1}";
    server.startOver(Answer::http(status, body));
    HTTPSession session;
    for (const auto method : {HTTPMethod::get, HTTPMethod::post}) {
        HTTPRequest request = getRequest(server.origin());
        request.method = method;
        const HTTPResponse response = await(session.send(request));
        QCOMPARE(response.status, status);
        if (status < 300 || status >= 400) {
            QCOMPARE(response.body, body);
        }
    }
    QCOMPARE(server.requests().size(), 2U);
}

void HTTPSessionTest::aRedirectIsAResponseAndNothingGoesToTheOtherOrigin() {
    ScriptedServer other(Answer::http(200));
    server.startOver([&other](const ReceivedRequest& request) {
        return Answer::http(request.target == "/found" ? 302 : 307, {},
                            {"Location: " + other.origin().toLatin1() + "/api/status"});
    });
    HTTPSession session;
    for (const auto& [target, status] : {std::pair{u"/found"_s, 302}, std::pair{u"/temporary"_s, 307}}) {
        for (const auto method : {HTTPMethod::get, HTTPMethod::post}) {
            HTTPRequest request = getRequest(server.origin() + target);
            request.method = method;
            request.setHeader("Authorization", "Bearer secret");
            QCOMPARE(await(session.send(request)).status, status);
        }
    }
    drainEvents();
    QCOMPARE(server.requests().size(), 4U);
    QCOMPARE(other.acceptedConnections(), 0);
}

void HTTPSessionTest::challengesAreNotAnswered_data() {
    QTest::addColumn<QByteArray>("challenge");
    QTest::newRow("Basic") << QByteArray("Basic realm=\"x\"");
    QTest::newRow("Digest") << QByteArray("Digest realm=\"x\", nonce=\"abc\", qop=\"auth\"");
    QTest::newRow("NTLM") << QByteArray("NTLM");
    QTest::newRow("Negotiate") << QByteArray("Negotiate");
}

void HTTPSessionTest::challengesAreNotAnswered() {
    QFETCH(const QByteArray, challenge);
    server.startOver(Answer::http(401, "no", {"WWW-Authenticate: " + challenge}));
    HTTPSession session;
    const HTTPResponse response = await(session.send(getRequest(server.origin())));
    QCOMPARE(response.status, 401);
    QCOMPARE(response.body, QByteArray("no"));
    drainEvents();
    QCOMPARE(server.requests().size(), 1U);
}

void HTTPSessionTest::cookiesAreNotKept() {
    server.startOver([](const ReceivedRequest& request) {
        return request.target == "/slow" ? Answer::silence() : Answer::http(200, {}, {"Set-Cookie: a=b"});
    });
    HTTPSession session;
    const auto slow = session.send(getRequest(server.origin() + u"/slow"_s));
    await(session.send(getRequest(server.origin())));
    await(session.send(getRequest(server.origin())));
    QVERIFY(server.requests().back().values("Cookie").isEmpty());
}

void HTTPSessionTest::sixRequestsToAnOriginAreUnderWayAndTheRestWaitTheirTurn() {
    server.startOver(Answer::silence());
    ScriptedServer other(Answer::http(200));
    HTTPSession session;
    std::vector<Task<HTTPResponse>> tasks;
    for (int number = 0; number < 10; ++number) {
        const QString address = server.origin() + u"/%1"_s.arg(number);
        tasks.push_back(session.send(number % 2 == 0 ? getRequest(address) : postRequest(address)));
    }
    QVERIFY(waitUntil([this] { return server.requests().size() == 6; }));
    await(session.send(getRequest(other.origin()))); // another origin has a line of its own
    QCOMPARE(server.acceptedConnections(), 6);
    tasks[7].cancel(); // while it waits
    tasks[1].cancel(); // while it is under way
    tasks[4].cancel();
    QVERIFY(waitUntil([this] { return server.requests().size() == 8; }));
    drainEvents();
    QList<QByteArray> targets;
    for (const auto& request : server.requests()) {
        targets += request.target;
    }
    std::sort(targets.begin(), targets.begin() + 6);
    std::sort(targets.begin() + 6, targets.end());
    QCOMPARE(targets, QList<QByteArray>({"/0", "/1", "/2", "/3", "/4", "/5", "/6", "/8"}));
    QCOMPARE(server.openConnections(), 6);
}

void HTTPSessionTest::aRequestThatGetsNoTurnTimesOut() {
    server.startOver(Answer::silence());
    HTTPSession session;
    std::vector<Task<HTTPResponse>> tasks;
    for (int number = 0; number < 6; ++number) {
        tasks.push_back(session.send(getRequest(server.origin())));
    }
    HTTPRequest request = getRequest(server.origin() + u"/late"_s);
    request.idleTimeout = 100ms;
    const auto failure = failureOf<TransportError>(session.send(request));
    QVERIFY(failure);
    QCOMPARE(failure->reason(), Reason::timedOut);
    QVERIFY(waitUntil([this] { return server.requests().size() == 6; }));
    QCOMPARE(server.acceptedConnections(), 6);
}

void HTTPSessionTest::nothingIsKeptOnceNoRequestIsUnderWay() {
    server.startOver(Answer::http(200));
    HTTPSession session;
    await(session.send(getRequest(server.origin())));
    await(session.send(postRequest(server.origin())));
    QVERIFY(waitUntil([this] { return server.openConnections() == 0; }));
}

void HTTPSessionTest::droppingTheTaskClosesItsConnection_data() {
    QTest::addColumn<QByteArray>("begun");
    QTest::newRow("before the answer") << QByteArray();
    QTest::newRow("in the head") << QByteArray("HTTP/1.1 200 OK\r\nCon");
    QTest::newRow("in the body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc");
}

void HTTPSessionTest::droppingTheTaskClosesItsConnection() {
    QFETCH(const QByteArray, begun);
    Answer answer;
    answer.bytes = begun;
    server.startOver(answer);
    HTTPSession session;
    const auto other = session.send(getRequest(server.origin())); // keeps the shared parts alive
    QVERIFY(waitUntil([this] { return server.requests().size() == 1; }));
    std::size_t sent = 1;
    for (const auto method : {HTTPMethod::get, HTTPMethod::post}) {
        HTTPRequest request = getRequest(server.origin());
        request.method = method;
        auto task = session.send(request);
        ++sent;
        QVERIFY(waitUntil([this, sent] { return server.requests().size() == sent; }));
        QCOMPARE(server.openConnections(), 2);
        drainEvents();
        task.cancel();
        QVERIFY(waitUntil([this] { return server.openConnections() == 1; }));
    }
}

void HTTPSessionTest::aTaskDroppedAtOnceSendsNothing() {
    server.startOver(Answer::http(200));
    HTTPSession session;
    for (const auto method : {HTTPMethod::get, HTTPMethod::post}) {
        HTTPRequest request = getRequest(server.origin() + u"/dropped"_s);
        request.method = method;
        auto task = session.send(request);
        task.cancel(); // before the loop has turned
        await(session.send(getRequest(server.origin() + u"/wanted"_s)));
        QCOMPARE(server.requests().back().target, QByteArray("/wanted"));
    }
    QCOMPARE(server.requests().size(), 2U);
}

void HTTPSessionTest::droppingOneTaskLeavesTheOthers() {
    server.startOver(Answer::silence());
    HTTPSession session;
    auto first = session.send(getRequest(server.origin() + u"/first"_s));
    QVERIFY(waitUntil([this] { return server.requests().size() == 1; }));
    server.setScript([](const ReceivedRequest&) { return Answer::http(200, "ok"); });
    auto second = session.send(getRequest(server.origin() + u"/second"_s));
    first.cancel();
    QCOMPARE(await(std::move(second)).body, QByteArray("ok"));
}

void HTTPSessionTest::theSessionMayGoWhileItsRequestsRun() {
    server.startOver(Answer::http(200, "ok"));
    auto session = std::make_unique<HTTPSession>();
    auto task = session->send(getRequest(server.origin()));
    session.reset();
    QCOMPARE(await(std::move(task)).body, QByteArray("ok"));
}

QUILLO_TEST(HTTPSessionTest, QCoreApplication)
#include "HTTPSessionTest.moc"
