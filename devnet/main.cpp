// vrnt_devnet: three Varnet nodes and the TRON API simulator on 127.0.0.1, for demos and for
// running the wallet against something real without touching a public network; or, with
// --control-port, the control API through which test programs in other processes make and steer
// devnets of their own.

#include "devnet/lib/control_server.h"
#include "devnet/lib/devnet.h"
#include "devnet/lib/release_host.h"
#include "devnet/lib/tron_simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Connects the signal handler to the event loop: onSignal writes to [1] and the notifier in main
// watches [0]. Global because a signal handler gets no context argument; both stay -1 until
// installStopSignals has run.
int g_signalPipe[2] = {-1, -1};

// Can interrupt the program at nearly any instruction, so it must not allocate, lock, print or
// call into Qt. The byte's value carries nothing; its arrival alone makes the notifier in main
// stop the program.
void onSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here; the event loop picks the byte up.
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// The socket pair must exist before the handlers are set, since a signal may arrive right after
// sigaction and would otherwise write to descriptor -1. False means that one of the steps failed,
// and main then gives up.
bool installStopSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls that a signal interrupts be restarted where the system supports it,
    // instead of failing with EINTR in code that may not expect it.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

// Accepts 0 to 65535 with blanks around it, so "18081, 18082, 18083" works as one quoted argument.
// Signs such as "-1" and empty text fail in toUInt. The range test comes before the cast, which
// would turn 70000 into 4464.
std::optional<quint16> parsePort(const QString& text) {
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok);
    if (!ok || port > 65535)
        return std::nullopt;
    return static_cast<quint16>(port);
}

} // namespace

