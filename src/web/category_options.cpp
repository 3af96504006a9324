#include "web/category_options.h"

#include "platform/twips.h"
#include "protocol/categories.h"

#include <QButtonGroup>

namespace {
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

CategoryOptions::CategoryOptions(QWidget& window, Captions captions, const std::array<Place, 7>& places)
{
    auto* group = new QButtonGroup(&window);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const protocol::Category& c = protocol::CATEGORY_TABLE[i];
        auto* b = new QRadioButton(text(captions == Captions::browser ? c.browser_caption : c.upload_caption), &window);
        b->setObjectName(text(c.control));
        b->setToolTip(text(c.tooltip));
        b->setGeometry(twips_rect(places[i].left, places[i].top, places[i].width, places[i].height));
        group->addButton(b);
        buttons_[i] = b;
    }
    select(text(protocol::DEFAULT_CATEGORY));
}

QString CategoryOptions::category() const
{
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked())
            return text(protocol::CATEGORY_WORDS[i]);
    return {};
}

void CategoryOptions::select(const QString& word)
{
    if (const auto row = protocol::find_category(word.toStdString()))
        buttons_[static_cast<std::size_t>(*row)]->setChecked(true);
}
