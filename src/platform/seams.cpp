#include "platform/seams.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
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
    void open(QWidget*, const QString& path) override
    {
        // A missing document is left alone rather than handed to the desktop,
        // which would answer with an error window of its own.
        const QFileInfo info(path);
        if (info.exists())
            QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
};
class QtSettingsStore final : public SettingsStore {
public:
    explicit QtSettingsStore(const QString& folder)
        : settings_(folder.isEmpty()
                        ? std::make_unique<QSettings>(QStringLiteral("TELORIKA"), QStringLiteral("TELORIKA"))
                        : std::make_unique<QSettings>(QDir(folder).filePath(QStringLiteral("TELORIKA.conf")),
                                                      QSettings::IniFormat))
    {
    }
    QString value(const QString& group, const QString& key, const QString& fallback) const override
    {
        return settings_->value(group + u'/' + key, fallback).toString();
    }
    void set_value(const QString& group, const QString& key, const QString& value) override
    {
        settings_->setValue(group + u'/' + key, value);
        settings_->sync();
    }

private:
    std::unique_ptr<QSettings> settings_;
};
}  // namespace

std::unique_ptr<SettingsStore> telorika_settings(const QString& folder)
{
    return std::make_unique<QtSettingsStore>(folder);
}

Services::Services()
    : messages(std::make_unique<DesktopMessageBoxes>()),
      modal(std::make_unique<DesktopModalRunner>()),
      shell(std::make_unique<DesktopShellOpen>()),
      settings(telorika_settings())
{
}
