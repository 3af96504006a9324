#include "document/logo_document.h"

#include <optional>

// A step keeps the picture before and after; a step that replaced the logo also keeps
// its identity (name, path, kind) on both sides. 2 x 126 bytes of pixels for an operator
// logo, so the history stays small.
class LogoDocument::Step : public QUndoCommand {
public:
    Step(LogoDocument& doc, const QString& text, const logo::Bitmap& before, const logo::Bitmap& after,
         std::optional<Identity> identity_before = {}, std::optional<Identity> identity_after = {})
        : QUndoCommand(text), doc_(doc), before_(before), after_(after), identity_before_(std::move(identity_before)),
          identity_after_(std::move(identity_after))
    {
    }
    void undo() override { put(before_, identity_before_); }
    void redo() override { put(after_, identity_after_); }

private:
    void put(const logo::Bitmap& bitmap, const std::optional<Identity>& identity)
    {
        doc_.show(bitmap);
        if (identity)
            doc_.show(*identity);
    }
    LogoDocument& doc_;
    logo::Bitmap before_, after_;
    std::optional<Identity> identity_before_, identity_after_;
};

LogoDocument::LogoDocument(QObject* parent) : QObject(parent) { history_.setUndoLimit(HISTORY_STEPS); }

void LogoDocument::show(const logo::Bitmap& bitmap)
{
    const logo::Bitmap changed = bitmap ^ bitmap_;
    if (changed.empty())
        return;
    const bool resized = !bitmap.same_size(bitmap_);
    bitmap_ = bitmap;
    if (resized)
        emit size_changed(bitmap_.size());
    emit pixels_changed(changed);
}

void LogoDocument::show(const Identity& identity)
{
    if (identity == identity_)
        return;
    identity_ = identity;
    emit identity_changed();
}

void LogoDocument::apply(const QString& step, const logo::Bitmap& after)
{
    end_stroke();
    if (after != bitmap_)
        history_.push(new Step(*this, step, bitmap_, after));
}

void LogoDocument::replace(const QString& step, const logo::Bitmap& after, const QString& name, const QString& path)
{
    replace(step, after, name, path, identity_.kind, identity_.details);
}

void LogoDocument::replace(const QString& step, const logo::Bitmap& after, const QString& name, const QString& path,
                           logo::Kind kind, const logo::LogoDetails& details)
{
    end_stroke();
    history_.push(new Step(*this, step, bitmap_, after, identity_, Identity{name, path, kind, details}));
}

void LogoDocument::rename(const QString& name, const QString& path)
{
    Identity renamed = identity_;
    renamed.name = name;
    renamed.path = path;
    show(renamed);
}

void LogoDocument::set_details(const logo::LogoDetails& details)
{
    Identity changed = identity_;
    changed.details = details;
    show(changed);
}

void LogoDocument::open_stroke()
{
    if (in_stroke_)
        return;
    in_stroke_ = true;
    stroke_before_ = bitmap_;
}

void LogoDocument::toggle_pixel(int x, int y)
{
    stroke_pixel(x, y, !bitmap_.pixel(x, y));
}

void LogoDocument::stroke_pixel(int x, int y, bool set)
{
    open_stroke();
    logo::Bitmap after = bitmap_;
    after.set_pixel(x, y, set);
    show(after);
}

void LogoDocument::commit_stroke(const QString& step)
{
    if (!in_stroke_)
        return;
    in_stroke_ = false;
    // The pixels already show; the step's first redo finds nothing to change.
    if (bitmap_ != stroke_before_)
        history_.push(new Step(*this, step, stroke_before_, bitmap_));
}

void LogoDocument::cancel_stroke()
{
    if (!in_stroke_)
        return;
    in_stroke_ = false;
    show(stroke_before_);
}

// A stroke that was not ended by its own release (a command ran meanwhile) is drawing all the same.
void LogoDocument::end_stroke() { commit_stroke(QStringLiteral("Draw")); }

void LogoDocument::undo()
{
    end_stroke();
    history_.undo();
}

void LogoDocument::redo()
{
    end_stroke();
    history_.redo();
}
