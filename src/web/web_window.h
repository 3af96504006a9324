// What the two web windows have in common: the amber look, the shared
// transfer, and closing that abandons a request under way.
#pragma once

#include <QDialog>
#include <initializer_list>
#include <utility>

class CategoryOptions;
class GridControl;
class QLabel;
class Transfer;

class WebWindow : public QDialog {
    Q_OBJECT
public:
    WebWindow(Transfer& inet, const char* name, const QString& title, QWidget* parent);

public slots:
    // The window's own close button and cancel_b: a request that waits is
    // abandoned, and its handler returns before the window goes.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

    // A request may start: none waits and the window is not closing.
    bool may_request() const;
    bool closing() const { return closing_; }

    // A grid of one cell per logo pixel, each 23 twips square.
    static void make_logo_grid(GridControl& grid);
    // The window's font shrinks until the category options and these labels show their
    // whole text where they were placed.
    void fit_text(const CategoryOptions& options, std::initializer_list<const QLabel*> labels);

    // The status label, placed; its texts go through show_status.
    void set_status_label(QLabel* label);
    // Shows a status text whole: a text longer than the label's place wraps, and the
    // label and the window grow downwards to hold it (and shrink back for a short one).
    void show_status(const QString& text);

    // Query keys a server names in its reasons, and the labels the user sees for them.
    using FieldLabels = std::initializer_list<std::pair<const char*, const char*>>;
    // A server's one-line reason in the window's words: a leading query key becomes
    // its label ("from is longer than 64 characters" -> "Your name is longer ...").
    static QString in_window_words(const QString& reason, FieldLabels labels);

    Transfer& inet_;

private:
    bool closing_ = false;
    QLabel* shown_status_ = nullptr;
    int status_height_ = 0;  // as placed
    int window_height_ = 0;  // as placed
};
