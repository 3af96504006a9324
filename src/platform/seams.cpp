#include "platform/seams.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QUrl>

namespace {
class DesktopMessageBoxes final : public MessageBoxes {
public:
    void message(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text) override
    {
        QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
        box.exec();
    }
};

class DesktopModalRunner final : public ModalRunner {
public:
    void run(QDialog& dialog) override { dialog.exec(); }
};

class DesktopShellOpen final : public ShellOpen {
public:
    void open(QWidget*, const QString& path) override
    {
        // A missing document is left alone rather than handed to the desktop,
        // which would answer with an error window of its own.
        const QFileInfo info(path);
        if (info.exists())
            QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
};
}  // namespace

Services::Services()
    : messages(std::make_unique<DesktopMessageBoxes>()),
      modal(std::make_unique<DesktopModalRunner>()),
      shell(std::make_unique<DesktopShellOpen>())
{
}
