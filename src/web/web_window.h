// What the two web windows have in common: the amber look, the shared
// transfer, and closing that abandons a request under way.
#pragma once

#include <QDialog>
#include <initializer_list>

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

    Transfer& inet_;

private:
    bool closing_ = false;
};
