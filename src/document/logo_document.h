// The logo being edited: its pixels, its name and path, and the history of every change.
// The editor's grids are views of it; every edit is one of its operations and one undo step.
#pragma once

#include "model/logo.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

class LogoDocument : public QObject {
    Q_OBJECT
public:
    // Steps kept in the history; the oldest go first beyond this.
    static constexpr int HISTORY_STEPS = 10000;
    static inline const QString NEW_NAME = QStringLiteral("new_logo");

    explicit LogoDocument(QObject* parent = nullptr);

    const logo::Bitmap& bitmap() const { return bitmap_; }
    const QString& name() const { return name_; }
    const QString& path() const { return path_; }
    QUndoStack& history() { return history_; }

    // One step that sets the whole picture; nothing is recorded when it does not change.
    void apply(const QString& step, const logo::Bitmap& after);
    // One step that replaces the logo and what it is called (new, open, phone, web).
    void replace(const QString& step, const logo::Bitmap& after, const QString& name, const QString& path);
    // A new name and path for the same pixels, as saving gives: not a step.
    void rename(const QString& name, const QString& path);

    // A stroke changes pixels at once and becomes one step when it ends. Any other
    // operation, undo and redo included, ends an open stroke first.
    void begin_stroke() { open_stroke(); }
    void toggle_pixel(int x, int y);
    void stroke_pixel(int x, int y, bool set);
    void commit_stroke(const QString& step);
    void cancel_stroke();
    bool in_stroke() const { return in_stroke_; }

    void undo();
    void redo();

signals:
    // Set bits are the cells whose pixel changed.
    void pixels_changed(const logo::Bitmap& cells);
    void identity_changed();

private:
    class Step;
    struct Identity {
        QString name, path;
        bool operator==(const Identity&) const = default;
    };
    void open_stroke();
    void end_stroke();
    void show(const logo::Bitmap& bitmap);
    void show(const Identity& identity);

    logo::Bitmap bitmap_;
    QString name_ = NEW_NAME;
    QString path_;
    QUndoStack history_;
    bool in_stroke_ = false;
    logo::Bitmap stroke_before_;
};
