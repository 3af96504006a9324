// Prints what the web windows cost against a local logo server holding 100,000
// logos: a FIND click until its page of 25 thumbnails is drawn, a paging click,
// and a double-click that takes a logo into the editor, each with its repaint;
// and the share of a FIND spent drawing the 25 thumbnails.
//   build/bench/web/bench_web [ROUNDS]     (offscreen unless a display is set)
#include "main_window/main_window.h"
#include "support/fakes.h"
#include "support/logo_servers.h"
#include "support/widgets.h"
#include "timing.h"
#include "protocol/addresses.h"
#include "protocol/reply.h"
#include "web/download_browser.h"
#include "web/transfer.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

void print(const char* what, const std::vector<double>& ms)
{
    const Stats s = stats(ms);
    std::printf("%-44s median %7.2f ms   min %7.2f   max %7.2f   (%zu runs)\n", what, s.median, s.min, s.max,
                ms.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;

    QTemporaryDir dir;
    const QString db = dir.filePath("bench.db");
    QProcess make;
    make.start(QStringLiteral(MOSAICON_BENCH_DB), {db, "100000"});
    if (!make.waitForFinished(300000) || make.exitCode() != 0) {
        std::fprintf(stderr, "cannot make the database: %s\n", make.readAllStandardError().constData());
        return 1;
    }
    RealLogoServer server(db);
    if (server.base().isEmpty())
        return 1;
    std::printf("logo server with 100,000 logos at %s\n", qPrintable(server.base()));

    Module1 module1;
    MainWindow form(module1);
    form.services().settings = make_settings_store(dir.filePath("TELORIKA.ini"));
    form.services().settings->set_value("Web", "Server", server.base());
    // Each window the benchmark opens runs its own script, without a modal loop.
    std::vector<ScriptedModal::Script> scripts;
    form.services().modal = std::make_unique<ScriptedModal>(scripts);
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);

    // The request alone, without the window: the wire and the reader.
    std::vector<double> request;
    auto* inet = child<Transfer>(form, "Inet1");
    for (int i = 0; i < rounds; ++i) {
        const double t = now_ms();
        const auto r = inet->get(protocol::search_path(25 * i, "", "Other"));
        std::int16_t page_no = 0;
        std::string page_count;
        std::vector<protocol::WebLogo> logos;
        protocol::parse_reply(r.body.toStdString(), page_no, page_count, logos);
        request.push_back(now_ms() - t);
    }

    std::vector<double> find, paging, drawing, take;
    scripts.push_back([&](QDialog& w) {
        auto& browser = static_cast<DownloadBrowser&>(w);
        auto* grid = child<GridControl>(w, "tab1");
        (void)QTest::qWaitForWindowExposed(&w);
        for (int i = 0; i < rounds; ++i) {
            double t = now_ms();
            click(child<QWidget>(w, "find_b"));
            grid->repaint();
            find.push_back(now_ms() - t);

            t = now_ms();
            browser.show_logos();
            grid->repaint();
            drawing.push_back(now_ms() - t);

            t = now_ms();
            click(child<QWidget>(w, "next_b"));
            grid->repaint();
            paging.push_back(now_ms() - t);
        }
    });
    click(child<QWidget>(form, "from_net"));

    // Each take closes the browser; it reopens on the held page.
    auto* edit_grid = child<GridControl>(form, "MSFlexGrid1");
    for (int i = 0; i < rounds; ++i) {
        scripts.push_back([&, i](QDialog& w) {
            auto* grid = child<GridControl>(w, "tab1");
            const QPoint cell = grid->cell_rect(i / 5 % 5, i % 5).center();
            QTest::mouseClick(grid, Qt::LeftButton, {}, cell);
            const double t = now_ms();
            QTest::mouseDClick(grid, Qt::LeftButton, {}, cell);
            edit_grid->repaint();
            take.push_back(now_ms() - t);
        });
        click(child<QWidget>(form, "from_net"));
    }

    print("FIND click to 25 thumbnails drawn", find);
    print("paging click to the next page drawn", paging);
    print("double-click taking a logo, editor redrawn", take);
    print("drawing 25 thumbnails (show_logos + repaint)", drawing);
    print("search request and reply reading alone", request);
    std::printf("drawing share of a FIND (medians): %.0f %%\n", 100.0 * stats(drawing).median / stats(find).median);
    return 0;
}
