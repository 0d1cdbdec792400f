/*
 * Wraps a plain-text pane as the log. Text comes in with CR LF turned into the document's line
 * breaks and is added at the end. It is read back with CR LF restored.
 */
#include "console/TrafficLog.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace vx {

namespace {
// The document holds a line break as a paragraph separator; the log speaks CR LF.
QString ToDocument(const std::string& text)
{
    QString s = QString::fromStdString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}
}  // namespace

TrafficLog::TrafficLog(QPlainTextEdit* pane) : m_pane(pane)
{
    // With undo off, appends leave no undo record to pile up.
    m_pane->setUndoRedoEnabled(false);
}

void TrafficLog::appendText(const std::string& text)
{
    QTextCursor cursor(m_pane->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(ToDocument(text));
    // Handing the end cursor to the pane keeps the last lines in view.
    m_pane->setTextCursor(cursor);
}

void TrafficLog::setText(const std::string& text)
{
    m_pane->setPlainText(ToDocument(text));
    m_pane->moveCursor(QTextCursor::End);
}

std::string TrafficLog::text() const
{
    QString s = m_pane->toPlainText();
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return s.toStdString();
}

int TrafficLog::lineCount() const { return m_pane->document()->blockCount(); }

}  // namespace vx
