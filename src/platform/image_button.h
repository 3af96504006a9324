// A command drawn as an amber oval with a small black icon at its left and a word
// in black capitals, transparent around the oval. Drawn as vectors, so it stays
// crisp at any screen scale.
#pragma once

#include <QAbstractButton>

class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Icon { Document, Folder, Diskette, Handset, Globe, Arrows, CrossedBox, Tick, Magnifier, Left, Right };

    // An oval holding the icon and the word, or the icon alone filling the button
    // (the small paging triangles).
    enum class Ground { oval, none };

    ImageButton(Icon icon, const QString& word, const QString& tooltip, QWidget* parent = nullptr,
                Ground ground = Ground::oval);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    Icon icon_;
    Ground ground_;
};

// The hand cursor for image buttons: "hand.ICO" from the working directory or the
// installed data folder (data_file), or the toolkit's pointing hand when that file
// cannot be loaded. Loaded once per run.
const QCursor& hand_cursor();
