// The shared HTTP client against a real local HTTPS server.
#include "HttpClient.h"
#include "HttpHeaderFields.h"
#include "descriptor_listing.h"
#include "network_fixture.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace {

using network::HttpError;
using network::HttpHeaders;
using network::HttpRequest;
using network::HttpResponse;
using testsupport::HttpsServer;
using testsupport::ServerRule;
using testsupport::TestCertificates;
using namespace std::chrono_literals;

// An outcome as the checks read it, with the thread its completion ran on.
struct Outcome {
    // Outcome::of sets either body or error, never both. response may be present in either case.
    std::optional<QByteArray> body;
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
    std::thread::id thread;

    // HttpOutcome's body holds either the data or a failure. Because of() runs inside the
    // completion, the thread id it records is the completion's thread.
    static Outcome of(network::HttpOutcome outcome) {
        Outcome read{{}, std::move(outcome.response), {}, std::this_thread::get_id()};
        if (outcome.body) {
            read.body = std::move(outcome.body).value();
        } else {
            read.error = outcome.body.failure();
        }
        return read;
    }
};

class HttpClientTest : public testsupport::NetworkTest {
protected:
    // Sends `request` and waits until its completion has returned; callers
    // stop when it did not. The completion may outlive a failed call, so it
    // shares the promise.
    testing::AssertionResult send(HttpRequest request, Outcome &outcome) {
        return send(client_, std::move(request), outcome);
    }
    static testing::AssertionResult send(network::HttpClient &client, HttpRequest request,
                                         Outcome &outcome) {
        auto promise = std::make_shared<std::promise<Outcome>>();
        auto future = promise->get_future();
        auto task = client.start(std::move(request), [promise](network::HttpOutcome outcome) {
            promise->set_value(Outcome::of(std::move(outcome)));
        });
        // A null task means the client refused the request, as it does after shutDown.
        if (task == nullptr) {
            return testing::AssertionFailure() << "the client did not start the request";
        }
        // task->wait must succeed, and the future must already be ready with no further wait. A
        // task that ended without its completion having set the promise counts as a failure.
        if (!task->wait(20s) || future.wait_for(0s) != std::future_status::ready) {
            return testing::AssertionFailure() << "no completion within 20 seconds";
        }
        outcome = future.get();
        return testing::AssertionSuccess();
    }

    // post always sends Content-Type text/plain. Tests that need other headers build an
    // HttpRequest themselves.
    static HttpRequest post(const std::string &url, const QByteArray &body) {
        return HttpRequest{
            QUrl(QString::fromStdString(url)), "POST", {{"Content-Type", "text/plain"}}, body};
    }
};

TEST_F(HttpClientTest, ErrorStatusesAreAnswersWithTheirBodyOnABackgroundThread) {
    // Each status gets a fresh server. Error statuses must arrive as responses with their body,
    // not as errors.
    for (const int status : {200, 400, 401, 404, 500, 503}) {
        SCOPED_TRACE(status);
        HttpsServer server(certificates_,
                           {ServerRule{"", "", status, {{"X-Kind", "test"}}, "answer"}});
        Outcome outcome;
        ASSERT_TRUE(send(post(server.baseUrl() + "/path?q=1", "hello"), outcome));

        EXPECT_NE(outcome.thread, std::this_thread::get_id());
        EXPECT_FALSE(outcome.error);
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->statusCode, status);
        // The field is looked up as "x-kind" against "X-Kind" sent by the server, so lookup
        // ignores case.
        EXPECT_EQ(outcome.response->value("x-kind"), QByteArray("test"));
        EXPECT_EQ(outcome.body, QByteArray("answer"));

        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, "/path?q=1");
        EXPECT_EQ(requests[0].body, "hello");
    }
}

