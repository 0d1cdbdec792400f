#pragma once
// The console's seams on a real desktop: those of Qt Core (platform/qtcore), QMessageBox and
// QDesktopServices.

#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "platform/qtcore/QtCorePlatform.h"

#include <memory>

class QMessageBox;
class QWidget;

namespace vx {

class QtMessageBox : public MessageBox {
public:
    void show(const std::string& text, const std::string& title, MessageIcon icon) override;
    bool ask(const std::string& text, const std::string& title, MessageIcon icon) override;
    // The box ask() shows: 确定 and 取消 (Qt's words in the session's language), 取消 the default
    // and what Escape answers.
    static std::unique_ptr<QMessageBox> question(const std::string& text, const std::string& title, MessageIcon icon,
                                                 QWidget* parent = nullptr);
    void setParent(QWidget* parent) { m_parent = parent; }

private:
    QWidget* m_parent = nullptr;
};

class QtShell : public Shell {
public:
    void open(const std::string& file, const std::string& directory, int showCommand) override;
};

}  // namespace vx
