// Network port notes as the window's log shows them, and the notes that wait for the window.

#include <gtest/gtest.h>

#include <QString>

#include "console/window/PortNoteLog.h"
#include "console/Texts.h"
#include "support/RecordingPComm.h"
#include "support/qt/ConsoleHarness.h"

namespace vx {
namespace {

// Builds the expected note text: QString::arg fills %1 with the port "5" and %2 with the address,
// and a non-empty third then fills the lowest marker left, so kNetConnected with "19200" gets its
// rate.
std::string Expected(const char* pattern, const QString& third = {})
{
    QString text = QString::fromUtf8(pattern).arg(QStringLiteral("5"), QStringLiteral("tcp://10.0.0.5:4001"));
    // An empty third skips the second arg entirely, so a pattern with only the port and the
    // address is left as it is.
    return (third.isEmpty() ? text : text.arg(third)).toStdString();
}

// A connection's failure in the words of the open failure, the port named as the notes name it.
std::string ExpectedNamed(const char* pattern)
{
    // The port's own name is formatted through Expected first, then set into %1 of the
    // open-failure reason, matching how PortNoteText names the port in those three failures.
    return QString::fromUtf8(pattern).arg(QString::fromStdString(Expected(text::kNetPortName))).toStdString();
}

TEST(PortNoteText, EachNoteHasItsOwnWords)
{
    // what is left at its default, which the first expectation reads as the connected note.
    PortNote note;
    note.port = 5;
    note.address = "tcp://10.0.0.5:4001";
    note.rate = 19200;
    EXPECT_EQ(PortNoteText(note), Expected(text::kNetConnected, QStringLiteral("19200")));
    note.what = PortNote::What::Dropped;
    EXPECT_EQ(PortNoteText(note), Expected(text::kNetDropped));
    note.what = PortNote::What::Discarded;
    note.count = 11;
    EXPECT_EQ(PortNoteText(note), Expected(text::kNetDiscarded, QStringLiteral("11")));

    struct Case {
        PortFailure fault;
        std::string text;
    };
    note.what = PortNote::What::OpenFailed;
    // Set once for every case, but only the NetworkError text is expected to carry it; the other
    // four failures must ignore the detail.
    note.detail = "Network unreachable";
    for (const Case& c : {Case{PortFailure::BadAddress, Expected(text::kNetBadAddress)},
                          Case{PortFailure::HostNotFound, ExpectedNamed(text::kOpenHostNotFoundReason)},
                          Case{PortFailure::Refused, ExpectedNamed(text::kOpenConnectionRefusedReason)},
                          Case{PortFailure::TimedOut, ExpectedNamed(text::kOpenConnectTimedOutReason)},
                          Case{PortFailure::NetworkError, Expected(text::kNetError, QStringLiteral("Network unreachable"))}}) {
        note.fault = c.fault;
        EXPECT_EQ(PortNoteText(note), c.text);
    }
}

// A library with notes, for the log.
class NotingPComm : public test::RecordingPComm, public PortInfo {
public:
    // Fixed answers for any port, so the log's texts depend only on the note raised.
    PortKind portKind(int) const override { return PortKind::RawTcp; }
    std::string portAddress(int) const override { return "tcp://10.0.0.5:4001"; }
    PortFailure portFault(int) const override { return PortFailure::None; }
    std::string portFaultDetail(int) const override { return {}; }
};

TEST(PortNoteLog, NotesBeforeTheWindowWaitForItsLog)
{
    NotingPComm library;
    PortNoteLog log(library);
    PortNote note;
    note.what = PortNote::What::OpenFailed;
    note.fault = PortFailure::BadAddress;
    note.port = 5;
    note.address = "tcp://10.0.0.5:4001";
    // Raised before any window exists: the log must hold this note until attach gives it a window.
    library.Noted.raise(note);

    test::ConsoleHarness h;
    frmMain& window = h.load(library);
    // Attaching replays the held note into the window's log; the Dropped note after it goes
    // straight in.
    log.attach(window);
    EXPECT_NE(window.monitorText().find(Expected(text::kNetBadAddress)), std::string::npos) << window.monitorText();
    note.what = PortNote::What::Dropped;
    library.Noted.raise(note);
    EXPECT_NE(window.monitorText().find(Expected(text::kNetDropped)), std::string::npos) << window.monitorText();
    // log was declared before the harness, so it outlives the window; detaching here keeps it from
    // pointing at a destroyed window.
    log.detach();
}

}  // namespace
}  // namespace vx