// Works in a fixed order: parse, install signal handling, then either serve the control API or
// check all options, start the devnet and print its addresses. The checks made here return 2 for a
// bad option value and 1 when something cannot be started, so scripts can tell the two apart.
int main(int argc, char* argv[]) {
    // Has to come before the notifier and the servers, which need an application object for their
    // events. As the first local it is also destroyed last.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vrnt_devnet"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local Varnet nodes and TRON API simulator on 127.0.0.1.\n"
                       "With --control-port: the control API for tests instead, also on 127.0.0.1 only."));
    parser.addHelpOption();
    const QCommandLineOption portsOption(QStringLiteral("ports"),
                                         QStringLiteral("Ports of the three nodes (0 = any free port)."),
                                         QStringLiteral("p1,p2,p3"), QStringLiteral("18081,18082,18083"));
    const QCommandLineOption tronPortOption(QStringLiteral("tron-port"),
                                            QStringLiteral("Port of the TRON API."), QStringLiteral("port"),
                                            QStringLiteral("18090"));
    const QCommandLineOption faucetOption(
        QStringLiteral("faucet"), QStringLiteral("VRNT given once to every address a node is asked about."),
        QStringLiteral("amount"), QStringLiteral("0"));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral(
            "Make node N (1-3) misbehave: down, hang, slow:MS, status:CODE[:BODY], garbage, truncate, "
            "drop; append @/path to limit it to one path. Repeatable."),
        QStringLiteral("N:fault"));
    const QCommandLineOption tronFaultOption(
        QStringLiteral("tron-fault"),
        QStringLiteral(
            "Make the TRON API misbehave: the kinds of --fault, and lost[:CODE] (carried out, then "
            "the answer is lost: a gateway's CODE, or the connection closes), error[:MESSAGE] "
            "(java-tron's {\"Error\"} answer), rate-limit[:403|429|503]; append @/path to limit "
            "it to one path."),
        QStringLiteral("fault"));
    // The default is taken from the simulator's own constant, so help text and behaviour stay in
    // step when that constant changes.
    const QCommandLineOption blockIntervalOption(
        QStringLiteral("tron-block-interval"),
        QStringLiteral("Milliseconds between two TRON blocks; 0 = blocks only when the control API asks."),
        QStringLiteral("ms"), QString::number(devnet::tron::blockIntervalMs));
    const QCommandLineOption stateOption(
        QStringLiteral("state"), QStringLiteral("Ledger file: loaded at start, written after every change."),
        QStringLiteral("file"));
    const QCommandLineOption downloadOption(QStringLiteral("download-url"),
                                            QStringLiteral("download_url that /version announces."),
                                            QStringLiteral("url"));
    const QCommandLineOption appVersionOption(QStringLiteral("app-version"),
                                              QStringLiteral("app_version that /version announces."),
                                              QStringLiteral("version"), QStringLiteral("1.0.0"));
    const QCommandLineOption releaseDirOption(
        QStringLiteral("release-dir"),
        QStringLiteral("Also serve a release host from DIR on an ephemeral port of 127.0.0.1: its files at "
                       "<host>/NAME, and DIR/release.json ({\"app_version\", \"download_url\"}; a bare file "
                       "name as download_url names a file of DIR) as the release that /version announces "
                       "instead of --app-version and --download-url. release.json is read again whenever "
                       "DIR changes: write it beside and rename it into place to publish or withdraw a "
                       "release while the devnet runs."),
        QStringLiteral("dir"));
    const QCommandLineOption strictOption(
        QStringLiteral("strict"),
        QStringLiteral("Answer a POST that gives neither Content-Length nor chunked transfer encoding with "
                       "411 Length Required and do not carry it out, as many servers and proxies do."));
    const QCommandLineOption controlOption(
        QStringLiteral("control-port"),
        QStringLiteral("Start no devnet; serve the control API on 127.0.0.1:PORT instead (0 = any free "
                       "port), through which test programs make devnets on ephemeral ports, steer them "
                       "(ledger, faults, request logs, TRON state) and remove them. A test and demo "
                       "facility: loopback only and without credentials, never to be exposed beyond "
                       "this machine. Takes none of the other options."),
        QStringLiteral("port"));
    // Used twice: to register the options and, in control mode, to refuse them. A new devnet
    // option belongs in this list; added to the parser alone, it would be silently ignored beside
    // --control-port.
    const QList<QCommandLineOption> devnetOptions{
        portsOption, tronPortOption, faucetOption,     faultOption,      tronFaultOption, blockIntervalOption,
        stateOption, downloadOption, appVersionOption, releaseDirOption, strictOption};
    parser.addOptions(devnetOptions);
    parser.addOption(controlOption);
    // Ends the program by itself for --help and for unknown options or missing values, so the code
    // below sees only a command line that parsed.
    parser.process(app);

    // Done before any server starts. A signal during startup is not lost: its byte waits in the
    // socket pair until the event loop runs and the notifier sees it.
    if (!installStopSignals()) {
        err << "vrnt_devnet: cannot install signal handlers\n";
        return 1;
    }
    QSocketNotifier stopNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        // The byte must be taken out, because the notifier keeps firing as long as the socket has
        // something to read.
        [[maybe_unused]] const auto read = ::read(g_signalPipe[0], &byte, 1);
        out << "vrnt_devnet: stopping\n";
        out.flush();
        // Makes exec() return rather than exiting on the spot, so main returns normally and the
        // destructors of the servers on its stack run.
        app.quit();
    });

    if (parser.isSet(controlOption)) {
        for (const QCommandLineOption& option : devnetOptions) {
            // isSet is true only for options given on the command line, so the default values of
            // --ports and others do not trigger the refusal.
            if (parser.isSet(option)) {
                err << "vrnt_devnet: --control-port takes no --" << option.names().first() << "\n";
                return 2;
            }
        }
        const std::optional<quint16> port = parsePort(parser.value(controlOption));
        if (!port) {
            err << "vrnt_devnet: not a port: " << parser.value(controlOption) << "\n";
            return 2;
        }
        // Lives on the stack of main until exec() returns, which keeps the API up for the whole
        // run.
        devnet::ControlServer control;
        if (!control.listen(*port)) {
            err << "vrnt_devnet: cannot listen on 127.0.0.1:" << *port << "\n";
            return 1;
        }
        out << "Control API listening on " << control.baseUrl() << "\n";
        // exec() blocks until the program stops, so without the flush a program reading this
        // output through a pipe could wait for the address indefinitely.
        out.flush();
        return app.exec();
    }

    devnet::DevnetOptions options;
    // Empty parts are kept by split: "18081,,18083" counts as three here and is then refused by
    // parsePort for its empty middle, while "18081,18082" already fails on the count.
    const QStringList ports = parser.value(portsOption).split(QLatin1Char(','));
    if (ports.size() != 3) {
        err << "vrnt_devnet: --ports needs three ports\n";
        return 2;
    }
    for (int i = 0; i < 3; ++i) {
        const std::optional<quint16> port = parsePort(ports[i]);
        if (!port) {
            err << "vrnt_devnet: not a port: " << ports[i] << "\n";
            return 2;
        }
        options.nodePorts[static_cast<std::size_t>(i)] = *port;
    }
    const std::optional<quint16> tronPort = parsePort(parser.value(tronPortOption));
    if (!tronPort) {
        err << "vrnt_devnet: not a port: " << parser.value(tronPortOption) << "\n";
        return 2;
    }
    options.tronPort = *tronPort;
    bool faucetOk = false;
    options.faucetAmount = parser.value(faucetOption).toDouble(&faucetOk);
    if (!faucetOk || options.faucetAmount < 0) {
        err << "vrnt_devnet: not an amount: " << parser.value(faucetOption) << "\n";
        return 2;
    }
    // Options are applied in the order given, so a second --fault for the same node replaces the
    // first instead of adding to it.
    for (const QString& text : parser.values(faultOption)) {
        bool indexOk = false;
        // Only the first colon separates node from fault. "2:status:503:busy" gives index 2 and
        // the rest "status:503:busy", colons included, for Fault::parse; the fault is then stored
        // at position 1, since nodes count from 1 here and the array from 0.
        const int index = text.section(QLatin1Char(':'), 0, 0).toInt(&indexOk);
        const std::optional<devnet::Fault> fault = devnet::Fault::parse(text.section(QLatin1Char(':'), 1));
        if (!indexOk || index < 1 || index > 3 || !fault) {
            err << "vrnt_devnet: bad --fault " << text << "\n";
            return 2;
        }
        options.faults[static_cast<std::size_t>(index - 1)] = *fault;
    }
    // Starts as "no fault" rather than empty, so that the dereference after the start is valid
    // when the option was not given. If it is repeated, value() takes the last one.
    std::optional<devnet::Fault> tronFault = devnet::Fault::none();
    if (parser.isSet(tronFaultOption)) {
        tronFault = devnet::Fault::parse(parser.value(tronFaultOption));
        if (!tronFault) {
            err << "vrnt_devnet: bad --tron-fault " << parser.value(tronFaultOption) << "\n";
            return 2;
        }
    }
    bool intervalOk = false;
    const int blockIntervalMs = parser.value(blockIntervalOption).toInt(&intervalOk);
    // 0 is a valid interval with a meaning of its own, so failed parsing is told by the flag and
    // not by the number.
    if (!intervalOk || blockIntervalMs < 0) {
        err << "vrnt_devnet: not a block interval: " << parser.value(blockIntervalOption) << "\n";
        return 2;
    }
    options.stateFile = parser.value(stateOption);
    options.info.downloadUrl = parser.value(downloadOption);
    options.info.appVersion = parser.value(appVersionOption);
    options.strict = parser.isSet(strictOption);

    devnet::Devnet net(options);
    QString error;
    // Node faults, ports and the state file go in with the options; a failure anywhere in the
    // start is told through the error text and ends the program.
    if (!net.start(&error)) {
        err << "vrnt_devnet: " << error << "\n";
        return 1;
    }
    // The simulator may be absent, hence the test here and again before its address is printed.
    // Its fault and block interval are not part of the options and so are set on the object
    // itself.
    if (net.tron()) {
        net.tron()->setFault(*tronFault);
        net.tron()->setBlockIntervalMs(blockIntervalMs);
    }
    // Declared outside the block so that the host lives until exec() returns, and after net so
    // that it is destroyed first: its signal runs announce, which uses net and must not outlive
    // it.
    std::unique_ptr<devnet::ReleaseHost> releases;
    if (parser.isSet(releaseDirOption)) {
        releases = std::make_unique<devnet::ReleaseHost>(parser.value(releaseDirOption));
        if (!releases->listen()) {
            err << "vrnt_devnet: cannot serve the release folder " << parser.value(releaseDirOption) << "\n";
            return 1;
        }
        // What /version tells follows release.json; without one, the options' values.
        const auto announce = [&net, &releases, flags = options.info] {
            // Each call starts again from the command line's values, of which the lambda holds a
            // copy. Changing one kept object instead would leave a withdrawn release announced.
            devnet::NodeInfo info = flags;
            if (const auto& release = releases->release()) {
                info.appVersion = release->appVersion;
                info.downloadUrl = release->downloadUrl;
            }
            // setInfo replaces the whole of a node's info, which is why the copy also has to carry
            // the version that a release does not set. All three nodes announce the same release.
            for (int i = 0; i < 3; ++i)
                net.node(i).setInfo(info);
        };
        QObject::connect(releases.get(), &devnet::ReleaseHost::releaseChanged, &app, announce);
        // The signal reports only later changes, and one sent during listen() came before the
        // connection, so a release already in the folder needs this first call. Connecting before
        // calling leaves no gap between the two.
        announce();
        out << "Release host listening on " << releases->baseUrl() << "\n";
    }
    const QStringList urls = net.nodeUrls();
    // Counted from 1 to match the node numbers that --fault takes.
    for (int i = 0; i < urls.size(); ++i)
        out << "Varnet node " << (i + 1) << " listening on " << urls[i] << "\n";
    if (net.tron())
        out << "TRON API listening on " << net.tronUrl() << "\n";
    // All node addresses in node order on one line of the form NAME=value, so a script can pick it
    // out without parsing the sentences above it.
    out << "VRNT_NODES=" << urls.join(QLatin1Char(',')) << "\n";
    out.flush();
    return app.exec();
}
