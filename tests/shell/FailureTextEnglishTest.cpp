// The port failures in the English window, byte for byte: a network port's notes say a connection's
// failure in the words of the open failure, with the port named as the notes name it.

#include <gtest/gtest.h>

#include <memory>

#include "console/WindowFailureText.h"
#include "shell/LanguageChoice.h"

namespace vx {
namespace {

TEST(FailureTextEnglish, ConnectionFailuresInTheNotesAndTheOpenMessage)
{
    const std::unique_ptr<QtTranslation> english = InstallLanguage(Language::English, {QStringLiteral(VX36_TRANSLATIONS_DIR)});
    ASSERT_FALSE(english->programFile().isEmpty());
    PortNote note;
    note.what = PortNote::What::OpenFailed;
    note.port = 5;
    note.address = "tcp://10.0.0.5:4001";
    OpenFailure failure;
    failure.device = note.address;
    failure.network = true;
    const struct {
        PortFailure kind;
        const char* note;
        const char* open;
    } cases[] = {
        {PortFailure::HostNotFound, "COM5 = tcp://10.0.0.5:4001: host not found.", "COM5 (tcp://10.0.0.5:4001): host not found."},
        {PortFailure::Refused,
         "COM5 = tcp://10.0.0.5:4001: connection refused (no service at that port, or another program is connected to "
         "the gateway).",
         "COM5 (tcp://10.0.0.5:4001): connection refused (no service at that port, or another program is connected to "
         "the gateway)."},
        {PortFailure::TimedOut, "COM5 = tcp://10.0.0.5:4001: connection timed out; the gateway does not answer.",
         "COM5 (tcp://10.0.0.5:4001): connection timed out; the gateway does not answer."},
    };
    for (const auto& c : cases) {
        note.fault = c.kind;
        failure.cause = c.kind;
        EXPECT_EQ(PortNoteText(note), c.note);
        EXPECT_EQ(WindowOpenFailureText(failure, "COM5 (tcp://10.0.0.5:4001)", "9600", "ana"), c.open);
    }
}

}  // namespace
}  // namespace vx
