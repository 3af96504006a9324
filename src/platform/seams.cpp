#include "platform/seams.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QSettings>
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
    bool open(QWidget*, const QString& path) override
    {
        // A missing document is left alone rather than handed to the desktop,
        // which would answer with an error window of its own.
        const QFileInfo info(path);
        return !info.exists() || QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
};
class QtSettingsStore final : public SettingsStore {
public:
    explicit QtSettingsStore(const QString& ini_path)
        : settings_(ini_path.isEmpty() ? std::make_unique<QSettings>(QStringLiteral("TELORIKA"), QStringLiteral("TELORIKA"))
                                       : std::make_unique<QSettings>(ini_path, QSettings::IniFormat))
    {
    }
    QString value(const QString& section, const QString& key) override
    {
        // The file may have been edited while the program runs; an unchanged one is not read again.
        settings_->sync();
        return settings_->value(section + QLatin1Char('/') + key, QString()).toString();
    }
    void set_value(const QString& section, const QString& key, const QString& value) override
    {
        settings_->setValue(section + QLatin1Char('/') + key, value);
        settings_->sync();  // kept even when the program does not end cleanly
    }

private:
    std::unique_ptr<QSettings> settings_;
};
}  // namespace

std::unique_ptr<SettingsStore> make_settings_store(const QString& ini_path)
{
    return std::make_unique<QtSettingsStore>(ini_path);
}

Services::Services()
    : messages(std::make_unique<DesktopMessageBoxes>()),
      modal(std::make_unique<DesktopModalRunner>()),
      shell(std::make_unique<DesktopShellOpen>()),
      settings(make_settings_store())
{
}
