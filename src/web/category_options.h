// The seven category option buttons both web windows show, built from the
// shared category table; each window gives their places.
#pragma once

#include <QRadioButton>
#include <QString>
#include <array>

class CategoryOptions {
public:
    struct Place {
        int left, top, width, height;  // twips
    };
    enum class Captions { browser, upload };

    // Places in the order of the table; "Other" starts selected.
    CategoryOptions(QWidget& window, Captions captions, const std::array<Place, 7>& places);

    // The selected option's word, empty when none is selected.
    QString category() const;
    // Selects the option of a word; another word selects nothing new.
    void select(const QString& word);

    const std::array<QRadioButton*, 7>& buttons() const { return buttons_; }

private:
    std::array<QRadioButton*, 7> buttons_{};
};
