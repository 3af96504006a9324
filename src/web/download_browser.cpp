#include "web/download_browser.h"

#include "dialogs/dialog_look.h"
#include "platform/guards.h"
#include "protocol/addresses.h"
#include "protocol/reply.h"
#include "web/transfer.h"
#include "web/web_look.h"

namespace {

constexpr int COLUMNS = 5;
constexpr int CELL_WIDTH = 1500;  // twips
constexpr int CELL_HEIGHT = 800;

// What a search says of an answer whose page figures or counts cannot be read.
const QString NOT_A_PAGE = QStringLiteral("the answer is no page of logos");

// Thumbnails: set pixels in SET_COLOUR on the picture's white ground.
const QRgb THUMB_GROUND = qRgb(255, 255, 255);
const QRgb THUMB_SET = qRgb(0, 0, 1);

}  // namespace

DownloadBrowser::DownloadBrowser(Module1& module1, LogoDocument& document, Transfer& inet, QWidget* parent)
    : WebWindow(inet, "fromInt", QStringLiteral("Download logos from Internet"), parent), module1_(module1),
      document_(document), thumbnail_(logo::WIDTH, logo::HEIGHT, QImage::Format_RGB32)
{
    using dialog_look::place;
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(twips_to_px(9345), twips_to_px(5580));

    keyword_frame_ = new QGroupBox(QStringLiteral("Logo, keyword"), this);
    place(keyword_frame_, "Frame2", 105, 60, 1590, 750);
    keyword_ = new QLineEdit(keyword_frame_);
    place(keyword_, "Text1", 120, 270, 1350, 300);

    category_frame_ = new QGroupBox(QStringLiteral("Category"), this);
    place(category_frame_, "Frame1", 90, 885, 1605, 3615);
    options_ = std::make_unique<CategoryOptions>(
        *this, CategoryOptions::Captions::browser,
        std::array<CategoryOptions::Place, 7>{{{225, 1185, 1350, 315},
                                               {210, 1635, 1350, 315},
                                               {210, 2085, 1080, 390},
                                               {210, 2535, 1080, 390},
                                               {210, 2985, 1080, 390},
                                               {210, 3435, 1350, 390},
                                               {210, 3885, 1080, 390}}});
    for (QRadioButton* b : options_->buttons())
        connect(b, &QRadioButton::clicked, this, &DownloadBrowser::clear_next_prev);

    result_grid_ = new GridControl(this);
    place(result_grid_, "tab1", 1800, 135, 7365, 4380);
    result_grid_->set_back_colour(Qt::white);
    result_grid_->set_grid_colour(QColor(192, 192, 192));
    // White cells on a white ground, also where no cell reaches.
    QPalette ground = result_grid_->palette();
    ground.setColor(QPalette::Window, Qt::white);
    result_grid_->setPalette(ground);
    result_grid_->setAutoFillBackground(true);
    connect(result_grid_, &GridControl::cell_entered, this, &DownloadBrowser::result_cell_entered);
    connect(result_grid_, &GridControl::double_clicked, this, &DownloadBrowser::result_double_clicked);

    detail_grid_ = new GridControl(this);
    place(detail_grid_, "Detail_tab", 6930, 5055, 2220, 480);
    detail_grid_->set_back_colour(QColor(0, 192, 0));

    find_button_ = new ImageButton(ImageButton::Icon::Globe, QStringLiteral("Find"),
                                   QStringLiteral("Find logos in TELORIKA_NET database"), this);
    place(find_button_, "find_b", 405, 4680, 990, 360);
    next_button_ = new ImageButton(ImageButton::Icon::Right, {}, QStringLiteral("Next page"), this,
                                   ImageButton::Ground::none);
    place(next_button_, "next_b", 8895, 4605, 195, 240);
    prev_button_ = new ImageButton(ImageButton::Icon::Left, {}, QStringLiteral("Prev. page"), this,
                                   ImageButton::Ground::none);
    place(prev_button_, "prev_b", 8400, 4605, 195, 240);
    cancel_button_ = new ImageButton(ImageButton::Icon::CrossedBox, QStringLiteral("Close"), QStringLiteral("Cancel"), this);
    place(cancel_button_, "cancel_b", 405, 5160, 990, 360);
    connect(find_button_, &ImageButton::clicked, this, &DownloadBrowser::find_clicked);
    connect(next_button_, &ImageButton::clicked, this, &DownloadBrowser::next_clicked);
    connect(prev_button_, &ImageButton::clicked, this, &DownloadBrowser::prev_clicked);
    connect(cancel_button_, &ImageButton::clicked, this, &DownloadBrowser::reject);

    page_label_ = new QLabel(QStringLiteral("Page"), this);
    place(page_label_, "Label2", 1860, 4620, 570, 255);
    page_no_label_ = new QLabel(this);
    place(page_no_label_, "Label3", 2355, 4620, 270, 225);
    from_label_ = new QLabel(QStringLiteral("From"), this);
    place(from_label_, "Label4", 2745, 4620, 465, 240);
    page_count_label_ = new QLabel(this);
    place(page_count_label_, "Label5", 3255, 4620, 345, 225);
    status_ = status_label(this);
    place(status_, "Label1", 1770, 4905, 5055, 600);
    set_status_label(status_);
    fit_text(*options_, {page_label_, from_label_});

    // Opening.
    make_logo_grid(*detail_grid_);
    result_grid_->set_cols(COLUMNS);
    result_grid_->set_rows(1);
    next_button_->hide();
    prev_button_->hide();
    if (module1_.results_held) {
        options_->select(module1_.held_category);
        show_page_figures();
        prev_button_->setVisible(module1_.page_no != 1);
        next_button_->setVisible(!protocol::page_count_equals(module1_.page_count, module1_.page_no));
        show_logos();
        result_grid_->setEnabled(true);
    } else {
        for (QLabel* l : {page_label_, page_no_label_, from_label_, page_count_label_})
            l->hide();
        result_grid_->setEnabled(false);
    }
}

