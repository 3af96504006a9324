// "Upload Logo to Internet" ("toInt"): publishes the logo being edited under a
// category, the uploader's name and keywords, and names it by the code the
// server stores it under.
#pragma once

#include "document/logo_document.h"
#include "platform/grid_control.h"
#include "platform/image_button.h"
#include "web/category_options.h"
#include "web/web_window.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <memory>
#include <string>

class UploadWindow : public WebWindow {
    Q_OBJECT
public:
    UploadWindow(LogoDocument& document, Transfer& inet, QWidget* parent = nullptr);
    ~UploadWindow() override;

    QString category() const { return options_->category(); }

private:
    void upload_clicked();

    LogoDocument& document_;
    std::string upload_bits_;  // the logo as it was when the window opened

    QGroupBox* category_frame_ = nullptr;
    std::unique_ptr<CategoryOptions> options_;
    QGroupBox* logo_frame_ = nullptr;
    GridControl* logo_grid_ = nullptr;
    QGroupBox* other_frame_ = nullptr;
    QLabel* name_label_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* keywords_label_ = nullptr;
    QPlainTextEdit* keywords_ = nullptr;
    ImageButton* upload_button_ = nullptr;
    ImageButton* cancel_button_ = nullptr;
    QLabel* status_ = nullptr;
};
