#pragma once
// The traffic log: the pane shows the most recent lines, and a history keeps everything since
// start-up with its time stamps for 保存日志….
//
// Memory: the pane keeps at most kPaneLines lines (plus up to kTrimLines before the oldest leave it
// at once, with one line at the top saying how many have gone; up to twice kPaneLines while the user
// holds a selection). Lines are held sixteen to a paragraph of the pane's document, joined by line
// separators: a paragraph costs the document some 500 bytes of its own, a line within one almost
// nothing. The history holds UTF-8 text and spills to the user's cache directory past a megabyte
// (LogHistory).
//
// Time: an append inserts at the end of the document; every kTrimLines lines the kept lines are put
// into a fresh document, which costs the same whatever the log has held before, so an append costs
// the same whether the log holds ten entries or a million.

#include <QString>
#include <cstdint>
#include <string>

#include "console/LogHistory.h"
#include "platform/WallClock.h"

class QPlainTextEdit;

namespace vx {

class TrafficLog {
public:
    static constexpr int kPaneLines = 3000;
    static constexpr int kTrimLines = 500;
    static constexpr int kLinesPerParagraph = 16;

    // `spillDirectory` empty: the history stays in memory (at most LogHistory::kMemoryCapBytes).
    explicit TrafficLog(QPlainTextEdit* pane, std::string spillDirectory = {});

    // The pane's first text and the history's first lines (the date, then the text).
    void start(const std::string& text, const LocalTime& at);
    // An entry (CR LF ends every line) made at `at`: stamped in the pane when the switch is on, and
    // always in the history.
    void appendEntry(const std::string& entry, const LocalTime& at);
    // Replaces the pane's text (CLR); the history keeps what it has.
    void setText(const std::string& text);

    void setShowTime(bool show) { m_showTime = show; }
    bool showTime() const { return m_showTime; }

    // The pane's whole text, lines ended by CR LF.
    std::string text() const;
    // Lines in the pane, its note about older lines not counted.
    int lineCount() const { return m_paneLines; }
    // Lines that have left the pane since the last setText.
    std::uint64_t trimmedLines() const { return m_trimmed; }
    const LogHistory& history() const { return m_history; }

private:
    void toPane(const std::string& text);
    void toHistory(const std::string& text, const LocalTime& at);
    void trim();

    QPlainTextEdit* m_pane;
    LogHistory m_history;
    bool m_showTime = true;
    bool m_dated = false;
    LocalTime m_lastDay;
    int m_paneLines = 0;
    int m_paragraphLines = 0;  // lines in the paragraph being filled
    std::uint64_t m_trimmed = 0;
};

}  // namespace vx