// Worked case: "X-B: 1", "X-A:2" and "x-b:  3 " give X-B the value "1, 3", with values trimmed and
// the first spelling kept, placed after X-A.
TEST(HttpHeaderFields, AreReadFromTheLinesAsSent) {
    const struct {
        const char *what;
        std::vector<QByteArray> lines;
        HttpHeaders fields;
    } cases[] = {
        {"repeated names in any case join where the last stands",
         {"X-B: 1", "X-A:2", "x-b:  3 "},
         {{"X-A", "2"}, {"X-B", "1, 3"}}},
        {"folded lines continue the value", {"X-Long: a", " b ", "\tc"}, {{"X-Long", "a b c"}}},
        {"lines without a name are dropped with their folds",
         {"garbage", " more", ": v", "X: y"},
         {{"X", "y"}}},
        {"names that are not text are kept",
         {"X-\xff: bad", "X-Good: yes"},
         {{"X-\xff", "bad"}, {"X-Good", "yes"}}},
        {"an empty value", {"X-Empty:"}, {{"X-Empty", ""}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(network::headerFields(c.lines), c.fields) << c.what;
    }
}

TEST_F(HttpClientTest, RepeatedHeaderFieldsAreJoinedIntoOne) {
    HttpsServer server(certificates_,
                       {ServerRule{"", "", 200, {{"X-B", "1"}, {"X-A", "2"}, {"X-B", "3"}}, ""}});
    Outcome outcome;
    ASSERT_TRUE(send(post(server.baseUrl() + "/", ""), outcome));
    ASSERT_TRUE(outcome.response);
    // Sent as X-B, X-A, X-B, then Content-Length. The joined X-B stands where its last occurrence
    // was, after X-A.
    const network::HttpHeaders expected{{"X-A", "2"}, {"X-B", "1, 3"}, {"Content-Length", "0"}};
    EXPECT_EQ(outcome.response->headers, expected);
    EXPECT_EQ(outcome.body, QByteArray());
}

TEST_F(HttpClientTest, AServerWithAnUntrustedCertificateIsNeverTalkedTo) {
    // The certificates come from an authority the client does not trust. The handshake fails
    // before anything is sent, so the server records no request.
    const TestCertificates stranger = TestCertificates::make(folder_ / "stranger");
    HttpsServer server(stranger, {ServerRule{}});
    Outcome outcome;
    ASSERT_TRUE(send(post(server.baseUrl() + "/", "secret"), outcome));

    ASSERT_TRUE(outcome.error);
    EXPECT_FALSE(outcome.response);
    EXPECT_FALSE(outcome.body);
    EXPECT_NE(outcome.error->fullDescription.find("SslHandshakeFailedError"), std::string::npos)
        << outcome.error->fullDescription;
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClientTest, TheHostNameIsCheckedAgainstTheCertificate) {
    // Trusted, but made out for 127.0.0.1 alone.
    const TestCertificates addressOnly =
        TestCertificates::make(folder_ / "address-only", "IP:127.0.0.1");
    // The client now trusts this authority, whose certificate names only the IP address.
    client_.setTrustedAuthorities(addressOnly.authority);
    HttpsServer server(addressOnly, {ServerRule{"", "", 200, {}, "ok"}});

    Outcome byAddress;
    ASSERT_TRUE(send(post(server.baseUrl() + "/", "x"), byAddress));
    EXPECT_FALSE(byAddress.error);
    EXPECT_EQ(byAddress.body, QByteArray("ok"));

    Outcome byName;
    ASSERT_TRUE(
        send(post("https://localhost:" + std::to_string(server.port()) + "/", "secret"), byName));
    ASSERT_TRUE(byName.error);
    EXPECT_NE(byName.error->fullDescription.find("SslHandshakeFailedError"), std::string::npos)
        << byName.error->fullDescription;
    // Only the request by address reached the server. The one by name failed in the handshake.
    EXPECT_EQ(server.requests().size(), 1u);
}

// Only the transport's own fields join the caller's: no "Expect:
// 100-continue" before a large body, no content type the caller did not set.
TEST_F(HttpClientTest, RequestsGoOutAsGiven) {
    HttpsServer server(certificates_, {ServerRule{"", "", 200, {}, "ok"}});
    // A 3 MiB body is the case where a transport might add Expect or chunking, both of which are
    // checked absent below.
    const QByteArray large(3 << 20, 'z');
    const struct {
        const char *method;
        HttpHeaders headers;
        QByteArray body;
        std::optional<std::string> contentType;
    } cases[] = {
        {"POST", {{"Content-Type", "application/octet-stream"}}, large, "application/octet-stream"},
        {"PATCH", {}, "{}", std::nullopt},
        {"PUT", {{"X-Empty", ""}}, "", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        const std::size_t before = server.requests().size();
        Outcome outcome;
        ASSERT_TRUE(send(HttpRequest{QUrl(QString::fromStdString(server.baseUrl() + "/a?b=c")),
                                     c.method, c.headers, c.body},
                         outcome));
        EXPECT_FALSE(outcome.error);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1);
        const testsupport::RecordedRequest &request = requests.back();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, "/a?b=c");
        EXPECT_EQ(request.body, c.body.toStdString());
        EXPECT_EQ(request.header("Content-Type"), c.contentType);
        // Content-Length always matches the body, including 0 for the empty PUT.
        EXPECT_EQ(request.header("Content-Length"), std::to_string(c.body.size()));
        EXPECT_EQ(request.header("Expect"), std::nullopt);
        EXPECT_EQ(request.header("Transfer-Encoding"), std::nullopt);
        for (const auto &[name, value] : c.headers) {
            EXPECT_EQ(request.header(name.toStdString()), value.toStdString());
        }
    }
}

TEST_F(HttpClientTest, TransportFailuresReachTheCompletionAsErrors) {
    // A port that nothing listens on.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(probe);
    const std::string closedPort = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    Outcome refused;
    ASSERT_TRUE(send(post(closedPort + "/", "x"), refused));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->localizedDescription, "Connection refused");
    // rfind(prefix, 0) == 0 checks that the full description starts with the method, the URL and "
    // failed: ".
    EXPECT_EQ(refused.error->fullDescription.rfind("POST " + closedPort + "/ failed: ", 0), 0u)
        << refused.error->fullDescription;

    // Judged by the outcomes below, the rule for /close drops the connection and the rule for
    // /hang never answers.
    HttpsServer server(certificates_, {ServerRule{"POST", "/close", 200, {}, "", true},
                                       ServerRule{"POST", "/hang", 200, {}, "", false, true}});
    Outcome closed;
    ASSERT_TRUE(send(post(server.baseUrl() + "/close", "x"), closed));
    ASSERT_TRUE(closed.error);
    EXPECT_FALSE(closed.response);
    EXPECT_EQ(closed.error->localizedDescription, "Connection closed");
    // Sent once: a request is never resent after the server hung up.
    EXPECT_EQ(server.requests().size(), 1u);

    HttpRequest slow = post(server.baseUrl() + "/hang", "x");
    // The 300 ms request timeout ends the hanging request well inside send's 20 s wait.
    slow.timeout = 300ms;
    Outcome timedOut;
    ASSERT_TRUE(send(slow, timedOut));
    ASSERT_TRUE(timedOut.error);
    EXPECT_EQ(timedOut.error->localizedDescription, "The request timed out.");
}

