// The drive, folder and file lists of the file dialogs, on top of Qt's item views.
// A drive is a mounted volume where the system has no drive letters.
#pragma once

#include <QComboBox>
#include <QListWidget>

class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);
    QString drive() const;  // the root folder of the drive shown
    // Where the folder list goes when this drive is chosen: the working folder when it
    // lies on the drive, else the drive's root; the home folder when the drive is not ready.
    QString drive_folder() const;

signals:
    void changed();  // the user chose a drive
};

class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);
    QString path() const { return path_; }
    // A folder that does not exist (any more) falls back to the home folder.
    void set_path(const QString& path);

signals:
    void changed();  // the path is now a different folder

private:
    void fill();
    QString path_;
};

class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);
    QString path() const { return path_; }
    void set_path(const QString& path);
    QString pattern() const { return pattern_; }
    void set_pattern(const QString& pattern);  // matched without regard to case
    QString file_name() const;                  // the selected file, or empty
    QStringList files() const;

signals:
    void selected();       // a click on a file, or the selection moved by the keyboard
    void double_clicked();  // a double-click on a file

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void fill();
    QString path_;
    QString pattern_ = QStringLiteral("*.*");
};

// The file a name box names in the folder shown: the name itself when it is a whole path.
QString path_in_folder(const QString& folder, const QString& typed);
