// The log pane follows new entries unless the user has scrolled up to read older ones, with or
// without text selected.

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include "support/RecordingPComm.h"
#include "support/qt/ConsoleHarness.h"

namespace vx {
namespace {

using test::ConsoleHarness;

// Each test starts with the window loaded and one port openable, and the log pane filled until its
// vertical scroll bar has room to move.
class LogPaneFollow : public ::testing::Test {
protected:
    void SetUp() override
    {
        lib.openablePorts = {1};
        h.load(lib);
        // The pane and its scroll bar are looked up once here and shared by every test.
        pane = h.form->controlAs<QPlainTextEdit>("txtMonitor");
        bar = pane->verticalScrollBar();
        append(40);
        // Without a scroll range, the value and the maximum are both 0 and every follow check
        // would pass whatever the pane did, so the fixture stops here.
        ASSERT_GT(bar->maximum(), 0) << "the pane should need its scroll bar";
    }
    void append(int entries)
    {
        for (int i = 0; i < entries; ++i)
            h.window().AppendMonitor("entry " + std::to_string(next++));
    }
    // The view counts as following only when the scroll bar sits exactly at its maximum.
    bool atBottom() const { return bar->value() == bar->maximum(); }

    test::RecordingPComm lib;
    ConsoleHarness h;
    QPlainTextEdit* pane = nullptr;
    QScrollBar* bar = nullptr;
    // Keeps counting across calls, so no two entries ever have the same text.
    int next = 0;
};

TEST_F(LogPaneFollow, NewEntriesAreFollowedAtTheBottom)
{
    EXPECT_TRUE(atBottom());
    const int before = bar->maximum();
    append(5);
    EXPECT_GT(bar->maximum(), before);
    EXPECT_TRUE(atBottom());
}

TEST_F(LogPaneFollow, ScrolledUpTheViewStaysWhereTheUserPutIt)
{
    // A value of 3 is near the top and far from the maximum, so the new entries must not move the
    // view.
    bar->setValue(3);
    append(5);
    EXPECT_EQ(bar->value(), 3);
    // Back at the bottom, it follows again.
    bar->setValue(bar->maximum());
    append(5);
    EXPECT_TRUE(atBottom());
}

TEST_F(LogPaneFollow, TextSelectedAtTheBottomIsKeptAndTheViewFollows)
{
    QTextCursor selection(pane->document());
    selection.movePosition(QTextCursor::End);
    // With the anchor kept at the end, moving to the previous block selects the pane's last text.
    // This makes the selection end exactly where new entries arrive.
    selection.movePosition(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor);
    pane->setTextCursor(selection);
    const QString selected = pane->textCursor().selectedText();
    ASSERT_FALSE(selected.isEmpty());
    bar->setValue(bar->maximum());
    append(10);
    EXPECT_TRUE(atBottom());
    // The selection is compared by its text, so new entries must neither extend it nor shift it
    // onto other lines.
    EXPECT_EQ(pane->textCursor().selectedText(), selected);
}

}  // namespace
}  // namespace vx