// name labels the case in test names and in gtest output.
struct RedirectCase {
    const char *name;
    int status;
    const char *method;
    const char *methodThere; // the method of the request to the new address
    const char *bodyThere;
};
// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const RedirectCase &c, std::ostream *os) {
    *os << c.name;
}

class HttpClientRedirects : public HttpClientTest,
                            public testing::WithParamInterface<RedirectCase> {};

// /old answers with the case's status and a relative Location. requests[1] is the follow-up to
// /new on the same server.
TEST_P(HttpClientRedirects, AreFollowedOnHttpsAsBrowsersDo) {
    const RedirectCase &c = GetParam();
    HttpsServer server(certificates_, {ServerRule{"", "/old", c.status, {{"Location", "/new"}}, ""},
                                       ServerRule{"", "/new", 200, {}, "moved"}});
    Outcome outcome;
    ASSERT_TRUE(send(HttpRequest{QUrl(QString::fromStdString(server.baseUrl() + "/old")),
                                 c.method,
                                 {{"Content-Type", "application/json"}},
                                 "{}"},
                     outcome));
    ASSERT_TRUE(outcome.response);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.response->statusCode, 200);
    EXPECT_EQ(outcome.body, QByteArray("moved"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, c.methodThere);
    EXPECT_EQ(requests[1].target, "/new");
    EXPECT_EQ(requests[1].body, c.bodyThere);
}

