#pragma once
// Where to save a file, as the user chooses it: the desktop asks with a dialog; tests answer at
// once, so nothing waits for a person.

#include <QString>
#include <optional>

class QWidget;

namespace vx {

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The path to save to, or none when the user cancelled. `suggested` is a file name.
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggested,
                                            const QString& filter) = 0;
};

// The desktop's save dialog, starting in the folder last saved to (the documents folder at first).
class QtFileChooser : public FileChooser {
public:
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggested,
                                    const QString& filter) override;

private:
    QString m_folder;
};

}  // namespace vx
