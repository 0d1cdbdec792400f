#include "console/window/TrafficLog.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "console/LogText.h"
#include "console/Texts.h"

namespace vx {

namespace {

const QChar kLineSeparator(QChar::LineSeparator);
const QChar kParagraphSeparator(QChar::ParagraphSeparator);

// The document holds a line break as a paragraph separator; the log speaks CR LF.
QString ToDocument(const std::string& text)
{
    QString s = QString::fromStdString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

int CountLines(const std::string& text)
{
    int lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}

}  // namespace

TrafficLog::TrafficLog(QPlainTextEdit* pane, std::string spillDirectory)
    : m_pane(pane), m_history(std::move(spillDirectory))
{
    m_pane->setUndoRedoEnabled(false);
}

void TrafficLog::start(const std::string& text, const LocalTime& at)
{
    setText(text);
    toHistory(text, at);
}

void TrafficLog::appendEntry(const std::string& entry, const LocalTime& at)
{
    const std::string stamped = StampedEntry(entry, TimeOfDayText(at.msOfDay));
    toPane(m_showTime ? stamped : entry);
    toHistory(stamped, at);
}

void TrafficLog::toHistory(const std::string& text, const LocalTime& at)
{
    if (!m_dated || !at.sameDay(m_lastDay)) {
        m_history.append(FormatText(text::kLogDate, {DateText(at)}) + text::kCrLf);
        m_dated = true;
        m_lastDay = at;
    }
    m_history.append(text);
}

void TrafficLog::toPane(const std::string& text)
{
    const int lines = CountLines(text);
    QString s = QString::fromStdString(text);
    s.replace(QStringLiteral("\r\n"), QString(kLineSeparator));
    m_paragraphLines += lines;
    // An entry that fills its paragraph ends it: paragraphs hold whole entries, so that trimming
    // never leaves half an entry at the top.
    if (m_paragraphLines >= kLinesPerParagraph && s.endsWith(kLineSeparator)) {
        s[s.size() - 1] = kParagraphSeparator;
        m_paragraphLines = 0;
    }
    // The caret goes to the end so that the pane shows the last lines, unless the user is
    // selecting text to copy: then the selection stays as it was (a selection reaching the end
    // would otherwise grow with every entry).
    const QTextCursor held = m_pane->textCursor();
    const bool selecting = held.hasSelection();
    const int anchor = held.anchor();
    const int position = held.position();
    QTextCursor cursor(m_pane->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(s);
    if (selecting) {
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
    }
    m_pane->setTextCursor(cursor);
    m_paneLines += lines;
    if (m_paneLines > kPaneLines + kTrimLines)
        trim();
}

void TrafficLog::trim()
{
    // A user holding a selection to copy keeps it, until the pane has grown to twice its bound.
    if (m_pane->textCursor().hasSelection() && m_paneLines < 2 * kPaneLines)
        return;
    QTextDocument* document = m_pane->document();
    QTextBlock block = m_trimmed > 0 ? document->firstBlock().next() : document->firstBlock();
    int removed = 0;
    // Paragraphs before the last hold their lines joined by line separators and end in a paragraph
    // separator: one line more than they have line separators.
    while (block.isValid() && block != document->lastBlock() && m_paneLines - removed > kPaneLines) {
        removed += static_cast<int>(block.text().count(kLineSeparator)) + 1;
        block = block.next();
    }
    if (removed == 0)
        return;
    m_paneLines -= removed;
    m_trimmed += static_cast<std::uint64_t>(removed);

    // The kept lines go into a fresh document: text removed from a document stays in its memory
    // until much more has been removed, so removing would not bound what the pane holds.
    QTextCursor kept(document);
    kept.setPosition(block.position());
    kept.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    const QString note = QString::fromStdString(FormatText(text::kLogTrimmed, {std::to_string(m_trimmed)}));
    m_pane->setPlainText(note + kParagraphSeparator + kept.selectedText());
    m_pane->moveCursor(QTextCursor::End);
}

void TrafficLog::setText(const std::string& text)
{
    m_pane->setPlainText(ToDocument(text));
    m_pane->moveCursor(QTextCursor::End);
    m_paneLines = CountLines(text);
    m_paragraphLines = 0;
    m_trimmed = 0;
}

std::string TrafficLog::text() const
{
    QString s = m_pane->toPlainText();
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return s.toStdString();
}

}  // namespace vx