// The generator lambda turns each case's name into the instance's name, e.g.
// Cases/HttpClientRedirects.AreFollowedOnHttpsAsBrowsersDo/SeeOtherFetches.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientRedirects,
    testing::Values(RedirectCase{"TemporaryKeepsMethodAndBody", 307, "PATCH", "PATCH", "{}"},
                    RedirectCase{"PermanentKeepsMethodAndBody", 308, "POST", "POST", "{}"},
                    RedirectCase{"SeeOtherFetches", 303, "PATCH", "GET", ""},
                    RedirectCase{"FoundAfterPostFetches", 302, "POST", "GET", ""},
                    RedirectCase{"MovedKeepsPatch", 301, "PATCH", "PATCH", "{}"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, ARedirectLoopEndsWithAnError) {
    HttpsServer server(certificates_, {ServerRule{"", "/", 307, {{"Location", "/again"}}, ""}});
    Outcome outcome;
    ASSERT_TRUE(send(post(server.baseUrl() + "/", "x"), outcome));
    ASSERT_TRUE(outcome.error);
    EXPECT_NE(outcome.error->fullDescription.find("TooManyRedirectsError"), std::string::npos)
        << outcome.error->fullDescription;
    // Eleven requests reach the server: the first and ten followed redirections, before
    // TooManyRedirectsError ends it.
    EXPECT_EQ(server.requests().size(), 11u);
}

TEST_F(HttpClientTest, AnInsecureRedirectIsNotFollowed) {
    HttpsServer server(certificates_,
                       {ServerRule{"", "", 302, {{"Location", "http://127.0.0.1:9/"}}, ""}});
    Outcome outcome;
    ASSERT_TRUE(send(post(server.baseUrl() + "/", "x"), outcome));
    ASSERT_TRUE(outcome.error);
    EXPECT_NE(outcome.error->fullDescription.find("InsecureRedirectError"), std::string::npos)
        << outcome.error->fullDescription;
    EXPECT_EQ(server.requests().size(), 1u);
}

// libcurl is loaded by the first request. Without it nothing can be sent, yet
// every request ends, once, with an error that says why.
TEST(HttpClientWithoutCurl, EveryRequestFailsOnceWithTheReason) {
    // The client is given a library path. The first case has no such file; the second loads a
    // library that lacks curl_global_init.
    const struct {
        const char *what;
        std::string library;
        std::string reason;
    } cases[] = {
        {"no such file", "/nonexistent/libcurl.so.4",
         "/nonexistent/libcurl.so.4: cannot open shared object file"},
        {"a library without curl's functions", "libc.so.6", "undefined symbol: curl_global_init"},
    };
    const std::string url = "https://127.0.0.1:9/upload";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::mutex mutex;
        std::vector<Outcome> outcomes;
        network::HttpClient client(c.library);
        // The second request starts once the first has failed.
        for (int request = 0; request < 2; ++request) {
            auto task =
                client.start(HttpRequest{QUrl(QString::fromStdString(url)), "POST", {}, "x"},
                             [&](network::HttpOutcome outcome) {
                                 std::lock_guard lock(mutex);
                                 outcomes.push_back(Outcome::of(std::move(outcome)));
                             });
            ASSERT_NE(task, nullptr);
            // Waiting on each task before starting the next makes the second request start after
            // the first has failed. Both outcomes must then carry the loading reason.
            ASSERT_TRUE(task->wait(20s));
        }
        // After shutDown, no completion can still append, so outcomes is read below without the
        // mutex.
        client.shutDown();

        ASSERT_EQ(outcomes.size(), 2u);
        for (const Outcome &outcome : outcomes) {
            EXPECT_FALSE(outcome.body);
            EXPECT_FALSE(outcome.response);
            ASSERT_TRUE(outcome.error);
            const std::string &text = outcome.error->localizedDescription;
            EXPECT_EQ(text.rfind("libcurl cannot be loaded: ", 0), 0u) << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
            EXPECT_EQ(outcome.error->fullDescription.rfind("POST " + url + " failed: ", 0), 0u)
                << outcome.error->fullDescription;
        }
    }
}

