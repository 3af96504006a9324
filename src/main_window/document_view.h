// Grids as views of the logo document: the one place that writes a logo's cells into
// the editor's grids, and only the cells a change touched.
#pragma once

#include "document/logo_document.h"
#include "platform/grid_control.h"

#include <vector>

class DocumentView : public QObject {
    Q_OBJECT
public:
    DocumentView(LogoDocument& document, std::vector<GridControl*> grids, QObject* parent = nullptr);

private:
    void resize(logo::Size size);
    void paint(const logo::Bitmap& changed);

    LogoDocument& document_;
    std::vector<GridControl*> grids_;
};
