#include "dialogs/file_lists.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

#include <sys/stat.h>

namespace {
constexpr int DEPTH = Qt::UserRole + 1;

// What a name in a folder is once links are followed: a link to a FIFO is a FIFO.
bool ends_at(const QDir& folder, const QString& name, mode_t kind)
{
    struct stat st {};
    return ::stat(QFile::encodeName(folder.filePath(name)).constData(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

// Indents each folder by its depth; the names stay plain so that typing finds them.
class IndentDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        o.rect.setLeft(o.rect.left() + 10 * index.data(DEPTH).toInt());
        QStyledItemDelegate::paint(p, o, index);
    }
};
}  // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    std::sort(volumes.begin(), volumes.end(),
              [](const QStorageInfo& a, const QStorageInfo& b) { return a.rootPath() < b.rootPath(); });
    const QString current = QStorageInfo(QDir::currentPath()).rootPath();
    bool has_current = false;
    for (const QStorageInfo& v : volumes) {
        if (!v.isValid() || !v.isReady())
            continue;
        const QString name = v.displayName() == v.rootPath() ? QString() : QStringLiteral("  [%1]").arg(v.displayName());
        addItem(QDir::toNativeSeparators(v.rootPath()) + name, v.rootPath());
        has_current = has_current || v.rootPath() == current;
    }
    if (!has_current && !current.isEmpty())
        addItem(QDir::toNativeSeparators(current), current);
    setCurrentIndex(std::max(0, findData(current)));
    connect(this, &QComboBox::activated, this, &DriveList::changed);
}

QString DriveList::drive() const { return currentData().toString(); }

QString DriveList::drive_folder() const
{
    const QString root = drive();
    const QStorageInfo info(root);
    if (root.isEmpty() || !info.isValid() || !info.isReady() || !QDir(root).exists())
        return QDir::homePath();
    const QString here = QDir::currentPath();
    return QStorageInfo(here).rootPath() == info.rootPath() ? here : root;
}

FolderList::FolderList(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new IndentDelegate(this));
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { set_path(item->data(Qt::UserRole).toString()); });
}

void FolderList::set_path(const QString& path)
{
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    if (path.isEmpty() || !QDir(p).exists())
        p = QDir::cleanPath(QDir::homePath());
    if (p == path_)
        return;
    path_ = p;
    fill();
    emit changed();
}

void FolderList::fill()
{
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // The way down from the root to the folder, then the folder's own subfolders.
    QStringList chain;
    for (QDir d(path_);; ) {
        chain.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp())
            break;
    }
    int depth = 0;
    for (const QString& folder : chain) {
        const QString label = depth == 0 ? QDir::toNativeSeparators(folder) : QDir(folder).dirName();
        auto* item = new QListWidgetItem(open, label, this);
        item->setData(Qt::UserRole, folder);
        item->setData(DEPTH, depth);
        ++depth;
    }
    setCurrentRow(count() - 1);
    const QDir here(path_);
    QStringList subs = here.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    subs.removeIf([&here](const QString& name) { return !ends_at(here, name, S_IFDIR); });
    for (const QString& sub : subs) {
        auto* item = new QListWidgetItem(closed, sub, this);
        item->setData(Qt::UserRole, here.absoluteFilePath(sub));
        item->setData(DEPTH, depth);
    }
}

FileList::FileList(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && !signalsBlocked())
            emit selected();
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { emit double_clicked(); });
}

void FileList::set_path(const QString& path)
{
    path_ = path;
    fill();
}

void FileList::set_pattern(const QString& pattern)
{
    pattern_ = pattern;
    fill();
}

QString FileList::file_name() const { return currentItem() ? currentItem()->text() : QString(); }

QStringList FileList::files() const
{
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names << item(i)->text();
    return names;
}

void FileList::mousePressEvent(QMouseEvent* e)
{
    // A click on the file already selected counts as a selection too.
    const int before = currentRow();
    QListWidget::mousePressEvent(e);
    if (before >= 0 && currentRow() == before && itemAt(e->position().toPoint()) == currentItem())
        emit selected();
}

void FileList::fill()
{
    const QSignalBlocker quiet(this);
    clear();
    // QDir matches name filters without regard to case unless told otherwise.
    const QDir here(path_);
    // A pattern may hold several, "*.nol *.ngg".
    QStringList names = here.entryList(QDir::nameFiltersFromString(pattern_), QDir::Files, QDir::Name | QDir::IgnoreCase);
    // A link to a FIFO would freeze the preview.
    names.removeIf([&here](const QString& name) { return !ends_at(here, name, S_IFREG); });
    addItems(names);
    setCurrentRow(-1);
}

QString path_in_folder(const QString& folder, const QString& typed)
{
    return QDir::isAbsolutePath(typed) ? typed : folder + QDir::separator() + typed;
}