TEST_F(HttpClientTest, ShutDownDropsRunningRequestsAndRefusesNewOnes) {
    HttpsServer server(certificates_, {ServerRule{"", "", 200, {}, "", false, true}});
    std::atomic<int> completions = 0;
    auto task = client_.start(post(server.baseUrl() + "/", "x"), [&](auto) { ++completions; });
    ASSERT_NE(task, nullptr);
    // The hanging rule keeps the request open, and waiting for it on the server ensures it is
    // under way before shutDown.
    server.waitForRequests(1);

    client_.shutDown();
    // After shutDown the task is already finished, its completion never runs, and start returns
    // null.
    EXPECT_TRUE(task->wait(0s));
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(client_.start(post(server.baseUrl() + "/", "x"), [&](auto) {}), nullptr);
}

// libcurl takes at most 300 KiB of response head, and 100 KiB in one line.
TEST_F(HttpClientTest, AResponseHeadArrivesWholeOrTheRequestFailsSayingWhy) {
    const std::string cutHead = "HTTP/1.1 200 Test\r\nX-A: 1\r\n";
    const struct {
        const char *what;
        ServerRule answer;
        std::size_t fields;  // header fields of a response that arrived
        std::string failure; // the start of the error's text otherwise
    } cases[] = {
        {"3,000 lines (216 KB)",
         {"", "", 200, testsupport::manyHeaderFields(3000), "ok"},
         3001,
         ""},
        {"6,000 lines (432 KB)",
         {"", "", 200, testsupport::manyHeaderFields(6000), "ok"},
         0,
         "Too large response headers: "},
        {"one line of 200 KB",
         {"", "", 200, {{"X-Big", std::string(200000, 'b')}}, "ok"},
         0,
         "Too large response header line"},
        {"connection dropped within the head",
         {"", "", 200, {{"X-A", "1"}, {"X-B", "2"}}, "ok", false, false, {}, cutHead.size()},
         0,
         "Connection closed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HttpsServer server(certificates_, {c.answer});
        Outcome outcome;
        ASSERT_TRUE(send(post(server.baseUrl() + "/", "x"), outcome));
        if (c.failure.empty()) {
            EXPECT_FALSE(outcome.error) << outcome.error->fullDescription;
            ASSERT_TRUE(outcome.response);
            EXPECT_EQ(outcome.response->headers.size(), c.fields);
            // The last generated field must hold its full value, which shows the whole head
            // arrived.
            EXPECT_EQ(outcome.response->value(testsupport::manyHeaderName(2999).c_str()),
                      QByteArray(56, 'v'));
            EXPECT_EQ(outcome.body, QByteArray("ok"));
            continue;
        }
        // On a failure the completion gets no partial response, even though some header lines
        // arrived.
        EXPECT_FALSE(outcome.response) << outcome.response->headers.size() << " header fields";
        EXPECT_FALSE(outcome.body);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->localizedDescription.rfind(c.failure, 0), 0u)
            << outcome.error->fullDescription;
    }
}

TEST_F(HttpClientTest, TrailerFieldsAreNoHeaderFields) {
    HttpsServer server(
        certificates_,
        {ServerRule{
            "", "", 200, {{"X-Kind", "test"}}, "answer", false, false, {{"X-Trailer", "t"}}}});
    Outcome outcome;
    ASSERT_TRUE(send(post(server.baseUrl() + "/", "x"), outcome));
    EXPECT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.response);
    // The chunked body's X-Trailer is not merged into the header fields. Transfer-Encoding shows
    // the body came chunked.
    const HttpHeaders expected{{"X-Kind", "test"}, {"Transfer-Encoding", "chunked"}};
    EXPECT_EQ(outcome.response->headers, expected);
    EXPECT_EQ(outcome.body, QByteArray("answer"));
}