DownloadBrowser::~DownloadBrowser() = default;

int DownloadBrowser::logo_count() const
{
    return std::max(0, static_cast<int>(module1_.logo_list.size()) - 1);
}

void DownloadBrowser::download_from_net()
{
    result_grid_->set_rows(1);
    result_grid_->set_cols(COLUMNS);
    result_grid_->set_current_cell(0, 0);
    result_grid_->clear();
    detail_grid_->clear();
    // The page is no longer shown: its cells are empty until the next one is drawn.
    grid_ready_ = false;
    search_failed_ = false;

    Hourglass hourglass;
    show_status(QStringLiteral("Connecting to the web server, please wait......"));
    const Transfer::Result r = inet_.get(protocol::search_path(module1_.list_offset, keyword_->text().toStdString(),
                                                               category().toStdString()));
    if (r.outcome == Transfer::Outcome::abandoned)
        return;
    if (r.outcome == Transfer::Outcome::failed) {
        search_failed(r.error);
        return;
    }
    if (r.outcome == Transfer::Outcome::answered && !r.succeeded()) {
        search_failed(in_window_words(r.reason(), {{"str", "Keyword"}, {"cat", "Category"}}));
        return;
    }
    // No answer at all reads like an empty reply.
    const std::string reply = r.outcome == Transfer::Outcome::answered ? r.body.toStdString() : std::string();

    const auto records = protocol::parse_head(reply, module1_.page_no, module1_.page_count);
    if (!records) {
        search_failed(NOT_A_PAGE);
        return;
    }
    module1_.held_category = category();
    if (protocol::count_parts(*records) > 0) {
        module1_.results_held = true;
        show_status(QStringLiteral("Retrieving of logos....."));
        result_grid_->setEnabled(true);
        if (!protocol::parse_records(*records, module1_.page_no, module1_.page_count, module1_.logo_list).ok) {
            search_failed(NOT_A_PAGE);
            return;
        }
        show_logos();
        result_grid_->setFocus();
        show_status({});
    } else {
        result_grid_->setEnabled(false);
        show_status(reply.empty() ? QStringLiteral("Mosaicon is unable to connect to server.")
                                  : QStringLiteral("No logo found in selected category."));
        protocol::parse_records(*records, module1_.page_no, module1_.page_count, module1_.logo_list);
        module1_.logo_list.clear();
        module1_.results_held = false;
    }
}

void DownloadBrowser::search_failed(const QString& reason)
{
    // The answer was no page of logos: nothing is held, and no figure or button
    // speaks of a page.
    search_failed_ = true;
    module1_.results_held = false;
    module1_.logo_list.clear();
    module1_.page_no = 0;
    module1_.page_count.clear();
    result_grid_->setEnabled(false);
    for (QLabel* l : {page_label_, page_no_label_, from_label_, page_count_label_})
        l->hide();
    page_no_label_->clear();
    page_count_label_->clear();
    clear_next_prev();
    show_status(QStringLiteral("Search failed: ") + reason);
}

