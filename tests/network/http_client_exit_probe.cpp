// Starts a request on the shared HTTP client that will never be answered and
// then quits the application, the way the tray application quits with an
// upload under way.
#include "HttpClient.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: http_client_exit_probe PORT\n", stderr);
        return 2;
    }
    const std::string url = std::string("https://127.0.0.1:") + argv[1] + "/";
    QCoreApplication app(argc, argv);
    auto task = network::HttpClient::shared().start(
        network::HttpRequest{QUrl(QString::fromStdString(url)), "POST", {}, "x"},
        [](auto) { std::puts("completion ran"); });
    std::puts(task ? "started" : "not started");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}