// The run's own children get no descriptor they were not given, whatever its
// flags; any other program that the application starts (a file manager, say)
// inherits every descriptor that is not closed on exec.
TEST_F(HttpClientTest, AChildStartedPlainlyInheritsNoDescriptorOfTheClient) {
    // The hanging request keeps the client's connection open while the child starts, so its socket
    // is a descriptor that could be inherited.
    HttpsServer server(certificates_, {ServerRule{"", "", 200, {}, "", false, true}});
    const testsupport::DescriptorMap before = testsupport::openDescriptors();
    auto task = client_.start(post(server.baseUrl() + "/", "x"), [](auto) {});
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(server.waitForRequests(1).size(), 1u);

    const auto listing = folder_ / "inherited.fds";
    std::string program = DESCRIPTOR_PROBE;
    std::string file = listing.string();
    char *argv[] = {program.data(), file.data(), nullptr};
    pid_t pid = -1;
    // With no file actions, the child inherits every descriptor that is not close-on-exec. The
    // probe writes its list to the file.
    ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    testsupport::DescriptorMap leaked;
    for (const auto &[fd, target] : testsupport::readDescriptorListing(listing)) {
        const auto earlier = before.find(fd);
        // Descriptors 0 to 2 are ignored. Another counts as leaked if it was not open before, or
        // if it now refers to something else under the same number.
        if (fd > 2 && (earlier == before.end() || earlier->second != target)) {
            leaked[fd] = target;
        }
    }
    EXPECT_TRUE(leaked.empty()) << testsupport::describe(leaked);
}

// Each entry under /proc/self/task is named by the id of one thread of this process.
std::set<std::string> threadIds() {
    std::set<std::string> ids;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(entry.path().filename().string());
    }
    return ids;
}

struct ThreadState {
    char state = '?';
    long switches = 0; // voluntary and involuntary: each time it left the processor
};

// Reads the thread's status file. The "ctxt_switches:" match catches both voluntary_ctxt_switches
// and nonvoluntary_ctxt_switches, which are summed.
ThreadState threadState(const std::string &id) {
    std::ifstream status("/proc/self/task/" + id + "/status");
    ThreadState thread;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("State:", 0) == 0) {
            // "State:" is 6 characters, so skipping blanks from there turns "State:\tS (sleeping)"
            // into 'S'.
            thread.state = line.at(line.find_first_not_of(" \t", 6));
        } else if (line.find("ctxt_switches:") != std::string::npos) {
            thread.switches += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return thread;
}

// After its request the client's thread has nothing to do: it sleeps until
// the next request comes, however long that takes, and then serves it.
TEST_F(HttpClientTest, AnIdleClientsThreadSleepsUntilTheNextRequest) {
    HttpsServer server(certificates_, {ServerRule{"", "", 200, {}, "ok"}});
    const std::set<std::string> before = threadIds();
    // A client of its own, not the fixture's, so its single new thread can be found by comparing
    // thread ids before and after.
    network::HttpClient client;
    client.setTrustedAuthorities(certificates_.authority);
    std::vector<std::string> started;
    std::ranges::set_difference(threadIds(), before, std::back_inserter(started));
    ASSERT_EQ(started.size(), 1u);
    const std::string thread = started.front();

    Outcome first;
    ASSERT_TRUE(send(client, post(server.baseUrl() + "/", "x"), first));
    // Asleep, and still so a moment later: done with the request.
    ThreadState settled = threadState(thread);
    // Up to 100 readings 100 ms apart. The thread is settled once two readings in a row show it
    // sleeping with the same switch count.
    for (int tries = 0; tries < 100; ++tries) {
        std::this_thread::sleep_for(100ms);
        const ThreadState now = threadState(thread);
        if (now.state == 'S' && settled.state == 'S' && now.switches == settled.switches) {
            break;
        }
        settled = now;
    }
    ASSERT_EQ(settled.state, 'S');
    std::this_thread::sleep_for(3s);
    // Any context switch within 3 s means the idle thread woke up.
    EXPECT_EQ(threadState(thread).switches - settled.switches, 0) << "wake-ups in 3 seconds";

    Outcome second;
    // The same thread must still serve a request after the long sleep.
    ASSERT_TRUE(send(client, post(server.baseUrl() + "/", "y"), second));
    EXPECT_EQ(second.body, QByteArray("ok"));
}

} // namespace
