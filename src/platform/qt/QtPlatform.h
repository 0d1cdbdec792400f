#pragma once
// The console's seams on a real desktop: those of Qt Core (platform/qtcore), QMessageBox and
// QDesktopServices.

#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "platform/qtcore/QtCorePlatform.h"

class QWidget;

namespace vx {

class QtMessageBox : public MessageBox {
public:
    void show(const std::string& text, const std::string& title, MessageIcon icon) override;
    void setParent(QWidget* parent) { m_parent = parent; }

private:
    QWidget* m_parent = nullptr;
};

class QtShell : public Shell {
public:
    void open(const std::string& file, const std::string& directory, int showCommand) override;
};

}  // namespace vx
