// "Download logos from Internet" ("fromInt"): searches the logo server by
// category or keyword, shows a page of 25 logos as thumbnails with a detail
// view of the current one, pages through the result, and takes a logo into the
// editor with a double-click. The page stays in Module1 for the next opening.
#pragma once

#include "document/logo_document.h"
#include "platform/grid_control.h"
#include "platform/image_button.h"
#include "shared/module1.h"
#include "web/category_options.h"
#include "web/web_window.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <memory>

class DownloadBrowser : public WebWindow {
    Q_OBJECT
public:
    DownloadBrowser(Module1& module1, LogoDocument& document, Transfer& inet, QWidget* parent = nullptr);
    ~DownloadBrowser() override;

    // One search with list_offset, the keyword and the category; shows its page.
    void download_from_net();
    // Draws the page in logo_list into the result grid.
    void show_logos();
    // The selected category's word.
    QString category() const { return options_->category(); }
    // Hides both paging buttons.
    void clear_next_prev();

private:
    // One search from `offset`, then its page figures; false when the window closed
    // during it or the search failed.
    bool search_from(int offset);
    // Ends a search whose answer was no page of logos, saying why.
    void search_failed(const QString& reason);
    void find_clicked();
    void next_clicked();
    void prev_clicked();
    void show_page_figures();
    void result_cell_entered();
    void result_double_clicked();
    // Logos of the page: logo_list without its blank last entry.
    int logo_count() const;

    Module1& module1_;
    LogoDocument& document_;

    QGroupBox* keyword_frame_ = nullptr;
    QLineEdit* keyword_ = nullptr;
    QGroupBox* category_frame_ = nullptr;
    std::unique_ptr<CategoryOptions> options_;
    GridControl* result_grid_ = nullptr;
    GridControl* detail_grid_ = nullptr;
    QImage thumbnail_;  // the hidden picture every thumbnail is drawn on
    ImageButton* find_button_ = nullptr;
    ImageButton* next_button_ = nullptr;
    ImageButton* prev_button_ = nullptr;
    ImageButton* cancel_button_ = nullptr;
    QLabel* page_label_ = nullptr;
    QLabel* page_no_label_ = nullptr;
    QLabel* from_label_ = nullptr;
    QLabel* page_count_label_ = nullptr;
    QLabel* status_ = nullptr;

    bool grid_ready_ = false;
    bool search_failed_ = false;  // the last search got no page of logos
};
