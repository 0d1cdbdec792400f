#pragma once
// The traffic log pane: keeps its whole text, with the caret at the end so the last lines show.
// Entries are appended at the end of the document; the text before them is never rewritten, so an
// append costs the same whether the pane holds ten entries or a hundred thousand.

#include <string>

class QPlainTextEdit;

namespace vx {

class TrafficLog {
public:
    explicit TrafficLog(QPlainTextEdit* pane);

    // Appends the text as it stands (CR LF ends a line).
    void appendText(const std::string& text);
    // Replaces the whole text.
    void setText(const std::string& text);
    // The whole text, lines ended by CR LF.
    std::string text() const;
    int lineCount() const;

private:
    QPlainTextEdit* m_pane;
};

}  // namespace vx