void DownloadBrowser::show_logos()
{
    grid_ready_ = false;
    {
        RedrawOff off(*result_grid_);
        const int n = logo_count();
        result_grid_->set_rows(std::max(1, (n + COLUMNS - 1) / COLUMNS));
        for (int i = 0; i < n; ++i) {
            const protocol::WebLogo& web = module1_.logo_list[static_cast<std::size_t>(i)];
            thumbnail_.fill(THUMB_GROUND);
            const logo::Bitmap bitmap = logo::Bitmap::from_hex(web.hex);
            for (int y = 0; y < logo::HEIGHT; ++y) {
                auto* line = reinterpret_cast<QRgb*>(thumbnail_.scanLine(y));
                for (int x = 0; x < logo::WIDTH; ++x)
                    if (bitmap.pixel(x, y))
                        line[x] = THUMB_SET;
            }
            const int row = i / COLUMNS, col = i % COLUMNS;
            result_grid_->set_col_width(col, CELL_WIDTH);
            result_grid_->set_row_height(row, CELL_HEIGHT);
            result_grid_->set_current_cell(row, col);
            result_grid_->set_cell_picture_alignment(Qt::AlignCenter);
            result_grid_->set_cell_picture(QPixmap::fromImage(thumbnail_));
            result_grid_->set_cell_alignment(Qt::AlignHCenter | Qt::AlignBottom);
            result_grid_->set_cell_text(QString::fromStdString(web.name) + QStringLiteral(" (") + QString::number(web.count)
                                        + u')');
        }
        grid_ready_ = true;
        // The move to the first cell counts as entering it, also when it is current already.
        if (result_grid_->row() == 0 && result_grid_->col() == 0)
            result_cell_entered();
        else
            result_grid_->set_current_cell(0, 0);
    }
}

void DownloadBrowser::result_cell_entered()
{
    if (!grid_ready_)
        return;
    const int index = result_grid_->row() * COLUMNS + result_grid_->col();
    logo::Bitmap bitmap;
    if (index < logo_count())
        bitmap = logo::Bitmap::from_hex(module1_.logo_list[static_cast<std::size_t>(index)].hex);
    paint_bitmap(*detail_grid_, bitmap);
}

void DownloadBrowser::result_double_clicked()
{
    const int index = result_grid_->row() * COLUMNS + result_grid_->col();
    // A cell after the page's last logo holds nothing to take.
    if (!may_request() || !grid_ready_ || index >= logo_count())
        return;
    const protocol::WebLogo web = module1_.logo_list[static_cast<std::size_t>(index)];
    {
        Hourglass hourglass;
        // The notice's reply is never read; only closing the window stops the take.
        if (inet_.get(protocol::usage_path(web.name)).outcome == Transfer::Outcome::abandoned)
            return;
    }
    const std::string bits = logo::from_hex_to_bin(web.hex);
    const QString name = QString::fromStdString(web.name);
    module1_.logo_bits = QString::fromStdString(bits);
    // A web logo has no file: the path stays what it was.
    document_.replace(QStringLiteral("Take ") + name, logo::Bitmap::from_bits(bits), name, document_.path());
    accept();
}

void DownloadBrowser::show_page_figures()
{
    for (QLabel* l : {page_label_, page_no_label_, from_label_, page_count_label_})
        l->show();
    page_no_label_->setText(QString::number(module1_.page_no));
    page_count_label_->setText(QString::fromStdString(module1_.page_count));
}

void DownloadBrowser::clear_next_prev()
{
    prev_button_->hide();
    next_button_->hide();
}

bool DownloadBrowser::search_from(int offset)
{
    module1_.list_offset = offset;
    download_from_net();
    if (closing() || search_failed_)
        return false;
    show_page_figures();
    return true;
}

void DownloadBrowser::find_clicked()
{
    if (!may_request() || !search_from(0))
        return;
    prev_button_->hide();
    next_button_->setVisible(!protocol::page_count_equals(module1_.page_count, module1_.page_no));
}

void DownloadBrowser::next_clicked()
{
    if (!may_request())
        return;
    prev_button_->show();
    if (!search_from(module1_.list_offset + static_cast<int>(protocol::PAGE_SIZE)))
        return;
    if (protocol::page_count_equals(module1_.page_count, module1_.page_no))
        next_button_->hide();
}

void DownloadBrowser::prev_clicked()
{
    if (!may_request() || !search_from(module1_.list_offset - static_cast<int>(protocol::PAGE_SIZE)))
        return;
    if (module1_.list_offset == 0)
        prev_button_->hide();
    next_button_->show();
}
