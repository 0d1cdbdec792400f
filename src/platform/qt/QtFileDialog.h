#pragma once
#include <QString>

#include "platform/FileDialog.h"

class QWidget;

namespace vx {

// QFileDialog::getSaveFileName over the window it is given, starting in the folder last saved to
// (the documents folder at first).
class QtFileDialog : public FileDialog {
public:
    std::string saveFileName(const std::string& title, const std::string& suggestedName,
                             const std::string& filter) override;
    void setParent(QWidget* parent) { m_parent = parent; }

private:
    QWidget* m_parent = nullptr;
    QString m_folder;
};

}  // namespace vx
