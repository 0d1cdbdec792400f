#include "shell/ConsoleApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QIcon>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "console/window/FormBuilder.h"
#include "console/window/PortNoteLog.h"
#include "console/Texts.h"
#include "console/window/frmMain.h"
#include "platform/FileSizeSignal.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qtcore/QtTimer.h"
#include "port/net/qt/RoutedPorts.h"
#include "port/serial/PortMap.h"
#include "port/serial/SerialPComm.h"
#include "shell/LanguageChoice.h"
#include "shell/Module1.h"
#include "sim/SimLine.h"
#ifdef __unix__
#include "sim/pty/PtyHost.h"
#endif

namespace vx {

namespace {

constexpr int kSimulatedPort = 1;

// The module a newcomer meets with --simulate: station 1 at 9600 bit/s, readings near room
// temperature, and channel 6 open so that the fault marker can be seen.
sim::ModuleConfig SimulatedModuleConfig()
{
    sim::ModuleConfig config;
    config.stationAddress = 1;
    config.moduleBaudCode = 5;
    config.openCircuit[5] = true;
    return config;
}

// "simulated module, station 1, 9600 bit/s": what the user needs to reach it.
std::string ModuleDescription()
{
    const sim::SimModule module(SimulatedModuleConfig());
    return "simulated module, station " + std::to_string(module.stationAddress()) + ", " +
           std::to_string(module.listeningBaud()) + " bit/s,";
}

// The serial library the window runs on, with whatever keeps it alive.
struct SerialSide {
    std::unique_ptr<PortMap> map;
    std::unique_ptr<PComm> comm;
#ifdef __unix__
    std::unique_ptr<sim::PtyHost> host;
#endif
    std::unique_ptr<sim::SimLine> line;
    std::string description;
    // Where the simulated module is and how to reach it; none on this machine's own ports.
    std::optional<SimulatedModule> simulated;
};

SerialSide MakeSerialSide(bool simulate, SettingsStore& settings, const std::string& appName, TickClock& clock)
{
    SerialSide side;
    if (!simulate) {
        side.map = std::make_unique<PortMap>(settings, appName);
        // A [Ports] entry tcp://HOST:PORT or modbus-tcp://HOST[:PORT] is a network port.
        side.comm = MakeRoutedPorts(*side.map);
        return side;
    }
    const sim::SimModule module(SimulatedModuleConfig());
    side.simulated = SimulatedModule{kSimulatedPort, module.stationAddress(), module.listeningBaud()};
#ifdef __unix__
    // The module on a pseudo-terminal, reached through the real serial path.
    std::string error;
    side.host = sim::PtyHost::start(SimulatedModuleConfig(), &error);
    if (side.host) {
        side.map = std::make_unique<PortMap>(std::map<int, std::string>{{kSimulatedPort, side.host->slavePath()}});
        side.comm = std::make_unique<SerialPComm>(*side.map);
        side.description = ModuleDescription() + " on " + side.host->slavePath() + " as COM1";
        return side;
    }
    std::fprintf(stderr, "vx36-console: no pseudo-terminal (%s); the simulated module is on an in-process line\n",
                 error.c_str());
#endif
    side.line = std::make_unique<sim::SimLine>(clock);
    side.line->attachModule(kSimulatedPort, SimulatedModuleConfig());
    side.description = ModuleDescription() + " on an in-process line as COM1";
    return side;
}

}  // namespace

int RunConsole(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("vx36-console"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Commissioning console for the VX36-M eight-channel RTD temperature transmitter.\n\n"
                       "Exit status: 0 when the window is closed; 2 for an unknown option."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Run against a simulated module on COM1 instead of this "
                                                     "machine's serial ports."));
    parser.addOption(simulate);
    const QCommandLineOption lang(QStringLiteral("lang"),
                                  QStringLiteral("The window's language: zh (Chinese) or en (English). Without it, the "
                                                 "language chosen in the window; without that, the system's: English "
                                                 "for an English system language, Chinese for any other."),
                                  QStringLiteral("zh|en"));
    parser.addOption(lang);

    // --help and --version are answered before any window system is asked for: they work without
    // a display. Qt's own options (-platform ...) are not known yet, so errors wait for the second
    // reading, after the application object has taken those out.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    parser.parse(arguments);
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")) || parser.isSet(version)) {
        QCoreApplication core(argc, argv);
        parser.process(core);  // prints and exits
        return 0;
    }

    // An option that is neither ours nor Qt's own is refused before a display is asked for.
    static const QStringList qtOptions = {
        "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
        "reverse", "session", "display", "geometry", "style", "stylesheet", "widgetcount", "nograb", "dograb", "sync",
        "qmljsdebugger", "name", "title", "icon"};
    QStringList unknown = parser.unknownOptionNames();
    unknown.erase(std::remove_if(unknown.begin(), unknown.end(),
                                 [](const QString& name) { return name.size() == 1 || qtOptions.contains(name); }),
                  unknown.end());
    const auto refuse = [](const QString& error) {
        std::fprintf(stderr, "vx36-console: %s\nTry 'vx36-console --help'.\n", qPrintable(error));
        return 2;
    };
    if (!unknown.isEmpty())
        return refuse(QStringLiteral("unknown option '%1'").arg(unknown.front()));
    std::optional<Language> language;
    if (parser.isSet(lang)) {
        language = LanguageOfCode(parser.value(lang).toStdString());
        if (!language)
            return refuse(QStringLiteral("unknown language '%1' for --lang (zh or en)").arg(parser.value(lang)));
    }

    // A save under a file-size limit fails with EFBIG and is reported, instead of ending the console.
    IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    InitConsoleResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vx36/vx36-console.png")));
    if (!parser.parse(QCoreApplication::arguments()))
        return refuse(parser.errorText());

    QtTimerFactory timers;
    QtTickClock clock;
    QtEventPump pump;
    QtMessageBox messages;
    QtSettingsStore settings;
    QtShell shell;
    const std::string appName = ApplicationName();

    // The language before any window: every text is given in it from the first.
    // Qt's own dialogs and buttons (file dialogs, 确定 and 取消) speak it too: Qt's catalogue of that
    // language comes with the console's, Chinese only for Chinese.
    const std::unique_ptr<QtTranslation> translation = InstallLanguage(
        ChooseLanguage(language, LanguageOfCode(settings.read(appName, kLanguageSection, kLanguageKey, "")),
                       SystemLanguages()),
        CatalogueFolders());
    UseWindowFontForQtDialogs();

    SerialSide side = MakeSerialSide(parser.isSet(simulate), settings, appName, clock);
    PComm& comm = side.line ? static_cast<PComm&>(*side.line) : *side.comm;
    if (!side.description.empty())
        std::fprintf(stderr, "vx36-console: %s\n", side.description.c_str());

    PortNoteLog portNotes(comm);
    // Closing the main window unloads it (its port is closed then); the object itself lives until
    // the program ends, so nothing under way in its timers' ticks outlives it.
    std::unique_ptr<frmMain> mainWindow;
    Main(timers, shell, [&] {
        mainWindow = std::make_unique<frmMain>(
            ConsoleEnvironment{timers, clock, pump, messages, settings, comm, appName, side.map.get(), side.simulated});
        messages.setParent(mainWindow.get());
        portNotes.attach(*mainWindow);
        CentreOnScreen(mainWindow.get());
        mainWindow->show();
    });
    const int code = QApplication::exec();
    portNotes.detach();
    mainWindow.reset();  // before the serial side it holds open goes
    return code;
}

}  // namespace vx
