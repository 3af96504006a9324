// The logo being edited: its kind, pixels, name and path, and the history of every change.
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
    const QString& name() const { return identity_.name; }
    const QString& path() const { return identity_.path; }
    logo::Kind kind() const { return identity_.kind; }
    const logo::LogoDetails& details() const { return identity_.details; }
    QUndoStack& history() { return history_; }

    // One step that sets the whole picture; nothing is recorded when it does not change.
    void apply(const QString& step, const logo::Bitmap& after);
    // One step that replaces the logo and what it is called (new, open, phone, web); the
    // kind and what it carries stay.
    void replace(const QString& step, const logo::Bitmap& after, const QString& name, const QString& path);
    // One step that replaces the logo with one of another kind (or the same), its size
    // being the picture's: a new logo of a kind, a file of another kind.
    void replace(const QString& step, const logo::Bitmap& after, const QString& name, const QString& path,
                 logo::Kind kind, const logo::LogoDetails& details = {});
    // A new name and path for the same pixels, as saving gives: not a step.
    void rename(const QString& name, const QString& path);
    // What the logo carries beside its pixels (a caller group's name from the phone, a
    // picture message's text): not a step.
    void set_details(const logo::LogoDetails& details);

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
    // The picture has another size (a kind switch): the grids take it before the
    // pixels_changed that follows, whose cells are then all set.
    void size_changed(logo::Size size);
    // Set bits are the cells whose pixel changed.
    void pixels_changed(const logo::Bitmap& cells);
    // Name, path, kind or details: the caption.
    void identity_changed();

private:
    class Step;
    struct Identity {
        QString name, path;
        logo::Kind kind = logo::Kind::operator_logo;
        logo::LogoDetails details;
        bool operator==(const Identity&) const = default;
    };
    void open_stroke();
    void end_stroke();
    void show(const logo::Bitmap& bitmap);
    void show(const Identity& identity);

    logo::Bitmap bitmap_;
    Identity identity_{NEW_NAME, {}, logo::Kind::operator_logo, {}};
    QUndoStack history_;
    bool in_stroke_ = false;
    logo::Bitmap stroke_before_;
};
